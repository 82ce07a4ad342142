// The update check against a feed server started by the test; it never downloads anything.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <memory>

#include "AutoUpdater.h"
#include "capturing_server.h"

namespace {

// Runs the updater through its life: settings, refused and accepted starts, then checks that end
// in a found update, no update or an error. Each network test serves a feed text from a local
// server, starts an updater on its address, attaches spies, triggers one check and waits for
// whichever signal comes first. Warnings are part of the expected behaviour, so a message handler
// collects them here; the list is global because Qt takes a plain function pointer that can carry
// no state. Tests clear it before they install the handler.
QStringList g_warnings;

// While this handler is installed, messages of the other types are dropped and nothing is printed.
void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtWarningMsg) g_warnings << message;
}

// The version goes into the XML unescaped, which lets a test pass an entity reference in its
// place.
std::string feed(const std::string& version) {
    return "<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>Kestrum</title>"
           "<item><title>Kestrum " +
           version + "</title><version>" + version +
           "</version><description>Faster saving.</description>"
           "<pubDate>Tue, 01 Dec 2026 10:00:00 +0000</pubDate></item></channel></rss>";
}

// A spy records only what is emitted after its construction, so this has to exist before the check
// is triggered.
struct Signals {
    explicit Signals(AutoUpdater* updater)
        : found(updater, &AutoUpdater::updateFound),
          none(updater, &AutoUpdater::noUpdateFound),
          error(updater, &AutoUpdater::updateError) {}
    // Waits at most about 100 * 50 ms = 5 s. Each round waits on the found signal, but the event
    // loop delivers the other two as well; they are noticed when the round ends.
    bool waitForAny() {
        for (int i = 0; i < 100 && found.isEmpty() && none.isEmpty() && error.isEmpty(); ++i)
            found.wait(50);
        return !found.isEmpty() || !none.isEmpty() || !error.isEmpty();
    }
    QSignalSpy found;
    QSignalSpy none;
    QSignalSpy error;
};

// Address and the switched-off automatic checks are set before start(), so the requests a server
// sees come from the test's own call. The check is an EXPECT because ASSERT works only in
// functions that return void.
std::unique_ptr<AutoUpdater> startedOn(const std::string& url) {
    auto updater = std::make_unique<AutoUpdater>();
    updater->setAppcastUrl(QUrl(QString::fromStdString(url)));
    updater->setAutomaticChecksEnabled(false);
    updater->start();
    EXPECT_TRUE(updater->isStarted());
    return updater;
}

}  // namespace

TEST(AutoUpdater, SettingsBeforeStart) {
    AutoUpdater updater;
    EXPECT_EQ(updater.checkInterval(), 86400);
    EXPECT_TRUE(updater.automaticChecksEnabled());
    // Values below an hour are raised to 3600, negative ones too; 3601 shows that larger values
    // are kept and not rounded.
    for (const auto& c : {std::pair<int, int>{60, 3600}, {3600, 3600}, {3601, 3601}, {-5, 3600}}) {
        updater.setCheckInterval(c.first);
        EXPECT_EQ(updater.checkInterval(), c.second) << c.first;
    }
    EXPECT_FALSE(AutoUpdater::instance()->isStarted());  // the program never starts it
    EXPECT_EQ(AutoUpdater::instance(), AutoUpdater::instance());
}

TEST(AutoUpdater, NothingHappensBeforeAStart) {
    g_warnings.clear();
    QtMessageHandler previous = qInstallMessageHandler(&collectWarnings);
    AutoUpdater updater;
    Signals spy(&updater);
    updater.checkForUpdatesWithUI();
    updater.checkForUpdatesInBackground();
    updater.checkForUpdateInformation();
    EXPECT_FALSE(updater.canCheckForUpdates());
    EXPECT_FALSE(updater.isUpdateInProgress());
    // A feed that is neither https nor on this machine is refused.
    updater.setAppcastUrl(QUrl(QStringLiteral("http://updates.example/feed.xml")));
    updater.start();
    qInstallMessageHandler(previous);
    EXPECT_FALSE(updater.isStarted());
    // Delivers anything still queued, so that the empty spies below mean no signal and not merely
    // a late one.
    QCoreApplication::processEvents();
    EXPECT_TRUE(spy.found.isEmpty() && spy.none.isEmpty() && spy.error.isEmpty());
    // One warning for each of the three check calls; the refused start adds its own after them,
    // which is why the last entry is looked at next.
    EXPECT_EQ(g_warnings.count(QStringLiteral("AutoUpdater not started")), 3);
    EXPECT_TRUE(g_warnings.last().startsWith(QLatin1String("AutoUpdater failed to start:")));
}

