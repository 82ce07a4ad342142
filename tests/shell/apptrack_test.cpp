// Usage analytics: the event store and its bound, the session's events and identifiers, the
// report file and the HTTP upload against a local server.
#include "apptrack.h"

#include <gtest/gtest.h>
#include <json/json.h>
#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <fstream>
#include <set>

#include "capturing_server.h"
#include "shell_test_support.h"

namespace {

// A parse failure is recorded but does not stop the test: the caller goes on with whatever value
// came back, and the parser's message is printed with the failure.
Json::Value parse(const std::string& text) {
    Json::Value value;
    std::string errors;
    std::istringstream in(text);
    EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &value, &errors)) << errors;
    return value;
}

// JsonCpp returns the names in sorted order, so callers can compare them with a literal list
// whatever order the members were written in.
std::vector<std::string> memberNames(const Json::Value& object) {
    return object.getMemberNames();
}

// Rows of a query as texts of their first column, straight from the file.
std::vector<std::string> query(const std::string& path, const std::string& sql) {
    // This is a second connection beside the one a live store may hold, so it sees only what the
    // store has already committed.
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* statement = nullptr;
    std::vector<std::string> rows;
    // SQL that does not prepare gives an empty list and no failure here; the mismatch then shows
    // in the caller's comparison.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK)
        while (sqlite3_step(statement) == SQLITE_ROW) {
            // An SQL NULL comes back as a null pointer, which a std::string must not be built
            // from, so it is turned into an empty text.
            const unsigned char* text = sqlite3_column_text(statement, 0);
            rows.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
        }
    // The statement has to go first: sqlite3_close refuses to close a connection that still has
    // unfinalized statements.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

// Goes through the store, so its cached count and its bound apply to each insert, unlike seed
// below, which bypasses both.
void fill(Persister* store, const std::string& session, int count) {
    for (int i = 0; i < count; ++i) store->storeEvent("{}", session);
}

// Adds events straight to the file in one transaction (the store commits each insert).
void seed(const std::string& path, const std::string& session, int count) {
    { Persister schema(path); }
    // The temporary store above has created the tables and is gone again, so the insert below
    // finds metrics and no other connection is open on the file.
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO metrics (session_id, eventdata) VALUES (?,'{}');", -1,
                       &insert, nullptr);
    for (int i = 0; i < count; ++i) {
        // A statement that has been stepped must be reset before it takes new bindings; on the
        // first pass this changes nothing.
        sqlite3_reset(insert);
        sqlite3_bind_text(insert, 1, session.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
    }
    sqlite3_finalize(insert);
    // The rows become visible to other connections here, so a store opened after this function
    // returns counts all of them.
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// googletest builds a new fixture object for each test, so each starts with an empty directory of
// its own, which is deleted with everything in it when the test ends.
class Apptrack : public ::testing::Test {
protected:
    std::string dbPath() const { return dir.filePath("metrics.db").toStdString(); }
    QTemporaryDir dir;
};

// Lower-case hex digits in groups of 8-4-4-4-12, 36 characters with the dashes. Upper-case digits
// or surrounding braces would not match.
const QRegularExpression kIdentifier(
    QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));

}  // namespace

