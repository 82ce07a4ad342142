// Start-up and shutdown of the program in their fixed order.
#include "Startup.h"

#include <dlfcn.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <QCoreApplication>
#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QFontDatabase>
#include <QPalette>
#include <QReadLocker>
#include <QSettings>
#include <QTimer>
#include <QTranslator>
#include <memory>
#include <vector>

#include "AnalyticsUploader.h"
#include "BatchWriter.h"
#include "DisplayProfileMonitor.h"
#include "Environment.h"
#include "FileNameCodec.h"
#include "ILMVAIEngine.h"
#include "LMVRawEngine.h"
#include "ProcessingDelegate.h"
#include "ProgramSetup.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "SDEngineHolder.h"

#ifndef LMV_SOURCE_REVISION
#define LMV_SOURCE_REVISION "0000000000000000000000000000000000000000"
#endif

namespace {
const QString kOrganization = QStringLiteral("Lumora");
const QString kApplication = QStringLiteral("Lumora Kestrum v5");
const QString kVersion = QStringLiteral("5.1.0.3237");
constexpr int kUploadIntervalMs = 600000;
constexpr int kFinalUploadMs = 30000;
// A later start waits this long at most for the running instance to acknowledge its files.
constexpr int kHandOverAckWaitMs = 10000;
constexpr int kHandOverWriteMs = 100;

std::function<void()>& modelReadingHold() {
    static std::function<void()> hold;
    return hold;
}
}  // namespace

void KestrumStartup::setModelReadingHold(std::function<void()> hold) {
    modelReadingHold() = std::move(hold);
}

LMVApplication::LMVApplication(int& argc, char** argv)
    : SingleApplication(argc, argv, true, UserScope, 1000) {}

bool LMVApplication::event(QEvent* event) {
    if (event->type() == QEvent::FileOpen) {
        QString file = static_cast<QFileOpenEvent*>(event)->file();
        emit requestOpenFile(file);
    }
    return SingleApplication::event(event);
}

AutoLMVAIEngine::AutoLMVAIEngine(const char* modelPath, bool enabled) {
    if (!enabled) {
        qDebug() << "LMVAIEngine not enabled" << modelPath;
        return;
    }
    library = dlopen(QFile::encodeName(SDEngineHolder::libraryPath()).constData(),
                     RTLD_LAZY | RTLD_LOCAL);
    if (!library) {
        qDebug() << "FAIL to load LMVAIEngine Dll";
        return;
    }
    auto factory = reinterpret_cast<LMVCreateAIEngineFn>(dlsym(library, "createLMVAIEngine"));
    if (!factory) return;
    engine = factory(modelPath);
    if (!engine) qDebug() << "FAIL to load models:" << modelPath;
}

AutoLMVAIEngine::~AutoLMVAIEngine() {
    if (engine) engine->release();
    if (library) dlclose(library);
}

QByteArray KestrumStartup::encodeFileList(const QStringList& files) {
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_15);
    out.setByteOrder(QDataStream::BigEndian);
    out << files;
    return message;
}

int HandOverReader::feed(const QByteArray& bytes) {
    if (m_state != 0) return m_state;
    m_received += bytes.size();
    if (m_received > KestrumStartup::kMaxHandOverBytes) return m_state = -1;
    m_pending += bytes;
    auto be32 = [this](int at) {
        const auto* p = reinterpret_cast<const uchar*>(m_pending.constData() + at);
        return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
    };
    for (;;) {
        const int available = m_pending.size() - m_offset;
        if (m_count < 0) {
            if (available < 4) break;
            const qint32 count = qint32(be32(m_offset));
            m_offset += 4;
            if (count < 0 || count > KestrumStartup::kMaxHandedFiles) return m_state = -1;
            m_count = count;
            continue;
        }
        if (m_files.size() == m_count) return m_state = 1;
        if (available < 4) break;
        const quint32 length = be32(m_offset);
        if (length == 0xFFFFFFFFu) {  // a null string
            m_files << QString();
            m_offset += 4;
            continue;
        }
        if (length % 2 != 0 || length > quint32(KestrumStartup::kMaxHandOverBytes))
            return m_state = -1;
        if (quint32(available) - 4 < length) break;
        QString path(int(length / 2), Qt::Uninitialized);
        const auto* p = reinterpret_cast<const uchar*>(m_pending.constData() + m_offset + 4);
        for (int i = 0; i < path.size(); ++i) path[i] = QChar(ushort(p[2 * i] << 8 | p[2 * i + 1]));
        m_files << path;
        m_offset += 4 + int(length);
    }
    // What was read is dropped, so every byte is looked at once.
    m_pending.remove(0, m_offset);
    m_offset = 0;
    return 0;
}

