#include "Environment.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QtDebug>

#include <cstring>

#include "SDEngineHolder.h"

std::unique_ptr<char[]> Environment::m_productId;
QString Environment::m_binDir;
QString Environment::m_workDir;
QReadWriteLock Environment::m_sdEngineReloadLock(QReadWriteLock::NonRecursive);

std::atomic<SDEngineHolder*> Environment::m_SDEngineHolder{nullptr};
std::atomic<ILMVAIEngine*> Environment::m_aiEngine{nullptr};
std::atomic<ILMVAIEngine*> Environment::m_aiEngineSkintone{nullptr};
std::atomic<ILMVAIEngine*> Environment::m_aiEngineDynamic{nullptr};
std::atomic<ILMVAIEngine*> Environment::m_aiEngineFDfront{nullptr};
std::atomic<ILMVAIEngine*> Environment::m_aiEngineFDback{nullptr};
std::atomic<ILMVAIEngine*> Environment::m_aiEngineFacemesh{nullptr};
std::atomic<ILMVAIEngine*> Environment::m_aiEngineFaceshape{nullptr};
std::atomic<ILMVAIEngine*> Environment::m_aiEngineSkinsegm{nullptr};
std::atomic<ILMVAIEngine*> Environment::m_aiEngineAicolor{nullptr};
std::atomic<ILMVProcessingDelegate*> Environment::m_processingDelegate{nullptr};
std::atomic<void*> Environment::m_rawLibHandle{nullptr};
std::atomic<bool> Environment::m_needSkintoneDetection{true};
std::atomic<bool> Environment::m_isPhotoshopPlugin{false};

namespace {

// The display colour space is replaced on the GUI thread and read on pool threads.
QMutex& colorSpaceMutex() {
    static QMutex mutex;
    return mutex;
}

QColorSpace& storedColorSpace() {
    static QColorSpace space(QColorSpace::SRgb);
    return space;
}

QString parentDirectory(const QString& path) {
    return QFileInfo(path).absolutePath();
}

}  // namespace

void Environment::setProductId(const char* productId) {
    if (!productId) {
        m_productId.reset();
        return;
    }
    size_t length = std::strlen(productId);
    std::unique_ptr<char[]> copy(new char[length + 1]);
    std::memcpy(copy.get(), productId, length + 1);
    m_productId = std::move(copy);
}

char* Environment::productId() {
    return m_productId.get();
}

QString Environment::getLMVProductID() {
    return m_productId ? QString::fromUtf8(m_productId.get()) : QStringLiteral("unsupported");
}

bool Environment::isSorvel() {
    const QString id = getLMVProductID();
    return id == QLatin1String("Sorvel Photo 2") || id == QLatin1String("Sorvel Photo");
}

void Environment::setBinDirectory(const QString& directory) {
    m_binDir = directory;
}

QString Environment::binDirectory() {
    return m_binDir;
}

// Platforms ask for the work directory from pool threads.
static QMutex& workDirMutex() {
    static QMutex mutex;
    return mutex;
}

void Environment::setWorkDirectory(const QString& directory) {
    QMutexLocker lock(&workDirMutex());
    m_workDir = directory;
}

QString Environment::workDirectory() {
    QMutexLocker lock(&workDirMutex());
    if (m_workDir.isEmpty()) {
        m_workDir = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
        QDir dir(m_workDir);
        if (!dir.exists())
            dir.mkpath(QStringLiteral("."));
    }
    return m_workDir;
}

QString Environment::dataLocation() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString Environment::lumoraSharedLocation(bool machineWide) {
    if (machineWide) {
        const QStringList all = QStandardPaths::standardLocations(QStandardPaths::AppDataLocation);
        QString last = all.isEmpty() ? QString() : all.last();
        int cut = last.lastIndexOf(QLatin1Char('/'));
        if (cut >= 0)
            last.truncate(cut);
        return last + QStringLiteral("/Lumora Shared");
    }
    return parentDirectory(dataLocation()) + QStringLiteral("/Lumora Shared");
}

QString Environment::looksLocation() {
    return lumoraSharedLocation(false) + QStringLiteral("/Looks/");
}

