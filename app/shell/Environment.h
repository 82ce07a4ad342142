// Environment: the process-wide configuration and service registry. A class of static members
// only; start-up stores the values and services, every other component reads them.
#ifndef KESTRUM_ENVIRONMENT_H
#define KESTRUM_ENVIRONMENT_H

#include <QColorSpace>
#include <QHash>
#include <QSize>
#include <QReadWriteLock>
#include <QString>
#include <atomic>
#include <memory>

#include "ILMVAIEngine.h"

class ILMVProcessingDelegate;
class SDEngineHolder;

class Environment {
public:
    Environment() = delete;

    // Product identity. The predicates compare the product id as text, "unsupported" when none
    // is set.
    static void setProductId(const char* productId);
    static char* productId();  // owned by Environment; null before setProductId
    static QString getLMVProductID();
    static bool isSorvel();

    // Directories.
    static void setBinDirectory(const QString& directory);
    static QString binDirectory();
    static void setWorkDirectory(const QString& directory);
    static QString workDirectory();  // the temporary folder unless set, created when missing
    static QString dataLocation();
    static QString lumoraSharedLocation(bool machineWide = false);
    static QString looksLocation();

    // Presets: the user-interface language code ("en" when none is chosen), the preset file
    // extension, the user presets folder (ends with "/"), whether positional access to a category
    // group hides its sub-category presets (always true), and whether the scene-detection holder
    // has a model of that uid (true while no holder is registered).
    static QString languageIsoCode();
    static QString presetExtension();
    static QString presetsLocation();
    static std::atomic<bool> m_hideSubcategoryPresets;
    static bool hasModelForSDuid(int uid);

    // AI engines: borrowed, start-up owns and releases them.
    static void setAiEngineDynamic(ILMVAIEngine* engine);
    static ILMVAIEngine* aiEngineDynamic();
    static void setAiEngineFDfront(ILMVAIEngine* engine);
    static ILMVAIEngine* aiEngineFDfront();
    static void setAiEngineFDback(ILMVAIEngine* engine);
    static ILMVAIEngine* aiEngineFDback();
    static void setAiEngineFacemesh(ILMVAIEngine* engine);
    static ILMVAIEngine* aiEngineFacemesh();
    static void setAiEngineFaceshape(ILMVAIEngine* engine);
    static ILMVAIEngine* aiEngineFaceshape();
    static void setAiEngineSkinsegm(ILMVAIEngine* engine);
    static ILMVAIEngine* aiEngineSkinsegm();
    static void setAiEngineAicolor(ILMVAIEngine* engine);
    static ILMVAIEngine* aiEngineAicolor();

    // Scene detection: the holder's engines when a holder is registered, else the stored ones.
    static void setSDEngineHolder(SDEngineHolder* holder);
    static void setAiEngine(ILMVAIEngine* engine);
    static void setAiEngineSkintone(ILMVAIEngine* engine);
    static ILMVAIEngine* aiEngine();
    static ILMVAIEngine* aiEngineSecondary();
    static ILMVAIEngine* aiEngineSkintone();
    static int classFromTwoModels(int modelId, int primaryClass, int secondaryClass);
    static void setNeedSkintoneDetection(bool need);
    static bool needSkintoneDetection();

    // Scene detection holds this for reading; replacing the scene engines holds it for writing.
    static QReadWriteLock m_sdEngineReloadLock;

    // Services.
    static void setProcessingDelegate(ILMVProcessingDelegate* delegate);
    static ILMVProcessingDelegate* processingDelegate();
    static void setRawLibHandle(void* handle);
    static void* rawLibHandle();
    // ICC profile bytes of the main display; an empty profile keeps the current colour space,
    // one that is no valid profile gives sRGB.
    static void setDisplayColorSpace(const char* profile, int length);
    static QColorSpace displayColorSpace();

    // Plug-in mode of the main window; this program always runs stand-alone.
    static void setIsPhotoshopPlugin(bool plugin);
    static bool isPhotoshopPlugin();

    // Open images: thumbnail aspect ratios (width / height) by native path, the thumbnail and
    // preview sizes, and whether newly loaded images get a category preset from scene detection
    // (initially true).
    static QHash<QString, double> aspectsCache;
    static QSize thumbnailSize() { return QSize(112, 112); }
    static int previewHeight() { return 200; }
    static bool imagesNeedCategoryPresetOnLoad();
    static void setImagesNeedCategoryPresetOnLoad(bool need);

    // Fixed answers.
    static bool squareThumbnailsInFilmStrip() { return true; }
    static int lmversion() { return 6; }

private:
    static std::unique_ptr<char[]> m_productId;
    static QString m_binDir;
    static QString m_workDir;

    static std::atomic<SDEngineHolder*> m_SDEngineHolder;
    static std::atomic<ILMVAIEngine*> m_aiEngine;
    static std::atomic<ILMVAIEngine*> m_aiEngineSkintone;
    static std::atomic<ILMVAIEngine*> m_aiEngineDynamic;
    static std::atomic<ILMVAIEngine*> m_aiEngineFDfront;
    static std::atomic<ILMVAIEngine*> m_aiEngineFDback;
    static std::atomic<ILMVAIEngine*> m_aiEngineFacemesh;
    static std::atomic<ILMVAIEngine*> m_aiEngineFaceshape;
    static std::atomic<ILMVAIEngine*> m_aiEngineSkinsegm;
    static std::atomic<ILMVAIEngine*> m_aiEngineAicolor;
    static std::atomic<ILMVProcessingDelegate*> m_processingDelegate;
    static std::atomic<void*> m_rawLibHandle;
    static std::atomic<bool> m_needSkintoneDetection;
    static std::atomic<bool> m_isPhotoshopPlugin;
};

#endif