TEST_F(Apptrack, FirstStartCreatesTheSchemaAndTheClientId) {
    std::string client;
    std::string firstSession;
    {
        // The scope ends this run before the second one opens the same file, so what the second
        // one knows of the first must come from the database.
        TLApp app(dbPath());
        client = app.clientId;
        firstSession = app.sessionId();
        EXPECT_TRUE(kIdentifier.match(QString::fromStdString(client)).hasMatch()) << client;
        EXPECT_TRUE(kIdentifier.match(QString::fromStdString(firstSession)).hasMatch());
        EXPECT_NE(client, firstSession);
    }
    // SQLite keeps the CREATE text as it was given, so any change of column, type or spacing in
    // the schema fails here. Neither table needs an automatic index, hence exactly two rows.
    EXPECT_EQ(query(dbPath(), "SELECT sql FROM sqlite_master ORDER BY name;"),
              (std::vector<std::string>{
                  "CREATE TABLE config(id INTEGER PRIMARY KEY, client_id TEST NOT NULL)",
                  "CREATE TABLE metrics(id INTEGER PRIMARY KEY, session_id TEXT NOT NULL, "
                  "eventdata TEXT NOT_NULL)"}));
    // Both columns are joined into one because query returns just the first. A single row with id
    // 1 also shows that the client id was stored once.
    EXPECT_EQ(query(dbPath(), "SELECT id || ':' || client_id FROM config;"),
              std::vector<std::string>{"1:" + client});

    TLApp again(dbPath());
    EXPECT_EQ(again.clientId, client);
    EXPECT_NE(again.sessionId(), firstSession);
    again.GenerateClientID();  // not stored
    // Reads the stored id and not the member, so a change made by the call above would show here
    // only if it had reached the database.
    EXPECT_EQ(again.persister.getClientId(), client);
}

TEST_F(Apptrack, EventTextsByKind) {
    TLApp app(dbPath());
    app.Start();
    app.Stop();
    const std::vector<std::string> stored = app.persister.getEvents();
    // Fatal on purpose, since the next lines index both elements.
    ASSERT_EQ(stored.size(), 2u);
    const Json::Value start = parse(stored[0]);
    // The full list also shows that a plain event carries neither "value" nor "text", the members
    // that set the other two kinds apart.
    EXPECT_EQ(memberNames(start),
              (std::vector<std::string>{"EventType", "category", "name", "sessionID", "ts"}));
    EXPECT_EQ(start["EventType"].asInt(), 1);
    EXPECT_EQ(start["category"].asString(), "session");
    EXPECT_EQ(start["name"].asString(), "session_start");
    EXPECT_EQ(start["sessionID"].asString(), app.sessionId());
    EXPECT_EQ(parse(stored[1])["name"].asString(), "session_stop");
    // The default stream writer: tabs, one member a line, sorted names.
    EXPECT_EQ(stored[0].rfind("{\n\t\"EventType\" : 1,\n\t\"category\" : \"session\",", 0), 0u)
        << stored[0];

    const Json::Value number = parse(app.GetJsonEventStringNum("view", "zoom", 2.5, "s"));
    EXPECT_EQ(number["EventType"].asInt(), 2);
    // isDouble is also true for integers in JsonCpp; what it rules out is a number written as a
    // string.
    EXPECT_TRUE(number["value"].isDouble());
    EXPECT_EQ(number["value"].asDouble(), 2.5);
    EXPECT_FALSE(number.isMember("text"));
    const Json::Value text = parse(app.GetJsonEventStringTxt("", "", "", "s"));
    EXPECT_EQ(text["EventType"].asInt(), 3);
    EXPECT_EQ(text["text"].asString(), "");
    EXPECT_EQ(text["category"].asString(), "");
    EXPECT_FALSE(text.isMember("value"));
    for (const Json::Value& event : {start, number, text}) {
        ASSERT_TRUE(event["ts"].isString());
        const QString ts = QString::fromStdString(event["ts"].asString());
        // At least 19 digits of which the last three are zeros: 1700000000123456000 matches,
        // 1700000000123456 does not. So many digits exceed what a double holds exactly, and the
        // member is a string.
        EXPECT_TRUE(QRegularExpression("^[0-9]{16,}000$").match(ts).hasMatch()) << ts.toStdString();
    }
}

// Kind and name must both fit. The plain and the numeric event have the right name but the wrong
// kind, and "image_saved_as" is not a prefix match. Category and text do not matter, so the last
// two calls count: 2 of 5 events.
TEST_F(Apptrack, OnlyTextEventsNamedImageSavedCount) {
    TLApp app(dbPath());
    app.EventTrack("file", "image_saved");
    app.EventTrackNum("file", "image_saved", 1);
    app.EventTrackTxt("file", "image_saved_as", "x");
    EXPECT_EQ(app.GetSaveCounter(), 0);
    app.EventTrackTxt("file", "image_saved", "jpg");
    app.EventTrackTxt("other", "image_saved", "");
    EXPECT_EQ(app.GetSaveCounter(), 2);
    EXPECT_EQ(app.persister.countEvents(), 5);
}

