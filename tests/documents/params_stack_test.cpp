/*
 * Checks QLMVParams, a stack of layers held as parallel params and masks arrays with one crop, and
 * its exchange with the plain LMVParamsStack record. The tests write the public arrays directly
 * and then read what is derived from them: the number of runs, the filter flag and equality. They
 * also pin down who owns the blocks. A stack built from another stack has blocks of its own, while
 * one built from a record works in the record's blocks and leaves them alive.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "QLMVParams.h"

namespace {

TEST(ParamsStack, RunsFollowTheMasksAndTheFilterFlagIsDerived) {
    QLMVParams stack(4);
    EXPECT_EQ(stack.numStackRuns(), 1);
    EXPECT_FALSE(stack.gradFiltersEnabled());
    stack.masks[1].type = 2;
    // Works the flag out from the mask types; the type 2 on layer 1 turns it on.
    EXPECT_TRUE(stack.initializeGradFiltersEnabled());
    EXPECT_EQ(stack.numStackRuns(), 2);
    stack.masks[3].type = 1;
    // One run, plus one for each masked layer above layer 0: masks on 1 and 3 give 1 + 2 = 3, and
    // the unmasked layer 2 between them adds none. The mask on layer 0 does not count, as the
    // single-layer stack below shows.
    EXPECT_EQ(stack.numStackRuns(), 3);
    QLMVParams single(1);
    single.masks[0].type = 1;
    EXPECT_EQ(single.numStackRuns(), 1);
}

TEST(ParamsStack, CopyFormsAndAssignmentKeepTheTargetsCrop) {
    QLMVParams source(4);
    source.params[0].strength = 37;
    source.params[2].strength = 12;
    source.masks[1].type = 3;
    source.masks[1].angle = 0.25f;
    source.crop->crop_w = 0.5f;
    source.initializeGradFiltersEnabled();

    QLMVParams copy(&source);
    EXPECT_EQ(copy.count(), 4);
    EXPECT_EQ(copy.params[2].strength, 12);
    EXPECT_EQ(copy.masks[1].angle, 0.25f);
    EXPECT_EQ(copy.crop->crop_w, 0.5f);
    EXPECT_TRUE(copy.gradFiltersEnabled());
    // Equal values in different blocks: writing to the copy must not reach the source.
    EXPECT_NE(copy.params, source.params);

    QLMVParams target(4);
    target.crop->crop_h = 0.75f;
    // Unlike the copy constructor, assignment leaves the crop alone: crop_h stays at the target's
    // 0.75 and crop_w at its initial 1.0, not the source's 0.5.
    target = source;
    EXPECT_EQ(target.params[0].strength, 37);
    EXPECT_EQ(target.masks[1].type, 3);
    EXPECT_TRUE(target.gradFiltersEnabled());
    EXPECT_EQ(target.crop->crop_h, 0.75f);
    EXPECT_EQ(target.crop->crop_w, 1.0f);

    QLMVParams& self = target;
    // Self-assignment must keep the values; freeing the target's blocks before reading the source
    // would lose them.
    target = self;
    EXPECT_EQ(target.params[0].strength, 37);

    LMVParams layer = source.params[0];
    // A single layer still gives a stack of four, with the layer at index 0 and a mask of type 1
    // there.
    QLMVParams fromLayer(&layer);
    EXPECT_EQ(fromLayer.count(), 4);
    EXPECT_EQ(fromLayer.params[0].strength, 37);
    EXPECT_EQ(fromLayer.masks[0].type, 1);
}

TEST(ParamsStack, SwapsExchangeOnlyTheirPart) {
    QLMVParams stack(4);
    stack.params[1].strength = 11;
    stack.params[2].strength = 22;
    stack.masks[1].type = 5;
    stack.masks[2].type = 6;
    // Swapping an index with itself must change nothing.
    stack.swapParams(1, 1);
    stack.swapMasks(2, 2);
    EXPECT_EQ(stack.params[1].strength, 11);
    EXPECT_EQ(stack.masks[2].type, 6);
    stack.swapParams(1, 2);
    EXPECT_EQ(stack.params[1].strength, 22);
    EXPECT_EQ(stack.masks[1].type, 5) << "masks stay with swapped parameters";
    stack.swapMasks(1, 2);
    EXPECT_EQ(stack.masks[1].type, 6);
}

TEST(ParamsStack, BackgroundMaskValuesAreCopiedAlone) {
    QLMVParams stack(4), job(4);
    job.params[0].bgm_iTolerance = 1;
    job.params[0].bgm_iMaskParam = 2;
    job.params[0].bgm_iExposure = 3;
    job.params[0].bgm_iMinArea = 4;
    job.params[0].bgm_iBG = 99;
    job.params[0].strength = 77;
    LMVParams before = stack.params[0];
    stack.CopyJobBGMaskParams(nullptr);
    // A null job is accepted and leaves layer 0 unchanged byte for byte.
    EXPECT_EQ(std::memcmp(&before, &stack.params[0], sizeof(LMVParams)), 0);
    stack.CopyJobBGMaskParams(&job);
    EXPECT_EQ(stack.params[0].bgm_iTolerance, 1);
    EXPECT_EQ(stack.params[0].bgm_iMaskParam, 2);
    EXPECT_EQ(stack.params[0].bgm_iExposure, 3);
    EXPECT_EQ(stack.params[0].bgm_iMinArea, 4);
    // Only the four values above are taken over; bgm_iBG stays, although the job set it to 99 and
    // it shares their prefix.
    EXPECT_EQ(stack.params[0].bgm_iBG, before.bgm_iBG);
    EXPECT_EQ(stack.params[0].strength, before.strength);
}

TEST(ParamsStack, ViewBorrowsThePlatformBlocks) {
    QLMVParams owner(4);
    owner.masks[2].type = 4;
    LMVParamsStack record{};
    record.count = owner.count();
    record.params = owner.params;
    record.masks = owner.masks;
    record.crop = owner.crop;
    {
        // The view takes over the record's pointers and derives the filter flag by itself, here
        // from the type 4 on layer 2.
        QLMVParams view(&record);
        EXPECT_EQ(view.params, owner.params);
        EXPECT_TRUE(view.gradFiltersEnabled());
        view.params[0].strength = 55;
    }
    // Destroying the view left the blocks alive.
    EXPECT_EQ(owner.params[0].strength, 55);
    EXPECT_EQ(owner.masks[2].type, 4);
}

}  // namespace

namespace {

TEST(ParamsStack, EqualityTable) {
    struct Case {
        const char* name;
        bool maskedLayer;  // layer 3 of both stacks has a mask, so the stack needs two runs
        // Applied to one of two otherwise equal stacks, so the expected result depends on this
        // change alone.
        std::function<void(QLMVParams&)> change;
        bool equal;
    };
    const Case cases[] = {
        {"untouched", false, [](QLMVParams&) {}, true},
        {"crop without masked layers", false, [](QLMVParams& s) { s.crop->crop_w = 0.5f; }, true},
        {"crop with a masked layer", true, [](QLMVParams& s) { s.crop->crop_w = 0.5f; }, false},
        {"flip with a masked layer", true, [](QLMVParams& s) { s.crop->bFlipY = true; }, false},
        {"straightening with a masked layer", true, [](QLMVParams& s) { s.crop->angle45 = 3; },
         true},
        {"fields of an unused mask", false, [](QLMVParams& s) { s.masks[2].angle = 45; }, true},
        {"NaN in a used mask", false,
         [](QLMVParams& s) { s.masks[0].radius = std::numeric_limits<float>::quiet_NaN(); }, false},
        {"mask type", false, [](QLMVParams& s) { s.masks[3].type = 1; }, false},
        {"filter flag", false, [](QLMVParams& s) { s.setGradFiltersEnabled(true); }, false},
        {"a layer field", false, [](QLMVParams& s) { s.params[2].TCC += 3; }, false},
    };
    for (const Case& c : cases) {
        QLMVParams base(4), changed(4);
        // Both stacks get the mask; on one alone it would already make them unequal. The crop rows
        // need it because crop and flip count only when some layer is masked.
        if (c.maskedLayer) base.masks[3].type = changed.masks[3].type = 1;
        c.change(changed);
        EXPECT_EQ(changed.IsEqual(&base), c.equal) << c.name;
    }
    QLMVParams nanStack(4);
    nanStack.masks[0].radius = std::numeric_limits<float>::quiet_NaN();
    // Comparing a stack with itself must still look at the values; a shortcut for equal pointers
    // would return true here.
    EXPECT_FALSE(nanStack.IsEqual(&nanStack)) << "NaN equals nothing, itself included";
}

TEST(ParamsStack, ConversionClearsFilterMasksInTheStackItself) {
    QLMVParams stack(4);
    stack.masks[1].type = 2;
    stack.masks[2].type = 3;
    stack.masks[3].type = 1;
    stack.params[0].LMVersion = 2;
    LMVParamsStack view{};
    // The conversion also changes its source: masks of types 2 and 3 are set to 0 in the stack,
    // while those of type 1 stay. The version of layer 0 goes from 2 to 6 in the view.
    stack.ToLMVParamsStack(&view);
    EXPECT_EQ(view.params[0].LMVersion, 6);
    EXPECT_EQ(stack.masks[1].type, 0);
    EXPECT_EQ(stack.masks[2].type, 0);
    EXPECT_EQ(stack.masks[0].type, 1);
    EXPECT_EQ(stack.masks[3].type, 1);
    EXPECT_EQ(view.faces, nullptr);
}

}  // namespace
