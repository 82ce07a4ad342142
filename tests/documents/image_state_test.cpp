/*
 * Drives an LmvImage through its setters and checks three views of the result: the current values,
 * the undo stack, and the state signals caught by QSignalSpy. The push mode given to a setter
 * decides whether a change records a step, may join the previous one, or leaves the stack alone.
 * Googletest builds a new fixture for every test, so each starts with an empty stack and a fake
 * clock that moves only when a test advances it. The last tests cover the clean point used for
 * unsaved changes and the text kept for a file that cannot be read.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QUndoStack>

#include "LmvImage.h"
#include "ParamFunctions.h"
#include "PresetGroup.h"
#include "QLMVParams.h"
#include "documents_support.h"

namespace {

// The installed lambda captures this, so the object has to stay where it was built, and the
// destructor must clear the source or UndoClock would keep calling into a dead object.
struct FakeClock {
    FakeClock() {
        UndoClock::setSource([this] { return now; });
    }
    ~FakeClock() { UndoClock::setSource(nullptr); }
    qint64 now = 5000000;
};

// A field every layer comparison counts.
LMVParams edited(const LMVParams& layer, int delta) {
    // Works on a copy, so the layer passed in keeps its values and can serve as the reference in
    // later expectations.
    LMVParams out = layer;
    out.TCC += delta;
    return out;
}

// The deleter hands destruction to the Qt event loop instead of deleting at once when the last
// reference goes. The group may be null, which gives a preset outside any group.
SharedPreset groupedPreset(PresetGroup* group) {
    SharedPreset p(new Preset, &QObject::deleteLater);
    p->setName("Registry");
    p->group = group;
    return p;
}

// The properties are the second argument of requestStateChange. last() needs a non-empty spy, so
// callers assert the emission count first.
LmvImage::StateProperties lastProps(const QSignalSpy& spy) {
    return spy.last().at(1).value<LmvImage::StateProperties>();
}

class ImageState : public ::testing::Test {
protected:
    void SetUp() override { docs_test::app(); }
    LmvImage image{"/tmp/does-not-matter.jpg"};
    FakeClock clock;
};

// Edits 500 apart share one step, while a gap of 701 starts another. The stack then holds start to
// +2 and +2 to +3, so the first undo gives +2 and the second skips +1 and lands on start.
TEST_F(ImageState, PanelEditsMergeWithinTheWindowAndUndoRestoresTheRunsStart) {
    QSignalSpy states(&image, &LmvImage::requestStateChange);
    // Taken by value, because the edits below change what image.preset() returns.
    const LMVParams start = *image.preset()->params(0);
    image.setCorrectionParams(edited(start, 1), "settings", PushMergeable);
    clock.now += 500;
    image.setCorrectionParams(edited(start, 2), "settings", PushMergeable);
    ASSERT_EQ(states.size(), 2);
    EXPECT_TRUE(lastProps(states).testFlag(LmvImage::CORRECTIONS));
    EXPECT_EQ(image.undoStack()->count(), 1);
    clock.now += 701;
    image.setCorrectionParams(edited(start, 3), "settings", PushMergeable);
    EXPECT_EQ(image.undoStack()->count(), 2);

    image.undoStack()->undo();
    EXPECT_EQ(image.preset()->params(0)->TCC, start.TCC + 2);
    image.undoStack()->undo();
    EXPECT_EQ(image.preset()->params(0)->TCC, start.TCC);
    image.undoStack()->redo();
    EXPECT_EQ(image.preset()->params(0)->TCC, start.TCC + 2);
}

TEST_F(ImageState, UnchangedValuesPushAndEmitNothingButSetStateAlwaysEmits) {
    QSignalSpy states(&image, &LmvImage::requestStateChange);
    image.setCorrectionParams(*image.preset()->params(0), "settings", PushNew);
    // A default-constructed crop equals that of a fresh image, so this counts as no change.
    image.setCropSettings(CropSettings());
    image.setPreset(image.preset(), "settings");
    EXPECT_EQ(states.size(), 0);
    EXPECT_EQ(image.undoStack()->count(), 0);

    image.setState(image.cloneState(), "settings", NoPush);
    ASSERT_EQ(states.size(), 1);
    // The emission carries no flags at all, since the cloned state has the same values as the
    // current one.
    EXPECT_EQ(lastProps(states), LmvImage::StateProperties());
    EXPECT_EQ(image.undoStack()->count(), 0);
}

// The first edit moves the image to a separate preset and remembers the registry one as its base.
// Once the values match that base again, the shared registry object itself becomes current, not an
// equal copy, and the base is cleared.
TEST_F(ImageState, EditingBackToTheRegistryPresetRestoresItAsCurrent) {
    PresetGroup group("Group");
    SharedPreset registry = groupedPreset(&group);
    image.setPreset(registry, "settings");
    ASSERT_EQ(image.preset(), registry);
    EXPECT_FALSE(image.basePreset());

    const LMVParams original = *registry->params(0);
    image.setCorrectionParams(edited(original, 5), "settings", PushNew);
    EXPECT_NE(image.preset(), registry);
    EXPECT_EQ(image.basePreset(), registry);
    EXPECT_TRUE(image.preset()->group.isNull()) << "an edited preset leaves its group";
    EXPECT_EQ(registry->params(0)->TCC, original.TCC) << "the registry preset is untouched";

    image.setCorrectionParams(original, "settings", PushNew);
    EXPECT_EQ(image.preset(), registry);
    EXPECT_FALSE(image.basePreset());
}

// Strength 140 survives a switch to a preset without a group, but a grouped one puts it back to
// 100.
TEST_F(ImageState, GroupedPresetsResetTheGlobalStrength) {
    image.setUberValue(140, PushNew);
    EXPECT_EQ(image.uber()->strength, 140);
    SharedPreset loose(new Preset, &QObject::deleteLater);
    image.setPreset(loose, "settings");
    EXPECT_EQ(image.uber()->strength, 140);
    PresetGroup group("Group");
    image.setPreset(groupedPreset(&group), "settings");
    EXPECT_EQ(image.uber()->strength, 100);
}

TEST_F(ImageState, AnEditAfterAStrengthChangeRebasesTheUberSettings) {
    QSignalSpy states(&image, &LmvImage::requestStateChange);
    image.setUberValue(120, PushMergeable);
    ASSERT_EQ(states.size(), 1);
    EXPECT_TRUE(lastProps(states).testFlag(LmvImage::UBER));
    const LMVParams layer = edited(*image.preset()->params(0), 7);
    image.setCorrectionParams(layer, "settings", PushNew);
    EXPECT_EQ(image.uber()->strength, 120);
    // With strength 120 the offset is 20, the distance from 100.
    EXPECT_EQ(image.uber()->offset, 20);
    EXPECT_TRUE(image.uber()->params == layer);
}

TEST_F(ImageState, SkipFlagIsOneUndoStepOfItsOwn) {
    EXPECT_FALSE(image.isSkipped());
    image.togleSkipped();
    EXPECT_TRUE(image.isSkipped());
    EXPECT_EQ(image.undoStack()->count(), 1);
    image.undoStack()->undo();
    EXPECT_FALSE(image.isSkipped());
}

TEST_F(ImageState, CategoryWithoutDefaultMakesACopyTheCurrentAndDefaultPreset) {
    SharedPreset category(new Preset, &QObject::deleteLater);
    category->setName("Portrait");
    // A recognisable value, so the check below can tell that the layer was copied from the
    // category.
    category->params(0)->TCC = 42;
    QSignalSpy states(&image, &LmvImage::requestStateChange);
    image.setCategoryPreset(category, QString(), NoPush);
    ASSERT_EQ(states.size(), 1);
    EXPECT_EQ(image.categoryPreset(), category);
    ASSERT_TRUE(image.preset());
    EXPECT_NE(image.preset(), category);
    // Shared pointers compare by address: current and default are one object, distinct from the
    // category preset that supplied the values.
    EXPECT_EQ(image.preset(), image.defaultPreset());
    EXPECT_EQ(image.preset()->params(0)->TCC, 42);
    EXPECT_TRUE(image.needsCategoryPreset()) << "a category preset keeps the flag";
    EXPECT_EQ(image.undoStack()->count(), 0);

    // A clone gets its own preset object and drops the links to the category, default and base
    // presets.
    SharedLmvImageState clone = image.cloneState();
    EXPECT_FALSE(clone->categoryPreset);
    EXPECT_FALSE(clone->defaultPreset);
    EXPECT_FALSE(clone->basePreset);
    EXPECT_NE(clone->preset, image.preset());
}

TEST_F(ImageState, CropIsAnUndoStepWithTheCropFlag) {
    QSignalSpy states(&image, &LmvImage::requestStateChange);
    CropSettings crop;
    crop.rotation = 90;
    image.setCropSettings(crop);
    ASSERT_EQ(states.size(), 1);
    // Compares the whole flag set, so an extra flag beside CROP would fail too.
    EXPECT_EQ(lastProps(states), LmvImage::StateProperties(LmvImage::CROP));
    EXPECT_EQ(image.cropSettings().rotation, 90);
    image.undoStack()->undo();
    EXPECT_EQ(image.cropSettings().rotation, 0);
}

}  // namespace

TEST_F(ImageState, UnsavedChangesFollowTheUndoStacksCleanPoint) {
    // Opening: the default preset and an automatic category preset record nothing.
    EXPECT_FALSE(image.hasUnsavedChanges());
    image.setPreset(groupedPreset(nullptr), QString(), NoPush);
    EXPECT_FALSE(image.hasUnsavedChanges());

    // Read after setPreset, which has just replaced the preset the edits start from.
    const LMVParams start = *image.preset()->params(0);
    image.setCorrectionParams(edited(start, 1), "settings", PushMergeable);
    EXPECT_TRUE(image.hasUnsavedChanges());
    image.undoStack()->undo();
    EXPECT_FALSE(image.hasUnsavedChanges()) << "undone back to the opened state";
    image.undoStack()->redo();
    EXPECT_TRUE(image.hasUnsavedChanges());

    // A save of the current state makes it the clean point, also when a change that records no
    // undo step (a category found while saving) came meanwhile; an edit made while the save ran
    // keeps the photograph unsaved.
    const LmvImage::SavePoint written = image.savePoint();
    image.setPreset(groupedPreset(nullptr), QString(), NoPush);
    EXPECT_TRUE(image.markSaved(written));
    EXPECT_FALSE(image.hasUnsavedChanges());
    // A gap of 100 is well inside the merge window, so only the clean point can keep this edit a
    // separate step.
    clock.now += 100;
    image.setCorrectionParams(edited(start, 2), "settings", PushMergeable);
    EXPECT_TRUE(image.hasUnsavedChanges()) << "an edit after the save is not merged into it";
    EXPECT_EQ(image.undoStack()->count(), 2);
    EXPECT_FALSE(image.markSaved(written));
    EXPECT_TRUE(image.hasUnsavedChanges());
    image.undoStack()->undo();
    EXPECT_FALSE(image.hasUnsavedChanges()) << "back at the saved state";
    image.undoStack()->undo();
    EXPECT_TRUE(image.hasUnsavedChanges()) << "before the saved state";

    // The saved point falling off the bounded stack leaves the photograph unsaved for good.
    image.undoStack()->redo();
    EXPECT_TRUE(image.markSaved(image.savePoint()));
    // One push more than the limit is needed. With a limit of 3, the saved step and four pushes
    // leave only the last three, and undoing them stops after the first push, one step past the
    // saved state. Three pushes would still let undo reach it. The deltas all differ, so every
    // call records a step.
    for (int i = 0; i < StackManager::kUndoLimit + 1; ++i)
        image.setCorrectionParams(edited(start, 10 + i), "settings", PushNew);
    for (int i = 0; i < StackManager::kUndoLimit; ++i) image.undoStack()->undo();
    EXPECT_TRUE(image.hasUnsavedChanges());
}

TEST_F(ImageState, AnUnreadableFileHasAReasonWhichAnotherReaderMayGiveBeforeItIsLoaded) {
    QSignalSpy statuses(&image, &LmvImage::requestLoadStatusChange);
    QSignalSpy errors(&image, &LmvImage::requestLoadErrorChange);
    EXPECT_FALSE(image.isUnreadable());
    image.setUnreadable("/tmp/does-not-matter.jpg: the file is empty");
    EXPECT_TRUE(image.isUnreadable());
    EXPECT_EQ(image.loadStatus(), LmvImage::LoadFailed);
    // The leading path and its separator are stripped before the reason is stored.
    EXPECT_EQ(image.unreadableReason(), "the file is empty");
    EXPECT_EQ(statuses.size(), 1);
    EXPECT_EQ(errors.size(), 1);
    // Loaded after all: the reason goes.
    image.setLoadStatus(LmvImage::Decoded);
    EXPECT_FALSE(image.isUnreadable());
    EXPECT_TRUE(image.loadError().isEmpty());
    // One emission for setting the reason and one for clearing it.
    EXPECT_EQ(errors.size(), 2);
    // A decoded photograph is not marked by another reader.
    image.setUnreadable("/tmp/does-not-matter.jpg: the file is empty");
    EXPECT_FALSE(image.isUnreadable());
    EXPECT_EQ(image.loadStatus(), LmvImage::Decoded);

    // The space in the name shows that the path is matched whole. At either end of the message it
    // goes along with its colon, inside a sentence it shrinks to the file name, and a message
    // without it stays as it is.
    const QString path = "/p/a b.jpg";
    const struct {
        const char* reason;
        const char* shown;
    } cases[] = {
        {"/p/a b.jpg: a folder, not a file", "a folder, not a file"},
        {"the file is empty: /p/a b.jpg", "the file is empty"},
        {"cannot open /p/a b.jpg for reading", "cannot open a b.jpg for reading"},
        {"JPEG data cannot be decoded", "JPEG data cannot be decoded"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LmvImage::reasonWithoutPath(c.reason, path), QString(c.shown)) << c.reason;
}
