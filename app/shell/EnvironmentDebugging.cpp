// Environment: the interactive collection of debugging data.
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>

#include "Environment.h"
#include "MessageBoxDialog.h"

void Environment::createDebuggingData() {
    const QString fileName = QFileDialog::getSaveFileName(
        nullptr, QCoreApplication::translate("Environment", "Save Debugging Data"),
        QDir::homePath() + QStringLiteral("/debugging_data.zip"),
        QCoreApplication::translate("Environment", "ZIP files (*.zip)"));
    if (fileName.isEmpty()) return;

    writeSystemInformationFile();
    QString message;
    switch (writeDebuggingArchive(fileName)) {
        case DebuggingArchiveResult::Saved: {
            const QString link =
                QStringLiteral("<a href=\"%1\"><span style=\"color:#03C7A7;\">%2</span></a>")
                    .arg(fileName.toHtmlEscaped(),
                         QCoreApplication::translate("Environment", "Show in Finder"));
            message = QStringLiteral("<html><body>%1</body></html>")
                          .arg(QCoreApplication::translate("Environment",
                                                           "Debugging data saved to:<br>%1<br>%2")
                                   .arg(fileName.toHtmlEscaped(), link));
            break;
        }
        case DebuggingArchiveResult::Failed:
            message = QCoreApplication::translate("Environment", "Failed to create the zip file.");
            break;
        case DebuggingArchiveResult::RefusedDataRoot:
            message = QCoreApplication::translate(
                "Environment",
                "The debugging data was not collected: the folder that holds metrics.db and the "
                "log is the shared data folder of every program.");
            break;
    }

    MessageBoxDialog box(QCoreApplication::translate("Environment", "Debugging Data"), message,
                         {{MessageBoxDialog::Ok, QCoreApplication::translate("Environment", "OK")}},
                         nullptr);
    // The link's own target is not used: the chosen file is shown.
    QObject::connect(&box, &MessageBoxDialog::linkActivated, &box,
                     [fileName](const QString&) { revealFileInNativeFileManager(fileName); });
    box.exec();
}
