// Environment: the static state, product identity, application identity and locations.
#include "Environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QStandardPaths>
#include <cstring>

#include "ClipartDetectionObserver.h"
#include "SDEngineHolder.h"

std::unique_ptr<char[]> Environment::m_productId;
// Points to the profile chosen by setProductId(); while it is null, productProfile() falls back to
// ProductLine::Kestrum.
const ProductProfile* Environment::m_productProfile = nullptr;
QString Environment::m_binDir;
QString Environment::m_resourcesDir;
QString Environment::m_workDir;
QString Environment::m_logFileName = QStringLiteral("Lumora");
QStringList Environment::m_supportedFileTypes;
QMap<QString, QString> Environment::m_configMap{{QString(""), QString("")}};
QString Environment::m_sdModelPath{""};
QList<ClipartDetectionObserver*> Environment::m_clipartDetectionObservers;
LMVTOPHEADParams Environment::m_lmvtopheadParams;
// Non-recursive: a thread that already holds this lock must not take it again, or it can block
// itself.
QReadWriteLock Environment::m_sdEngineReloadLock(QReadWriteLock::NonRecursive);

// The atomics make it possible to read and swap these pointers from several threads. They protect
// only the pointer, not the lifetime of the object behind it.
std::atomic<SDEngineHolder*> Environment::m_SDEngineHolder{nullptr};
std::atomic<ILMVAIEngine*> Environment::m_aiEngine{nullptr};
std::atomic<ILMVAIEngine*> Environment::m_aiEngineSkintone{nullptr};
std::atomic<ILMVAIEngine*> Environment::m_aiEngineDynamic{nullptr};
std::atomic<ILMVAIEngine*> Environment::m_aiEngineFDfront{nullptr};
std::atomic<ILMVAIEngine*> Environment::m_aiEngineFDback{nullptr};
std::atomic<unsigned> Environment::m_aiEngineFDbackGeneration{0};
std::atomic<ILMVAIEngine*> Environment::m_aiEngineFacemesh{nullptr};
std::atomic<ILMVAIEngine*> Environment::m_aiEngineFaceshape{nullptr};
std::atomic<ILMVAIEngine*> Environment::m_aiEngineSkinsegm{nullptr};
std::atomic<ILMVAIEngine*> Environment::m_aiEngineAicolor{nullptr};
std::atomic<ILMVAIEngine*> Environment::m_aiEngineGlasses{nullptr};
std::atomic<ILMVAIEngine*> Environment::m_aiEngineLenssegm{nullptr};
std::atomic<ILMVAIEngine*> Environment::m_aiEngineLenses{nullptr};
std::atomic<ILMVProcessingDelegate*> Environment::m_processingDelegate{nullptr};
std::atomic<void*> Environment::m_rawLibHandle{nullptr};
std::atomic<bool> Environment::m_needSkintoneDetection{true};
std::atomic<bool> Environment::m_imagesNeedCategoryPresetOnLoad{true};
std::atomic<bool> Environment::m_doClipartDetection{true};
std::atomic<bool> Environment::m_isPhotoshopPlugin{false};
std::atomic<bool> Environment::m_showBuyMore{true};
std::atomic<bool> Environment::m_hideSubcategoryPresets{true};
AspectsCache Environment::aspectsCache;

// A new cache already holds one entry, so size() starts at 1, not 0.
AspectsCache::AspectsCache() : m_ratios{{QString(""), 1.5}} {}

void AspectsCache::insert(const QString& path, double ratio) {
    QMutexLocker lock(&m_mutex);
    m_ratios.insert(path, ratio);
}

void AspectsCache::remove(const QString& path) {
    QMutexLocker lock(&m_mutex);
    m_ratios.remove(path);
}

// The lock is released on return, so another thread may remove the entry before a following
// value() call; the fallback of value() covers that case.
bool AspectsCache::contains(const QString& path) const {
    QMutexLocker lock(&m_mutex);
    return m_ratios.contains(path);
}

