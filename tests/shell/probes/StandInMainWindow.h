// A stand-in for the program's main window, for the start-up tests only: the same construction
// and calls, each reported on standard output. "invalid" in KESTRUM_STANDIN makes it unusable;
// "quit" on standard input ends the event loop. With "hold-models" the AI models are not read
// until the window shows (holdModelReading()), and show() reports the cascade files parsed by
// then.
#ifndef KESTRUM_STANDINMAINWINDOW_H
#define KESTRUM_STANDINMAINWINDOW_H

#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QStringList>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>

#include "Startup.h"
#include "face_landmarks.h"

// Opened when the stand-in window shows.
inline std::promise<void>& windowShown() {
    static std::promise<void> shown;
    return shown;
}

// Holds the start-up's reading of the AI models back until the window shows (20 s at most).
inline void holdModelReading() {
    static std::shared_future<void> shown = windowShown().get_future().share();
    KestrumStartup::setModelReadingHold([] { shown.wait_for(std::chrono::seconds(20)); });
}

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
        if (qEnvironmentVariable("KESTRUM_STANDIN").contains("hold-models")) {
            std::printf("cascades parsed at show: %d face, %d eyes\n",
                        lmvfaces::cascadeFileParses("haarcascade_frontalface_alt2.xml"),
                        lmvfaces::cascadeFileParses("haarcascade_eye.xml"));
            std::fflush(stdout);
            windowShown().set_value();
        }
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
