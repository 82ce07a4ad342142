// The job dialog on a screen: under Xvfb a screenshot of the X screen (ImageMagick's import)
// shows the dialog's texts and controls where the window stands and the bare root elsewhere;
// offscreen the dialog's own rendering is checked the same way.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "../../support/screen_shots.h"
#include "JobDialog.h"
#include "periphery_support.h"

namespace {

int coloursIn(const QImage& image, const QRect& area) {
    QSet<QRgb> colours;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); y += 2)
        for (int x = inside.left(); x <= inside.right(); x += 2) colours.insert(image.pixel(x, y));
    return colours.size();
}

TEST(JobDialogScreen, TheDialogIsDrawnWithItsControls) {
    QSettings().clear();
    auto registry = makeRegistry({{"Universal", false, false, {"Natural"}}});
    JobDialog dialog("/photos/in", registry.get(), JobDialog::OpenFolder, false, false);
    dialog.move(40, 40);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    ASSERT_TRUE(test_support::drawnOnScreen());

    QImage shot;
    QRect where;
    if (qEnvironmentVariableIsSet("KESTRUM_EXPECT_X")) {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        QTemporaryDir dir;
        const QString file = dir.filePath("screen.png");
        ASSERT_EQ(QProcess::execute("import", {"-window", "root", file}), 0);
        shot = QImage(file);
        ASSERT_FALSE(shot.isNull());
        where = dialog.geometry();
        // Outside the window the root of the screen is plain.
        EXPECT_LE(coloursIn(shot, QRect(where.right() + 20, 0, 150, 150)), 2);
    } else {
        shot = dialog.grab().toImage();
        where = shot.rect();
    }
    // KESTRUM_SCREENSHOT_DIR keeps the picture for a look.
    const QString keep = qEnvironmentVariable("KESTRUM_SCREENSHOT_DIR");
    if (!keep.isEmpty()) EXPECT_TRUE(shot.copy(where).save(keep + "/job_dialog.png"));
    EXPECT_GE(coloursIn(shot, where), 8) << "the dialog shows texts and controls";
    EXPECT_GE(where.width(), 650);
}

}  // namespace
