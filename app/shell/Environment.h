// Environment: the process-wide configuration and service registry. A class of static members
// only; start-up stores the values and services, every other component reads them.
//
// The members are defined by concern: Environment.cpp (identity, locations, static state),
// EnvironmentLocale.cpp, EnvironmentFileTypes.cpp, EnvironmentLogging.cpp,
// EnvironmentRegistry.cpp, EnvironmentFiles.cpp, EnvironmentConfig.cpp and, for the
// interactive debugging archive, EnvironmentDebugging.cpp (library kestrum_shell).
#ifndef KESTRUM_ENVIRONMENT_H
#define KESTRUM_ENVIRONMENT_H

#include <QColorSpace>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QMap>
#include <QMutex>
#include <QReadWriteLock>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtGlobal>
#include <atomic>
#include <memory>
#include <utility>

#include "ILMVAIEngine.h"
#include "LMVTOPHEADParams.h"
#include "ProductProfile.h"

class ClipartDetectionObserver;
class QSettings;
class ILMVProcessingDelegate;
class QTranslator;
class SDEngineHolder;

// Thumbnail aspect ratios by native file path, written and read from several threads.
class AspectsCache {
public:
    AspectsCache();
    void insert(const QString& path, double ratio);
    void remove(const QString& path);
    bool contains(const QString& path) const;
    double value(const QString& path, double fallback = 0.0) const;
    int size() const;

private:
    mutable QMutex m_mutex;
    QHash<QString, double> m_ratios;
};

class Environment {
public:
    Environment() = delete;

    // --- Product identity and application identity.
    static void setProductId(const char* productId);
    static char* productId();  // owned by Environment; null before setProductId
    static QString getLMVProductID();
    static bool isSorvel();
    // The record of the product line the product id names; set with the id.
    static const ProductProfile& productProfile();
    static bool isSorvelAMC();
    static bool isIlvex();
    static bool isKestrum();
    static QString windowTitle();
    static void initApp(const QString& organization, const QString& application,
                        const QString& version);

    // --- Analytics endpoint and help links. The endpoint is the setting "analyticsEndpoint"
    // (empty: no uploads); uploads also need the setting "analyticsUploadConsent". The help site
    // is the setting "helpSite", by default the help folder of the resources directory.
    struct ServerAddress {
        QString host;
        int port = 443;
    };
    static QString platform();
    static ServerAddress server();
    static QString scheme();
    // Invalid without an endpoint, and for any scheme but https (http only to this machine).
    static QUrl appTrackUrl();
    static bool analyticsUploadConsent();
    static QString helpSite();
    static QUrl learnMoreUrl();
    static QUrl supportUrl();
    static QUrl userManualUrl();
    // For the other editions that share this class; nothing in this program calls them. The
    // hosts are the settings "sorvelAnalyticsServer", "zenthoAnalyticsServer" and "appCastHost".
    static ServerAddress sorvelServer();
    static ServerAddress zenthoServer();
    static QUrl communityUrl();
    static QUrl termsUrl();
    // Empty for a product id without an update feed, and without a feed host.
    static QUrl appCastUrl(const QString& architecture = QString());
    static QSettings& sharedSettings();

    // --- Directories and locations. None of the location functions creates anything unless
    // said so.
    static void setBinDirectory(const QString& directory);
    static QString binDirectory();
    static void setResourcesDirectory(const QString& directory);
    static QString resourcesDirectory();  // the bin directory while never set
    static void setWorkDirectory(const QString& directory);
    static QString workDirectory();  // the temporary folder unless set, created when missing
    static QString dataLocation();
    static QString cacheLocation();
    static QString genericCacheLocation();
    static QString lumoraLocation();
    static QString lumoraSharedLocation(bool machineWide = false);
    static QString presetsLocation();
    static QString looksLocation();
    static QString appTrackLocation();
    static QString legacyPresetsLocation();
    static QString legacyLooksLocation();
    static QString SplashScreenLocation();
    static QString rawCacheLocation();
    static QString channelsLocation();
    static QString channelsRV4Location();
    static QString presetsQEX5Location();
    static QString productHelpLocation(const QString& name);      // created when missing
    static QString productResourceLocation(const QString& name);  // created when missing
    static QString pendingUploadsLocation();
    struct FileText {
        int status = 0;
        QString text;  // up to the first zero byte; empty when the file cannot be read
    };
    static FileText readFile(const QString& path);
    // A value of the native settings store under "HKEY_LOCAL_MACHINE\" (machine) or
    // "HKEY_CURRENT_USER\" followed by `key`; empty when absent.
    static QString getRegValue(const QString& key, const QString& name, bool machine);
    static void ensurePathsExist();

