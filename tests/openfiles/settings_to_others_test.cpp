/*
 * Checks how the open-file list passes the settings of one image on to others: presets, raw
 * settings, crops and the background. The cases look at two things beyond the values: whether the
 * images share one object or get copies, which is seen by comparing shared pointers, and how many
 * undo steps each image receives. Setup uses NoPush where the undo counts must start at zero. The
 * documents have no files behind them, so detected values are put in by hand.
 */
#include <gtest/gtest.h>

#include <QUndoStack>

#include "ImageModel.h"
#include "OpenFileManager.h"
#include "PresetGroup.h"
#include "PresetManager.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "openfiles_support.h"

using openfiles_test::makeImages;

namespace {

void setBackground(const SharedLmvImage& image, unsigned int rgb) {
    // A copy of the default detector, so that the shared default is not changed by the test.
    auto* detector = new LMVDetector(QLMVPlatform::defaultDetector());
    // The flag goes with the colour: it marks the background as detected.
    detector->bDoneBGDetection = true;
    detector->rgbBG = rgb;
    image->setDetector(detector, false);
}

// Puts one value into all three low bytes, so 100 gives 0x646464. It must not exceed 255, or it
// would run into the next channel.
unsigned int grey(unsigned int v) {
    return v | (v << 8) | (v << 16);
}

TEST(SettingsToOthers, InitialBackgroundColour) {
    struct Row {
        const char* name;
        std::vector<unsigned int> colours;
        unsigned int expected;
    };
    // The deviation divides by the count less one. For 100 and 120 the mean is 110 and the
    // deviation 14.14, giving 124. In the last row the middle channel reaches 252.5 + 3.54 =
    // 256.04 and is held at 255, while the low one gives 24 + 11.31 = 35, which is 0x23.
    const std::vector<Row> rows = {
        {"none detected", {}, 0},
        {"one image gives its own colour", {0x102030}, 0x102030},
        {"mean plus one deviation, truncated", {grey(100), grey(120)}, grey(124)},
        {"capped at 255 per channel", {0x00FA10, 0x00FF20}, 0x00FF23},
    };
    for (const Row& row : rows) {
        OpenFileManager m(nullptr, 1);
        // One image more than there are colours, so every row also shows that an image without a
        // detected background does not pull the mean down.
        QList<SharedLmvImage> images = makeImages(int(row.colours.size()) + 1);
        for (size_t i = 0; i < row.colours.size(); ++i)
            setBackground(images[int(i)], row.colours[i]);
        m.addImages(images, true);  // the last image has no detected background
        EXPECT_EQ(m.initialBG(1.0), row.expected) << row.name;
    }
}

TEST(SettingsToOthers, PresetToAllGivesTheSameObjectWithAnUndoStepEach) {
    OpenFileManager m(nullptr, 1);
    QList<SharedLmvImage> images = makeImages(3);
    m.addImages(images, false);
    m.setCurrentFileIndex(1);
    SharedPreset chosen = makeStatePreset();
    chosen->params(0)->strength = 77;
    // NoPush sets the preset without an undo step, so the current image's count is still 0 when it
    // is checked below.
    images[1]->setPreset(chosen, QStringLiteral("settings"), NoPush);

    m.synchronizeCurrentPresetToAll();
    // Shared pointers compare by address, so this proves one common object and not just equal
    // settings.
    for (const SharedLmvImage& image : images) EXPECT_EQ(image->preset(), chosen);
    EXPECT_EQ(images[0]->undoStack()->count(), 1);
    EXPECT_EQ(images[2]->undoStack()->count(), 1);
    EXPECT_EQ(images[1]->undoStack()->count(), 0) << "the current image is not changed";
    // The undo puts back the image's own earlier preset; it does not change the shared object, so
    // the others keep theirs.
    images[0]->undoStack()->undo();
    EXPECT_NE(images[0]->preset(), chosen);
    EXPECT_EQ(images[2]->preset(), chosen) << "undo on one image leaves the others";
}

TEST(SettingsToOthers, PresetForwardTouchesOnlyLaterImages) {
    OpenFileManager m(nullptr, 1);
    QList<SharedLmvImage> images = makeImages(4);
    m.addImages(images, false);
    m.setCurrentFileIndex(1);
    SharedPreset chosen = makeStatePreset();
    images[1]->setPreset(chosen, QString(), NoPush);
    m.synchronizeCurrentPresetForward();
    EXPECT_NE(images[0]->preset(), chosen);
    EXPECT_EQ(images[2]->preset(), chosen);
    EXPECT_EQ(images[3]->preset(), chosen);

    OpenFileManager none(nullptr, 1);
    // Added without making the first current, so there is no source to copy from.
    none.addImages(makeImages(2), false);
    none.synchronizeCurrentPresetForward();  // no current image: nothing happens
    none.synchronizeCurrentRawSettingsForward();
    EXPECT_EQ(none.images()[1]->undoStack()->count(), 0);
}

TEST(SettingsToOthers, RawSettingsForwardAsCopies) {
    OpenFileManager m(nullptr, 1);
    QList<SharedLmvImage> images = makeImages(3);
    m.addImages(images, true);
    // A new object, so the change to the exposure does not reach parameters held elsewhere. 1.25
    // is exact in binary, so the comparison below needs no tolerance.
    auto raw = QSharedPointer<LMVRAWParams>::create(*images[0]->rawParams());
    raw->fExposure = 1.25f;
    images[0]->setCorrectionParamsRaw(raw);
    m.synchronizeCurrentRawSettingsForward();
    for (int i : {1, 2}) {
        ASSERT_TRUE(images[i]->rawParams());
        EXPECT_EQ(images[i]->rawParams()->fExposure, 1.25f);
        EXPECT_NE(images[i]->rawParams(), images[0]->rawParams()) << "one copy per image";
    }
    // The two receivers do not share a copy with each other either, so a later edit to one leaves
    // the other alone.
    EXPECT_NE(images[1]->rawParams(), images[2]->rawParams());
}

TEST(SettingsToOthers, CropsToAll) {
    OpenFileManager m(nullptr, 1);
    QList<SharedLmvImage> images = makeImages(2);
    ImageModel model;
    // The crop is given in fractions of the picture: 0.1 and 0.5 of 1000 pixels give the 100 and
    // 500 expected in full resolution.
    model.setSize(QSize(100, 100), QSize(1000, 1000));
    images[1]->setImageModel(&model);
    m.addImages(images, true);
    CropSettings crop;
    crop.cropRect = QRectF(0.1, 0.1, 0.5, 0.5);
    m.setCropToAll(crop);
    for (const SharedLmvImage& image : images) {
        EXPECT_EQ(image->cropSettings(), crop);
        EXPECT_EQ(image->undoStack()->count(), 1);
    }
    EXPECT_EQ(model.cropRectFullRes(), QRectF(100, 100, 500, 500))
        << "a display model takes the crop at once";
    m.resetCropToAll();
    EXPECT_EQ(images[0]->cropSettings(), CropSettings());
    // One step for the crop and one for the reset, so each can be undone separately.
    EXPECT_EQ(images[1]->undoStack()->count(), 2);
    EXPECT_EQ(model.cropRectFullRes(), QRectF(100, 100, 500, 500))
        << "the reset leaves display models alone";
    // The model is destroyed before the images because it was declared after them, so the image
    // must let go of it first.
    images[1]->setImageModel(nullptr);
}

TEST(SettingsToOthers, BackgroundBalancingOrderAndValues) {
    OpenFileManager m(nullptr, 2);
    QList<SharedLmvImage> images = makeImages(25);
    // Index 20 with two images per page makes 20 and 21 the current page.
    m.addImages(images, false);
    m.setCurrentFileIndex(20);
    m.setFilmstripVisibleRange(0, 5);
    QStringList order;
    // Each image writes its number when it asks for a state change, which shows the order in which
    // the images are handled.
    for (const SharedLmvImage& image : images)
        QObject::connect(image.data(), &LmvImage::requestStateChange,
                         [&order, path = image->filePath()] {
                             order << path.section('/', -1).section('.', 0, 0);
                         });
    QLMVParams mask(4);
    mask.params[0].bgm_iTolerance = 17;
    mask.params[0].bgm_iBG = 5;
    m.setJobBGMaskParam(&mask);
    EXPECT_EQ(m.jobBGMaskParams()->params[0].bgm_iTolerance, 17);

    // The empty list stands for all open images. The last argument false leaves out bgm_iBG, while
    // the tolerance is still taken from the mask.
    m.synchronizePostprocessingBG(true, 0x336699, {}, m.jobBGMaskParams(), false);
    // First the current page, then the inside of the filmstrip range 0 to 5 without its ends, then
    // nine images on each side of 20, cut at the last index 24. What is left follows in list
    // order, and no image comes twice.
    QStringList expected = {"20", "21", "1", "2", "3", "4"};
    for (int i = 11; i <= 24; ++i)
        if (i != 20 && i != 21) expected << QString::number(i);
    for (int i : {0, 5, 6, 7, 8, 9, 10}) expected << QString::number(i);
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(m.backgroundApplied());
    EXPECT_EQ(m.backgroundColor(), 0x336699u);
    const LMVParams* layer = images[7]->preset()->params(0);
    EXPECT_TRUE(layer->bgm_bEnable);
    EXPECT_EQ(layer->bgm_rgbBG, 0x336699u);
    EXPECT_EQ(layer->bgm_iTolerance, 17);
    EXPECT_NE(layer->bgm_iBG, 5) << "per-image values only when asked";
    EXPECT_EQ(images[7]->undoStack()->count(), 1);

    // A given list limits the change to those images, and true now copies bgm_iBG as well.
    m.synchronizePostprocessingBG(true, 0x112233, {images[3]}, &mask, true);
    EXPECT_EQ(images[3]->preset()->params(0)->bgm_iBG, 5);

    // Switching off needs no mask. It leaves the image's stored colour, and the list keeps the
    // colour of the last call that switched on.
    m.synchronizePostprocessingBG(false, 0x445566, {images[7]}, nullptr, false);
    EXPECT_FALSE(images[7]->preset()->params(0)->bgm_bEnable);
    EXPECT_EQ(images[7]->preset()->params(0)->bgm_rgbBG, 0x336699u) << "only the switch";
    EXPECT_EQ(m.backgroundColor(), 0x112233u);
    // Emptying the list also clears the remembered background, so files opened later do not start
    // with it.
    m.removeAllImages();
    EXPECT_FALSE(m.backgroundApplied());
    EXPECT_EQ(m.backgroundColor(), 0u);
}

TEST(SettingsToOthers, AnImageOnItsScenesDefaultPresetGivesEachOtherImageItsOwnScene) {
    // Declared first so that it outlives the manager and the images, which hold its address.
    PresetManager registry;
    auto preset = [](const QString& name, int uid) {
        // Released through deleteLater and not by a direct delete, so the object goes when events
        // are next handled.
        SharedPreset p(new Preset, &QObject::deleteLater);
        p->initializeParams();
        p->setName(name, "en");
        p->uid = uid;
        return p;
    };
    auto* looks = new PresetGroup;
    looks->setName("Looks", "en");
    looks->system = true;
    looks->setPresets({preset("Bright", 0)});
    auto* scenes = new PresetGroup;
    scenes->setName("Scenes", "en");
    scenes->system = true;
    scenes->setPresets({preset("Portrait", 0), preset("Landscape", 1)});
    scenes->resetMap(0);
    scenes->resetMap(1);
    // Both scenes name the same default, so the preset alone cannot tell which scene an image
    // belongs to.
    for (const SharedPreset& p : scenes->presets())
        p->defaultPreset = {PresetType::system, "Looks", "Bright"};
    registry.setPresetGroups({looks, scenes});
    // Lets queued work from setting the groups run before one of them is made the scene group.
    QCoreApplication::processEvents();
    registry.setCategoryPresetGroup(scenes);
    const SharedPreset bright = looks->presets()[0];

    OpenFileManager m(nullptr, 1);
    m.setPresetManager(&registry);
    QList<SharedLmvImage> images = makeImages(3);
    for (const SharedLmvImage& image : images) image->setPresetManager(&registry);
    // Only this image gets a detected class. It ends up with the second scene, while images[1],
    // which has none, gets the first.
    images[2]->setDetectedClass(LMVAIDetection{1, 0, 0, 0, 1, 0});
    m.addImages(images, true);
    images[0]->setPreset(bright, QString(), NoPush);  // the scene's default preset itself
    m.synchronizeCurrentPresetToAll();
    EXPECT_EQ(images[1]->categoryPreset(), scenes->presets()[0]);
    EXPECT_EQ(images[2]->categoryPreset(), scenes->presets()[1]) << "each image its own scene";
    EXPECT_TRUE(images[1]->needsCategoryPreset());
    EXPECT_TRUE(images[2]->needsCategoryPreset());
    EXPECT_EQ(images[2]->undoStack()->count(), 1);

    // A copy of that preset is not the very object: the others get the copy itself.
    SharedPreset copy = preset("Bright", 0);
    // Same name and uid but another object. The switch to scene presets depends on identity, so
    // this one is passed on like any ordinary preset.
    images[0]->setPreset(copy, QString(), NoPush);
    m.synchronizeCurrentPresetForward();
    EXPECT_EQ(images[2]->preset(), copy);
    registry.setCategoryPresetGroup(nullptr);
}

}  // namespace