double AspectsCache::value(const QString& path, double fallback) const {
    QMutexLocker lock(&m_mutex);
    return m_ratios.value(path, fallback);
}

int AspectsCache::size() const {
    QMutexLocker lock(&m_mutex);
    return m_ratios.size();
}

// --- Identity.

void Environment::setProductId(const char* productId) {
    // Null clears the ID, after which getLMVProductID() gives "unsupported" and the profile chosen
    // below is ProductLine::Kestrum.
    if (!productId) {
        m_productId.reset();
    } else {
        size_t length = std::strlen(productId);
        // The copy is complete before the old buffer is freed, so even the pointer from
        // productId() may be passed in. The extra byte holds the terminating zero.
        std::unique_ptr<char[]> copy(new char[length + 1]);
        std::memcpy(copy.get(), productId, length + 1);
        m_productId = std::move(copy);
    }
    // Has to follow the change of the ID, because isSorvel() reads the stored one.
    m_productProfile = &ProductProfile::of(isSorvel() ? ProductLine::Sorvel : ProductLine::Kestrum);
}

const ProductProfile& Environment::productProfile() {
    return m_productProfile ? *m_productProfile : ProductProfile::of(ProductLine::Kestrum);
}

// The buffer stays owned by Environment: callers must not free it, and the next setProductId()
// makes the pointer invalid. Null while no ID is set.
char* Environment::productId() {
    return m_productId.get();
}

QString Environment::getLMVProductID() {
    return m_productId ? QString::fromUtf8(m_productId.get()) : QStringLiteral("unsupported");
}

// Exact, case-sensitive match of the whole ID. The ID that isSorvelAMC() tests is not among these,
// so it gets the ProductLine::Kestrum profile.
bool Environment::isSorvel() {
    const QString id = getLMVProductID();
    return id == QLatin1String("Sorvel Photo 2") || id == QLatin1String("Sorvel Photo");
}

bool Environment::isSorvelAMC() {
    return getLMVProductID() == QLatin1String("Sorvel Manager");
}

bool Environment::isIlvex() {
    return getLMVProductID() == QLatin1String("Lumora Ilvex v3");
}

bool Environment::isKestrum() {
    const QString id = getLMVProductID();
    return id == QLatin1String("Lumora Kestrum v3") || id == QLatin1String("Lumora Kestrum v5");
}

QString Environment::windowTitle() {
    return QCoreApplication::applicationName();
}

// Call this before asking for any location: QStandardPaths builds the data and cache paths from
// these names. The update check compares the feed with the version set here.
void Environment::initApp(const QString& organization, const QString& application,
                          const QString& version) {
    QCoreApplication::setOrganizationName(organization);
    QCoreApplication::setApplicationName(application);
    QCoreApplication::setApplicationVersion(version);
}

// --- Directories.

void Environment::setBinDirectory(const QString& directory) {
    m_binDir = directory;
}

QString Environment::binDirectory() {
    return m_binDir;
}

void Environment::setResourcesDirectory(const QString& directory) {
    m_resourcesDir = directory;
}

QString Environment::resourcesDirectory() {
    // Tests for null, not for empty: a directory set to an empty but non-null string is returned
    // as it is, without falling back to the binary directory.
    return m_resourcesDir.isNull() ? m_binDir : m_resourcesDir;
}

// Platforms ask for the work directory from pool threads.
static QMutex& workDirMutex() {
    // A local static is made on first use, and C++11 makes that safe when several threads arrive
    // together.
    static QMutex mutex;
    return mutex;
}

void Environment::setWorkDirectory(const QString& directory) {
    QMutexLocker lock(&workDirMutex());
    m_workDir = directory;
}

QString Environment::workDirectory() {
    QMutexLocker lock(&workDirMutex());
    // With nothing set, the first call picks the temporary folder, creates it if needed and
    // remembers it. Setting an empty directory brings this choice back on the next call.
    if (m_workDir.isEmpty()) {
        m_workDir = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
        QDir dir(m_workDir);
        if (!dir.exists()) dir.mkpath(QStringLiteral("."));
    }
    return m_workDir;
}

