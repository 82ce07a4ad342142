// From the documents' four-layer stack through the platform view into the platform's own
// stack, and the stack's comparison and pass predicates.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

#include "ILMVPlatform.h"
#include "ParametersLMStack.h"
#include "QLMVParams.h"

namespace {

// A platform stack converted from `source` and then settled by a copy, so that its layers are
// no longer fresh and take part in comparisons.
ParametersLMStack settledFrom(QLMVParams& source) {
    LMVParamsStack view;
    // The call writes into `source` as well as `view`: it stamps the version and can clear filter
    // masks, which is why the parameter is not const.
    source.ToLMVParamsStack(&view);
    ParametersLMStack converted(view.count);
    converted.FromLMVParamsStack(&view, nullptr);
    ParametersLMStack settled(view.count);
    // Copying is what ends the fresh state. Returning `converted` itself would make every IsEqual
    // call on the result false, even against identical values.
    settled.CopyParams(&converted);
    return settled;
}

// Stops after the conversion, so the layers are still fresh. Such a stack can be the argument of
// IsEqual, but as the left-hand side it compares unequal even to itself.
ParametersLMStack convertedFrom(QLMVParams& source) {
    LMVParamsStack view;
    source.ToLMVParamsStack(&view);
    ParametersLMStack converted(view.count);
    converted.FromLMVParamsStack(&view, nullptr);
    return converted;
}

// The platform interface is destroyed through Release(), never through a delete.
static_assert(std::is_abstract<ILMVPlatform>::value, "ILMVPlatform is an interface");
static_assert(!std::has_virtual_destructor<ILMVPlatform>::value, "no virtual destructor");

}  // namespace

TEST(QLMVParamsStack, NewStackHasDefaultLayersMasksAndCrop) {
    QLMVParams stack(4);
    ASSERT_EQ(stack.count(), 4);
    EXPECT_FALSE(stack.gradFiltersEnabled());
    EXPECT_EQ(stack.params[3].governor, 50);
    EXPECT_EQ(stack.masks[0].type, MASK_ALL);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(stack.masks[i].type, MASK_NONE);
    EXPECT_EQ(stack.masks[2].centerX, 0.5f);
    EXPECT_EQ(stack.masks[2].feather, 0.5f);
    EXPECT_EQ(stack.masks[2].radius, 0.0f);
    EXPECT_EQ(stack.crop->crop_w, 1.0f);
    EXPECT_EQ(stack.crop->crop_center_y, 0.5f);
    stack.masks[1].type = MASK_RADIAL;
    // The result follows from the mask types: the radial mask just set on layer 1 is enough to
    // turn it true.
    EXPECT_TRUE(stack.initializeGradFiltersEnabled());
    // A requested count of zero is raised to one, so layer 0 exists even then.
    EXPECT_EQ(QLMVParams(0).count(), 1);
}

TEST(QLMVParamsStack, ViewSharesTheArraysStampsTheVersionAndDropsFilterMasks) {
    QLMVParams stack(4);
    stack.params[0].LMVersion = 4;
    stack.masks[1].type = MASK_TOP;
    stack.masks[2].type = MASK_BOTTOM;
    stack.masks[3].type = MASK_ALL;
    LMVParamsStack view;
    // A deliberately wrong but non-null pointer, never dereferenced. It shows that the conversion
    // overwrites stale face data in a reused view instead of leaving it there.
    view.faces = reinterpret_cast<LMV_FACE*>(&stack);
    view.faceCount = 3;
    stack.ToLMVParamsStack(&view);
    EXPECT_EQ(view.count, 4);
    // Pointer equality, not equal contents: the view borrows the stack's arrays and is valid only
    // while the stack lives.
    EXPECT_EQ(view.params, stack.params);
    EXPECT_EQ(view.masks, stack.masks);
    EXPECT_EQ(view.crop, stack.crop);
    EXPECT_EQ(view.faces, nullptr);
    EXPECT_EQ(view.faceCount, 0);
    EXPECT_EQ(stack.params[0].LMVersion, 6);
    EXPECT_EQ(stack.masks[1].type, MASK_NONE);  // the stack itself changes
    EXPECT_EQ(stack.masks[2].type, MASK_NONE);
    EXPECT_EQ(stack.masks[3].type, MASK_ALL);

    // With the filters enabled, the same conversion leaves the radial mask in place. The switch
    // has to be set before ToLMVParamsStack runs.
    stack.setGradFiltersEnabled(true);
    stack.masks[1].type = MASK_RADIAL;
    stack.ToLMVParamsStack(&view);
    EXPECT_EQ(stack.masks[1].type, MASK_RADIAL);
}

