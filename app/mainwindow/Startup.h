// The program's start-up and shutdown: the application class, the options record handed to the
// main window, one AI engine per model file, and the fixed order in which the process-wide
// objects are made and destroyed. `KestrumStartup::main<Window>` is the whole entry point; the
// main window type is a parameter so the same sequence serves the program and its test builds.
#ifndef KESTRUM_STARTUP_H
#define KESTRUM_STARTUP_H

#include <QCommandLineParser>
#include <QMap>
#include <QStringList>
#include <QThreadPool>
#include <QWindow>
#include <functional>
#include <future>
#include <memory>

#include "JobConfiguration.h"
#include "SingleApplication.h"

class AnalyticsUploader;
class AutoLMVProcessingDelegate;
class ILMVAIEngine;
class MacDisplayProfileMonitor;
class QLMVParams;
class QTranslator;
class SDEngineHolder;

class LMVApplication : public SingleApplication {
    Q_OBJECT
public:
    LMVApplication(int& argc, char** argv);
    bool event(QEvent* event) override;

signals:
    void requestOpenFile(QString& fileName);
};

struct MainWindowOptions {
    QStringList files;
    QString chosenPresetName;
    QMap<QString, QString> toolPresetNames;
    bool showQuickCorrect = false;
    bool jobMode = false;
    bool multiPageView = false;
    bool preload = false;
    bool showMenuBar = false;
    bool useChosenPreset = false;
    bool showFaceDetection = false;
    bool showExportToApi = false;
    bool showRightToolBar = true;
    bool showApplyButton = true;
    bool showSaveAllButton = true;
    bool hideFaceSelectionPanel = false;
    bool hideFacePanel = false;
    bool hideEyesPanel = false;
    bool hideSkinPanel = false;
    bool hideMakeupPanel = false;
    bool hideAiColorPanel = true;
    bool hideRawPanel = true;
    bool hideJobPostprocessingPanel = true;
    bool showCropPanel = false;
    bool showSavePresetButton = false;
    int preloadSizeRatio = 5;
    int preloadLowLimit = 50;
    int preloadFullLimit = 2;
    JobConfiguration jobConfiguration;
    bool jobCalculateBackground = false;
    bool jobShowPrepress = false;
    bool developerMode = false;
    bool autoCrop = false;
};

// One engine object of the AI engine library for one model file; owns the engine and its
// opening of the library.
class AutoLMVAIEngine {
public:
    AutoLMVAIEngine(const char* modelPath, bool enabled);
    ~AutoLMVAIEngine();
    AutoLMVAIEngine(const AutoLMVAIEngine&) = delete;
    AutoLMVAIEngine& operator=(const AutoLMVAIEngine&) = delete;

    ILMVAIEngine* engine = nullptr;
    void* library = nullptr;
};

// Reads the string list of one hand-over as its bytes arrive, looking at each byte once, within
// the caps of KestrumStartup.
class HandOverReader {
public:
    // 1 once the list is whole, 0 while more bytes are needed, -1 when the bytes are no string
    // list or more than the caps allow (then and after 1, further bytes change nothing).
    int feed(const QByteArray& bytes);
    QStringList files() const { return m_files; }

private:
    QByteArray m_pending;
    int m_offset = 0;
    qint64 m_received = 0;
    qint32 m_count = -1;
    QStringList m_files;
    int m_state = 0;
};

class KestrumStartup {
public:
    // The Window type offers the main window's construction (platform, parameters, options,
    // parent; it takes the options record over and deletes it), isValid(), addFiles(QStringList,
    // bool), openFile(QString&), cancelPreloading(), raise() and show().
    template <class Window>
    static int main(int argc, char** argv);

    // A hand-over from a later start carries at most this many paths in at most this many
    // bytes; a larger one is refused whole, before it is buffered.
    static constexpr qint32 kMaxHandedFiles = 10000;
    static constexpr int kMaxHandOverBytes = 8 << 20;
    // The running instance answers a whole hand-over with this byte once it has read the list;
    // the later start ends on it.
    static constexpr char kHandOverAck = '\x06';

    // Runs first on the thread that reads the AI models ahead, before anything is read: a test
    // holds the reading back with it. Set before main().
    static void setModelReadingHold(std::function<void()> hold);

