// What a platform is built with: the program's folders and variant, and the services it
// borrows. Start-up fills one record from the program's configuration and every platform gets
// it at construction; the platform reads nothing else about the program.
#ifndef KESTRUM_PLATFORMSETUP_H
#define KESTRUM_PLATFORMSETUP_H

#include <QByteArray>
#include <QColorSpace>
#include <QReadWriteLock>
#include <QString>
#include <memory>

#include "LMVParams.h"

class ILMVAIEngine;
class ILMVProcessingDelegate;

// The program's engines and live switches, asked at each use: the program may replace the
// scene engines, the display profile and the skin-tone switch while platforms exist.
class PlatformServices {
public:
    enum class Engine {
        Dynamic,
        FaceFront,
        FaceBack,
        Facemesh,
        Faceshape,
        SkinSegmentation,
        Aicolor,
        Scene,           // read under sceneEngineLock()
        SceneSecondary,  // read under sceneEngineLock()
        Skintone,        // read under sceneEngineLock()
    };
    virtual ~PlatformServices() = default;
    // Borrowed; null when the program has none.
    virtual ILMVAIEngine* engine(Engine which) const = 0;
    // Held for reading while the scene engines run; replacing them holds it for writing.
    virtual QReadWriteLock& sceneEngineLock() const = 0;
    // The scene class from the primary and the secondary model's answers.
    virtual int classFromTwoModels(int modelId, int primaryClass, int secondaryClass) const = 0;
    virtual bool needSkintoneDetection() const = 0;
    virtual ILMVProcessingDelegate* processingDelegate() const = 0;
    // The RAW library's handle; null without one.
    virtual void* rawLibHandle() const = 0;
    // The main display's colour space; invalid or sRGB: pictures are handed out unconverted.
    virtual QColorSpace displayColorSpace() const = 0;
};

// Services of a setup without any: no engines, no delegate, no RAW library, no display
// conversion; a setup that borrows a few overrides what it has.
class NoPlatformServices : public PlatformServices {
public:
    ILMVAIEngine* engine(Engine) const override { return nullptr; }
    QReadWriteLock& sceneEngineLock() const override { return m_lock; }
    int classFromTwoModels(int, int primaryClass, int) const override { return primaryClass; }
    bool needSkintoneDetection() const override { return false; }
    ILMVProcessingDelegate* processingDelegate() const override { return nullptr; }
    void* rawLibHandle() const override { return nullptr; }
    QColorSpace displayColorSpace() const override { return QColorSpace(); }

private:
    mutable QReadWriteLock m_lock;
};

struct PlatformSetup {
    QByteArray productId;
    QString binDirectory;    // the program's library folder (models, profiles, red-eye library)
    QString workDirectory;   // scratch files
    QString looksLocation;   // the looks' lookup tables
    ProductProfile profile;  // the product line and what sets it apart
    bool squareThumbnails = true;  // film-strip thumbnails are square
    // Null: no engines, no delegate, no RAW library, no display conversion.
    std::shared_ptr<const PlatformServices> services;
};

#endif
