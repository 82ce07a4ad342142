// Environment: the registry of AI engines and services, the scene-detection switches and the
// clip-art observers.
#include <QMutexLocker>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QtDebug>

#include "ClipartDetectionObserver.h"
#include "Environment.h"
#include "SDEngineHolder.h"

namespace {

// The display colour space is replaced on the GUI thread and read on pool threads.
QMutex& colorSpaceMutex() {
    static QMutex mutex;
    return mutex;
}

QColorSpace& storedColorSpace() {
    // Holds sRGB until a display profile is set. The reference is to shared data, so use it only
    // while holding colorSpaceMutex().
    static QColorSpace space(QColorSpace::SRgb);
    return space;
}

// Guards the loaded model path and the LMVTOPHEAD parameters, which are too large to be swapped in
// one step.
QMutex& registryMutex() {
    static QMutex mutex;
    return mutex;
}

}  // namespace

// This setter and the engine setters below store the bare pointer and never delete the engine they
// replace. Whoever created an engine must keep it alive while it is registered or in use.
void Environment::setAiEngineDynamic(ILMVAIEngine* engine) {
    m_aiEngineDynamic = engine;
}
ILMVAIEngine* Environment::aiEngineDynamic() {
    return m_aiEngineDynamic;
}
void Environment::setAiEngineFDfront(ILMVAIEngine* engine) {
    m_aiEngineFDfront = engine;
}
ILMVAIEngine* Environment::aiEngineFDfront() {
    return m_aiEngineFDfront;
}
void Environment::setAiEngineFDback(ILMVAIEngine* engine) {
    m_aiEngineFDback = engine;
    // Rises on every call, even for the same pointer, so a caller that remembers the number can
    // notice a replacement that happens to reuse the old address.
    ++m_aiEngineFDbackGeneration;
}
ILMVAIEngine* Environment::aiEngineFDback() {
    return m_aiEngineFDback;
}
unsigned Environment::aiEngineFDbackGeneration() {
    return m_aiEngineFDbackGeneration;
}
void Environment::setAiEngineFacemesh(ILMVAIEngine* engine) {
    m_aiEngineFacemesh = engine;
}
ILMVAIEngine* Environment::aiEngineFacemesh() {
    return m_aiEngineFacemesh;
}
void Environment::setAiEngineFaceshape(ILMVAIEngine* engine) {
    m_aiEngineFaceshape = engine;
}
ILMVAIEngine* Environment::aiEngineFaceshape() {
    return m_aiEngineFaceshape;
}
void Environment::setAiEngineSkinsegm(ILMVAIEngine* engine) {
    m_aiEngineSkinsegm = engine;
}
ILMVAIEngine* Environment::aiEngineSkinsegm() {
    return m_aiEngineSkinsegm;
}
void Environment::setAiEngineAicolor(ILMVAIEngine* engine) {
    m_aiEngineAicolor = engine;
}
ILMVAIEngine* Environment::aiEngineAicolor() {
    return m_aiEngineAicolor;
}
void Environment::setAiEngineGlasses(ILMVAIEngine* engine) {
    m_aiEngineGlasses = engine;
}
ILMVAIEngine* Environment::aiEngineGlasses() {
    return m_aiEngineGlasses;
}
void Environment::setAiEngineLenssegm(ILMVAIEngine* engine) {
    m_aiEngineLenssegm = engine;
}
ILMVAIEngine* Environment::aiEngineLenssegm() {
    return m_aiEngineLenssegm;
}
void Environment::setAiEngineLenses(ILMVAIEngine* engine) {
    m_aiEngineLenses = engine;
}
ILMVAIEngine* Environment::aiEngineLenses() {
    return m_aiEngineLenses;
}

// While a holder is set it decides the primary, secondary and skintone engines, and the pointers
// given to setAiEngine() and setAiEngineSkintone() are ignored. Setting null brings those back.
void Environment::setSDEngineHolder(SDEngineHolder* holder) {
    m_SDEngineHolder = holder;
}
void Environment::setAiEngine(ILMVAIEngine* engine) {
    m_aiEngine = engine;
}
void Environment::setAiEngineSkintone(ILMVAIEngine* engine) {
    m_aiEngineSkintone = engine;
}

ILMVAIEngine* Environment::aiEngine() {
    // Read once into a local, so the null test and the call use the same pointer even if the
    // holder is replaced in between. A null engine from the holder is returned as it is, without
    // falling back to m_aiEngine.
    SDEngineHolder* holder = m_SDEngineHolder;
    return holder ? holder->primaryEngine() : m_aiEngine.load();
}

// There is no separately registered secondary engine, so without a holder the answer is null.
ILMVAIEngine* Environment::aiEngineSecondary() {
    SDEngineHolder* holder = m_SDEngineHolder;
    return holder ? holder->secondaryEngine() : nullptr;
}

ILMVAIEngine* Environment::aiEngineSkintone() {
    SDEngineHolder* holder = m_SDEngineHolder;
    return holder ? holder->skintoneEngine() : m_aiEngineSkintone.load();
}

// Without a holder every uid is reported as present, whereas loadSDEngine() then fails. A true
// result is therefore no promise that a load will succeed.
bool Environment::hasModelForSDuid(int uid) {
    SDEngineHolder* holder = m_SDEngineHolder;
    return holder ? holder->hasModelForSDuid(uid) : true;
}