int KestrumStartup::decodeFileList(const QByteArray& message, QStringList* files) {
    HandOverReader reader;
    const int result = reader.feed(message);
    if (result == 1) *files = reader.files();
    return result;
}

int KestrumStartup::takeMessage(QLocalSocket* socket, const QByteArray& bytes, QStringList* files) {
    if (!m_handOvers.contains(socket))
        QObject::connect(socket, &QObject::destroyed, m_app.get(),
                         [this, socket] { m_handOvers.remove(socket); });
    HandOverReader& reader = m_handOvers[socket];
    const int result = reader.feed(bytes);
    if (result == 0) return 0;
    const QStringList handed = reader.files();
    reader = HandOverReader();
    files->clear();
    if (result < 0) {
        qWarning().noquote() << QStringLiteral(
                                    "A hand-over from a later start is refused: it is no file "
                                    "list or holds more than %1 paths or %2 bytes")
                                    .arg(kMaxHandedFiles)
                                    .arg(kMaxHandOverBytes);
        socket->abort();
        return -1;
    }
    *files = existingPaths(handed);
    return 1;
}

void KestrumStartup::acknowledgeHandOver(QLocalSocket* socket) {
    socket->write(QByteArray(1, kHandOverAck));
    socket->flush();
}

QStringList KestrumStartup::existingPaths(const QStringList& files) {
    QStringList existing;
    int dropped = 0;
    for (const QString& path : files) {
        const QFileInfo entry(path);
        if (!path.isEmpty() && (entry.exists() || entry.isSymLink())) {
            existing << path;
        } else if (++dropped <= 10) {
            qWarning().noquote() << "A handed-over path does not exist and is left out:" << path;
        }
    }
    if (dropped > 10)
        qWarning().noquote() << dropped << "handed-over paths do not exist and are left out";
    return existing;
}

QStringList KestrumStartup::absolutePaths(const QStringList& paths, const QString& base) {
    QStringList result;
    const QDir folder(base);
    for (const QString& path : paths)
        result << (path.isEmpty() ? path : QDir::cleanPath(folder.absoluteFilePath(path)));
    return result;
}

KestrumStartup::KestrumStartup(int& argc, char** argv) {
#if defined(__GLIBC__)
    // Pictures and the analyses' scratch are megabytes each, made and freed many times per
    // photograph: blocks up to the largest the allocator keeps in its heap (32 MB) are carved
    // from it, so freed ones serve the next without fresh pages (a fresh page costs a fault and
    // its clearing: mapped on their own, a batch job of six photographs took twice the faults).
    // Up to 64 MB free at the top stay; photographs closed and the loader idle trim the rest.
    // (Left to itself, the threshold grows with every large block freed and the heaps keep the
    // memory of every photograph ever opened.)
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    // One heap for all threads: a trim gives back every free page (a trim leaves the free top
    // of the other heaps alone), and what one thread frees serves the next. Small blocks come
    // from each thread's own cache, so the threads rarely meet in the allocator.
    mallopt(M_ARENA_MAX, 1);
#endif
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    m_app = std::make_unique<LMVApplication>(argc, argv);
    // Before the arguments are read: a name that is not valid UTF-8 keeps its bytes.
    FileNameCodec::installForUtf8Locale();
}

