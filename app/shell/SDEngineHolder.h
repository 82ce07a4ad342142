// Owner of the scene-detection engines of the AI engine library. Environment reaches the
// three engines of the current model through the read accessors below.
#ifndef KESTRUM_SDENGINEHOLDER_H
#define KESTRUM_SDENGINEHOLDER_H

#include <QMap>
#include <QString>

class ILMVAIEngine;

class SDEngineHolder {
public:
    ILMVAIEngine* primaryEngine() const { return m_primaryEngine; }
    ILMVAIEngine* skintoneEngine() const { return m_skintoneEngine; }
    ILMVAIEngine* secondaryEngine() const { return m_secondaryEngine; }
    int currentUid() const { return m_currentUid; }
    // The default model is always known; others when a model file of that uid was found.
    bool hasModelForSDuid(int uid) const {
        return uid == kDefaultModelUid || m_modelPaths.contains(uid);
    }

    static constexpr int kDefaultModelUid = 20211221;

private:
    ILMVAIEngine* m_primaryEngine = nullptr;    // owned
    ILMVAIEngine* m_skintoneEngine = nullptr;   // owned
    ILMVAIEngine* m_secondaryEngine = nullptr;  // owned
    void* m_library = nullptr;                  // handle of the opened engine library
    QMap<int, QString> m_modelPaths;            // model uid -> absolute model file path
    int m_currentUid = -1;                      // uid of the loaded primary model
    QString m_extraModelDirectory;
    bool m_ownsLibrary = false;
};

#endif
