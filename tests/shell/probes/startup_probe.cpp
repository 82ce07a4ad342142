// The start-up sequence with the stand-in main window.
#include <QDateTime>
#include <QThread>

#include "StandInMainWindow.h"

// System libraries that keep what they allocate for the process: fontconfig's caches, libdbus's
// connection data, the offscreen platform's screen, which it does not release with the
// application object, and the network bearer plugin's system-bus connection thread, which a
// process ending soon after start can leave behind.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libqoffscreen.so\n"
           "leak:libqconnmanbearer.so\n";
}

// The fast unwinder stops at Qt's first frame, which would hide the plugin frame the
// suppressions above match.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}

int main(int argc, char** argv) {
    // KESTRUM_PROBE_START_AT: milliseconds since the epoch to wait for, so that several starts
    // decide at the same moment.
    const qint64 wait = qEnvironmentVariable("KESTRUM_PROBE_START_AT").toLongLong() -
                        QDateTime::currentMSecsSinceEpoch();
    if (wait > 0) QThread::msleep(static_cast<unsigned long>(wait));
    if (qEnvironmentVariable("KESTRUM_STANDIN").contains("hold-models")) holdModelReading();
    return KestrumStartup::main<StandInMainWindow>(argc, argv);
}
