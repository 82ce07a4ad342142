// The start-up sequence with the stand-in main window.
#include "StandInMainWindow.h"

// System libraries that keep what they allocate for the process: fontconfig's caches, libdbus's
// connection data and the offscreen platform's screen, which it does not release with the
// application object.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libqoffscreen.so\n";
}

int main(int argc, char** argv) {
    return KestrumStartup::main<StandInMainWindow>(argc, argv);
}