// Success means the holder reports exactly the uid asked for. A request for 0 returns false
// whenever the holder answers with another uid.
bool Environment::loadSDEngine(int uid) {
    SDEngineHolder* holder = m_SDEngineHolder;
    if (!holder) return false;
    // The holder loads the default model for uid 0 but reports its real uid.
    return holder->loadSDEngine(uid) == uid;
}

// A result of 0 means that the model works alone.
int Environment::needsSecondarySEngineGuid(int uid) {
    return uid == 3000530 ? 3000520 : 0;
}

// For model 3000530 each step of the primary class moves the result by 16 and the secondary class
// fills in between: primary 270 with secondary 6 gives 6 + 4320 - 4326 = 0, and primary 271 with
// secondary 6 gives 16. The inputs are not range checked, so smaller ones give negative classes.
// Other models ignore the secondary class.
int Environment::classFromTwoModels(int modelId, int primaryClass, int secondaryClass) {
    if (modelId == 3000530) return secondaryClass + 16 * primaryClass - 4326;
    return primaryClass;
}

void Environment::setLoadedSDPath(const QString& path) {
    QMutexLocker lock(&registryMutex());
    m_sdModelPath = path;
}

QString Environment::loadedSDPath() {
    // The returned copy is made before the lock is released.
    QMutexLocker lock(&registryMutex());
    return m_sdModelPath;
}

void Environment::setNeedSkintoneDetection(bool need) {
    m_needSkintoneDetection = need;
}
bool Environment::needSkintoneDetection() {
    return m_needSkintoneDetection;
}
void Environment::setImagesNeedCategoryPresetOnLoad(bool need) {
    m_imagesNeedCategoryPresetOnLoad = need;
}
bool Environment::imagesNeedCategoryPresetOnLoad() {
    return m_imagesNeedCategoryPresetOnLoad;
}

void Environment::setClipartDetectionEnabled(bool enabled) {
    // exchange() stores the new value and yields the old one in a single step, so observers hear
    // only of real changes, and two threads setting the same value cannot both announce it.
    if (m_doClipartDetection.exchange(enabled) == enabled) return;
    // A copy: an observer made or destroyed by a handler does not disturb the walk.
    const QList<ClipartDetectionObserver*> observers = m_clipartDetectionObservers;
    for (ClipartDetectionObserver* observer : observers) observer->observe(enabled);
}

bool Environment::isClipartDetectionEnabled() {
    return m_doClipartDetection;
}

// A new observer is not told the current state; it can ask isClipartDetectionEnabled(). One added
// twice is called twice per change, until removal drops both entries.
void Environment::addClipartDetectionObserver(ClipartDetectionObserver* observer) {
    m_clipartDetectionObservers.append(observer);
}

void Environment::removeClipartDetectionObserver(ClipartDetectionObserver* observer) {
    m_clipartDetectionObservers.removeAll(observer);
}

void Environment::setProcessingDelegate(ILMVProcessingDelegate* delegate) {
    m_processingDelegate = delegate;
}
ILMVProcessingDelegate* Environment::processingDelegate() {
    return m_processingDelegate;
}

void Environment::setRawLibHandle(void* handle) {
    m_rawLibHandle = handle;
}
void* Environment::rawLibHandle() {
    return m_rawLibHandle;
}

void Environment::setDisplayColorSpace(const char* profile, int length) {
    // Without profile data the previous colour space stays in force, unlike unreadable data, which
    // resets it to sRGB.
    if (length <= 0 || !profile) return;
    QColorSpace space = QColorSpace::fromIccProfile(QByteArray(profile, length));
    qInfo().noquote() << "setDisplayColorSpace len: " + QString::number(length);
    if (!space.isValid()) {
        qInfo().noquote() << "displayColorSpace invalid, setting to sRgb";
        space = QColorSpace(QColorSpace::SRgb);
    }
    // The profile is parsed before the lock is taken, so readers wait only for the assignment.
    QMutexLocker lock(&colorSpaceMutex());
    storedColorSpace() = space;
}

QColorSpace Environment::displayColorSpace() {
    QMutexLocker lock(&colorSpaceMutex());
    return storedColorSpace();
}

void Environment::setLMVTOPHEADParams(const LMVTOPHEADParams& params) {
    QMutexLocker lock(&registryMutex());
    m_lmvtopheadParams = params;
}

LMVTOPHEADParams Environment::getLMVTOPHEADParams() {
    QMutexLocker lock(&registryMutex());
    return m_lmvtopheadParams;
}

// Finds out by creating a real context and surface, which makes it costly to call often. Qt
// requires offscreen surfaces to be created on the GUI thread for portable code.
bool Environment::isOpenGLAvailable() {
    QSurfaceFormat format;
    format.setVersion(4, 3);
    QOpenGLContext context;
    context.setFormat(format);
    const bool contextValid = context.create() && context.isValid();
    QOffscreenSurface surface;
    surface.setFormat(format);
    surface.create();
    const bool surfaceValid = surface.isValid();
    surface.destroy();
    // A context that stops below the asked version is no 4.3 context.
    const QSurfaceFormat got = context.format();
    // create() may succeed with a lower version than requested, so the format actually obtained is
    // compared: 4.1 fails, while 4.3, 4.6 and 5.0 pass.
    const bool versionMet =
        got.majorVersion() > 4 || (got.majorVersion() == 4 && got.minorVersion() >= 3);
    return contextValid && surfaceValid && versionMet;
}
