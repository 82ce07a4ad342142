// Choosing a path in a file dialog shown by the code under test.
#pragma once

#include <QFileDialog>
#include <QLineEdit>
#include <QString>

namespace testsupport {

// Puts `path` where accept() reads it. selectFile leaves the name field alone while it has
// focus, and the field may still hold the start folder's name, so the whole path goes into the
// field itself.
inline void choosePath(QFileDialog* dialog, const QString& path) {
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        name->setText(path);
    else
        dialog->selectFile(path);
}

}  // namespace testsupport