void KestrumStartup::applyLook(QApplication* app) {
    QFile style(QStringLiteral(":/Style/stylesheet.css"));
    if (style.open(QIODevice::ReadOnly)) app->setStyleSheet(QString::fromUtf8(style.readAll()));
    QPalette palette = QApplication::palette();
    palette.setBrush(QPalette::Disabled, QPalette::Light, QBrush(QColor(255, 0, 0, 0)));
    QApplication::setPalette(palette);
    QFontDatabase::addApplicationFont(QStringLiteral(":/Fonts/SF-Pro-Text-Regular.otf"));
    Environment::installFontFallbacks();
    QFont font(QStringLiteral("SF Pro Text"), 12);
    font.setStyleName(QStringLiteral("normal"));
    QApplication::setFont(font);
}

KestrumStartup::~KestrumStartup() {
    m_monitor.reset();
    m_hiddenWindow.reset();
    m_uploader.reset();
    m_delegate.reset();
    if (m_modelsReadAhead.valid()) m_modelsReadAhead.wait();
    for (int i = 6; i >= 0; --i) m_engines[i].reset();
    m_sdHolder.reset();
    if (m_translator) QCoreApplication::removeTranslator(m_translator);
    delete m_translator;
    if (m_qtTranslator) QCoreApplication::removeTranslator(m_qtTranslator);
    delete m_qtTranslator;
    delete m_params;
    m_app.reset();
}

int KestrumStartup::prepare() {
    Environment::initApp(kOrganization, kApplication, kVersion);
    Environment::setLogFileName(QString(kApplication).remove(' '));
    // Only the running instance trims the log.
    Environment::initLogging(m_app->isPrimary());
    Environment::setProductId("Lumora Kestrum v5");
    Environment::setShowBuyMore(false);
    qInfo().noquote() << "Starting" << QCoreApplication::applicationName() << kVersion
                      << QStringLiteral("(%1)").arg(QStringLiteral(LMV_SOURCE_REVISION));
    qInfo().noquote() << "QDir::currentPath(): " << QDir::currentPath();

    QDir up(QCoreApplication::applicationDirPath());
    up.cdUp();
    Environment::setBinDirectory(up.absolutePath() + QStringLiteral("/lib"));
    Environment::setResourcesDirectory(up.absolutePath() + QStringLiteral("/Resources"));
    Environment::ensurePathsExist();

    QStringList types{QStringLiteral("JPEG"), QStringLiteral("TIF")};
    types << Environment::supportedRawExtensions() << QStringLiteral("bmp")
          << QStringLiteral("png");
    Environment::setSupportedFileTypes(types);

    applyLook(m_app.get());

    m_params = new QLMVParams(4);

    // Batch job mode: Open, drops and Save All work on jobs set up in the job dialog.
    const QCommandLineOption jobOption(
        QStringLiteral("job"), QCoreApplication::translate("Startup", "Start in batch job mode."));
    m_parser.addOption(jobOption);
    // Jobs that balance their photographs' backgrounds, with the background-balancing panel.
    const QCommandLineOption backgroundOption(
        QStringLiteral("background-balancing"),
        QCoreApplication::translate("Startup", "Balance the backgrounds of a job's photographs."));
    m_parser.addOption(backgroundOption);
    if (!m_parser.parse(QCoreApplication::arguments())) {
        fprintf(stderr, "%s\n", qPrintable(m_parser.errorText()));
        return 1;
    }

    // The window takes the record over once it is made; until then start-up owns it.
    m_ownedOptions = std::make_unique<MainWindowOptions>();
    m_options = m_ownedOptions.get();
    QSettings settings;
    m_options->preload = true;
    m_options->showMenuBar = true;
    m_options->useChosenPreset = true;
    m_options->showFaceDetection = true;
    m_options->preloadSizeRatio = settings.value(QStringLiteral("preloadSizeRatio"), 3).toInt();
    // Absolute from here on: a later start hands its files to a running instance whose working
    // folder is another, and recent files and the last session outlive this one.
    m_options->files = absolutePaths(m_parser.positionalArguments(), QDir::currentPath());
    m_options->jobMode = m_parser.isSet(jobOption);
    // A job saves every photograph it opens: its loads keep their decoded pictures for the saves.
    QLMVPlatform::keepDecodedPicturesForSaves(m_options->jobMode);
    m_options->jobCalculateBackground = m_parser.isSet(backgroundOption);
    m_options->hideJobPostprocessingPanel = !m_options->jobCalculateBackground;
    m_options->autoCrop = true;
    m_options->showExportToApi = true;
    m_options->chosenPresetName = QStringLiteral("Vivra '21");
    // Off unless the setting asks for the quick-correct controls.
    m_options->showQuickCorrect =
        settings.value(QStringLiteral("QuickCorrectEnabled"), false).toBool();
    m_options->showCropPanel = true;
    m_options->hideAiColorPanel = false;
    m_options->hideRawPanel = true;
    m_options->developerMode =
        settings.value(QStringLiteral("enableMagicalZenthoDeveloperMode"), false).toBool();
    return -1;
}

