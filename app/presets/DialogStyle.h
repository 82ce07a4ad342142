// The look shared by the program's small dialogs: the compiled-in dialog style sheet, and no
// context-help button in the title bar.
#ifndef KESTRUM_DIALOGSTYLE_H
#define KESTRUM_DIALOGSTYLE_H

#include <QString>

class QDialog;

// The text of ":/Style/dialog-styles.css", up to its first zero byte.
QString dialogStyleSheet();
void applyDialogStyle(QDialog* dialog);

#endif
