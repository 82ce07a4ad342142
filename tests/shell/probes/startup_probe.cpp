// The start-up sequence with the stand-in main window.
#include "StandInMainWindow.h"

int main(int argc, char** argv) { return KestrumStartup::main<StandInMainWindow>(argc, argv); }
