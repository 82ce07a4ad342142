// The analytics report: system information and every stored event as one JSON document,
// written as a file or sent by HTTP PUT.
#include <json/json.h>

#include <cassert>
#include <cstdio>
#include <curlpp/Easy.hpp>
#include <curlpp/Exception.hpp>
#include <curlpp/Infos.hpp>
#include <curlpp/Options.hpp>
#include <curlpp/cURLpp.hpp>
#include <fstream>
#include <iostream>
#include <list>

#include "apptrack.h"

// The report format is the styled writer's; keep it despite its deprecation.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

// One document for the process, its members replaced by each export.
Json::Value& reportDocument() {
    // The object lives as long as the process and is shared by all TLConfig instances. An export
    // overwrites the "SysInfo" and "Events" members separately, so a member that is not imported
    // again keeps its previous content.
    static Json::Value document(Json::objectValue);
    return document;
}

// A text that does not parse still yields a value, so callers append one entry for each stored
// text.
Json::Value parseEvent(const std::string& text) {
    Json::Value value;
    Json::Reader reader;
    reader.parse(text, value, true);  // the value as the reader left it, parsed or not
    return value;
}

std::string styledText(const Json::Value& document) {
    Json::StyledWriter writer;
    return writer.write(document);
}

// libcurl treats a returned count other than size * count as a write error and aborts the
// transfer, so the discarded answer is reported as fully consumed.
size_t curlWriteFunc(char*, size_t size, size_t count) {
    return size * count;
}

}  // namespace

TLConfig::TLConfig(std::string uploadAddress, std::string reportDirectory, std::string appName,
                   std::string appVersion, std::string appBuild)
    : m_reportDirectory(std::move(reportDirectory)),
      m_uploadAddress(std::move(uploadAddress)),
      m_appName(std::move(appName)),
      m_appVersion(std::move(appVersion)),
      m_appBuild(std::move(appBuild)) {}

std::string TLConfig::DocumentText() {
    return styledText(reportDocument());
}

void TLConfig::ImportSysInfo(TLSysInfo* info, std::string clientId) {
    assert(info);
    info->GetSysInfo();
    Json::Value sys(Json::objectValue);
    sys["CpuCount"] = static_cast<Json::UInt>(info->GetCpuCount());
    sys["CpuName"] = info->GetCpuName();
    sys["CpuVendor"] = info->GetCpuVendor();
    sys["CpuBits"] = static_cast<Json::UInt>(info->GetCpuBits());
    sys["RamTotal"] = static_cast<Json::UInt64>(info->GetRamTotal());
    sys["OsName"] = info->GetOsName();
    sys["OsVersion"] = info->GetOsVersion();
    sys["OsBits"] = static_cast<Json::UInt>(info->GetOsBits());
    sys["LocaleCountry"] = info->GetLocaleCountry();
    sys["LocaleLanguage"] = info->GetLocaleLanguage();
    Json::Value displays;  // null without a display
    for (const auto& size : info->displays()) {
        Json::Value geometry(Json::objectValue);
        geometry["Width"] = static_cast<Json::UInt>(size.first);
        geometry["Height"] = static_cast<Json::UInt>(size.second);
        displays.append(geometry);
    }
    sys["DisplayGeometries"] = displays;
    // Sent as text because a value such as 1700000000123456000 exceeds 2^53, and a reader that
    // keeps JSON numbers as doubles would round it.
    sys["ts"] = std::to_string(info->timestamp());
    sys["AppName"] = m_appName;
    sys["AppVersion"] = m_appVersion;
    sys["AppBuild"] = m_appBuild;
    sys["ClientID"] = clientId;
    reportDocument()["SysInfo"] = sys;
}

// Takes the events of all stored sessions, the running one included, and collects their ids in
// m_exported for the removal step. The set is not cleared here, so ids from earlier imports stay
// in it.
void TLConfig::ImportEvents(TLApp* app) {
    assert(app);
    Json::Value events;  // null without events
    for (const std::string& text : app->persister.getEvents()) {
        const Json::Value event = parseEvent(text);
        events.append(event);
        // Looking up a member by name needs an object, and asString() throws on arrays and
        // objects, hence both type checks. An event without a textual sessionID contributes an
        // empty id.
        const Json::Value session =
            event.isObject() ? event.get("sessionID", Json::Value("")) : Json::Value("");
        m_exported.insert(session.isString() ? session.asString() : std::string());
    }
    reportDocument()["Events"] = events;
}