// --- Locations.

QString Environment::dataLocation() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString Environment::cacheLocation() {
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

QString Environment::genericCacheLocation() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
}

QString Environment::lumoraLocation() {
    // absolutePath() drops the last part, here the application's folder:
    // /home/u/.local/share/Org/App gives /home/u/.local/share/Org, which the applications of one
    // organisation share.
    return QFileInfo(dataLocation()).absolutePath();
}

QString Environment::lumoraSharedLocation(bool machineWide) {
    if (machineWide) {
        // The last entry is the one of lowest priority, on Linux usually a system folder. From
        // /usr/share/Org/App the cut at the last slash leaves /usr/share/Org, and the result is
        // /usr/share/Org/Lumora Shared.
        const QStringList all = QStandardPaths::standardLocations(QStandardPaths::AppDataLocation);
        QString last = all.isEmpty() ? QString() : QFileInfo(all.last()).absoluteFilePath();
        int cut = last.lastIndexOf(QLatin1Char('/'));
        if (cut >= 0) last.truncate(cut);
        return last + QStringLiteral("/Lumora Shared");
    }
    return lumoraLocation() + QStringLiteral("/Lumora Shared");
}

QString Environment::presetsLocation() {
    // Ends in a slash so that a file name can be appended directly; rawCacheLocation() has none.
    return lumoraSharedLocation(false) + QStringLiteral("/presets/");
}

QString Environment::looksLocation() {
    return lumoraSharedLocation(false) + QStringLiteral("/Looks/");
}

QString Environment::appTrackLocation() {
    return genericCacheLocation() + QLatin1Char('/') + QCoreApplication::organizationName() +
           QStringLiteral("/apptrack/");
}

// The shared location under the former, maker-named organisation folder.
static QString legacySharedLocation() {
    QString shared = Environment::lumoraSharedLocation(false);
    // The slashes on both sides limit the match to a whole folder name: /x/Lumora/Lumora Shared
    // becomes /x/Tolvane/Lumora Shared, with the last part untouched. The next line does the same
    // for backslash paths.
    shared.replace(QStringLiteral("/Lumora/"), QStringLiteral("/Tolvane/"));
    shared.replace(QStringLiteral("\\Lumora\\"), QStringLiteral("\\Tolvane\\"));
    return shared;
}

QString Environment::legacyPresetsLocation() {
    // The former folder has another name, presets-v3 and not presets, so both the parent and the
    // last part differ from presetsLocation().
    return legacySharedLocation() + QStringLiteral("/presets-v3/");
}

QString Environment::legacyLooksLocation() {
    return legacySharedLocation() + QStringLiteral("/Looks/");
}

QString Environment::SplashScreenLocation() {
    return lumoraSharedLocation(false) + QStringLiteral("/SS/");
}

QString Environment::rawCacheLocation() {
    return lumoraSharedLocation(false) + QStringLiteral("/rawengine");
}

QString Environment::channelsLocation() {
    return dataLocation() + QStringLiteral("/channels.xml");
}

QString Environment::channelsRV4Location() {
    // Climbs over the application and organisation folders: /x/Lumora/App leads to
    // /x/Tolvane/Relvo. cleanPath() resolves the dots in the text alone, without looking at the
    // disk.
    const QString folder = QDir::cleanPath(dataLocation() + QStringLiteral("/../../Tolvane/Relvo"));
    // Only the folder is tested; channels.xml itself may still be missing when its path is
    // returned.
    if (!QFileInfo(folder).isDir()) return QString("");
    return folder + QStringLiteral("/channels.xml");
}

QString Environment::presetsQEX5Location() {
    return QString("");
}

QString Environment::productHelpLocation(const QString& name) {
    const QString path =
        QFileInfo(genericCacheLocation() + QLatin1Char('/') + QCoreApplication::organizationName() +
                  QStringLiteral("/help/") + name)
            .absoluteFilePath();
    // Asking for the path also creates it, as a folder, so name must be that of a help folder and
    // not of a file.
    if (!QFileInfo::exists(path)) QDir().mkpath(path);
    return path;
}

