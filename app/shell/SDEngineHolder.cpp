#include "SDEngineHolder.h"

#include "Environment.h"

SDEngineHolder::SDEngineHolder(LMVCreateAIEngineFn factory) : m_factory(factory) {}

SDEngineHolder::~SDEngineHolder() {
    for (ILMVAIEngine* engine : {m_primaryEngine, m_skintoneEngine, m_secondaryEngine})
        if (engine)
            engine->release();
}

ILMVAIEngine* SDEngineHolder::create(const QString& path) const {
    if (!m_factory || path.isEmpty())
        return nullptr;
    return m_factory(path.toUtf8().constData());
}

void SDEngineHolder::loadCompanions(int uid) {
    const int secondaryUid = Environment::needsSecondarySEngineGuid(uid);
    if (secondaryUid != 0 && !m_secondaryEngine)
        m_secondaryEngine = create(m_modelPaths.value(secondaryUid));
    if (Environment::needSkintoneDetection() && !m_skintoneEngine)
        m_skintoneEngine = create(m_skintoneModelPath);
}

int SDEngineHolder::loadSDEngine(int uid) {
    if (uid == 0)
        uid = kDefaultModelUid;
    if (m_primaryEngine && uid == m_currentUid) {
        loadCompanions(uid);
        return uid;
    }
    const QString path = uid == kDefaultModelUid ? m_defaultModelPath : m_modelPaths.value(uid);
    ILMVAIEngine* engine = create(path);
    if (!engine) {
        if (!m_primaryEngine)
            m_currentUid = -1;
        return m_currentUid;
    }
    if (m_primaryEngine)
        m_primaryEngine->release();
    m_primaryEngine = engine;
    if (m_secondaryEngine) {  // belongs to the previous model
        m_secondaryEngine->release();
        m_secondaryEngine = nullptr;
    }
    loadCompanions(uid);
    m_currentUid = uid;
    Environment::setLoadedSDPath(path);
    return uid;
}
