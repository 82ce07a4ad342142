// The graduated filters' mask preview of a single area: the first notice arms, the next starts a
// pool job, notices during a job fold into one follow-up, a hide drops whatever is current.
#include <gtest/gtest.h>

#include <QPointer>
#include <QSemaphore>
#include <atomic>
#include <memory>

#include "ImageItem.h"
#include "Preset.h"
#include "QLMVParams.h"
#include "SingleImageArea.h"
#include "view_support.h"

using view_test::waitUntil;

namespace {

// A renderer that counts its calls, can hold them until released, and answers two small masks
// tagged with the call number.
struct FakeMasks {
    // The renderer runs on a pool thread while the test reads these fields, hence the atomics.
    std::atomic<int> calls{0};
    std::atomic<bool> holding{false};
    QSemaphore gate;
    std::atomic<int> lastDelta{0};
    std::atomic<const void*> lastStack{nullptr};

    // The stored function keeps a pointer to this object, so it must be taken out again before the
    // object dies; TearDown() does that.
    void install() {
        SingleImageArea::setMaskRenderer([this](const SharedLmvImage&, QLMVParams* stack) {
            // The count rises before the other values are stored and before the gate. Tests can
            // therefore wait for the count to know that a job is inside, but should read lastDelta
            // and lastStack only after its result has arrived.
            const int n = ++calls;
            lastStack = stack;
            lastDelta = stack->params[1].iDeltaR;
            if (holding) gate.acquire();
            QImage first(8, 4, QImage::Format_ARGB32_Premultiplied);
            first.fill(QColor(255, 0, 0, 127));
            first.setText(QStringLiteral("call"), QString::number(n));
            QImage second(8, 4, QImage::Format_ARGB32_Premultiplied);
            second.fill(QColor(0, 0, 255, 127));
            return QVector<QImage>{first, second};
        });
    }
    // The flag falls first, so later calls pass straight through, and then the waiting ones are
    // let go. The unused permits stay in the semaphore: setting holding again after this would not
    // stop the next job.
    void release() {
        holding = false;
        gate.release(100);
    }
};

class MaskPreview : public ::testing::Test {
protected:
    void SetUp() override {
        fake.install();
        image = photos.load(view_test::thirdsPicture());
        ASSERT_TRUE(image);
        area = std::make_unique<SingleImageArea>();
        area->setLmvImage(image);
    }
    // The gate opens first, since waiting for the pool would otherwise hang on a held job. The
    // renderer is removed last, when no job can call into the fixture any more.
    void TearDown() override {
        fake.release();
        QThreadPool::globalInstance()->waitForDone();
        area.reset();
        SingleImageArea::setMaskRenderer({});
    }
    // The tag tells which call made the shown masks. An empty string stands for no masks at all.
    static QString callOf(const QList<QImage>& mask) {
        return mask.isEmpty() ? QString() : mask.first().text(QStringLiteral("call"));
    }
    bool shownOnBoth(const QString& call) {
        return callOf(area->editedItem()->mask()) == call &&
               callOf(area->originalItem()->mask()) == call;
    }

    FakeMasks fake;
    view_test::Photos photos;
    SharedLmvImage image;
    std::unique_ptr<SingleImageArea> area;
};

}  // namespace

TEST_F(MaskPreview, TheFirstNoticeOnlyArmsAndTheSecondShowsTheMasksOnBothPictures) {
    EXPECT_EQ(area->maskRequest(), SingleImageArea::MaskRequest::Cancelled);
    emit image->showMask();
    ASSERT_TRUE(view_test::waitForPool());
    EXPECT_EQ(fake.calls, 0);
    EXPECT_TRUE(area->editedItem()->mask().isEmpty());
    // No job has run, yet the state is Finished: this is the armed state, in which the next notice
    // may start a job. Only Cancelled makes a notice arm first.
    EXPECT_EQ(area->maskRequest(), SingleImageArea::MaskRequest::Finished);

    emit image->showMask();
    ASSERT_TRUE(waitUntil([&] { return shownOnBoth(QStringLiteral("1")); }));
    EXPECT_EQ(fake.calls, 1);
    EXPECT_EQ(area->editedItem()->mask().size(), 2);
    EXPECT_EQ(area->maskRequest(), SingleImageArea::MaskRequest::Finished);
}

TEST_F(MaskPreview, NoticesDuringAJobFoldIntoOneFollowUpWithTheNewParameters) {
    emit image->showMask();
    // The hold is set between the arming notice and the one that starts the job, so the first job
    // is sure to stop at the gate.
    fake.holding = true;
    emit image->showMask();
    ASSERT_TRUE(waitUntil([&] { return fake.calls == 1; }));
    // The parameters change while the first job runs.
    LMVParams layer1 = image->preset()->paramsStack()->params[1];
    layer1.iDeltaR = 42;
    QLMVParams changed(static_cast<const QLMVParams*>(image->preset()->paramsStack()));
    changed.params[1] = layer1;
    image->setCorrectionParamsGF(changed, QStringLiteral("test"));
    for (int i = 0; i < 10; ++i) emit image->showMask();
    EXPECT_TRUE(area->maskRequestedAgain());
    fake.release();
    ASSERT_TRUE(waitUntil([&] { return shownOnBoth(QStringLiteral("2")); }));
    // The wait gives any surplus job the time to be counted. Ten notices during the first job must
    // end in 2 calls, not 11.
    ASSERT_TRUE(view_test::waitForPool());
    EXPECT_EQ(fake.calls, 2);
    // The follow-up reads the parameters when it starts, not when the first notice came in, and so
    // it sees the changed value.
    EXPECT_EQ(fake.lastDelta, 42);
    // The job worked on a copy, not on the document's own stack.
    EXPECT_NE(fake.lastStack.load(), static_cast<const void*>(image->preset()->paramsStack()));
    EXPECT_FALSE(area->maskRequestedAgain());
}

