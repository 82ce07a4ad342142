// Saves through the facade with the face models of our AI engine library behind counting
// proxies: while a platform holds the models, as an open photograph's does, a save of pixels
// searched before takes the faces found then; a save whose pass reads a fresh analysis does not
// search the faces of the analysis it replaces, and writes the same pixels.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstring>
#include <functional>
#include <string>

#include "../support/counting_model.h"
#include "../support/face_models.h"
#include "../support/registered_face_models.h"
#include "BitmapUtils.h"
#include "Environment.h"
#include "PrecalcParams.h"
#include "ProgramSetup.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "loaded_fixtures.h"
#include "save_test_support.h"

namespace {

using test_support::CountingModel;

// The models behind counting proxies, registered for every platform made while they live.
struct CountedFaceModels {
    test_support::FaceModels real{LMV_AIENGINE_LIBRARY, LMV_RESOURCES_DIR};
    CountingModel front{real.fdfront}, back{real.fdback}, mesh{real.facemesh},
        shape{real.faceshape};
    CountedFaceModels() {
        Environment::setAiEngineFDfront(&front);
        Environment::setAiEngineFDback(&back);
        Environment::setAiEngineFacemesh(&mesh);
        Environment::setAiEngineFaceshape(&shape);
    }
    ~CountedFaceModels() {
        Environment::setAiEngineFDfront(nullptr);
        Environment::setAiEngineFDback(nullptr);
        Environment::setAiEngineFacemesh(nullptr);
        Environment::setAiEngineFaceshape(nullptr);
    }
    int runs() const { return front.runs + back.runs + mesh.runs + shape.runs; }
};

// The decoded samples of a written file.
std::string pixelsOf(const std::string& path) {
    std::unique_ptr<BitmapImageRep> rep = BitmapUtils::sRGBA8imageFromFileName(
        path, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!rep) return std::string();
    return std::string(reinterpret_cast<const char*>(rep->bitmapData()),
                       size_t(rep->bytesPerRow()) * size_t(rep->pixelsHigh()));
}

// Saves of the face test photograph through a fresh facade each, into a temporary folder.
class FaceSearchSave : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(models.real.ready()) << "the AI engine library or its face models did not load";
        Environment::setBinDirectory(QString::fromStdString(loaded_fixtures::libDir()));
        ASSERT_TRUE(dir.isValid());
    }
    // Layer 0 with the automatic exposure, which is face-aware; `more` changes it further.
    int save(const QString& name, const std::function<void(LMVParams&)>& more = {}) {
        QLMVPlatform facade(platformSetupFromEnvironment(), QLMVPlatform::NO_PRECALC);
        QLMVParams params(4);
        params.params[0].bGroupTone = true;
        if (more) more(params.params[0]);
        return facade.processImageFromPath(QString::fromLatin1(test_support::kFaceTestPhoto),
                                           dir.filePath(name), &params, true, &settings, &crop,
                                           false, QStringLiteral("Kestrum test"), nullptr, 0, 1,
                                           nullptr, nullptr, {}, nullptr);
    }
    std::string pixels(const QString& name) { return pixelsOf(dir.filePath(name).toStdString()); }

    CountedFaceModels models;
    QTemporaryDir dir;
    LMVSaveSettings settings = savetest::plainSave();
    LMVCropSettings crop = savetest::noCrop();
};

TEST_F(FaceSearchSave, ASecondSaveOfTheSamePhotographRunsNoFaceModelAndWritesTheSamePixels) {
    // The platform of an open photograph, holding the models through both saves.
    QLMVPlatform open(platformSetupFromEnvironment(), QLMVPlatform::NO_PRECALC);
    ASSERT_EQ(save(QStringLiteral("first.jpg")), 0);
    const int runs = models.runs();
    EXPECT_GT(runs, 0) << "the save searched no face";
    ASSERT_EQ(save(QStringLiteral("second.jpg")), 0);
    EXPECT_EQ(models.runs(), runs) << "the same pixels were searched again";

    const std::string first = pixels(QStringLiteral("first.jpg"));
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(first == pixels(QStringLiteral("second.jpg")));
}

TEST_F(FaceSearchSave, TheFacesOfAnAnalysisThatAFreshOneReplacesAreNotSearched) {
    struct Case {
        const char* name;
        bool preStep;  // the exposure pre-step changes the pixels: the pass reads a fresh analysis
    };
    for (const Case& c : {Case{"pre-step", true}, Case{"tone only", false}}) {
        SCOPED_TRACE(c.name);
        auto saveWith = [&](const QString& name, bool spare) {
            PrecalcParams::setSpareUnreadFaces(spare);
            const int result = save(name, [&](LMVParams& layer) {
                layer.bGroupPreprocess = c.preStep;
                layer.bPreprocessEV = c.preStep;
                layer.iPreprocessEV = 30;
            });
            PrecalcParams::setSpareUnreadFaces(true);
            return result;
        };
        // Each new search is counted once: searches of the same pixels are answered as before.
        QLMVPlatform open(platformSetupFromEnvironment(), QLMVPlatform::NO_PRECALC);
        const int before = models.runs();
        ASSERT_EQ(saveWith(QStringLiteral("spared.jpg"), true), 0);
        const int spared = models.runs();
        EXPECT_GT(spared, before) << "the save searched no face";
        ASSERT_EQ(saveWith(QStringLiteral("all.jpg"), false), 0);
        if (c.preStep)
            EXPECT_GT(models.runs(), spared) << "the replaced analysis's faces were searched";
        else
            EXPECT_EQ(models.runs(), spared) << "the faces the pass reads were not searched";

        const std::string all = pixels(QStringLiteral("all.jpg"));
        ASSERT_FALSE(all.empty());
        EXPECT_TRUE(all == pixels(QStringLiteral("spared.jpg")));
    }
}

}  // namespace
