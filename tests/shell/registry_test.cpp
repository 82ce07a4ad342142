// The service registry: switches, clip-art observers, the head-crop record and the OpenGL
// probe.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "ClipartDetectionObserver.h"
#include "Environment.h"

TEST(Registry, WithoutAHolder) {
    Environment::setSDEngineHolder(nullptr);
    for (int uid : {0, 20211221, 42}) EXPECT_TRUE(Environment::hasModelForSDuid(uid));
    EXPECT_FALSE(Environment::loadSDEngine(20211221));
    EXPECT_EQ(Environment::aiEngineSecondary(), nullptr);
    EXPECT_EQ(Environment::needsSecondarySEngineGuid(3000530), 3000520);
    EXPECT_EQ(Environment::needsSecondarySEngineGuid(3000520), 0);
    EXPECT_EQ(Environment::aiEngineGlasses(), nullptr);
    EXPECT_EQ(Environment::aiEngineLenssegm(), nullptr);
    EXPECT_EQ(Environment::aiEngineLenses(), nullptr);
    EXPECT_EQ(Environment::thumbnailSize(), QSize(112, 112));
    EXPECT_EQ(Environment::previewHeight(), 200);
}

TEST(Registry, ClipartObserversAreCalledOnChangesOnly) {
    std::map<int, std::vector<bool>> calls;
    ClipartDetectionObserver first([&](bool on) { calls[1].push_back(on); });
    {
        ClipartDetectionObserver second([&](bool on) { calls[2].push_back(on); });
        EXPECT_TRUE(Environment::isClipartDetectionEnabled());
        Environment::setClipartDetectionEnabled(true);  // unchanged: nobody is called
        EXPECT_TRUE(calls.empty());
        Environment::setClipartDetectionEnabled(false);
        EXPECT_EQ(calls[1], std::vector<bool>{false});
        EXPECT_EQ(calls[2], std::vector<bool>{false});
    }
    // Added twice: called twice; removal takes every copy.
    Environment::addClipartDetectionObserver(&first);
    Environment::setClipartDetectionEnabled(true);
    EXPECT_EQ(calls[1], (std::vector<bool>{false, true, true}));
    EXPECT_EQ(calls[2], std::vector<bool>{false});
    Environment::removeClipartDetectionObserver(&first);
    Environment::setClipartDetectionEnabled(false);
    EXPECT_EQ(calls[1].size(), 3u);
    Environment::setClipartDetectionEnabled(true);
}

TEST(Registry, SwitchesAndTheHeadCropRecord) {
    EXPECT_TRUE(Environment::imagesNeedCategoryPresetOnLoad());
    Environment::setImagesNeedCategoryPresetOnLoad(false);
    EXPECT_FALSE(Environment::imagesNeedCategoryPresetOnLoad());
    Environment::setImagesNeedCategoryPresetOnLoad(true);

    LMVTOPHEADParams params = Environment::getLMVTOPHEADParams();
    EXPECT_EQ(params.disable, 0);
    EXPECT_EQ(params.shift, 0.25);
    EXPECT_EQ(params.y_median_window, 31);
    EXPECT_EQ(params.dilation_kernel, 15);
    EXPECT_EQ(params.k2_min_grad, 0.001);
    EXPECT_EQ(params.L3_max, 22);
    EXPECT_EQ(params.search_area_width_factor, 1.1);
    EXPECT_EQ(params.shift2scale, 0.5);
    params.shift = 0.5;
    params.L3_max = 30;
    Environment::setLMVTOPHEADParams(params);
    EXPECT_EQ(Environment::getLMVTOPHEADParams().shift, 0.5);
    EXPECT_EQ(Environment::getLMVTOPHEADParams().L3_max, 30);
    Environment::setLMVTOPHEADParams(LMVTOPHEADParams());
}

// Offscreen there is no OpenGL 4.3; the Xvfb run of this program expects one from Mesa.
TEST(OpenGLProbe, FollowsThePlatform) {
    const char* expect = std::getenv("KESTRUM_EXPECT_OPENGL");
    const bool expected = expect && std::strcmp(expect, "1") == 0;
    EXPECT_EQ(Environment::isOpenGLAvailable(), expected)
        << "platform " << QGuiApplication::platformName().toStdString();
}