// The imports come before the path because the name uses the timestamp they refresh: client id
// "ab" and timestamp 1700000000123456000 give "ab_1700000000123456000.json". An empty report
// directory leaves the path relative to the working directory.
std::string TLConfig::WriteJsonFile(TLApp* app, bool removeExported) {
    assert(app);
    ImportSysInfo(&app->sysInfo, app->clientId);
    ImportEvents(app);
    std::string path = app->clientId + "_" + std::to_string(app->sysInfo.timestamp()) + ".json";
    if (!m_reportDirectory.empty()) path = m_reportDirectory + "/" + path;
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return std::string();
        out << styledText(reportDocument());
        // Closing flushes the buffered text, so a full disk shows in the stream state tested next,
        // before the rename.
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            return std::string();
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return std::string();
    }
    // Reached after the rename has succeeded; the earlier returns leave the events stored for a
    // later export.
    if (removeExported) {
        for (const std::string& session : m_exported) app->persister.removeSession(session);
    }
    return path;
}

// str() yields the whole buffer whatever the read position, while the transfer reads from the
// current position, so the stream must be unread for the announced length to match. It must also
// stay alive until perform() returns, since the option refers to it.
bool TLConfig::PostString(std::istringstream* body) {
    const std::string text = body->str();
    const size_t length = text.size();
    try {
        curlpp::Cleanup cleanup;
        curlpp::Easy request;
        request.setOpt(new curlpp::options::Url(m_uploadAddress));
        request.setOpt(new curlpp::options::Upload(true));
        request.setOpt(new curlpp::options::ReadStream(body));
        request.setOpt(new curlpp::options::InfileSize(static_cast<long>(length)));
        std::list<std::string> headers;
        headers.push_back("Content-Type: application/json");
        char contentLength[64];
        std::snprintf(contentLength, sizeof contentLength, "Content-Length: %zu", length);
        headers.push_back(contentLength);
        request.setOpt(new curlpp::options::HttpHeader(headers));
        request.setOpt(new curlpp::options::SslVerifyPeer(true));
        request.setOpt(new curlpp::options::SslVerifyHost(2L));
        if (!m_caPath.empty()) request.setOpt(new curlpp::options::CaInfo(m_caPath));
        if (m_timeout > 0) request.setOpt(new curlpp::options::Timeout(m_timeout));
        if (m_silent) {
            request.setOpt(new curlpp::options::Verbose(false));
            request.setOpt(new curlpp::options::WriteFunction(curlWriteFunc));
        } else {
            request.setOpt(new curlpp::options::Verbose(true));
            request.setOpt(new curlpp::options::WriteStream(&std::cout));
        }
        // Transport failures throw, but an HTTP error status such as 404 is a completed transfer,
        // so the status needs its own check.
        request.perform();
        // Only an answer of the 2xx class counts as delivered.
        const long status = curlpp::infos::ResponseCode::get(request);
        return status >= 200 && status < 300;
    } catch (const curlpp::LogicError& error) {
        std::cout << error.what() << std::endl;
    } catch (const curlpp::RuntimeError& error) {
        std::cout << error.what() << std::endl;
    }
    return false;
}

// The file is parsed and styled again instead of being sent as raw bytes, so a malformed file is
// rejected before a connection is made. The shared report document is not touched.
bool TLConfig::WriteJsonFileHttp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    Json::Value document;
    Json::Reader reader;
    if (!reader.parse(in, document, true)) return false;  // nothing was sent
    std::istringstream body(styledText(document));
    return PostString(&body);
}

void TLConfig::WriteJsonHttp(TLApp* app, bool removeExported) {
    assert(app);
    ImportSysInfo(&app->sysInfo, app->clientId);
    ImportEvents(app);
    std::istringstream body(styledText(reportDocument()));
    // PostString stands first in the condition so that the upload happens whether or not removal
    // is requested. An undelivered report keeps its sessions in the store.
    if (PostString(&body) && removeExported) {
        for (const std::string& session : m_exported) app->persister.removeSession(session);
    }
}

// Sends events supplied by the caller, not those of the store, so m_exported stays unchanged and
// nothing is removed. The shared document is still overwritten, and an empty list makes "Events"
// null.
bool TLConfig::WriteJsonEventStringsHttp(std::vector<std::string> events, std::string clientId) {
    TLSysInfo info;
    ImportSysInfo(&info, clientId);
    Json::Value list;
    for (const std::string& text : events) list.append(parseEvent(text));
    reportDocument()["Events"] = list;
    std::istringstream body(styledText(reportDocument()));
    return PostString(&body);
}

#pragma GCC diagnostic pop