TEST(ParametersLMStackConversion, FourLayerStackWithGroupSwitchesApplied) {
    QLMVParams stack(4);
    stack.params[0].bGroupTone = true;
    // Tone is gated per layer: layer 0 keeps exposureOn at 1 while layer 1, with its group off,
    // gets 0. The skip flag differs, since setting it on layer 1 leaves the platform stack
    // unskipped.
    stack.params[1].bGroupTone = false;
    stack.params[1].bSkipped = true;  // only layer 0 decides
    stack.crop->angle45 = 3.0f;
    const ParametersLMStack platform = convertedFrom(stack);
    ASSERT_EQ(platform.count, 4);
    EXPECT_EQ(platform.layers[0].exposureOn, 1);
    EXPECT_EQ(platform.layers[0].contrastOn, 1);
    EXPECT_EQ(platform.layers[0].sharpenOn, 0);
    EXPECT_EQ(platform.layers[1].exposureOn, 0);
    EXPECT_EQ(platform.layers[0].ASSOn, 1);
    EXPECT_EQ(platform.masks[0].type, MASK_ALL);
    EXPECT_EQ(platform.masks[3].feather, 0.5f);  // copied whole from the caller's mask
    EXPECT_EQ(platform.crop.angle45, 3.0f);
    EXPECT_FALSE(platform.skip);
    EXPECT_EQ(platform.numStackRuns(), 1);
    EXPECT_EQ(platform.facesData(), nullptr);
    EXPECT_TRUE(platform.doLM());
    EXPECT_FALSE(platform.doRedEye());  // the eyes group is off by default
}

TEST(ParametersLMStackConversion, CallerMayReleaseItsArraysAfterTheCall) {
    auto stack = std::make_unique<QLMVParams>(4);
    stack->params[0].bGroupEyes = true;
    std::vector<LMV_FACE> faces(2);
    faces[0].id = 11;
    faces[1].id = 12;
    LMVParamsStack view;
    stack->ToLMVParamsStack(&view);
    // Faces must be attached after ToLMVParamsStack, because that call resets both the pointer and
    // the count.
    view.faces = faces.data();
    view.faceCount = 2;
    LMVSaveSettings save{};
    save.iCalcOption = 7;
    ParametersLMStack platform(4);
    platform.FromLMVParamsStack(&view, &save);
    stack.reset();
    // Overwrites the elements while the vector stays alive, so a platform stack that had merely
    // kept the pointer would no longer read id 12 below.
    faces.assign(2, LMV_FACE{});
    EXPECT_EQ(platform.layers[0].redeye, 1);
    ASSERT_EQ(platform.faceCount, 2);
    EXPECT_EQ(platform.facesData()[1].id, 12u);
    EXPECT_EQ(platform.saveCalcOption, 7);
    EXPECT_TRUE(platform.doRedEye());
}