TEST(AutoUpdater, FoundUpdateFromTheFeed) {
    CapturingServer server(200, feed("5.2.0"), "application/rss+xml");
    QCoreApplication::setApplicationVersion(QStringLiteral("5.1.0.3237"));
    auto updater = startedOn(server.url("/feed.xml"));
    Signals spy(updater.get());
    EXPECT_TRUE(updater->canCheckForUpdates());
    updater->checkForUpdatesWithUI();
    EXPECT_TRUE(updater->isUpdateInProgress());
    ASSERT_TRUE(spy.waitForAny());
    ASSERT_EQ(spy.found.count(), 1);
    EXPECT_EQ(spy.found.first().first().toString(), QLatin1String("5.2.0"));
    EXPECT_TRUE(updater->isUpdateAvailable());
    EXPECT_EQ(updater->availableVersion(), QLatin1String("5.2.0"));
    EXPECT_EQ(updater->releaseNotes(), QLatin1String("Faster saving."));
    // The feed's date has the offset +0000, so it must come out as 10:00 UTC whatever the
    // machine's time zone.
    EXPECT_EQ(updater->releaseDate().toUTC(), QDateTime(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/feed.xml");

    g_warnings.clear();
    QtMessageHandler previous = qInstallMessageHandler(&collectWarnings);
    updater->start();
    qInstallMessageHandler(previous);
    EXPECT_EQ(g_warnings, QStringList{"AutoUpdater already started"});
}

TEST(AutoUpdater, NoUpdateClearsTheInformation) {
    CapturingServer server(200, feed("5.1.0.3237"));
    auto updater = startedOn(server.url());
    // Plants a found update without any request, so the check below has something to clear. It
    // comes before the spies, which would otherwise count it and end the wait at once.
    updater->emitUpdateFound(QStringLiteral("9.0"), QString(), QDateTime());
    EXPECT_TRUE(updater->isUpdateAvailable());
    EXPECT_FALSE(updater->releaseDate().isValid());
    Signals spy(updater.get());
    updater->checkForUpdatesInBackground();
    ASSERT_TRUE(spy.waitForAny());
    EXPECT_EQ(spy.none.count(), 1);
    EXPECT_FALSE(updater->isUpdateAvailable());
    EXPECT_TRUE(updater->availableVersion().isEmpty());
    EXPECT_FALSE(updater->releaseDate().isValid());
}

TEST(AutoUpdater, ErrorsReachOnlyTheErrorSignal) {
    CapturingServer garbage(200, "this is not a feed <<<");
    // The body is a good feed with a newer version, so only the status 500 can turn this into an
    // error.
    CapturingServer failing(500, feed("9.0"));
    // A feed with a document type declaration is refused before any entity is expanded.
    std::string declared = feed("&v;");
    // The declaration must stand before the root element. Were the entity expanded, the version
    // would read 9.0 and count as an update.
    declared.insert(declared.find("<rss"), "<!DOCTYPE rss [<!ENTITY v \"9.0\">]>");
    CapturingServer entities(200, declared);
    int closedPort;
    {
        // The server is given a port and closes it at the end of the block, which leaves a number
        // where a connection is refused.
        CapturingServer gone(200, "");
        closedPort = gone.port();
    }
    for (const std::string& url : {garbage.url(), failing.url(), entities.url(),
                                   "http://127.0.0.1:" + std::to_string(closedPort) + "/"}) {
        auto updater = startedOn(url);
        Signals spy(updater.get());
        updater->checkForUpdateInformation();
        ASSERT_TRUE(spy.waitForAny()) << url;
        EXPECT_EQ(spy.error.count(), 1) << url;
        EXPECT_TRUE(spy.found.isEmpty() && spy.none.isEmpty()) << url;
        EXPECT_FALSE(spy.error.first().first().toString().isEmpty());
        EXPECT_FALSE(updater->isUpdateAvailable());
    }
}