TEST_F(MaskPreview, AHideDuringAJobClearsTheMasksAndDropsTheResult) {
    emit image->showMask();
    emit image->showMask();
    ASSERT_TRUE(waitUntil([&] { return shownOnBoth(QStringLiteral("1")); }));
    // The masks of call 1 stay on show while call 2 is held, so the hide has both visible masks
    // and a running job to deal with.
    fake.holding = true;
    emit image->showMask();
    ASSERT_TRUE(waitUntil([&] { return fake.calls == 2; }));
    emit image->hideMask();
    // The removal waits for the next turn of the event loop.
    EXPECT_TRUE(shownOnBoth(QStringLiteral("1")));
    QCoreApplication::processEvents();
    EXPECT_TRUE(area->editedItem()->mask().isEmpty());
    EXPECT_TRUE(area->originalItem()->mask().isEmpty());
    fake.release();
    // Call 2 ends and its result is delivered only now, after the hide. It must not bring the
    // masks back.
    QThreadPool::globalInstance()->waitForDone();
    view_test::processQueued();
    EXPECT_TRUE(area->editedItem()->mask().isEmpty());
    // After a hide the next notice only arms again.
    emit image->showMask();
    ASSERT_TRUE(view_test::waitForPool());
    EXPECT_EQ(fake.calls, 2);
    EXPECT_TRUE(area->editedItem()->mask().isEmpty());
}

TEST_F(MaskPreview, AHideBetweenTwoNoticesCancelsTheRequestTheLaterOneMade) {
    emit image->showMask();  // armed
    fake.holding = true;
    emit image->showMask();
    emit image->hideMask();
    emit image->showMask();
    // No events ran between the four notices, so the queued hide is carried out after the last
    // notice and cancels that request too.
    QCoreApplication::processEvents();
    EXPECT_EQ(area->maskRequest(), SingleImageArea::MaskRequest::Cancelled);
    fake.release();
    QThreadPool::globalInstance()->waitForDone();
    view_test::processQueued();
    EXPECT_EQ(fake.calls, 1);
    EXPECT_TRUE(area->editedItem()->mask().isEmpty());
}

TEST_F(MaskPreview, AnAreaDestroyedDuringAJobIgnoresItsResult) {
    emit image->showMask();
    fake.holding = true;
    emit image->showMask();
    ASSERT_TRUE(waitUntil([&] { return fake.calls == 1; }));
    // The area dies while the job is at the gate. The job then finishes without it, and the count
    // shows that it ran once.
    area.reset();
    fake.release();
    QThreadPool::globalInstance()->waitForDone();
    view_test::processQueued();
    EXPECT_EQ(fake.calls, 1);
}

TEST(MaskPreviewPlatform, ADocumentWithoutPlatformGivesTwoNullMasks) {
    // An empty function puts the built-in renderer back in place of a fake.
    SingleImageArea::setMaskRenderer({});
    SharedLmvImage image(new LmvImage(QStringLiteral("/nonexistent/unloaded.jpg")));
    SingleImageArea area;
    area.setLmvImage(image);
    emit image->showMask();
    emit image->showMask();
    // Two null masks are still two list entries, so the size tells that the result has arrived
    // even though there is nothing to draw.
    ASSERT_TRUE(waitUntil([&] { return area.editedItem()->mask().size() == 2; }));
    for (ImageItem* item : {area.editedItem(), area.originalItem()}) {
        ASSERT_EQ(item->mask().size(), 2);
        EXPECT_TRUE(item->mask().at(0).isNull());
        EXPECT_TRUE(item->mask().at(1).isNull());
    }
}

TEST(MaskPreviewPlatform, TheLoadedPlatformRendersTheFilterLayersMasks) {
    SingleImageArea::setMaskRenderer({});
    view_test::Photos photos;
    SharedLmvImage image = photos.load(view_test::thirdsPicture());
    ASSERT_TRUE(image);
    // A graduated filter from the top on layer 1.
    QLMVParams stack(static_cast<const QLMVParams*>(image->preset()->paramsStack()));
    stack.masks[1].type = MASK_TOP;
    stack.masks[1].centerX = 0.5f;
    stack.masks[1].centerY = 0.5f;
    stack.masks[1].feather = 0.2f;
    stack.setGradFiltersEnabled(true);
    image->setCorrectionParamsGF(stack, QStringLiteral("test"));
    SingleImageArea area;
    area.setLmvImage(image);
    emit image->showMask();
    emit image->showMask();
    ASSERT_TRUE(waitUntil([&] { return area.editedItem()->mask().size() == 2; }));
    const QList<QImage> masks = area.originalItem()->mask();
    ASSERT_EQ(masks.size(), 2);
    ASSERT_FALSE(masks.at(0).isNull());
    EXPECT_EQ(masks.at(0).format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(masks.at(0).text(QStringLiteral("owned")), QStringLiteral("app"));
    // A filter from the top changes from row to row, so one column down the middle is enough to
    // find the strongest value. It must be visible but at most about half opaque.
    int alpha = 0;
    for (int y = 0; y < masks.at(0).height(); ++y)
        alpha = std::max(alpha, qAlpha(masks.at(0).pixel(masks.at(0).width() / 2, y)));
    EXPECT_GT(alpha, 0);
    EXPECT_LE(alpha, 127);
}
