// Discovery, loading and switching of the scene-detection models.
#include "SDEngineHolder.h"

#include <dlfcn.h>

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSettings>

#include "Environment.h"

namespace {
constexpr int kSceneModelKind = 4;

void releaseEngine(ILMVAIEngine*& engine) {
    if (engine) engine->release();
    engine = nullptr;
}
}  // namespace

QString SDEngineHolder::libraryPath() {
    return QDir(Environment::binDirectory()).absoluteFilePath(QStringLiteral("libLMVAIEngine.so"));
}

SDEngineHolder::SDEngineHolder(bool enabled, const QString& extraModelDirectory,
                               const QStringList& otherModels) {
    if (enabled) {
        // By absolute path only: the library search path is not consulted.
        m_library = dlopen(QFile::encodeName(libraryPath()).constData(), RTLD_LAZY | RTLD_LOCAL);
        m_ownsLibrary = m_library != nullptr;
    }
    init(extraModelDirectory, otherModels);
    if (!enabled) qDebug() << "LMVAIEngine not enabled";
}

SDEngineHolder::SDEngineHolder(void* library, const QString& extraModelDirectory)
    : m_library(library) {
    init(extraModelDirectory);
}

SDEngineHolder::~SDEngineHolder() {
    releaseEngine(m_primaryEngine);
    releaseEngine(m_skintoneEngine);
    releaseEngine(m_secondaryEngine);
    if (m_ownsLibrary && m_library) dlclose(m_library);
}

QString SDEngineHolder::defaultSdModelName() {
    return QStringLiteral("pro_and_universal_20211221.pnn");
}

QString SDEngineHolder::defaultSdModelPath() const {
    const QString path = Environment::resourcesDirectory() + '/' + defaultSdModelName();
    if (!QFileInfo::exists(path) && !m_extraModelDirectory.isEmpty())
        return m_extraModelDirectory + '/' + defaultSdModelName();
    return path;
}

bool SDEngineHolder::hasModelForSDuid(int uid) const {
    return uid == kDefaultModelUid || m_modelPaths.contains(uid);
}

ILMVAIEngine* SDEngineHolder::create(const QString& path) const {
    if (!m_factory || path.isEmpty()) return nullptr;
    return m_factory(path.toUtf8().constData());
}

QString SDEngineHolder::companionPath(const QString& prefix, int uid) const {
    const QString name = QStringLiteral("%1_%2.pnn").arg(prefix).arg(uid);
    QStringList candidates{Environment::presetsLocation() + name,
                           Environment::resourcesDirectory() + '/' + name};
    if (!m_extraModelDirectory.isEmpty()) candidates << m_extraModelDirectory + '/' + name;
    for (const QString& candidate : candidates)
        if (QFileInfo::exists(candidate)) return candidate;
    return candidates.last();
}

void SDEngineHolder::init(const QString& extraModelDirectory, const QStringList& otherModels) {
    m_primaryEngine = m_skintoneEngine = m_secondaryEngine = nullptr;
    m_currentUid = -1;
    m_extraModelDirectory = extraModelDirectory;
    if (!m_library) {
        qDebug() << "SDEngineHolder FAIL to load LMVAIEngine Dll";
        return;
    }
    m_factory = reinterpret_cast<LMVCreateAIEngineFn>(dlsym(m_library, "createLMVAIEngine"));
    if (!m_factory) return;

    const int preferred =
        QSettings().value(QStringLiteral("lastSdModelUid"), kDefaultModelUid).toInt();
    QStringList directories{QDir::toNativeSeparators(Environment::presetsLocation()),
                            QDir::toNativeSeparators(Environment::resourcesDirectory())};
    if (!extraModelDirectory.isEmpty())
        directories << QDir::toNativeSeparators(extraModelDirectory);
    qInfo() << "Searching these directories for models" << directories;

    for (const QString& directory : directories) {
        QDirIterator it(directory, QDir::Files);
        while (it.hasNext()) {
            it.next();
            const QFileInfo file = it.fileInfo();
            if (file.suffix().toLower() != QLatin1String("pnn")) continue;
            if (otherModels.contains(file.absoluteFilePath())) continue;
            ILMVAIEngine* engine = create(file.absoluteFilePath());
            if (!engine) continue;
            LMVAIInfo info{};
            engine->getInfo(&info, 0);
            int uid = -1;
            if (info.kind == kSceneModelKind && info.loaded != 0) {
                uid = info.modelId;
                m_modelPaths.insert(uid, file.absoluteFilePath());
            }
            if (uid != -1 && uid == preferred) {
                releaseEngine(m_primaryEngine);
                m_primaryEngine = engine;
                loadSecondaryEngines(uid);
                m_currentUid = uid;
                Environment::setLoadedSDPath(m_modelPaths.value(uid));
            } else {
                engine->release();
            }
        }
    }
    if (!m_primaryEngine) {
        m_primaryEngine = create(defaultSdModelPath());
        loadSecondaryEngines(kDefaultModelUid);
        m_currentUid = kDefaultModelUid;
        if (!m_primaryEngine) qDebug() << "SDEngineHolder FAIL to load models:";
    }
}

void SDEngineHolder::loadSecondaryEngines(int uid) {
    const int secondaryUid = Environment::needsSecondarySEngineGuid(uid);
    if (uid == m_currentUid && (secondaryUid != 0 ? m_secondaryEngine : m_skintoneEngine)) return;
    releaseEngine(m_skintoneEngine);
    releaseEngine(m_secondaryEngine);
    if (!m_library || !m_factory) return;
    const int skintoneUid = (uid == 3000540 || uid == 5000300) ? kDefaultModelUid : uid;
    const QString skintone = companionPath(QStringLiteral("skintone"), skintoneUid);
    if (QFileInfo::exists(skintone)) m_skintoneEngine = create(skintone);
    const QString secondary = companionPath(QStringLiteral("sd"), secondaryUid);
    if (QFileInfo::exists(secondary)) m_secondaryEngine = create(secondary);
}

int SDEngineHolder::loadSDEngine(int uid) {
    if (uid == 0) uid = kDefaultModelUid;
    if (m_primaryEngine && uid == m_currentUid) {
        const bool needsSecondary = Environment::needsSecondarySEngineGuid(uid) != 0;
        if ((needsSecondary && !m_secondaryEngine) ||
            (Environment::needSkintoneDetection() && !m_skintoneEngine))
            loadSecondaryEngines(uid);
        return m_currentUid;
    }
    const QString path = m_modelPaths.value(uid);
    QString modelPath = path;
    if (modelPath.isEmpty() && uid == kDefaultModelUid) modelPath = defaultSdModelPath();
    if (!modelPath.isEmpty() && m_library && m_factory) {
        if (ILMVAIEngine* engine = create(modelPath)) {
            releaseEngine(m_primaryEngine);
            m_primaryEngine = engine;
            loadSecondaryEngines(uid);
            m_currentUid = uid;
            Environment::setLoadedSDPath(path);
        }
    }
    if (m_primaryEngine) return m_currentUid;
    m_currentUid = -1;
    return -1;
}