TEST(ParametersLMStackConversion, ShorterAndMissingInputsKeepWhatIsThere) {
    ParametersLMStack platform(4);
    platform.layers[2].governor = 7;
    platform.masks[2].type = MASK_RADIAL;

    // Two layers go into a stack of four: layers 0 and 1 are overwritten, while layer 2 keeps its
    // governor of 7 and its radial mask.
    QLMVParams two(2);
    two.params[1].governor = 33;
    LMVParamsStack view;
    two.ToLMVParamsStack(&view);
    platform.FromLMVParamsStack(&view, nullptr);
    EXPECT_EQ(platform.layers[1].governor, 33);
    EXPECT_EQ(platform.layers[2].governor, 7);
    EXPECT_EQ(platform.masks[2].type, MASK_RADIAL);
    EXPECT_EQ(platform.saveCalcOption, 0);

    platform.FromLMVParamsStack(nullptr, nullptr);
    // The counts claim three layers and five faces, but the pointers are null. The counts alone
    // must not cause a read, and faceCount ends at 0 rather than 5.
    LMVParamsStack broken{3, nullptr, nullptr, nullptr, nullptr, 5};
    platform.FromLMVParamsStack(&broken, nullptr);  // no arrays: nothing to read
    EXPECT_EQ(platform.layers[1].governor, 33);
    EXPECT_EQ(platform.faceCount, 0);
    EXPECT_EQ(platform.crop.crop_w, 1.0f);

    QLMVParams six(6);
    six.ToLMVParamsStack(&view);
    // The opposite mismatch: six source layers meet room for two. The receiving stack keeps its
    // own count and the surplus is not taken over.
    ParametersLMStack small(2);
    small.FromLMVParamsStack(&view, nullptr);
    EXPECT_EQ(small.count, 2);
    EXPECT_EQ(ParametersLMStack(0).count, 1);
}

TEST(ParametersLMStackPasses, SkipSwitchesEverythingOff) {
    QLMVParams stack(4);
    stack.params[0].bSkipped = true;
    stack.params[0].bGroupEyes = stack.params[0].bGroupDetails = stack.params[0].bGroupSkin = true;
    stack.setGradFiltersEnabled(true);
    stack.masks[1].type = MASK_RADIAL;
    ParametersLMStack platform = convertedFrom(stack);
    EXPECT_TRUE(platform.Skip());
    EXPECT_EQ(platform.numStackRuns(), 1);
    EXPECT_FALSE(platform.doLM());
    EXPECT_FALSE(platform.doFB());
    EXPECT_FALSE(platform.doRedEye());
    EXPECT_FALSE(platform.doNoise());

    // Clearing the flag alone brings back the second run and the passes, so skipping masks the
    // settings when they are queried and does not erase them during conversion.
    platform.skip = false;
    EXPECT_EQ(platform.numStackRuns(), 2);
    EXPECT_TRUE(platform.doFB());
    EXPECT_TRUE(platform.doNoise());
    platform.setDoFB(false);
    EXPECT_FALSE(platform.doFB());
    // The switch reaches the last layer too, although its mask is off.
    EXPECT_TRUE(platform.layers[3].noFaceBeautification);
}

TEST(ParametersLMStackPasses, LibraryPassLooksOnlyAtActiveLayers) {
    QLMVParams stack(4);
    // In a default stack this switch is what makes doLM() true, so clearing it gives a baseline in
    // which no layer asks for the pass.
    stack.params[0].ASSOn = false;
    ParametersLMStack platform = convertedFrom(stack);
    EXPECT_FALSE(platform.doLM());
    platform.layers[2].tintOn = 1;  // its mask is off
    EXPECT_FALSE(platform.doLM());
    platform.masks[2].type = MASK_BOTTOM;
    EXPECT_TRUE(platform.doLM());
    // Turns layer 2 off again, although its tintOn is still 1, so that the next result can come
    // only from layer 0.
    platform.masks[2].type = MASK_NONE;
    platform.layers[0].dp2_bEnable = true;
    EXPECT_TRUE(platform.doLM());
}