// The bound is tested before the insert: once 1000 events are stored, the oldest session other
// than the inserting one goes as a whole, and then the new event is added. With 500 + 499 = 999
// nothing goes and the store ends at 1000; with 10 + 980 + 10 = 1000 the ten of "old" go and it
// ends at 991.
TEST_F(Apptrack, StoreBoundDropsTheOldestOtherSession) {
    struct Case {
        const char* what;
        int older;    // events of session "old" stored first
        int middle;   // then of session "mid"
        int own;      // then of the running session "run", before the checked insert
        int oldLeft;  // events of "old" after one more event of "run"
        int midLeft;
    };
    const Case cases[] = {
        {"999 at open: all kept", 500, 499, 0, 500, 499},
        {"1000 at open: the oldest goes", 10, 990, 0, 0, 990},
        {"the count grows in the run", 10, 980, 10, 0, 980},
        {"below the bound after the run's events", 10, 980, 9, 10, 980},
    };
    for (const Case& c : cases) {
        // Each case needs its own file, or the rows of the case before would add to its count.
        QTemporaryDir fresh;
        const std::string path = fresh.filePath("m.db").toStdString();
        // The order matters: "old" is inserted before "mid", and that makes it the oldest session.
        seed(path, "old", c.older);
        seed(path, "mid", c.middle);
        Persister store(path);
        // The count is taken from the file at open, so it includes rows this store did not insert
        // itself.
        EXPECT_EQ(store.cachedCount(), c.older + c.middle) << c.what;
        fill(&store, "run", c.own);
        store.storeEvent("{}", "run");
        // Asks the file and not the store, so the result does not lean on the cached count.
        // COUNT(*) yields one row even for no match, so the index is valid.
        EXPECT_EQ(query(path, "SELECT COUNT(*) FROM metrics WHERE session_id='old';")[0],
                  std::to_string(c.oldLeft))
            << c.what;
        EXPECT_EQ(query(path, "SELECT COUNT(*) FROM metrics WHERE session_id='mid';")[0],
                  std::to_string(c.midLeft))
            << c.what;
    }
}

TEST_F(Apptrack, TheRunningSessionIsNeverDropped) {
    // More than the bound can be put in because seed does not go through storeEvent.
    seed(dbPath(), "run", 1005);
    Persister store(dbPath());
    store.storeEvent("{}", "run");  // its own session only: nothing is dropped
    EXPECT_EQ(store.countEvents(), 1006);
    // The session passed with the insert decides which one is spared. Now "run" is the other one,
    // so all its 1006 events go and the new one is left alone.
    store.storeEvent("{\"last\":1}", "other");  // drops "run", the oldest other session
    EXPECT_EQ(store.countEvents(), 1);
}

TEST_F(Apptrack, StoreOperations) {
    Persister store(dbPath());
    EXPECT_EQ(store.getClientId(), "");
    store.removeOldestSession();  // empty: nothing happens
    EXPECT_EQ(store.cachedCount(), 0);
    store.setClientId("first");
    // Replaces the first id instead of adding a row, so the table stays at one row with id 1.
    store.setClientId("second");
    EXPECT_EQ(query(dbPath(), "SELECT id || ':' || client_id FROM config;"),
              std::vector<std::string>{"1:second"});
    store.storeEvent("a", "s1");
    store.storeEvent("b", "s2");
    store.storeEvent("c", "s1");
    EXPECT_EQ(store.getEvents(), (std::vector<std::string>{"a", "b", "c"}));
    // "s1" is the oldest because it holds "a", the first event. Its whole session goes, including
    // "c", which is newer than the surviving "b".
    store.removeOldestSession();
    EXPECT_EQ(store.getEvents(), std::vector<std::string>{"b"});
    EXPECT_EQ(store.cachedCount(), 1);
    // Quotes in texts are data, never SQL.
    store.storeEvent("x", "s'); DROP TABLE metrics; --");
    // The same text has to work as a value in the delete too: it must match the row just added and
    // nothing else, leaving the table and "b" in place.
    store.removeSession("s'); DROP TABLE metrics; --");
    EXPECT_EQ(store.getEvents(), std::vector<std::string>{"b"});
}

