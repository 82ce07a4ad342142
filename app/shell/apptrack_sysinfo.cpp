// System information for the analytics report: /proc/cpuinfo, sysinfo(2), uname(2), the
// screens and the current locale.
#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <cstdio>
#include <fstream>
#include <set>

#include "apptrack.h"

namespace {

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// At most 255 bytes, as the fixed buffers of the record's format hold.
std::string bounded(std::string text) {
    if (text.size() > 255) text.resize(255);
    return text;
}

struct CpuInfo {
    int cores = 0;
    std::string name;
    std::string vendor;
    bool longMode = false;
};

// Cores are counted as distinct (package, core) pairs, so the threads of one core count once: a
// package with 4 cores and 8 threads gives 4, and core 0 in two packages gives 2. This relies on
// "physical id" coming before "core id" in each processor block.
CpuInfo readCpuInfo() {
    CpuInfo info;
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    std::set<std::pair<std::string, std::string>> physicalCores;  // (package, core)
    std::string package;
    int logical = 0;
    while (std::getline(in, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string key = trimmed(line.substr(0, colon));
        const std::string value = trimmed(line.substr(colon + 1));
        if (key == "processor")
            ++logical;
        else if (key == "model name" && info.name.empty())
            info.name = bounded(value);
        else if (key == "vendor_id" && info.vendor.empty())
            info.vendor = bounded(value);
        else if (key == "physical id")
            package = value;
        else if (key == "core id")
            physicalCores.insert({package, value});
        else if (key == "flags" && (" " + value + " ").find(" lm ") != std::string::npos)
            info.longMode = true;
    }
    // Without any core ids the number of "processor" entries serves instead. An unreadable file
    // gives 0.
    info.cores = physicalCores.empty() ? logical : static_cast<int>(physicalCores.size());
    return info;
}

}  // namespace

// For "19.6.0" the major number 19 less 4 gives 15 and the minor number is 6, hence "10.15.6"; the
// third part is ignored. A failed read, a text under five characters, a missing dot or a part
// without a leading number gives the unknown pair.
std::pair<std::string, std::string> TLSysInfo::ParseDarwinRelease(const std::string& release,
                                                                  bool readOk) {
    const std::pair<std::string, std::string> unknown{"Unknown OSX Name", "Unknown OSX Version"};
    if (!readOk || release.size() < 5) return unknown;
    const size_t firstDot = release.find('.');
    if (firstDot == std::string::npos) return unknown;
    const size_t secondDot = release.find('.', firstDot + 1);
    const std::string major = release.substr(0, firstDot);
    const std::string minor =
        release.substr(firstDot + 1, secondDot == std::string::npos ? std::string::npos
                                                                    : secondDot - firstDot - 1);
    auto number = [](const std::string& digits, int* value) {
        int read = 0;
        // "%d" accepts leading digits and ignores what follows them.
        if (std::sscanf(digits.c_str(), "%d", &read) != 1) return false;
        *value = read;
        return true;
    };
    int majorNumber = 0;
    int minorNumber = 0;
    if (!number(major, &majorNumber) || !number(minor, &minorNumber)) return unknown;
    char version[64];
    std::snprintf(version, sizeof version, "10.%d.%d", majorNumber - 4, minorNumber);
    return {"OSX", version};
}

// TLApp's constructor calls this once and each ImportSysInfo calls it again, so the fields are
// refreshed in place. The RAM size and the locale names keep their last values when their queries
// yield nothing.
void TLSysInfo::GetSysInfo() {
    m_ts = TLApp::Timestamp();

    const CpuInfo cpu = readCpuInfo();
    m_cpuCount = cpu.cores;
    m_cpuName = cpu.name;
    m_cpuVendor = cpu.vendor;
    m_cpuBits = cpu.longMode ? 64 : 32;
    // The struct keyword is needed because the function of the same name hides the type. The total
    // is counted in units of mem_unit bytes and stored in MiB: 8589934592 bytes become 8192.
    struct sysinfo memory {};
    if (::sysinfo(&memory) == 0)
        m_ramTotal = static_cast<int64_t>(memory.totalram) * memory.mem_unit / 1048576;
    m_osBits = 64;

    struct utsname names {};
    m_osName = "Linux";
    m_osVersion = ::uname(&names) == 0 ? bounded(names.release) : std::string("Unknown");

    const QLocale locale;
    const QByteArray country = locale.nativeCountryName().toUtf8();
    if (!country.isEmpty()) m_localeCountry = bounded(country.toStdString());
    const QByteArray language = locale.nativeLanguageName().toUtf8();
    if (!language.isEmpty()) m_localeLanguage = bounded(language.toStdString());

    // The record is reused between reports, so the screens of the previous call must go first.
    m_displays.clear();
    // The screen list belongs to a GUI application. Under a plain QCoreApplication, or with no
    // application object, the displays stay empty and the report carries null for them.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        for (QScreen* screen : QGuiApplication::screens()) {
            if (m_displays.size() >= 256) break;
            // size() is in device-independent pixels, so a screen of 1280x720 at ratio 1.5 is
            // recorded as 1920x1080.
            const QSize pixels = screen->size() * screen->devicePixelRatio();
            m_displays.emplace_back(pixels.width(), pixels.height());
        }
    }
}