    // Reads a string list handed over by a later start: 1 when whole, 0 when more bytes are
    // needed, -1 when the bytes are no string list or more than the caps allow.
    static int decodeFileList(const QByteArray& message, QStringList* files);
    static QByteArray encodeFileList(const QStringList& files);
    // The paths resolved against the folder `base`, cleaned; an empty path stays empty.
    static QStringList absolutePaths(const QStringList& paths, const QString& base);
    // The handed paths that name an existing entry; the others are logged and dropped, so no
    // document is made for a path that is not there.
    static QStringList existingPaths(const QStringList& files);
    // The program's look on the application: its style sheet, palette and font.
    static void applyLook(QApplication* app);

private:
    // Delivers what was posted to the application after its event loop ended (references that
    // workers hand back to the GUI thread) and deletes what was handed to deleteLater meanwhile.
    // Left to the application's destructor, such an event would drop its references while the
    // destructor holds the event queue, and a deleteLater they call would wait on it for ever.
    static void deliverPostedEvents();
    KestrumStartup(int& argc, char** argv);
    ~KestrumStartup();

    int prepare();  // a status to end with at once, or -1 to go on
    int runLaterInstance();
    void startServices();
    void startDisplayProfileMonitor();
    void stopDisplayProfileMonitor();
    void finalUpload();
    // Collects the bytes of one connection until they form a whole string list: 1 when it is
    // whole (*files holds its existing paths, maybe none), 0 while more bytes are needed, -1 when
    // the connection sent more than the caps allow or bytes that are no string list (it is
    // closed).
    int takeMessage(QLocalSocket* socket, const QByteArray& bytes, QStringList* files);
    static void acknowledgeHandOver(QLocalSocket* socket);

    std::unique_ptr<LMVApplication> m_app;
    QLMVParams* m_params = nullptr;
    QCommandLineParser m_parser;
    MainWindowOptions* m_options = nullptr;
    std::unique_ptr<MainWindowOptions> m_ownedOptions;
    QTranslator* m_qtTranslator = nullptr;
    QTranslator* m_translator = nullptr;
    std::unique_ptr<SDEngineHolder> m_sdHolder;
    std::unique_ptr<AutoLMVAIEngine> m_engines[7];
    // The face and scene models read ahead; awaited before the engines are released.
    std::future<void> m_modelsReadAhead;
    std::unique_ptr<AutoLMVProcessingDelegate> m_delegate;
    std::unique_ptr<AnalyticsUploader> m_uploader;
    std::unique_ptr<QWindow> m_hiddenWindow;
    std::unique_ptr<MacDisplayProfileMonitor> m_monitor;
    QMap<QLocalSocket*, HandOverReader> m_handOvers;
};

template <class Window>
int KestrumStartup::main(int argc, char** argv) {
    KestrumStartup startup(argc, argv);
    int status = startup.prepare();
    if (status >= 0) return status;
    if (startup.m_app->isSecondary()) return startup.runLaterInstance();
    startup.startServices();

    auto window = std::make_unique<Window>(nullptr, startup.m_params, startup.m_options, nullptr);
    // The window owns the options record from here on and deletes it last.
    startup.m_ownedOptions.release();
    startup.startDisplayProfileMonitor();
    const bool valid = window->isValid();
    if (valid) {
        Window* w = window.get();
        QObject::connect(
            startup.m_app.get(), &SingleApplication::receivedMessage, w,
            [&startup, w](uint, QByteArray message, QLocalSocket* socket) {
                QStringList files;
                if (startup.takeMessage(socket, message, &files) != 1) return;
                // The list is whole and held here: the later start need not wait for the
                // documents to be made.
                KestrumStartup::acknowledgeHandOver(socket);
                if (!files.isEmpty()) w->addFiles(files, true);
            },
            Qt::DirectConnection);
        QObject::connect(startup.m_app.get(), &SingleApplication::instanceStarted, w,
                         [w] { w->raise(); });
        QObject::connect(startup.m_app.get(), &LMVApplication::requestOpenFile, w,
                         [w](QString& file) { w->openFile(file); });
        w->show();
        status = startup.m_app->exec();
        w->cancelPreloading();
        QThreadPool::globalInstance()->waitForDone();
        KestrumStartup::deliverPostedEvents();
    } else {
        status = 1;
    }
    startup.stopDisplayProfileMonitor();
    window.reset();
    KestrumStartup::deliverPostedEvents();
    if (valid) startup.finalUpload();
    return status;
}

#endif
