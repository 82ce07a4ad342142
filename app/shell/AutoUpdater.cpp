/*
 * Fetches an RSS feed, compares the version of its first item with the running application's and
 * announces the outcome by signal. The settings come first; start() then tests the feed address
 * and makes the network access and the timer, and until it has succeeded the public check methods
 * only warn. The timer and those methods all end in check(), which runs one request at a time. Its
 * finished handler queues one of the emit methods, which send the signal and, except after an
 * error, renew the stored result.
 */
#include "AutoUpdater.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QVersionNumber>
#include <QXmlStreamReader>
#include <QtDebug>

#include "XmlChecks.h"

namespace {

// The feed is served over https; plain http only from this machine (tests, local mirrors).
bool isAllowedFeed(const QUrl& url) {
    if (!url.isValid()) return false;
    if (url.scheme() == QLatin1String("https")) return true;
    if (url.scheme() != QLatin1String("http")) return false;
    const QString host = url.host();
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

// An element missing from the feed leaves its string empty or its date invalid.
struct FeedItem {
    QString version;
    QString notes;
    QDateTime date;
};

// The first item of an RSS feed: <item><version/><description/><pubDate/></item>.
bool parseFeed(const QByteArray& body, FeedItem* item, QString* error) {
    QXmlStreamReader xml;
    // The body is handed over only here, so this call has to stay ahead of the reading loop.
    refuseDocumentType(xml, body);
    // An RSS channel has a description of its own; the flag keeps it from being taken for the
    // item's notes.
    bool inItem = false;
    bool sawRss = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QStringRef name = xml.name();
            if (name == QLatin1String("rss")) {
                sawRss = true;
            } else if (name == QLatin1String("item")) {
                inItem = true;
            } else if (inItem && name == QLatin1String("version")) {
                item->version = xml.readElementText().trimmed();
            } else if (inItem && name == QLatin1String("description")) {
                // readElementText() raises a reader error on a child element, so notes with markup
                // must be escaped or in CDATA, or the whole feed is refused.
                item->notes = xml.readElementText();
            } else if (inItem && name == QLatin1String("pubDate")) {
                item->date =
                    QDateTime::fromString(xml.readElementText().trimmed(), Qt::RFC2822Date);
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("item")) {
            // Stops at the end of the first item: later items are not read, so the feed has to
            // list the newest one first.
            break;
        }
    }
    // A feed with an rss element but no item is accepted; its version stays empty, which check()
    // reports as no update.
    if (xml.hasError() || !sawRss) {
        *error = xml.hasError() ? xml.errorString() : QStringLiteral("not an update feed");
        return false;
    }
    return true;
}

}  // namespace

struct AutoUpdater::Private {
    QNetworkAccessManager* network = nullptr;  // made at start, child of the updater
    QTimer* timer = nullptr;
    // Set while a request runs, which makes it the busy flag that check(), canCheckForUpdates()
    // and isUpdateInProgress() test.
    QPointer<QNetworkReply> reply;
    QUrl feedUrl;
    QString publicKey;
    QString caFile;
    bool automaticChecks = true;
    int checkInterval = 86400;
    bool started = false;
};

AutoUpdater* AutoUpdater::instance() {
    static AutoUpdater updater;
    return &updater;
}

AutoUpdater::AutoUpdater() : d(std::make_unique<Private>()) {}

// Defined here, where Private is complete, because unique_ptr cannot delete an incomplete type.
AutoUpdater::~AutoUpdater() = default;

void AutoUpdater::setAppcastUrl(const QUrl& url) {
    d->feedUrl = url;
}
void AutoUpdater::setEdDSAPublicKey(const QString& key) {
    d->publicKey = key;
}
void AutoUpdater::setCaCertificatesFile(const QString& path) {
    d->caFile = path;
}
bool AutoUpdater::isStarted() const {
    return d->started;
}
bool AutoUpdater::automaticChecksEnabled() const {
    return d->automaticChecks;
}
int AutoUpdater::checkInterval() const {
    return d->checkInterval;
}
QUrl AutoUpdater::appcastUrl() const {
    return d->feedUrl;
}

void AutoUpdater::setAutomaticChecksEnabled(bool enabled) {
    d->automaticChecks = enabled;
    if (d->started) {
        if (enabled)
            d->timer->start();
        else
            d->timer->stop();
    }
}

void AutoUpdater::setCheckInterval(int seconds) {
    // Seconds, with a floor of one hour: 60 becomes 3600, while 7200 stays 7200. The timer takes
    // milliseconds, hence the factor 1000.
    d->checkInterval = seconds < 3601 ? 3600 : seconds;
    if (d->started) d->timer->setInterval(d->checkInterval * 1000);
}

