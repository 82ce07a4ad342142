// Usage analytics: the event store (Persister), the session of one run (TLApp), the system
// information record (TLSysInfo) and the report writer (TLConfig). Plain classes: texts are
// UTF-8 byte strings and failures are not reported to callers.
#ifndef KESTRUM_APPTRACK_H
#define KESTRUM_APPTRACK_H

#include <atomic>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class Event {
public:
    Event(std::string category, std::string name)
        : m_category(std::move(category)), m_name(std::move(name)) {}
    std::string GetCategory() const { return m_category; }
    std::string GetName() const { return m_name; }

private:
    std::string m_category;
    std::string m_name;
};

class NumEvent : public Event {
public:
    NumEvent(std::string category, std::string name, double value)
        : Event(std::move(category), std::move(name)), m_value(value) {}
    double GetValue() const { return m_value; }

private:
    double m_value;
};

class TxtEvent : public Event {
public:
    TxtEvent(std::string category, std::string name, std::string text)
        : Event(std::move(category), std::move(name)), m_text(std::move(text)) {}
    std::string GetText() const { return m_text; }

private:
    std::string m_text;
};

// The local SQLite store of event texts by session, and the installation's client id.
class Persister {
public:
    explicit Persister(std::string path);
    ~Persister();
    Persister(const Persister&) = delete;
    Persister& operator=(const Persister&) = delete;

    // Stores one event. While 1000 or more events are stored, the oldest session other than
    // sessionId is dropped first; the running session is never dropped.
    void storeEvent(std::string eventText, std::string sessionId);
    std::vector<std::string> getEvents();
    void removeOldestSession();
    void removeSession(std::string sessionId);
    int countEvents();
    int cachedCount() const { return m_count; }
    std::string getClientId();
    void setClientId(std::string clientId);

private:
    std::string oldestSession(const std::string* except);
    void refreshCount();

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_insert = nullptr;
    sqlite3_stmt* m_selectEvents = nullptr;
    sqlite3_stmt* m_countStatement = nullptr;
    int m_count = 0;  // events at open or after the last removal, plus those stored since
};

class TLSysInfo {
public:
    void GetSysInfo();
    void GetDisplayGeometries() {}

    int GetCpuCount() const { return m_cpuCount; }
    std::string GetCpuName() const { return m_cpuName; }
    std::string GetCpuVendor() const { return m_cpuVendor; }
    int GetCpuBits() const { return m_cpuBits; }
    int64_t GetRamTotal() const { return m_ramTotal; }
    std::string GetOsName() const { return m_osName; }
    std::string GetOsVersion() const { return m_osVersion; }
    int GetOsBits() const { return m_osBits; }
    std::string GetLocaleCountry() const { return m_localeCountry; }
    std::string GetLocaleLanguage() const { return m_localeLanguage; }
    const std::vector<std::pair<int, int>>& displays() const { return m_displays; }
    int64_t timestamp() const { return m_ts; }

    // A Darwin kernel release ("19.6.0") as system name and version ("OSX", "10.15.6").
    static std::pair<std::string, std::string> ParseDarwinRelease(const std::string& release,
                                                                  bool readOk);

private:
    int m_cpuCount = 0;
    std::string m_cpuName;
    std::string m_cpuVendor;
    int m_cpuBits = 0;
    int64_t m_ramTotal = 0;
    std::string m_osName;
    std::string m_osVersion;
    int m_osBits = 64;
    std::string m_localeCountry;
    std::string m_localeLanguage;
    std::vector<std::pair<int, int>> m_displays;
    int64_t m_ts = 0;
};

// The session of one application run.
class TLApp {
public:
    explicit TLApp(std::string databasePath);

    void Start();
    void Stop();
    void EventTrack(std::string category, std::string name);
    void EventTrackNum(std::string category, std::string name, double value);
    void EventTrackTxt(std::string category, std::string name, std::string text);
    std::string GetJsonEventString(std::string category, std::string name, std::string sessionID);
    std::string GetJsonEventStringNum(std::string category, std::string name, double value,
                                      std::string sessionID);
    std::string GetJsonEventStringTxt(std::string category, std::string name, std::string text,
                                      std::string sessionID);
    int GetSaveCounter() const { return m_saveCounter; }
    void GenerateSessionID();
    void GenerateClientID();
    std::string sessionId() const { return m_sessionId; }

    // Public for the report writer.
    Persister persister;
    std::string clientId;
    TLSysInfo sysInfo;

    // A new identifier: 36 lower-case characters, 8-4-4-4-12.
    static std::string NewIdentifier();
    // The system clock in microseconds since the epoch, times 1000.
    static int64_t Timestamp();

private:
    std::string m_sessionId;
    std::atomic<int> m_saveCounter{0};
};

// The report settings and writer.
class TLConfig {
public:
    TLConfig(std::string uploadAddress, std::string reportDirectory, std::string appName,
             std::string appVersion, std::string appBuild);

    void ImportSysInfo(TLSysInfo* info, std::string clientId);
    void ImportEvents(TLApp* app);
    // Writes the report through a ".tmp" file renamed into place; returns the report path, or
    // an empty text when it could not be written.
    std::string WriteJsonFile(TLApp* app, bool removeExported);
    // A transfer that ends with a 2xx answer; false otherwise.
    bool PostString(std::istringstream* body);
    bool WriteJsonFileHttp(const std::string& path);
    void WriteJsonHttp(TLApp* app, bool removeExported);
    bool WriteJsonEventStringsHttp(std::vector<std::string> events, std::string clientId);

    void setCurlTimeout(long seconds) { m_timeout = seconds; }
    void setSslCaPath(std::string path) { m_caPath = std::move(path); }
    void setCurlSilent(bool silent) { m_silent = silent; }

    const std::set<std::string>& exportedSessions() const { return m_exported; }
    // The styled text of the current report document.
    static std::string DocumentText();

private:
    std::string m_reportDirectory;
    std::string m_uploadAddress;
    std::string m_appName;
    std::string m_appVersion;
    std::string m_appBuild;
    std::set<std::string> m_exported;
    long m_timeout = 0;
    std::string m_caPath;
    bool m_silent = false;
};

#endif
