// A stand-in for the program's main window, for the start-up tests only: the same construction
// and calls, each reported on standard output. "invalid" in KESTRUM_STANDIN makes it unusable;
// "quit" on standard input ends the event loop.
#ifndef KESTRUM_STANDINMAINWINDOW_H
#define KESTRUM_STANDINMAINWINDOW_H

#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QStringList>
#include <QWidget>
#include <cstdio>
#include <cstring>

#include "Startup.h"

class QLMVParams;
class QLMVPlatform;

class StandInMainWindow : public QWidget {
public:
    StandInMainWindow(QLMVPlatform*, QLMVParams* params, MainWindowOptions* options,
                      QWidget* parent)
        : QWidget(parent), m_options(options), m_input(STDIN_FILENO, QSocketNotifier::Read) {
        m_valid = params && options && !qEnvironmentVariable("KESTRUM_STANDIN").contains("invalid");
        report("window", options ? options->files : QStringList());
        if (options && options->jobMode) report("job mode", {});
        if (options && options->jobCalculateBackground && !options->hideJobPostprocessingPanel)
            report("background balancing", {});
        connect(&m_input, &QSocketNotifier::activated, this, [this] {
            char line[64] = {};
            if (!std::fgets(line, sizeof line, stdin) || !std::strncmp(line, "quit", 4))
                QCoreApplication::exit(0);
        });
    }
    ~StandInMainWindow() override {
        report("window destroyed", {});
        delete m_options;  // taken over like the real window
    }

    bool isValid() const { return m_valid; }
    void addFiles(const QStringList& files, bool makeFirstCurrent) {
        report(makeFirstCurrent ? "addFiles current" : "addFiles", files);
    }
    void openFile(QString& path) { report("openFile", {path}); }
    void cancelPreloading() { report("cancelPreloading", {}); }
    void raise() { report("raise", {}); }
    void show() {
        QWidget::show();
        report("show", {});
    }

private:
    static void report(const char* what, const QStringList& files) {
        std::printf("%s%s%s\n", what, files.isEmpty() ? "" : " ", qPrintable(files.join('|')));
        std::fflush(stdout);
    }
    MainWindowOptions* m_options;
    QSocketNotifier m_input;
    bool m_valid = true;
};

#endif