void AutoUpdater::start() {
    if (d->started) {
        qWarning() << "AutoUpdater already started";
        return;
    }
    // A refused address leaves started false, so start() can be called again once a proper feed is
    // set.
    if (!isAllowedFeed(d->feedUrl)) {
        qWarning() << "AutoUpdater failed to start:"
                   << "no https update feed set";
        return;
    }
    if (!d->network) d->network = new QNetworkAccessManager(this);
    if (!d->timer) {
        d->timer = new QTimer(this);
        connect(d->timer, &QTimer::timeout, this, [this] { check(); });
    }
    d->timer->setInterval(d->checkInterval * 1000);
    // The first automatic check comes one full interval after the start, not at once.
    if (d->automaticChecks) d->timer->start();
    d->started = true;
}

void AutoUpdater::checkForUpdatesWithUI() {
    if (!d->started) {
        qWarning() << "AutoUpdater not started";
        return;
    }
    check();
}

void AutoUpdater::checkForUpdatesInBackground() {
    if (!d->started) {
        qWarning() << "AutoUpdater not started";
        return;
    }
    check();
}

void AutoUpdater::checkForUpdateInformation() {
    if (!d->started) {
        qWarning() << "AutoUpdater not started";
        return;
    }
    check();
}

bool AutoUpdater::isUpdateInProgress() const {
    return d->started && d->reply;
}

bool AutoUpdater::canCheckForUpdates() const {
    if (!d->started) return false;
    if (d->reply) {
        qWarning().nospace() << "AutoUpdater: cannot check for updates (sessionInProgress:" << 1
                             << ")";
        return false;
    }
    return true;
}

void AutoUpdater::check() {
    if (d->reply) return;
    QNetworkRequest request(d->feedUrl);
    // Redirects may not leave https for http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    if (!d->caFile.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        // The extra authorities are added to the default ones, so servers with an ordinary
        // certificate still work.
        QList<QSslCertificate> authorities = ssl.caCertificates();
        authorities += QSslCertificate::fromPath(d->caFile);
        ssl.setCaCertificates(authorities);
        request.setSslConfiguration(ssl);
    }
    QNetworkReply* reply = d->network->get(request);
    d->reply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        // Cleared before any outcome is queued, so a slot reacting to the result can start the
        // next check.
        d->reply = nullptr;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Without an HTTP status the attribute converts to 0, which counts as a failure too.
        if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
            const QString error = reply->errorString();
            qWarning() << "Update check error:" << error;
            // Queued calls find their target by name and argument types, so the emit methods must
            // stay Q_INVOKABLE with signatures that match these Q_ARGs.
            QMetaObject::invokeMethod(this, "emitUpdateError", Qt::QueuedConnection,
                                      Q_ARG(QString, error));
            return;
        }
        FeedItem item;
        QString error;
        if (!parseFeed(reply->readAll(), &item, &error)) {
            qWarning() << "Update check error:" << error;
            QMetaObject::invokeMethod(this, "emitUpdateError", Qt::QueuedConnection,
                                      Q_ARG(QString, error));
            return;
        }
        const QVersionNumber offered = QVersionNumber::fromString(item.version);
        const QVersionNumber running =
            QVersionNumber::fromString(QCoreApplication::applicationVersion());
        // Versions compare number by number, not as text: 3.10.0 is newer than 3.9.2 because 10 >
        // 9 in the second place.
        if (!item.version.isEmpty() && QVersionNumber::compare(offered, running) > 0) {
            qInfo() << "Update check found update:" << item.version;
            QMetaObject::invokeMethod(this, "emitUpdateFound", Qt::QueuedConnection,
                                      Q_ARG(QString, item.version), Q_ARG(QString, item.notes),
                                      Q_ARG(QDateTime, item.date));
        } else {
            qInfo() << "Update check: no update found";
            QMetaObject::invokeMethod(this, "emitNoUpdateFound", Qt::QueuedConnection);
        }
    });
}

void AutoUpdater::emitUpdateFound(QString version, QString notes, QDateTime date) {
    // The fields are filled before the signal goes out, so a slot can read the notes and date
    // through the getters.
    m_availableVersion = version;
    m_releaseNotes = notes;
    m_releaseDate = date;
    m_updateAvailable = true;
    qInfo() << "Update check found update:" << version;
    emit updateFound(version);
}

void AutoUpdater::emitNoUpdateFound() {
    m_updateAvailable = false;
    m_availableVersion.clear();
    m_releaseNotes.clear();
    m_releaseDate = QDateTime();
    emit noUpdateFound();
}

// Leaves the stored result alone: an update found earlier stays available after a failed check.
void AutoUpdater::emitUpdateError(QString error) {
    emit updateError(error);
}