TEST_F(Apptrack, AStoreThatCannotOpenLosesEventsQuietly) {
    // SQLite creates a missing file but not missing folders, so this open fails. The calls below
    // must still return empty results and not throw.
    Persister store(dir.filePath("no/such/folder/m.db").toStdString());
    store.storeEvent("a", "s");
    EXPECT_TRUE(store.getEvents().empty());
    EXPECT_EQ(store.getClientId(), "");
    // An insert that failed must not raise the cached count.
    EXPECT_EQ(store.cachedCount(), 0);
}

TEST(SysInfo, DarwinReleaseTable) {
    struct Case {
        const char* release;
        // Whether the release text could be obtained at all; when false the text is ignored, as
        // the last row shows with a release that parses in the first.
        bool read;
        const char* name;
        const char* version;
    };
    // The first number less 4 becomes the part after "10.", and the second is carried over: 19.6.0
    // gives 15 and 6, so 10.15.6. Five characters, as in "21.10", are enough; "ab.cd.e" is long
    // enough but has no numbers.
    const Case cases[] = {
        {"19.6.0", true, "OSX", "10.15.6"},
        {"20.6.0", true, "OSX", "10.16.6"},
        {"21.10", true, "OSX", "10.17.10"},
        {"19.6", true, "Unknown OSX Name", "Unknown OSX Version"},  // four characters
        {"ab.cd.e", true, "Unknown OSX Name", "Unknown OSX Version"},
        {"19.6.0", false, "Unknown OSX Name", "Unknown OSX Version"},
    };
    for (const Case& c : cases) {
        const auto parsed = TLSysInfo::ParseDarwinRelease(c.release, c.read);
        EXPECT_EQ(parsed.first, c.name) << c.release;
        EXPECT_EQ(parsed.second, c.version) << c.release;
    }
}

// The fixed values hold on a 64-bit Linux build with one screen. What differs between machines is
// checked just for being present.
TEST(SysInfo, GatheredOnLinux) {
    TLSysInfo info;
    info.GetSysInfo();
    EXPECT_GT(info.GetCpuCount(), 0);
    EXPECT_FALSE(info.GetCpuName().empty());
    EXPECT_EQ(info.GetCpuBits(), 64);
    EXPECT_GT(info.GetRamTotal(), 0);
    EXPECT_EQ(info.GetOsName(), "Linux");
    EXPECT_FALSE(info.GetOsVersion().empty());
    EXPECT_EQ(info.GetOsBits(), 64);
    EXPECT_EQ(info.displays().size(), 1u);  // the offscreen screen
    EXPECT_GT(info.timestamp(), 0);
}

