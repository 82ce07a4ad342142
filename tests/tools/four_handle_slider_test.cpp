// The hidden hue-range slider: handle order, minimum distances in pixels, centring.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <array>

#include "FourHandleSlider.h"

namespace {

using Hues = std::array<int, 4>;

Hues hues(const FourHandleSlider& s) {
    return {s.r(), s.a(), s.m(), s.p()};
}

// A slider of the panel's size (never laid out) with the handles on the given hues.
struct Slider {
    explicit Slider(const Hues& h = {270, 330, 30, 90}) {
        slider.resize(100, 30);
        for (int i = 0; i < 4; ++i) slider.setHandleValue(i, slider.hueToHandleValue(h[i]));
    }
    FourHandleSlider slider;
};

}  // namespace

TEST(FourHandleSlider, StartsAsARampAroundRed) {
    FourHandleSlider s;
    EXPECT_EQ(hues(s), (Hues{270, 330, 30, 90}));
    EXPECT_EQ(s.center(), 0);
    EXPECT_EQ(s.minimum(), 0);
    EXPECT_EQ(s.maximum(), 360);
    EXPECT_EQ(s.orientation(), Qt::Horizontal);
}

TEST(FourHandleSlider, SetCenterShiftsTheWholeRampOnce) {
    Slider s;
    QSignalSpy spy(&s.slider, &FourHandleSlider::changed);
    for (int ignored : {-1, 361, 0}) {
        s.slider.setCenter(ignored);
        EXPECT_EQ(hues(s.slider), (Hues{270, 330, 30, 90})) << ignored;
    }
    EXPECT_EQ(spy.count(), 0);
    s.slider.setCenter(200);
    EXPECT_EQ(hues(s.slider), (Hues{110, 170, 230, 290}));
    EXPECT_EQ(s.slider.center(), 200);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_FALSE(spy.at(0).at(0).toBool());
    // p's value goes past 360 and continues from 0.
    Slider t;
    t.slider.setCenter(100);
    EXPECT_EQ(hues(t.slider), (Hues{10, 70, 130, 190}));
    EXPECT_EQ(t.slider.handleValue(3), 10);
}

TEST(FourHandleSlider, PushingRestoresOrderAndPixelDistances) {
    const struct {
        Hues before;
        Hues after;
    } cases[] = {
        {{30, 20, 40, 50}, {30, 35, 49, 56}},  // a before r: order restored
        {{0, 1, 2, 3}, {0, 6, 20, 27}},        // all on one spot: 2, 4 and 2 pixels apart
        {{0, 10, 30, 50}, {0, 10, 30, 50}},    // already clear: nothing moves
    };
    for (const auto& c : cases) {
        Slider s(c.before);
        s.slider.adjustHandles(0, FourHandleSlider::Right);
        EXPECT_EQ(hues(s.slider), c.after) << c.before[0] << " " << c.before[1];
        EXPECT_TRUE(s.slider.correctOrderOfHandles());
    }
}

TEST(FourHandleSlider, OuterHandlesCollideAcrossTheEndOfTheScale) {
    // p at value 355 sticks out of the right end; its wrapped copy meets r at value 5.
    FourHandleSlider s;
    s.resize(100, 30);
    const int values[4] = {5, 100, 200, 355};
    for (int i = 0; i < 4; ++i) s.setHandleValue(i, values[i]);
    EXPECT_TRUE(s.handlesCollide(3, 0));
    s.adjustHandles(3, FourHandleSlider::Right);
    // r ends 16 pixels beyond p, around the end: value 53; a was already clear.
    EXPECT_EQ(s.handleValue(0), 53);
    EXPECT_EQ(s.handleValue(1), 100);
    EXPECT_FALSE(s.handlesCollide(3, 0));
    // The distances are pixels: on a wider slider the same values lie further apart.
    s.setHandleValue(0, 20);
    EXPECT_TRUE(s.handlesCollide(3, 0));
    s.resize(400, 30);
    EXPECT_FALSE(s.handlesCollide(3, 0));
}

TEST(FourHandleSlider, CentreOfAnArcGoingUp) {
    const struct {
        int from, to, centre;
    } cases[] = {{350, 10, 0}, {10, 350, 180}, {300, 10, 335}, {10, 25, 17}, {352, 7, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(FourHandleSlider::getCenter(c.from, c.to), c.centre) << c.from << " " << c.to;
}