void Environment::setAiEngineDynamic(ILMVAIEngine* engine) { m_aiEngineDynamic = engine; }
ILMVAIEngine* Environment::aiEngineDynamic() { return m_aiEngineDynamic; }
void Environment::setAiEngineFDfront(ILMVAIEngine* engine) { m_aiEngineFDfront = engine; }
ILMVAIEngine* Environment::aiEngineFDfront() { return m_aiEngineFDfront; }
void Environment::setAiEngineFDback(ILMVAIEngine* engine) { m_aiEngineFDback = engine; }
ILMVAIEngine* Environment::aiEngineFDback() { return m_aiEngineFDback; }
void Environment::setAiEngineFacemesh(ILMVAIEngine* engine) { m_aiEngineFacemesh = engine; }
ILMVAIEngine* Environment::aiEngineFacemesh() { return m_aiEngineFacemesh; }
void Environment::setAiEngineFaceshape(ILMVAIEngine* engine) { m_aiEngineFaceshape = engine; }
ILMVAIEngine* Environment::aiEngineFaceshape() { return m_aiEngineFaceshape; }
void Environment::setAiEngineSkinsegm(ILMVAIEngine* engine) { m_aiEngineSkinsegm = engine; }
ILMVAIEngine* Environment::aiEngineSkinsegm() { return m_aiEngineSkinsegm; }
void Environment::setAiEngineAicolor(ILMVAIEngine* engine) { m_aiEngineAicolor = engine; }
ILMVAIEngine* Environment::aiEngineAicolor() { return m_aiEngineAicolor; }

void Environment::setSDEngineHolder(SDEngineHolder* holder) { m_SDEngineHolder = holder; }
void Environment::setAiEngine(ILMVAIEngine* engine) { m_aiEngine = engine; }
void Environment::setAiEngineSkintone(ILMVAIEngine* engine) { m_aiEngineSkintone = engine; }

ILMVAIEngine* Environment::aiEngine() {
    SDEngineHolder* holder = m_SDEngineHolder;
    return holder ? holder->primaryEngine() : m_aiEngine.load();
}

ILMVAIEngine* Environment::aiEngineSecondary() {
    SDEngineHolder* holder = m_SDEngineHolder;
    return holder ? holder->secondaryEngine() : nullptr;
}

ILMVAIEngine* Environment::aiEngineSkintone() {
    SDEngineHolder* holder = m_SDEngineHolder;
    return holder ? holder->skintoneEngine() : m_aiEngineSkintone.load();
}

int Environment::classFromTwoModels(int modelId, int primaryClass, int secondaryClass) {
    if (modelId == 3000530)
        return secondaryClass + 16 * primaryClass - 4326;
    return primaryClass;
}

void Environment::setNeedSkintoneDetection(bool need) { m_needSkintoneDetection = need; }
bool Environment::needSkintoneDetection() { return m_needSkintoneDetection; }

void Environment::setIsPhotoshopPlugin(bool plugin) { m_isPhotoshopPlugin = plugin; }
bool Environment::isPhotoshopPlugin() { return m_isPhotoshopPlugin; }

void Environment::setProcessingDelegate(ILMVProcessingDelegate* delegate) {
    m_processingDelegate = delegate;
}
ILMVProcessingDelegate* Environment::processingDelegate() { return m_processingDelegate; }

void Environment::setRawLibHandle(void* handle) { m_rawLibHandle = handle; }
void* Environment::rawLibHandle() { return m_rawLibHandle; }

void Environment::setDisplayColorSpace(const char* profile, int length) {
    if (length <= 0 || !profile)
        return;
    QColorSpace space = QColorSpace::fromIccProfile(QByteArray(profile, length));
    qInfo().noquote() << "setDisplayColorSpace len: " + QString::number(length);
    if (!space.isValid()) {
        qInfo().noquote() << "displayColorSpace invalid, setting to sRgb";
        space = QColorSpace(QColorSpace::SRgb);
    }
    QMutexLocker lock(&colorSpaceMutex());
    storedColorSpace() = space;
}

QColorSpace Environment::displayColorSpace() {
    QMutexLocker lock(&colorSpaceMutex());
    return storedColorSpace();
}