    // --- Locale and translations; every call reads or writes the "Tolvane" settings domain.
    static QLocale locale();
    static void setLocale(const QLocale& locale);
    static void setLocale(const QString& code);
    static QString languageIsoCode();
    // Translators have no parent and belong to the caller.
    static QTranslator* loadTranslation(const QLocale& locale);
    static QTranslator* loadTranslation(const QLocale& locale, const QString& fileName,
                                        const QString& directory);
    static QTranslator* loadQtTranslation(const QLocale& locale);
    // Maps the font families the program's styles name onto families installed here (Open
    // Sans, else DejaVu Sans); once per process.
    static void installFontFallbacks();

    // --- Supported file types; extensions are suffixes without the dot.
    static void setSupportedFileTypes(const QStringList& types);
    static QStringList supportedFileTypes();
    static QStringList supportedExtensions();
    static bool isSupportedExtension(const QString& extension);
    static QStringList supportedRawExtensions();
    static bool isSupportedRawExtension(const QString& extension);

    // --- Logging.
    static void setLogFileName(const QString& name);
    static QString logFileName();
    static QString logFilePath();
    // A later instance passes false: only the running instance trims the log.
    static void initLogging(bool trimLog = true);
    static void redirectMessageOutput(QtMsgType type, const QMessageLogContext& context,
                                      const QString& message);
    static bool doOnceaNumerOfMinutes(const QString& key, int minutes);

    // --- AI engines: borrowed, start-up owns and releases them.
    static void setAiEngineDynamic(ILMVAIEngine* engine);
    static ILMVAIEngine* aiEngineDynamic();
    static void setAiEngineFDfront(ILMVAIEngine* engine);
    static ILMVAIEngine* aiEngineFDfront();
    static void setAiEngineFDback(ILMVAIEngine* engine);
    static ILMVAIEngine* aiEngineFDback();
    // Counts the registrations of the face-detection back model: what was found through one
    // model is known to be of the registered one while the count stays.
    static unsigned aiEngineFDbackGeneration();
    static void setAiEngineFacemesh(ILMVAIEngine* engine);
    static ILMVAIEngine* aiEngineFacemesh();
    static void setAiEngineFaceshape(ILMVAIEngine* engine);
    static ILMVAIEngine* aiEngineFaceshape();
    static void setAiEngineSkinsegm(ILMVAIEngine* engine);
    static ILMVAIEngine* aiEngineSkinsegm();
    static void setAiEngineAicolor(ILMVAIEngine* engine);
    static ILMVAIEngine* aiEngineAicolor();
    static void setAiEngineGlasses(ILMVAIEngine* engine);
    static ILMVAIEngine* aiEngineGlasses();
    static void setAiEngineLenssegm(ILMVAIEngine* engine);
    static ILMVAIEngine* aiEngineLenssegm();
    static void setAiEngineLenses(ILMVAIEngine* engine);
    static ILMVAIEngine* aiEngineLenses();

    // Scene detection: the holder's engines when a holder is registered, else the stored ones.
    static void setSDEngineHolder(SDEngineHolder* holder);
    static void setAiEngine(ILMVAIEngine* engine);
    static void setAiEngineSkintone(ILMVAIEngine* engine);
    static ILMVAIEngine* aiEngine();
    static ILMVAIEngine* aiEngineSecondary();
    static ILMVAIEngine* aiEngineSkintone();
    static bool hasModelForSDuid(int uid);
    static bool loadSDEngine(int uid);
    static int needsSecondarySEngineGuid(int uid);
    static int classFromTwoModels(int modelId, int primaryClass, int secondaryClass);
    static void setLoadedSDPath(const QString& path);
    static QString loadedSDPath();

    // Scene detection holds this for reading; replacing the scene engines holds it for writing.
    static QReadWriteLock m_sdEngineReloadLock;

    // Switches.
    static void setNeedSkintoneDetection(bool need);
    static bool needSkintoneDetection();
    static void setImagesNeedCategoryPresetOnLoad(bool need);
    static bool imagesNeedCategoryPresetOnLoad();
    static void setClipartDetectionEnabled(bool enabled);
    static bool isClipartDetectionEnabled();
    static void addClipartDetectionObserver(ClipartDetectionObserver* observer);
    static void removeClipartDetectionObserver(ClipartDetectionObserver* observer);

    // Services.
    static void setProcessingDelegate(ILMVProcessingDelegate* delegate);
    static ILMVProcessingDelegate* processingDelegate();
    static void setRawLibHandle(void* handle);
    static void* rawLibHandle();
    // ICC profile bytes of the main display; an empty profile keeps the current colour space,
    // one that is no valid profile gives sRGB.
    static void setDisplayColorSpace(const char* profile, int length);
    static QColorSpace displayColorSpace();
    static void setLMVTOPHEADParams(const LMVTOPHEADParams& params);
    static LMVTOPHEADParams getLMVTOPHEADParams();
    // Whether an OpenGL 4.3 context and an offscreen surface can be made.
    static bool isOpenGLAvailable();

    // Fixed answers.
    static QSize thumbnailSize() { return QSize(112, 112); }
    static int previewHeight() { return 200; }
    static bool squareThumbnailsInFilmStrip() { return true; }
    static int lmversion() { return 6; }