// Run this after initApp() and setProductId(): the paths depend on the application's names, and
// the uploads folder is made only for the ID that isIlvex() matches. Folders that exist already
// are left as they are.
void Environment::ensurePathsExist() {
    QDir dir;
    for (const QString& path : {cacheLocation(), dataLocation(), genericCacheLocation(),
                                appTrackLocation(), presetsLocation(), looksLocation()})
        dir.mkpath(path);
    if (isIlvex()) dir.mkpath(pendingUploadsLocation());
}

// --- Switches of this edition.

void Environment::setIsPhotoshopPlugin(bool plugin) {
    m_isPhotoshopPlugin = plugin;
}
bool Environment::isPhotoshopPlugin() {
    return m_isPhotoshopPlugin;
}
void Environment::setShowBuyMore(bool show) {
    m_showBuyMore = show;
}
bool Environment::showBuyMore() {
    return m_showBuyMore;
}

// --- Server-edition values.

namespace {

// Each value is atomic on its own, so reading two of them gives no common snapshot. The region is
// a QString, which cannot be atomic, and so has a mutex.
struct ServerEditionValues {
    std::atomic<int> maxWorkerCount{16};
    std::atomic<bool> canListen{false};
    std::atomic<bool> canAutoCrop{false};
    std::atomic<bool> aiEnabled{false};
    // This switch and the next two start as true, unlike the three before them, so they hold until
    // a setter turns them off.
    std::atomic<bool> canRemoveGlassesGlare{true};
    std::atomic<bool> canRemoveBackground{true};
    std::atomic<bool> canAiUpscale{true};
    QMutex regionMutex;
    QString cloudRegion{QStringLiteral("US")};
};

ServerEditionValues& serverEdition() {
    // Made on first use, so it is ready even for a call during the set-up of other static objects.
    static ServerEditionValues values;
    return values;
}

}  // namespace

int Environment::RVMaxWorkerCount() {
    return serverEdition().maxWorkerCount;
}
void Environment::setRVMaxWorkerCount(int count) {
    // Stored as given, zero and negative counts included.
    serverEdition().maxWorkerCount = count;
}
QString Environment::RVCloudRegion() {
    QMutexLocker lock(&serverEdition().regionMutex);
    // The copy to return is made while the lock is still held, so a setter running at the same
    // time cannot disturb it.
    return serverEdition().cloudRegion;
}
void Environment::setRVCloudRegion(const QString& region) {
    QMutexLocker lock(&serverEdition().regionMutex);
    serverEdition().cloudRegion = region;
}
bool Environment::RVCanListen() {
    return serverEdition().canListen;
}
void Environment::setRVCanListen(bool value) {
    serverEdition().canListen = value;
}
bool Environment::RVCanAutoCrop() {
    return serverEdition().canAutoCrop;
}
void Environment::setRVCanAutoCrop(bool value) {
    serverEdition().canAutoCrop = value;
}
bool Environment::RVHasAIEnabled() {
    return serverEdition().aiEnabled;
}
void Environment::setRVAIEnabled(bool value) {
    // Changes this flag alone; the glare, background and upscale switches keep their values when
    // AI is turned off.
    serverEdition().aiEnabled = value;
}
bool Environment::RVCanRemoveGlassesGlare() {
    return serverEdition().canRemoveGlassesGlare;
}
void Environment::setRVCanRemoveGlassesGlare(bool value) {
    serverEdition().canRemoveGlassesGlare = value;
}
bool Environment::RVCanRemoveBackground() {
    return serverEdition().canRemoveBackground;
}
void Environment::setRVCanRemoveBackground(bool value) {
    serverEdition().canRemoveBackground = value;
}
bool Environment::RVCanAiUpscale() {
    return serverEdition().canAiUpscale;
}
void Environment::setRVCanAiUpscale(bool value) {
    serverEdition().canAiUpscale = value;
}
