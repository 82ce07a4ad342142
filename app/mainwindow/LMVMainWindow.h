// LMVMainWindow: the name start-up and the tests give the program's window, which is the main
// window itself.
#ifndef KESTRUM_LMVMAINWINDOW_H
#define KESTRUM_LMVMAINWINDOW_H

#include "MainWindow.h"

using LMVMainWindow = MainWindow;

#endif
