// The style sheet of the program's dialogs.
#ifndef KESTRUM_DIALOGSTYLE_H
#define KESTRUM_DIALOGSTYLE_H

#include <QString>

// The text of ":/Style/dialog-styles.css", up to its first zero byte.
QString dialogStyleSheet();

#endif