    // --- Host editor, file manager, help files, debugging data, start-up copies.
    static QString getPhotoshopPath();
    // The same lookup over the given preferences and applications folders.
    static QString getPhotoshopPath(const QString& preferencesDirectory,
                                    const QString& applicationsDirectory);
    static void revealFileInNativeFileManager(const QString& path);
    static std::pair<int, QFileInfo> findHelpFile(const QString& name);
    static void copyLegacyPresetsIfNecessary();
    static void copyLegacyLooksIfNecessary();
    static void copyBundledLooksIfNecessary();
    // The interactive procedure: save dialog, system information, archive, message box.
    static void createDebuggingData();
    // Writes "km_info.txt" into the shared location; false when it cannot be opened.
    static bool writeSystemInformationFile();
    // Packs a copy of the organisation folder into the archive. The archive is complete or
    // absent; a failure leaves an existing file at that path as it was.
    enum class DebuggingArchiveResult { Saved, Failed, RefusedDataRoot };
    static DebuggingArchiveResult writeDebuggingArchive(const QString& archivePath);

    // --- Configuration-override file and stored values.
    // Reads overrides from a file inside the resources directory (others are ignored); an
    // override of an address is taken only when it is an https address.
    static void setConfigFile(const QString& path);
    static QString configString(const QString& key);
    static void saveLastSaveFolder(const QString& folder);
    static QString getLastSaveFolder();
    static QString getLastPresetFilePath();
    static QString presetExtension() { return QStringLiteral(".preset"); }
    static QString cropPresetExtension() { return QStringLiteral(".crop"); }
    static QString importedPresetsGroupName();

    // Plug-in mode of the main window; this program always runs stand-alone.
    static void setIsPhotoshopPlugin(bool plugin);
    static bool isPhotoshopPlugin();
    static void setShowBuyMore(bool show);
    static bool showBuyMore();

    // Values of the server edition; nothing in this program sets or reads them.
    static int RVMaxWorkerCount();
    static void setRVMaxWorkerCount(int count);
    static QString RVCloudRegion();
    static void setRVCloudRegion(const QString& region);
    static bool RVCanListen();
    static void setRVCanListen(bool value);
    static bool RVCanAutoCrop();
    static void setRVCanAutoCrop(bool value);
    static bool RVHasAIEnabled();
    static void setRVAIEnabled(bool value);
    static bool RVCanRemoveGlassesGlare();
    static void setRVCanRemoveGlassesGlare(bool value);
    static bool RVCanRemoveBackground();
    static void setRVCanRemoveBackground(bool value);
    static bool RVCanAiUpscale();
    static void setRVCanAiUpscale(bool value);

    // Public state that its users reach directly.
    static std::atomic<bool> m_hideSubcategoryPresets;
    static AspectsCache aspectsCache;

private:
    static std::unique_ptr<char[]> m_productId;
    static const ProductProfile* m_productProfile;
    static QString m_binDir;
    static QString m_resourcesDir;
    static QString m_workDir;
    static QString m_logFileName;
    static QStringList m_supportedFileTypes;
    static QMap<QString, QString> m_configMap;
    static QString m_sdModelPath;
    static QList<ClipartDetectionObserver*> m_clipartDetectionObservers;
    static LMVTOPHEADParams m_lmvtopheadParams;

    static std::atomic<SDEngineHolder*> m_SDEngineHolder;
    static std::atomic<ILMVAIEngine*> m_aiEngine;
    static std::atomic<ILMVAIEngine*> m_aiEngineSkintone;
    static std::atomic<ILMVAIEngine*> m_aiEngineDynamic;
    static std::atomic<ILMVAIEngine*> m_aiEngineFDfront;
    static std::atomic<ILMVAIEngine*> m_aiEngineFDback;
    static std::atomic<unsigned> m_aiEngineFDbackGeneration;
    static std::atomic<ILMVAIEngine*> m_aiEngineFacemesh;
    static std::atomic<ILMVAIEngine*> m_aiEngineFaceshape;
    static std::atomic<ILMVAIEngine*> m_aiEngineSkinsegm;
    static std::atomic<ILMVAIEngine*> m_aiEngineAicolor;
    static std::atomic<ILMVAIEngine*> m_aiEngineGlasses;
    static std::atomic<ILMVAIEngine*> m_aiEngineLenssegm;
    static std::atomic<ILMVAIEngine*> m_aiEngineLenses;
    static std::atomic<ILMVProcessingDelegate*> m_processingDelegate;
    static std::atomic<void*> m_rawLibHandle;
    static std::atomic<bool> m_needSkintoneDetection;
    static std::atomic<bool> m_imagesNeedCategoryPresetOnLoad;
    static std::atomic<bool> m_doClipartDetection;
    static std::atomic<bool> m_isPhotoshopPlugin;
    static std::atomic<bool> m_showBuyMore;
};

#endif
