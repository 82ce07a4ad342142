// The analytics session of one run: identifiers and event texts.
#include <guid.h>
#include <json/json.h>

#include <cctype>
#include <chrono>

#include "apptrack.h"

namespace {

// A null value or text pointer leaves that member out of the event, so kind 1 carries neither,
// kind 2 a "value" and kind 3 a "text".
std::string eventText(int kind, const std::string& category, const std::string& name,
                      const std::string& sessionID, const Json::Value* value,
                      const std::string* text) {
    Json::Value event(Json::objectValue);
    event["EventType"] = kind;
    event["category"] = category;
    event["name"] = name;
    event["sessionID"] = sessionID;
    if (value) event["value"] = *value;
    if (text) event["text"] = *text;
    event["ts"] = std::to_string(TLApp::Timestamp());
    return Json::writeString(Json::StreamWriterBuilder(), event);
}

}  // namespace

TLApp::TLApp(std::string databasePath) : persister(std::move(databasePath)) {
    m_saveCounter = 0;
    GenerateSessionID();
    // Empty on the first run with a database, and also when the database cannot be opened. In the
    // second case setClientId has no effect, so each run gets a new id.
    clientId = persister.getClientId();
    if (clientId.empty()) {
        GenerateClientID();
        persister.setClientId(clientId);
    }
    sysInfo.GetSysInfo();
}

std::string TLApp::NewIdentifier() {
    std::ostringstream out;
    out << GuidGenerator().newGuid();
    std::string text = out.str();
    // tolower is undefined for negative values other than EOF, so the character passes through
    // unsigned char first.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

int64_t TLApp::Timestamp() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    // The result has nanosecond units but microsecond resolution: 1700000000 seconds and 5
    // microseconds give 1700000000000005000, and the last three digits are zeros.
    return std::chrono::duration_cast<std::chrono::microseconds>(since).count() * 1000;
}

// Events tracked afterwards carry the new id. Those already stored keep the old one and count as
// another session when storeEvent looks for one to drop.
void TLApp::GenerateSessionID() {
    m_sessionId = NewIdentifier();
}
// Changes the member alone; the constructor writes it to the database with setClientId.
void TLApp::GenerateClientID() {
    clientId = NewIdentifier();
}

void TLApp::Start() {
    EventTrack("session", "session_start");
}
void TLApp::Stop() {
    EventTrack("session", "session_stop");
}

std::string TLApp::GetJsonEventString(std::string category, std::string name,
                                      std::string sessionID) {
    return eventText(1, category, name, sessionID, nullptr, nullptr);
}

std::string TLApp::GetJsonEventStringNum(std::string category, std::string name, double value,
                                         std::string sessionID) {
    const Json::Value number(value);
    return eventText(2, category, name, sessionID, &number, nullptr);
}

std::string TLApp::GetJsonEventStringTxt(std::string category, std::string name, std::string text,
                                         std::string sessionID) {
    return eventText(3, category, name, sessionID, nullptr, &text);
}

void TLApp::EventTrack(std::string category, std::string name) {
    persister.storeEvent(GetJsonEventString(category, name, m_sessionId), m_sessionId);
}

void TLApp::EventTrackNum(std::string category, std::string name, double value) {
    persister.storeEvent(GetJsonEventStringNum(category, name, value, m_sessionId), m_sessionId);
}

void TLApp::EventTrackTxt(std::string category, std::string name, std::string text) {
    persister.storeEvent(GetJsonEventStringTxt(category, name, text, m_sessionId), m_sessionId);
    // Counts calls whose name matches exactly, whether or not the store accepted the event.
    if (name == "image_saved") m_saveCounter.fetch_add(1);
}