int KestrumStartup::runLaterInstance() {
    // Ends once the running instance has taken the files, or when nobody will: the connection
    // failed or closed, or no acknowledgement came in time. The state is shared with the
    // connections, which stay until the application goes.
    const auto done = std::make_shared<bool>(false);
    auto finish = [app = m_app.get(), done](const char* failure) {
        if (*done) return;
        *done = true;
        if (failure)
            qWarning().noquote() << "The files of this start were not handed over:" << failure;
        QMetaObject::invokeMethod(
            app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    };
    QObject::connect(m_app.get(), &SingleApplication::receivedMessage, m_app.get(),
                     [finish](uint, const QByteArray& bytes, QLocalSocket*) {
                         if (bytes.contains(kHandOverAck)) finish(nullptr);
                     });
    QObject::connect(m_app.get(), &SingleApplication::primaryConnectionClosed, m_app.get(),
                     [finish] { finish("the running program closed the connection"); });
    QTimer::singleShot(kHandOverAckWaitMs, m_app.get(),
                       [finish] { finish("the running program did not acknowledge them"); });
    if (!m_app->sendMessage(encodeFileList(m_options->files), kHandOverWriteMs))
        finish("the running program cannot be reached");
    return m_app->exec();
}

void KestrumStartup::startServices() {
    // What saves interrupted in an earlier run left in the temporary folder.
    if (const int stale = removeStaleWriterFolders(QDir::tempPath()))
        qInfo() << "Removed" << stale << "temporary folders of interrupted saves";
    const QLocale locale = Environment::locale();
    m_qtTranslator = Environment::loadQtTranslation(locale);
    m_translator = Environment::loadTranslation(locale);
    if (m_qtTranslator) QCoreApplication::installTranslator(m_qtTranslator);
    if (m_translator) QCoreApplication::installTranslator(m_translator);

    const QString resources = Environment::resourcesDirectory();
    const char* names[7] = {"/dynamic.pnn",   "/fdfront.pnn",  "/fdback.pnn", "/facemesh.pnn",
                            "/faceshape.pnn", "/skinsegm.pnn", "/aicolor.pnn"};
    // RAW development uses the LibRaw this program is linked with.
    Environment::setRawLibHandle(LmvPlatformRawLinkedHandle());
    // The holder's search for scene models leaves the engines made below alone: each model file
    // is read once.
    QStringList own;
    for (const char* name : names)
        own << QFileInfo(resources + QLatin1String(name)).absoluteFilePath();
    m_sdHolder = std::make_unique<SDEngineHolder>(true, QString(), own);
    Environment::setSDEngineHolder(m_sdHolder.get());
    void (*registrars[7])(ILMVAIEngine*) = {
        &Environment::setAiEngineDynamic,   &Environment::setAiEngineFDfront,
        &Environment::setAiEngineFDback,    &Environment::setAiEngineFacemesh,
        &Environment::setAiEngineFaceshape, &Environment::setAiEngineSkinsegm,
        &Environment::setAiEngineAicolor};
    for (int i = 0; i < 7; ++i) {
        m_engines[i] = std::make_unique<AutoLMVAIEngine>(own.at(i).toUtf8().constData(), true);
        registrars[i](m_engines[i]->engine);
    }
    // Making an engine reads no model. The face detector and landmark models (or the cascades
    // where the landmark model is missing) are read on this thread while the window opens, not
    // on the GUI thread: a search waits for them there, the first photograph's analysis would
    // wait for them otherwise. One search of a small grey picture reads them. The scene model,
    // run once on a small picture of skin colour, makes the tables of its colour conversion
    // (some 100-200 ms of CPU on its first use) before the first photograph's scene is
    // classified.
    ILMVAIEngine* faces = m_engines[1]->engine;
    ILMVAIEngine* scene = Environment::aiEngine();
    if (faces || scene)
        m_modelsReadAhead =
            std::async(std::launch::async, [faces, scene, hold = modelReadingHold()] {
                if (hold) hold();
                LMVAIResult result;
                if (faces) {
                    std::vector<uint8_t> grey(64 * 64 * 3, 128);
                    faces->run(&result, grey.data(), 64, 64, 64 * 3, 0, 0, 0, nullptr, nullptr,
                               nullptr);
                }
                if (scene) {
                    std::vector<uint8_t> skin(32 * 32 * 3);
                    for (size_t i = 0; i < skin.size(); i += 3) {
                        skin[i] = 200;
                        skin[i + 1] = 150;
                        skin[i + 2] = 120;
                    }
                    QReadLocker lock(&Environment::m_sdEngineReloadLock);
                    scene->run(&result, skin.data(), 32, 32, 32 * 3, 0, 0, 0, nullptr, nullptr,
                               nullptr);
                }
            });

    QSettings settings;
    bool fallback = true;
    if (!settings.contains(QStringLiteral("useDynamicOpenGL"))) {
        fallback = Environment::isOpenGLAvailable();
        qInfo() << "No user specified setting for opengl found";
    }
    qInfo() << "OpenGL auto-detected as " << (fallback ? "available" : "unavailable");
    const bool useOpenGL = settings.value(QStringLiteral("useDynamicOpenGL"), fallback).toBool();
    m_delegate = std::make_unique<AutoLMVProcessingDelegate>(useOpenGL);
    Environment::setProcessingDelegate(m_delegate->delegate());
    qInfo() << "DynamicOpenGL is " << (Environment::processingDelegate() ? "enabled" : "disabled")
            << " registry/defaults useDynamicOpenGL is" << (useOpenGL ? "true" : "false");

    Environment::copyLegacyPresetsIfNecessary();
    Environment::copyLegacyLooksIfNecessary();
    Environment::copyBundledLooksIfNecessary();

    m_uploader = std::make_unique<AnalyticsUploader>(nullptr);
    m_uploader->setUploadUrl(Environment::appTrackUrl());
    m_uploader->setSourceDirectory(Environment::appTrackLocation());
    m_uploader->setConsent(Environment::analyticsUploadConsent());
    m_uploader->startPeriodicUpload(kUploadIntervalMs);

    // The environment is configured: the platforms' setup record is filled now, once.
    programPlatformSetup();
}

void KestrumStartup::startDisplayProfileMonitor() {
    m_hiddenWindow = std::make_unique<QWindow>();
    m_hiddenWindow->create();
    m_monitor = std::make_unique<MacDisplayProfileMonitor>(
        m_hiddenWindow.get(), [](char* profile, int length) {
            qInfo() << "Display Profile Changed!";
            Environment::setDisplayColorSpace(profile, length);
        });
    m_monitor->onDisplayProfileChanged();
}

void KestrumStartup::stopDisplayProfileMonitor() {
    m_monitor.reset();
    m_hiddenWindow.reset();
}

void KestrumStartup::finalUpload() {
    if (m_uploader) m_uploader->uploadNowBlocking(kFinalUploadMs);
}

void KestrumStartup::deliverPostedEvents() {
    // A delivered event may release objects that post or deleteLater in their turn.
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