TEST_F(Apptrack, ReportFileAndRemovalOfExportedSessions) {
    const QString reports = dir.filePath("apptrack");
    // The folder has to exist beforehand, as writing a report into a missing one fails.
    QDir().mkpath(reports);
    {
        // A separate run gives the database a second session, so the removal later has more than
        // one to deal with.
        TLApp earlier(dbPath());
        earlier.Start();
    }
    TLApp app(dbPath());
    app.Start();
    app.EventTrackTxt("file", "image_saved", "jpg");
    app.persister.storeEvent("not json", "broken");
    app.Stop();

    TLConfig keep("", reports.toStdString(), "Lumora Kestrum", "5.1.0.3237", "v5");
    const std::string first = keep.WriteJsonFile(&app, false);
    ASSERT_FALSE(first.empty());
    // The five are the earlier start, then this run's start, image_saved, "not json" and stop.
    EXPECT_EQ(app.persister.countEvents(), 5);  // removal off: unchanged

    TLConfig config("", reports.toStdString(), "Lumora Kestrum", "5.1.0.3237", "v5");
    const std::string path = config.WriteJsonFile(&app, true);
    ASSERT_FALSE(path.empty());
    // The name contains the report's timestamp, so a second report of the same client does not
    // overwrite the first.
    EXPECT_NE(path, first);
    // Left: the text that does not parse, whose session cannot be read from it.
    EXPECT_EQ(app.persister.getEvents(), std::vector<std::string>{"not json"});
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path + ".tmp")));

    const std::string text = readFile(QString::fromStdString(path)).toStdString();
    const Json::Value report = parse(text);
    const Json::Value& sys = report["SysInfo"];
    EXPECT_EQ(QFileInfo(QString::fromStdString(path)).fileName().toStdString(),
              app.clientId + "_" + sys["ts"].asString() + ".json");
    EXPECT_EQ(sys["ClientID"].asString(), app.clientId);
    EXPECT_EQ(sys["AppName"].asString(), "Lumora Kestrum");
    EXPECT_EQ(sys["AppBuild"].asString(), "v5");
    EXPECT_EQ(sys["OsName"].asString(), "Linux");
    EXPECT_TRUE(sys["RamTotal"].isUInt64());
    EXPECT_EQ(sys["DisplayGeometries"].size(), 1u);
    // An event that does not parse keeps its place as null, so the array matches the stored events
    // by position: 3 is "not json" and 4 the stop after it.
    ASSERT_EQ(report["Events"].size(), 5u);
    EXPECT_TRUE(report["Events"][3].isNull());  // the text that does not parse
    EXPECT_EQ(report["Events"][4]["name"].asString(), "session_stop");
    // Styled: three blanks of indentation, sorted members.
    EXPECT_EQ(text.rfind("{\n   \"Events\" : [\n      {\n         \"EventType\" : 1,", 0), 0u)
        << text;

    // Nothing left: "Events" is null.
    app.persister.removeSession("broken");
    // An empty store still produces a report with its system information, not an empty path.
    const std::string empty = config.WriteJsonFile(&app, true);
    EXPECT_TRUE(parse(readFile(QString::fromStdString(empty)).toStdString())["Events"].isNull());
}

TEST_F(Apptrack, ReportWithoutDirectoryOrIntoAMissingOne) {
    TLApp app(dbPath());
    app.Start();
    const QString before = QDir::currentPath();
    // The current directory belongs to the whole process, so it is put back right after the call,
    // before any check and before the temporary directory is deleted.
    QDir::setCurrent(dir.path());
    TLConfig here("", "", "a", "b", "c");
    const std::string name = here.WriteJsonFile(&app, false);
    QDir::setCurrent(before);
    // With an empty directory setting the result is a bare file name, relative to the current
    // directory at the time of the call.
    EXPECT_EQ(name.find('/'), std::string::npos);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QString::fromStdString(name))));

    TLConfig missing("", dir.filePath("missing").toStdString(), "a", "b", "c");
    // Removal is requested here, yet a report that could not be written returns an empty path and
    // leaves the events stored.
    EXPECT_EQ(missing.WriteJsonFile(&app, true), "");
    EXPECT_EQ(app.persister.countEvents(), 1);  // kept for the next report
}

TEST_F(Apptrack, PostStringPutsTheBodyWithItsHeaders) {
    CapturingServer server(200, "stored");
    TLConfig config(server.url("/v0.1/metrics/linux/uid"), "", "a", "b", "c");
    config.setCurlSilent(true);
    config.setCurlTimeout(10);
    // Eight bytes, which is the Content-Length expected below; change both together.
    std::istringstream body("{\"k\": 1}");
    EXPECT_TRUE(config.PostString(&body));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "PUT");
    EXPECT_EQ(requests[0].target, "/v0.1/metrics/linux/uid");
    // The leading line break ties the match to the start of a header line, so a longer header name
    // ending the same way does not count.
    EXPECT_NE(requests[0].headers.find("\r\nContent-Type: application/json"), std::string::npos);
    EXPECT_NE(requests[0].headers.find("\r\nContent-Length: 8"), std::string::npos);
    EXPECT_EQ(requests[0].body, "{\"k\": 1}");
}

