// The analytics event store: one SQLite database of event texts and the client id.
#include <sqlite3.h>

#include "apptrack.h"

namespace {

// The schema script runs at every open. Its text is part of the database format: NOT_NULL
// and TEST are declared types, not constraints.
const char kSchema[] =
    "CREATE TABLE IF NOT EXISTS metrics(id INTEGER PRIMARY KEY, session_id TEXT NOT NULL, "
    "eventdata TEXT NOT_NULL);"
    "                                     "
    "CREATE TABLE IF NOT EXISTS config(id INTEGER PRIMARY KEY, client_id TEST NOT NULL);";
const char kInsertEvent[] = "INSERT INTO metrics (session_id, eventdata) VALUES (?,?);";
const char kCountEvents[] = "SELECT COUNT(*) FROM metrics;";
const char kSelectEvents[] = "SELECT eventdata FROM metrics;";
const char kDeleteSession[] = "DELETE FROM metrics WHERE session_id=(?);";
// The id column is an INTEGER PRIMARY KEY and therefore an alias of ROWID. A new row normally gets
// one more than the largest id, so the smallest id marks the earliest event still stored.
const char kOldestSession[] = "SELECT session_id FROM metrics ORDER BY ROWID ASC LIMIT 1;";
const char kOldestOtherSession[] =
    "SELECT session_id FROM metrics WHERE session_id<>(?) ORDER BY ROWID ASC LIMIT 1;";
const char kSelectClientId[] = "SELECT client_id FROM config LIMIT 1;";
// The fixed id 1 makes a later store replace the row instead of adding a second client id.
const char kStoreClientId[] = "INSERT OR REPLACE INTO config (id, client_id) VALUES (1,?);";

constexpr int kSessionBound = 1000;

// Gives null for a null database or a failed preparation. The users of the statement test for
// null, so a store that could not be opened behaves as an empty one.
sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (db && sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        statement = nullptr;
    return statement;
}

// A statement prepared for one call, finalized when the call ends.
class OneShot {
public:
    OneShot(sqlite3* db, const char* sql) : m_statement(prepare(db, sql)) {}
    ~OneShot() { sqlite3_finalize(m_statement); }
    OneShot(const OneShot&) = delete;
    OneShot& operator=(const OneShot&) = delete;
    sqlite3_stmt* get() const { return m_statement; }
    // SQLITE_TRANSIENT makes SQLite copy the text, so the argument need not outlive the call.
    bool bindText(int index, const std::string& text) {
        return m_statement &&
               sqlite3_bind_text(m_statement, index, text.data(), static_cast<int>(text.size()),
                                 SQLITE_TRANSIENT) == SQLITE_OK;
    }
    bool stepRow() { return m_statement && sqlite3_step(m_statement) == SQLITE_ROW; }
    void run() {
        if (m_statement) sqlite3_step(m_statement);
    }

private:
    sqlite3_stmt* m_statement;
};

// The length is asked for after the text, so it is that of the UTF-8 form, and it preserves
// embedded zero bytes. A NULL column becomes an empty text.
std::string columnText(sqlite3_stmt* statement) {
    const unsigned char* text = sqlite3_column_text(statement, 0);
    const int length = sqlite3_column_bytes(statement, 0);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(length))
                : std::string();
}

}  // namespace

Persister::Persister(std::string path) {
    // sqlite3_open usually hands back a handle even when it fails, so the handle is closed here.
    // The null m_db then leaves every statement null.
    if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK) {
        sqlite3_close(m_db);
        m_db = nullptr;
        return;
    }
    // sqlite3_exec runs both statements of the script. It has to precede the preparations below,
    // which fail while the table does not exist.
    sqlite3_exec(m_db, kSchema, nullptr, nullptr, nullptr);
    m_insert = prepare(m_db, kInsertEvent);
    m_selectEvents = prepare(m_db, kSelectEvents);
    m_countStatement = prepare(m_db, kCountEvents);
    refreshCount();
}

// The statements are finalized before the close because sqlite3_close refuses a connection that
// still has some. Both functions accept null, which covers a failed open.
Persister::~Persister() {
    if (m_db) sqlite3_exec(m_db, "VACUUM", nullptr, nullptr, nullptr);
    sqlite3_finalize(m_insert);
    sqlite3_finalize(m_selectEvents);
    sqlite3_finalize(m_countStatement);
    sqlite3_close(m_db);
}

void Persister::refreshCount() {
    if (!m_countStatement) return;
    sqlite3_reset(m_countStatement);
    m_count =
        sqlite3_step(m_countStatement) == SQLITE_ROW ? sqlite3_column_int(m_countStatement, 0) : 0;
    sqlite3_reset(m_countStatement);  // a stepped statement would hold its read lock
}

// With 1000 events, 40 of them in the oldest other session, the removal brings the count to 960
// and the insert to 961. When the running session is the only one, nothing is removed and the
// store grows past the bound.
void Persister::storeEvent(std::string eventText, std::string sessionId) {
    if (m_count >= kSessionBound) {
        const std::string oldest = oldestSession(&sessionId);
        if (!oldest.empty()) removeSession(oldest);
    }
    if (!m_insert) return;
    // A stepped statement rejects new bindings until it is reset.
    sqlite3_reset(m_insert);
    sqlite3_bind_text(m_insert, 1, sessionId.data(), static_cast<int>(sessionId.size()),
                      SQLITE_TRANSIENT);
    sqlite3_bind_text(m_insert, 2, eventText.data(), static_cast<int>(eventText.size()),
                      SQLITE_TRANSIENT);
    if (sqlite3_step(m_insert) == SQLITE_DONE) ++m_count;
}

std::vector<std::string> Persister::getEvents() {
    std::vector<std::string> events;
    if (!m_selectEvents) return events;
    sqlite3_reset(m_selectEvents);
    while (sqlite3_step(m_selectEvents) == SQLITE_ROW) events.push_back(columnText(m_selectEvents));
    return events;
}

std::string Persister::oldestSession(const std::string* except) {
    OneShot query(m_db, except ? kOldestOtherSession : kOldestSession);
    if (except && !query.bindText(1, *except)) return std::string();
    return query.stepRow() ? columnText(query.get()) : std::string();
}

// Without an excepted id this can pick the running session, unlike the removal in storeEvent. An
// empty store gives an empty id.
void Persister::removeOldestSession() {
    removeSession(oldestSession(nullptr));
}

void Persister::removeSession(std::string sessionId) {
    OneShot remove(m_db, kDeleteSession);
    if (remove.bindText(1, sessionId)) remove.run();
    // The number of deleted rows depends on the session, so the cached count is read again from
    // the table.
    refreshCount();
}

// Queries the table afresh, so it sees rows added through another connection, which cachedCount()
// misses until the next recount.
int Persister::countEvents() {
    OneShot count(m_db, kCountEvents);
    return count.stepRow() ? sqlite3_column_int(count.get(), 0) : 0;
}

std::string Persister::getClientId() {
    OneShot query(m_db, kSelectClientId);
    return query.stepRow() ? columnText(query.get()) : std::string();
}

void Persister::setClientId(std::string clientId) {
    OneShot store(m_db, kStoreClientId);
    if (store.bindText(1, clientId)) store.run();
}
