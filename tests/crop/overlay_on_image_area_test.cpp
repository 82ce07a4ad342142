// The crop frame over the views' image area: its photograph rectangle is where the area shows
// the photograph when it fits the whole of it.
#include <gtest/gtest.h>

#include <QTest>

#include "CropOverlay.h"
#include "ImageModel.h"
#include "SingleImageArea.h"
#include "view_support.h"

namespace {

TEST(CropOverlayOnImageArea, ThePhotographLiesWhereTheAreaFitsIt) {
    view_test::Photos photos;
    const SharedLmvImage image = photos.load(view_test::thirdsPicture());  // 480 x 320
    ASSERT_TRUE(image) << "the picture did not load";
    struct Case {
        QSize area;
    } cases[] = {{QSize(605, 405)}, {QSize(400, 500)}, {QSize(900, 300)}};
    for (const Case& c : cases) {
        SingleImageArea area;
        area.resize(c.area);
        area.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
        area.setLmvImage(image);
        view_test::processQueued();
        auto* overlay = new CropOverlay(area.viewport(), false);
        overlay->show();
        overlay->setMaxCropSize(QSizeF(480, 320));
        const QRectF shown =
            area.mapFromScene(image->imageModel()->cropRectFullRes()).boundingRect();
        const QRectF frame = overlay->imageRect();
        EXPECT_NEAR(frame.left(), shown.left(), 1.5) << c.area.width();
        EXPECT_NEAR(frame.top(), shown.top(), 1.5) << c.area.width();
        EXPECT_NEAR(frame.width(), shown.width(), 1.5) << c.area.width();
        EXPECT_NEAR(frame.height(), shown.height(), 1.5) << c.area.width();
        EXPECT_EQ(overlay->size(), area.viewport()->size());
    }
}

}  // namespace