TEST_F(Apptrack, OnlyA2xxAnswerIsSuccess) {
    CapturingServer failing(500, "no");
    TLConfig config(failing.url(), "", "a", "b", "c");
    config.setCurlSilent(true);
    std::istringstream body("x");
    EXPECT_FALSE(config.PostString(&body));

    // Declared outside the scope because the port number is needed after its server is gone.
    int closedPort;
    {
        // Borrows a port that was free a moment ago. Once the server is destroyed nothing of the
        // test listens there, so the connection itself fails, unlike the 500 above, where the
        // transfer completes.
        CapturingServer gone(200, "");
        closedPort = gone.port();
    }
    TLConfig refused("http://127.0.0.1:" + std::to_string(closedPort) + "/", "", "a", "b", "c");
    refused.setCurlSilent(true);
    std::istringstream again("x");
    EXPECT_FALSE(refused.PostString(&again));
}

TEST_F(Apptrack, WriteJsonFileHttpSendsOnlyAReadableReport) {
    CapturingServer server(201, "");
    TLConfig config(server.url(), "", "a", "b", "c");
    config.setCurlSilent(true);
    EXPECT_FALSE(config.WriteJsonFileHttp(dir.filePath("missing.json").toStdString()));
    ASSERT_TRUE(writeFile(dir.filePath("bad.json"), "{ not json"));
    EXPECT_FALSE(config.WriteJsonFileHttp(dir.filePath("bad.json").toStdString()));
    // Both failures must come before any request is made; a false result alone would not show
    // that.
    EXPECT_TRUE(server.requests().empty());

    ASSERT_TRUE(writeFile(dir.filePath("r.json"), "{\"Events\": null}"));
    EXPECT_TRUE(config.WriteJsonFileHttp(dir.filePath("r.json").toStdString()));
    ASSERT_EQ(server.requests().size(), 1u);
    // The file held this on one line. The indentation and the final line break show that the
    // report is parsed and written anew, not sent byte for byte.
    EXPECT_EQ(server.requests()[0].body, "{\n   \"Events\" : null\n}\n");
}

TEST_F(Apptrack, HttpReportsRemoveSessionsOnlyAfterDelivery) {
    TLApp app(dbPath());
    app.Start();
    {
        CapturingServer failing(503, "");
        TLConfig config(failing.url(), "", "a", "b", "c");
        config.setCurlSilent(true);
        // Removal is requested, but the 503 means the report was not delivered, so the event must
        // survive for the next attempt.
        config.WriteJsonHttp(&app, true);
        EXPECT_EQ(app.persister.countEvents(), 1);
    }
    CapturingServer server(200, "");
    TLConfig config(server.url(), "", "a", "b", "c");
    config.setCurlSilent(true);
    // Sends the event kept by the failed attempt; this time the answer is 200 and its session is
    // removed.
    config.WriteJsonHttp(&app, true);
    EXPECT_EQ(app.persister.countEvents(), 0);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(parse(server.requests()[0].body)["Events"][0]["name"].asString(), "session_start");

    // Takes the event texts and the client id directly, without an app or a store, and still wraps
    // them in the same report layout.
    EXPECT_TRUE(config.WriteJsonEventStringsHttp({"{\"name\":\"x\"}"}, "client"));
    ASSERT_EQ(server.requests().size(), 2u);
    const Json::Value sent = parse(server.requests()[1].body);
    EXPECT_EQ(sent["Events"][0]["name"].asString(), "x");
    EXPECT_EQ(sent["SysInfo"]["ClientID"].asString(), "client");
}
