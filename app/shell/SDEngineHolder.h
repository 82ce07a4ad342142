// Owner of the scene-detection engines of the AI engine library: finds the scene models in the
// presets and resources folders, remembers which uid lives in which file, and holds the primary,
// skin-tone and secondary engines of the current model. Environment hands them out.
#ifndef KESTRUM_SDENGINEHOLDER_H
#define KESTRUM_SDENGINEHOLDER_H

#include <QMap>
#include <QString>
#include <QStringList>

#include "ILMVAIEngine.h"

class SDEngineHolder {
public:
    static constexpr int kDefaultModelUid = 20211221;

    // Opens the engine library of the bin folder when enabled. The model files named in
    // `otherModels` (absolute paths) are models of other kinds that the caller makes itself:
    // the search for scene models does not read them.
    SDEngineHolder(bool enabled, const QString& extraModelDirectory,
                   const QStringList& otherModels = QStringList());
    // Uses a library that the caller opened and keeps open.
    SDEngineHolder(void* library, const QString& extraModelDirectory);
    ~SDEngineHolder();
    SDEngineHolder(const SDEngineHolder&) = delete;
    SDEngineHolder& operator=(const SDEngineHolder&) = delete;

    ILMVAIEngine* primaryEngine() const { return m_primaryEngine; }
    ILMVAIEngine* skintoneEngine() const { return m_skintoneEngine; }
    ILMVAIEngine* secondaryEngine() const { return m_secondaryEngine; }
    int currentUid() const { return m_currentUid; }
    QMap<int, QString> modelPaths() const { return m_modelPaths; }

    // The default model is always known; others when a model file of that uid was found.
    bool hasModelForSDuid(int uid) const;
    // Switches the primary model (0: the default one) with its companions; the uid current
    // afterwards, -1 when none is loaded.
    int loadSDEngine(int uid);
    void loadSecondaryEngines(int uid);
    QString defaultSdModelPath() const;
    static QString defaultSdModelName();
    // The absolute path of the engine library that an enabled holder opens.
    static QString libraryPath();

private:
    void init(const QString& extraModelDirectory, const QStringList& otherModels = QStringList());
    ILMVAIEngine* create(const QString& path) const;
    QString companionPath(const QString& prefix, int uid) const;

    ILMVAIEngine* m_primaryEngine = nullptr;    // owned
    ILMVAIEngine* m_skintoneEngine = nullptr;   // owned
    ILMVAIEngine* m_secondaryEngine = nullptr;  // owned
    void* m_library = nullptr;                  // handle of the opened engine library
    QMap<int, QString> m_modelPaths;            // model uid -> absolute model file path
    int m_currentUid = -1;                      // uid of the loaded primary model
    QString m_extraModelDirectory;
    bool m_ownsLibrary = false;
    LMVCreateAIEngineFn m_factory = nullptr;
};

#endif
