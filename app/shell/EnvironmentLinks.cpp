// Environment: the analytics endpoint, the help links and the settings that name them.
#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QSettings>
#include <QSysInfo>
#include <QUrl>

#include "Environment.h"

namespace {
const char kEndpointKey[] = "analyticsEndpoint";
const char kConsentKey[] = "analyticsUploadConsent";
const char kHelpSiteKey[] = "helpSite";

// A name or an IPv4 or IPv6 address of this machine.
bool isLoopback(const QString& host) {
    // QUrl::host() hands back an IPv6 host without its brackets, so the bare form is what has to
    // match here. The pattern is anchored at both ends, so a longer name that merely begins with
    // 127 is not taken for this machine.
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           host == QLatin1String("::1") ||
           QRegularExpression(QStringLiteral("^127(\\.\\d{1,3}){3}$")).match(host).hasMatch();
}
}  // namespace

QString Environment::platform() {
    return QStringLiteral("macosx");
}

// Host and port both come from the one stored endpoint URL. An https endpoint that names no port
// yields 443, and one ending in :8443 yields 8443. With nothing stored the host is empty, which
// appTrackUrl() takes as no endpoint.
Environment::ServerAddress Environment::server() {
    const QUrl endpoint(QSettings().value(QLatin1String(kEndpointKey)).toString());
    return ServerAddress{endpoint.host(), endpoint.port(443)};
}

QString Environment::scheme() {
    const QByteArray chosen = qgetenv("TOLVANE_APP_MANAGER_SCHEME");
    // isNull() tells an unset variable from one set to nothing. A variable set to an empty string
    // still wins over the stored endpoint, and appTrackUrl() then refuses the empty scheme.
    if (!chosen.isNull()) return QString::fromLocal8Bit(chosen);
    const QUrl endpoint(QSettings().value(QLatin1String(kEndpointKey)).toString());
    return endpoint.scheme().isEmpty() ? QStringLiteral("https") : endpoint.scheme();
}

// Returns an empty URL when reports have nowhere acceptable to go, so callers must test for that.
// Consent is not consulted here; it has to be checked separately through analyticsUploadConsent().
QUrl Environment::appTrackUrl() {
    const ServerAddress address = server();
    const QString chosenScheme = scheme();
    // Reports leave the machine only over TLS; plain HTTP is for a server on this machine.
    if (address.host.isEmpty() ||
        !(chosenScheme == QLatin1String("https") ||
          (chosenScheme == QLatin1String("http") && isLoopback(address.host))))
        return QUrl();
    QUrl url;
    url.setScheme(chosenScheme);
    // setHost() accepts an IPv6 host without brackets, which is the form server() supplies.
    url.setHost(address.host, QUrl::DecodedMode);
    url.setPort(address.port);
    url.setPath(QStringLiteral("/v0.1/metrics/") + platform() + QStringLiteral("/uid"),
                QUrl::DecodedMode);
    return url;
}

// A missing setting counts as refusal.
bool Environment::analyticsUploadConsent() {
    return QSettings().value(QLatin1String(kConsentKey), false).toBool();
}

// The result is a base to which the page functions append text beginning with a slash, so a
// configured value should not end in one.
QString Environment::helpSite() {
    const QString configured = QSettings().value(QLatin1String(kHelpSiteKey)).toString();
    if (!configured.isEmpty()) return configured;
    return QUrl::fromLocalFile(QDir(resourcesDirectory()).absoluteFilePath(QStringLiteral("help")))
        .toString();
}

QUrl Environment::learnMoreUrl() {
    return QUrl(
        configString(helpSite() + QStringLiteral("/assets/redirect/lumorakestrumv4-learn.html")));
}

QUrl Environment::supportUrl() {
    return QUrl(configString(helpSite() + QStringLiteral("/assets/redirect/b2b-support.html")));
}

QUrl Environment::userManualUrl() {
    return QUrl(
        configString(helpSite() + QStringLiteral("/assets/redirect/lumorakestrumv4-manual.html")));
}

// ---- the other editions' servers, pages and update feed

namespace {
// The setting is taken verbatim as the host, with the port fixed at 443. Unlike the endpoint in
// server() it is not parsed as a URL, so it must hold a bare host name.
Environment::ServerAddress configuredServer(const char* key) {
    return Environment::ServerAddress{QSettings().value(QLatin1String(key)).toString(), 443};
}
}  // namespace

Environment::ServerAddress Environment::sorvelServer() {
    return configuredServer("sorvelAnalyticsServer");
}

Environment::ServerAddress Environment::zenthoServer() {
    return configuredServer("zenthoAnalyticsServer");
}

QUrl Environment::communityUrl() {
    return QUrl(configString(helpSite() + QStringLiteral("/assets/redirect/community.html")));
}

QUrl Environment::termsUrl() {
    return QUrl(configString(helpSite() + QStringLiteral("/assets/redirect/terms.html")));
}

// For "Lumora Kestrum v5" on an arm64 machine outside dev mode the path becomes
// /lumorakestrumv5/release/arm64/appcast.xml. Another product id, or no configured host, gives an
// empty URL.
QUrl Environment::appCastUrl(const QString& architecture) {
    const QString id = getLMVProductID();
    QString edition;
    if (id == QLatin1String("Lumora Kestrum v5"))
        edition = QStringLiteral("lumorakestrumv5");
    else if (id == QLatin1String("Lumora Kestrum Server v5"))
        edition = QStringLiteral("lumorakestrumserverv5");
    const QString host = QSettings().value(QStringLiteral("appCastHost")).toString();
    if (edition.isEmpty() || host.isEmpty()) return QUrl();
    // Only the exact text "true" selects the dev channel; "1" or "TRUE" stays on release.
    const QString channel =
        qgetenv("ZENTHO_DEV_MODE") == "true" ? QStringLiteral("dev") : QStringLiteral("release");
    // An empty argument means the processor of the running machine. Names that do not start with
    // "arm" map to x64, as "x86_64" does.
    const QString cpu = architecture.isEmpty() ? QSysInfo::currentCpuArchitecture() : architecture;
    const QString arch =
        cpu.startsWith(QLatin1String("arm")) ? QStringLiteral("arm64") : QStringLiteral("x64");
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host);
    url.setPath(QStringLiteral("/%1/%2/%3/appcast.xml").arg(edition, channel, arch));
    return url;
}

// The store is built once, on the first call, and lives until the process ends, so references to
// it stay valid. The organization name and product profile must be in place before that call,
// because later changes to them are not picked up.
QSettings& Environment::sharedSettings() {
    static QSettings* shared = [] {
        const char* application = productProfile().sharedSettingsApplication;
        return application ? new QSettings(QCoreApplication::organizationName(),
                                           QString::fromUtf8(application))
                           : new QSettings();
    }();
    return *shared;
}
