// The looks panel in the window: it lists the output looks, renders their thumbnails for the
// current image, and picking a look is one undoable change of layer 0 that the corrected
// picture shows.
#include <QAction>
#include <QFile>
#include <QTabWidget>
#include <QToolButton>
#include <QUndoStack>

#include "Environment.h"
#include "LookGroup.h"
#include "LooksModel.h"
#include "LooksThumbnailCategoryView.h"
#include "LooksViewWidget.h"
#include "OpenFileManager.h"
#include "ParamFunctions.h"
#include "Preset.h"
#include "ToolHeaderWidget.h"
#include "window_support.h"

namespace {

// A table that swaps red and blue, as the user's look "Swap" of the folder "Output/Mine".
void writeUserLook() {
    // The looks location is the user's own folder, and mkpath also creates its parents, so this
    // works in an empty home. A failed ASSERT_TRUE ends this helper only, not the test that called
    // it.
    const QString folder = Environment::looksLocation() + QStringLiteral("Output/Mine");
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/Swap.cube"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("LUT_3D_SIZE 2\n");
    // Rows run with red fastest and blue slowest, the order a .cube table is read in, and each row
    // writes its input backwards. For the input r=1, g=0, b=0 the second row is "0 0 1", so pure
    // red comes out as pure blue.
    for (int b = 0; b < 2; ++b)
        for (int g = 0; g < 2; ++g)
            for (int r = 0; r < 2; ++r)
                file.write(QByteArray::number(b) + ' ' + QByteArray::number(g) + ' ' +
                           QByteArray::number(r) + '\n');
}

}  // namespace

TEST_F(WindowTest, TheLooksPanelRendersTheUsersLooksAndAPickIsOneUndoStep) {
    // The look and both settings are stored before the window is made, because the row count is
    // checked straight after construction without any wait.
    writeUserLook();
    QSettings().setValue(QStringLiteral("ShowLooksPanel"), true);
    QSettings().setValue(QStringLiteral("SimpleMode"), false);
    LMVMainWindow* window = makeWindow({writePhoto(QDir(m_dir.path()), "looks.jpg")});
    auto* panel = window->findChild<LooksViewWidget*>(QStringLiteral("looksViewWidget"));
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->model()->rowCount(), 1);
    EXPECT_EQ(panel->model()->index(0, 0).data().toString(), QStringLiteral("Mine"));
    bool hasShortcut = false;
    for (QAction* action : window->actions())
        hasShortcut |= action->shortcut() == QKeySequence(QStringLiteral("L"));
    EXPECT_TRUE(hasShortcut) << "L opens the panel anywhere in the window";

    window->show();
    window->findChild<QTabWidget*>(QStringLiteral("toolTabWidget"))->setCurrentIndex(2);
    const SharedLmvImage image = window->openFileManager()->images().first();
    ASSERT_TRUE(waitForShown(image));
    ASSERT_TRUE(waitFor([&] { return window->currentImage() == image; }));
    ASSERT_TRUE(panel->thumbnailCategoryView->isVisible());
    LookGroup* mine = panel->model()->groups().first();
    EXPECT_TRUE(mine->isExpanded()) << "the only group opens";
    Look* swap = mine->looks().first();
    // Thumbnails arrive asynchronously. The null check matters as well: without it, a look that is
    // not loading because its rendering has not begun would pass.
    ASSERT_TRUE(waitFor([&] { return !swap->loadingIndicator() && !swap->thumbnail().isNull(); }));
    EXPECT_EQ(panel->model()->thumbnailProcessor()->thumbnailFilePath(), image->filePath());

    QUndoStack* undo = image->undoStack();
    const int before = undo->count();
    // The deep copy keeps the uncorrected pixels as a reference for the comparisons below,
    // whatever later happens to the image's own buffer.
    const QImage plain = image->image(LmvImage::LowResCorrected).copy();
    ASSERT_FALSE(plain.isNull());
    // The inner index is the group "Mine", the outer one its first child, the look itself.
    panel->model()->setCurrentLook(panel->model()->index(0, 0, panel->model()->index(0, 0)));
    QApplication::processEvents();
    EXPECT_EQ(undo->count(), before + 1) << "one pick, one step";
    const LMVParams* layer = image->preset()->params(0);
    EXPECT_EQ(QString::fromStdString(stringFromGuid(layer->outLUT)), swap->guid());
    EXPECT_TRUE(layer->boutLUT && layer->bGroupLooks);
    // The corrected picture follows: red and blue change places.
    ASSERT_TRUE(waitFor([&] {
        // Synced alone could still be the state from before the pick, so the wait also needs
        // pixels that differ from the reference.
        const QImage now = image->image(LmvImage::LowResCorrected);
        return !now.isNull() && image->loadStatus() == LmvImage::Synced && now != plain;
    }));
    const QPoint middle(plain.width() / 2, plain.height() / 2);
    const QColor before_ = plain.pixelColor(middle);
    const QColor after = image->image(LmvImage::LowResCorrected).pixelColor(middle);
    // The tolerance leaves room for rounding and JPEG loss. A middle pixel of 200, 120, 60 should
    // become about 60, 120, 200, and red may then lie from 20 to 100.
    EXPECT_NEAR(after.red(), before_.blue(), 40);
    EXPECT_NEAR(after.blue(), before_.red(), 40);
    undo->undo();
    EXPECT_TRUE(isZeroGuid(image->preset()->params(0)->outLUT));
}
