// Owner of the scene-detection engines of the AI engine library. Environment reaches the
// three engines of the current model through the read accessors below.
#ifndef KESTRUM_SDENGINEHOLDER_H
#define KESTRUM_SDENGINEHOLDER_H

#include <QMap>
#include <QString>

#include "ILMVAIEngine.h"

class SDEngineHolder {
public:
    static constexpr int kDefaultModelUid = 20211221;

    // The factory of the AI engine library; null makes every load fail.
    explicit SDEngineHolder(LMVCreateAIEngineFn factory = nullptr);
    ~SDEngineHolder();
    SDEngineHolder(const SDEngineHolder&) = delete;
    SDEngineHolder& operator=(const SDEngineHolder&) = delete;

    ILMVAIEngine* primaryEngine() const { return m_primaryEngine; }
    ILMVAIEngine* skintoneEngine() const { return m_skintoneEngine; }
    ILMVAIEngine* secondaryEngine() const { return m_secondaryEngine; }
    int currentUid() const { return m_currentUid; }

    // Model files by uid; the default model and the skin-tone model have their own paths.
    void setModelPath(int uid, const QString& path) { m_modelPaths.insert(uid, path); }
    void setDefaultModelPath(const QString& path) { m_defaultModelPath = path; }
    void setSkintoneModelPath(const QString& path) { m_skintoneModelPath = path; }

    // The default model is always known; others when a model file of that uid was found.
    bool hasModelForSDuid(int uid) const {
        return uid == kDefaultModelUid || m_modelPaths.contains(uid);
    }
    // Loads the scene model of the uid (0: the default model) and reports the uid now loaded,
    // -1 when there is none.
    int loadSDEngine(int uid);

private:
    ILMVAIEngine* create(const QString& path) const;
    void loadCompanions(int uid);

    ILMVAIEngine* m_primaryEngine = nullptr;    // owned
    ILMVAIEngine* m_skintoneEngine = nullptr;   // owned
    ILMVAIEngine* m_secondaryEngine = nullptr;  // owned
    LMVCreateAIEngineFn m_factory = nullptr;
    QMap<int, QString> m_modelPaths;  // model uid -> absolute model file path
    QString m_defaultModelPath;
    QString m_skintoneModelPath;
    int m_currentUid = -1;  // uid of the loaded primary model
};

#endif
