// The crop histogram: its form, what it paints, and filling it from a platform.
#include "Histogram.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QThread>
#include <atomic>
#include <cstring>
#include <memory>

#include "ProgramSetup.h"
#include "QLMVPlatform.h"

namespace {

QImage paint(Histogram& h, int w, int hgt) {
    h.resize(w, hgt);
    QImage image(w, hgt, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    h.render(&image);
    return image;
}

// Lets the fills asked for so far take their histograms and their results arrive.
void settle() {
    Histogram::waitForFills();
    QCoreApplication::processEvents();
}

int colouredPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() != c.green() || c.green() != c.blue()) ++n;
        }
    return n;
}

TEST(Histogram, FormAndEmptyPicture) {
    Histogram h;
    EXPECT_EQ(h.objectName(), "Histogram");
    EXPECT_EQ(h.accessibleName(), "histogram");
    EXPECT_EQ(h.windowTitle(), "Frame");
    EXPECT_EQ(h.frameShape(), QFrame::StyledPanel);
    EXPECT_EQ(h.frameShadow(), QFrame::Raised);
    EXPECT_EQ(h.size(), QSize(400, 300));
    // Cleared: every curve lies on the row just below the frame, only the grey shows.
    h.clear();
    const QImage image = paint(h, 300, 100);
    EXPECT_EQ(colouredPixels(image), 0);
    EXPECT_EQ(image.pixelColor(150, 50), QColor(61, 61, 61));
}

TEST(Histogram, TooNarrowForOnePointPerBin) {
    Histogram h;
    h.clear();
    const QImage narrow = paint(h, 255, 100);
    int text = 0;
    for (int y = 30; y < 70; ++y)
        for (int x = 60; x < 200; ++x)
            if (narrow.pixelColor(x, y) != QColor(61, 61, 61)) ++text;
    EXPECT_GT(text, 20) << "the message is drawn";
    const QImage wide = paint(h, 256, 100);
    for (int y = 30; y < 70; ++y)
        for (int x = 60; x < 200; ++x) ASSERT_EQ(wide.pixelColor(x, y), QColor(61, 61, 61));
}

TEST(Histogram, CurvesFromThePlatform) {
    Histogram h;
    h.clear();
    QLMVPlatform platform(platformSetupFromEnvironment(), QLMVPlatform::LOWRES_ONLY);
    // No image loaded: the previous picture stays.
    h.fill(&platform, true, nullptr);
    h.fill(nullptr, true, nullptr);
    settle();
    for (int i = 0; i < 256; ++i) ASSERT_EQ(h.histogram().red[i], 0);

    ASSERT_EQ(platform.loadImageFromFile(
                  QStringLiteral("/usr/share/doc/opencv-doc/examples/data/messi5.jpg"), nullptr,
                  2400, nullptr, nullptr, nullptr),
              0)
        << "opencv-doc's messi5.jpg (tools/setup.sh) did not load";
    h.fill(&platform, true, nullptr);
    settle();
    int filled = 0;
    for (int i = 0; i < 256; ++i) filled += h.histogram().red[i] + h.histogram().luminance[i];
    EXPECT_GT(filled, 0);
    const LMV_HISTOGRAM whole = h.histogram();
    const QImage image = paint(h, 512, 200);
    EXPECT_GT(colouredPixels(image), 1000);

    // Within a crop of the green pitch the green curve moves.
    LMVCropSettings pitch{false, false, 0, 0.5f, 0.9f, 0.9f, 0.15f, 0};
    h.fill(&platform, true, &pitch);
    settle();
    EXPECT_NE(0, std::memcmp(&whole, &h.histogram(), sizeof whole));
}

// The histogram is taken off the calling thread, which goes on while the platform is busy; of
// fills still running only the last one asked shows, and a clear drops those before it. The
// holder is let go on the widget's thread.
TEST(Histogram, FillsRunOffTheCallingThreadAndOnlyTheLatestShows) {
    QLMVPlatform platform(platformSetupFromEnvironment(), QLMVPlatform::LOWRES_ONLY);
    ASSERT_EQ(platform.loadImageFromFile(
                  QStringLiteral("/usr/share/doc/opencv-doc/examples/data/messi5.jpg"), nullptr,
                  2400, nullptr, nullptr, nullptr),
              0);
    LMV_HISTOGRAM whole{}, pitchOnly{};
    LMVCropSettings pitch{false, false, 0, 0.5f, 0.9f, 0.9f, 0.15f, 0};
    ASSERT_EQ(platform.getHistogram(&whole, nullptr, true), 0);
    ASSERT_EQ(platform.getHistogram(&pitchOnly, &pitch, true), 0);

    Histogram h;
    h.clear();
    std::atomic<int> released{0};
    const QThread* released_on = nullptr;
    std::shared_ptr<void> holder(new int(0), [&](void* p) {
        delete static_cast<int*>(p);
        released_on = QThread::currentThread();
        ++released;
    });
    h.fill(&platform, true, nullptr, holder);
    holder.reset();
    h.fill(&platform, true, &pitch);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(h.histogram().green[i], 0) << "nothing shown yet";
    settle();
    EXPECT_EQ(std::memcmp(&pitchOnly, &h.histogram(), sizeof pitchOnly), 0) << "the last fill";
    EXPECT_EQ(released, 1);
    EXPECT_EQ(released_on, QThread::currentThread());

    h.fill(&platform, true, nullptr);
    h.clear();
    settle();
    for (int i = 0; i < 256; ++i) ASSERT_EQ(h.histogram().green[i], 0) << "cleared after";

    // A widget gone before its histogram arrives takes nothing.
    auto gone = std::make_unique<Histogram>();
    gone->fill(&platform, true, nullptr);
    gone.reset();
    settle();
    EXPECT_NE(std::memcmp(&whole, &pitchOnly, sizeof whole), 0);
}

}  // namespace