TEST(ParametersLMStackEqual, ComparisonRules) {
    struct Case {
        const char* name;
        std::function<void(QLMVParams&)> change;  // applied to both stacks
        std::function<void(QLMVParams&)> changeSecond;
        bool equal;
    };
    // NaN never equals itself, so two stacks holding the same NaN in an active mask must still
    // compare unequal.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto withFilter = [](QLMVParams& s) {
        // An enabled filter on layer 1 raises the run count from one to two, and only then do crop
        // position and flips count in the comparison.
        s.setGradFiltersEnabled(true);
        s.masks[1].type = MASK_RADIAL;
    };
    // Each row gives the shared change, the change to the second stack alone, and the expected
    // result. In the last row the switch sits in a disabled group, so both conversions yield the
    // same layer value.
    const Case cases[] = {
        {"unchanged", [](QLMVParams&) {}, [](QLMVParams&) {}, true},
        {"crop differs with one run", [](QLMVParams&) {},
         [](QLMVParams& s) { s.crop->crop_center_x = 0.3f; }, true},
        {"crop differs with two runs", withFilter,
         [](QLMVParams& s) { s.crop->crop_center_x = 0.3f; }, false},
        {"flip differs with two runs", withFilter, [](QLMVParams& s) { s.crop->bFlipY = true; },
         false},
        {"straightening never compared", withFilter, [](QLMVParams& s) { s.crop->angle45 = 5.0f; },
         true},
        {"masks both off with other centres", [](QLMVParams&) {},
         [](QLMVParams& s) { s.masks[2].centerX = 0.1f; }, true},
        {"active mask centre", withFilter, [](QLMVParams& s) { s.masks[1].centerY = 0.2f; }, false},
        {"active mask invert", withFilter, [](QLMVParams& s) { s.masks[1].invert = true; }, false},
        {"NaN in an active mask", [nan](QLMVParams& s) { s.masks[0].feather = nan; },
         [](QLMVParams&) {}, false},
        {"different run count", [](QLMVParams&) {}, withFilter, false},
        {"skip differs", [](QLMVParams&) {}, [](QLMVParams& s) { s.params[0].bSkipped = true; },
         false},
        {"layer value differs", [](QLMVParams&) {},
         [](QLMVParams& s) { s.params[3].iDarkSkin = 4; }, false},
        {"gated-off switch differs", [](QLMVParams&) {},
         [](QLMVParams& s) { s.params[0].tintOn = true; }, true},
    };
    for (const Case& c : cases) {
        QLMVParams first(4), second(4);
        c.change(first);
        c.change(second);
        c.changeSecond(second);
        // The left side has to be settled, or the rows expecting equality would fail. The right
        // side may stay fresh.
        const ParametersLMStack a = settledFrom(first);
        const ParametersLMStack b = convertedFrom(second);
        EXPECT_EQ(a.IsEqual(&b), c.equal) << c.name;
    }
}

TEST(ParametersLMStackEqual, FacesAndSaveOptionAreNotComparedAndFreshStacksDiffer) {
    QLMVParams source(4);
    ParametersLMStack a = settledFrom(source);
    ParametersLMStack b = convertedFrom(source);
    LMV_FACE face{};
    // Now `b` has one face and another save option while `a` has neither, yet they must compare
    // equal.
    b.CopyFaces(&face, 1);
    b.saveCalcOption = 3;
    EXPECT_TRUE(a.IsEqual(&b));
    EXPECT_FALSE(b.IsEqual(&b));  // converted layers are still fresh
    ParametersLMStack other(3);
    EXPECT_FALSE(a.IsEqual(&other));
    EXPECT_FALSE(a.IsEqual(nullptr));

    ParametersLMStack copy(4);
    copy.CopyParams(&b);
    ASSERT_EQ(copy.faceCount, 1);
    // Different addresses show that CopyParams duplicates the faces, so changing those of `b`
    // later does not disturb `copy`.
    EXPECT_NE(copy.facesData(), b.facesData());
    EXPECT_EQ(copy.saveCalcOption, 3);
    // A null array wins over the count of 4: the faces held before are dropped and the count
    // becomes 0.
    b.CopyFaces(nullptr, 4);
    EXPECT_EQ(b.faceCount, 0);
    EXPECT_EQ(b.facesData(), nullptr);
    // An array of no face: none are to be found, which a copy keeps (null would detect them).
    const LMV_FACE none{};
    b.CopyFaces(&none, 0);
    EXPECT_EQ(b.faceCount, 0);
    EXPECT_NE(b.facesData(), nullptr);
    // `copy` still holds one face here, so this also checks that an empty, non-null array replaces
    // an earlier one.
    copy.CopyParams(&b);
    EXPECT_NE(copy.facesData(), nullptr);
    EXPECT_EQ(copy.faceCount, 0);
}
