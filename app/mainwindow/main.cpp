// Kestrum: the start-up sequence with the program's window.
#include "LMVMainWindow.h"
#include "Startup.h"

int main(int argc, char** argv) {
    return KestrumStartup::main<LMVMainWindow>(argc, argv);
}
