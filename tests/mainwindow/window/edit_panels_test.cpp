// The preprocessing, AI white-balance and background-balancing panels in the window: their keys
// and remembered open states, the developer button, and background balancing of a job session.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <vector>

#include "AicolorWidget.h"
#include "JobPostprocessingWidget.h"
#include "OpenFileManager.h"
#include "PreprocessWidget.h"
#include "PresetGroup.h"
#include "PresetManager.h"
#include "window_support.h"

namespace {

// The window lives in the inherited m_window, so tests hold a borrowed pointer to it. The helpers
// look into a panel or an image and change nothing.
class EditPanelsTest : public WindowTest {
protected:
    // Takes options the test has already set up, because developer mode and the job flags have to
    // be in place before the window's constructor runs. m_window keeps the window alive, and a
    // second call would replace the one before.
    LMVMainWindow* makeWindowWith(MainWindowOptions* options) {
        m_window = std::make_unique<LMVMainWindow>(nullptr, nullptr, options, nullptr);
        return m_window.get();
    }
    // The panel must have a child of this name, since the callers use the result straight away.
    static QToolButton* showButton(QWidget* panel) {
        return panel->findChild<QToolButton*>(QStringLiteral("showButton"));
    }
    // Looks at layer 0 alone, the layer in which the job session switches balancing on and off.
    static bool balanced(const SharedLmvImage& image) {
        return image->preset()->params(0)->bgm_bEnable;
    }
};

TEST_F(EditPanelsTest, KeysOpenAndCloseThePanelsAndTheStateSurvivesARestart) {
    LMVMainWindow* window = makeWindow();
    WindowParts ui(window);
    window->show();
    // Qt matches a window's shortcuts while that window is active, so activation comes before the
    // key clicks.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ASSERT_NE(ui->preprocessWidget, nullptr);
    ASSERT_NE(ui->jobPostprocessingWidget, nullptr);
    EXPECT_FALSE(showButton(ui->preprocessWidget)->isChecked());
    QTest::keyClick(window, Qt::Key_P);
    QTest::keyClick(window, Qt::Key_B);
    EXPECT_TRUE(showButton(ui->preprocessWidget)->isChecked());
    EXPECT_TRUE(ui->preprocessWidget->isToolOpen());
    EXPECT_TRUE(showButton(ui->jobPostprocessingWidget)->isChecked());
    // The third panel is opened by its button instead of a key. The setting is read while the
    // window still exists, so it has to be stored at the click and not when the window closes.
    showButton(ui->aicolorWidget)->click();
    EXPECT_TRUE(QSettings().value(QStringLiteral("ShowAicolorTool")).toBool());

    destroyWindow();
    window = makeWindow();
    // The old parts went with the old window, so they are fetched again before any panel is
    // touched.
    ui = WindowParts(window);
    // Read before show(): the remembered states must already be back when makeWindow returns.
    EXPECT_TRUE(showButton(ui->preprocessWidget)->isChecked());
    EXPECT_TRUE(showButton(ui->jobPostprocessingWidget)->isChecked());
    EXPECT_TRUE(ui->aicolorWidget->isToolOpen());
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // The same key that opened the panel in the first window closes it here, because the panel
    // came back open.
    QTest::keyClick(window, Qt::Key_P);
    EXPECT_FALSE(ui->preprocessWidget->isToolOpen());
    // Without a background-balancing session its panel stays out of sight.
    EXPECT_TRUE(ui->jobPostprocessingWidget->isHidden());
}

TEST_F(EditPanelsTest, AiWhiteBalanceShowsWhileSwitchedOnOrInDeveloperMode) {
    const QString photo = writePhoto(QDir(m_dir.path()), QStringLiteral("wb.jpg"));
    MainWindowOptions* options = startupOptions({photo});
    // The option alone does not force the panel into view: further down it hides with the white
    // balance off until devViewButton is toggled.
    options->developerMode = true;
    LMVMainWindow* window = makeWindowWith(options);
    WindowParts ui(window);
    ASSERT_TRUE(waitFor([&] { return window->currentImage() != nullptr; }));
    const SharedLmvImage image = window->currentImage();
    ASSERT_TRUE(waitForShown(image));
    ASSERT_NE(ui->aicolorWidget, nullptr);
    // The start preset switches the AI white balance on.
    EXPECT_FALSE(ui->aicolorWidget->isHidden());
    // Works on a copy and hands it over with PushNew, so the change becomes an undo step of its
    // own, which the undo at the end of the test takes back.
    LMVParams layer = *image->preset()->params(0);
    layer.dp2_bEnable = false;
    image->setCorrectionParams(layer, QStringLiteral("settings"), PushNew);
    EXPECT_TRUE(ui->aicolorWidget->isHidden());

    ui->devViewButton->toggle();
    EXPECT_FALSE(ui->aicolorWidget->isHidden());
    // evSlider sits in another panel but follows the same developer view, so it is checked in both
    // states of the button.
    auto* evSlider = ui->preprocessWidget->findChild<QWidget*>(QStringLiteral("evSlider"));
    EXPECT_FALSE(evSlider->isHidden());
    ui->devViewButton->toggle();
    EXPECT_TRUE(ui->aicolorWidget->isHidden());
    EXPECT_TRUE(evSlider->isHidden());

    // Undo brings dp2_bEnable back, and the panel shows again although the developer view is off
    // by now.
    image->undoStack()->undo();
    EXPECT_FALSE(ui->aicolorWidget->isHidden());
}

// A job session of two photographs: APPLY ALL balances both backgrounds, the per-photo box
// takes the current one out, DISABLE ALL the rest.
TEST_F(EditPanelsTest, JobSessionBalancesBothBackgroundsAndTakesThemBack) {
    const QDir dir(m_dir.path());
    const QStringList photos = {writePhoto(dir, QStringLiteral("a.jpg")),
                                writePhoto(dir, QStringLiteral("b.jpg"), QSize(300, 260))};
    // Starts without photographs; they arrive with the job through configureJob.
    MainWindowOptions* options = startupOptions({});
    options->jobMode = true;
    options->jobCalculateBackground = true;
    options->hideJobPostprocessingPanel = false;
    LMVMainWindow* window = makeWindowWith(options);
    WindowParts ui(window);
    JobPostprocessingWidget* panel = ui->jobPostprocessingWidget;
    ASSERT_NE(panel, nullptr);

    JobConfiguration job;
    ASSERT_TRUE(chooseFirstPlainPreset(window, job));
    job.files = photos;
    job.calcBG = true;
    job.outputMode = JobConfiguration::OutputToFolder;
    job.outputFolder = dir.filePath(QStringLiteral("out"));
    job.backupMode = JobConfiguration::BackupLeave;
    window->configureJob(job);

    OpenFileManager* files = window->openFileManager();
    // The list is copied below and indexed with 0 and 1, so both photographs must be in it first.
    ASSERT_TRUE(waitFor([&] { return files->images().size() == 2 && window->currentImage(); }));
    const QList<SharedLmvImage> images = files->images();
    ASSERT_TRUE(waitForShown(window->currentImage()));
    // Just an output slot for the detection calls; the test uses their success, not the colour.
    unsigned int rgb = 0;
    ASSERT_TRUE(waitFor([&] {
        return images[0]->getDetectorBG(&rgb) && images[1]->getDetectorBG(&rgb);
    })) << "both backgrounds detected";
    EXPECT_FALSE(panel->isHidden());
    EXPECT_EQ(panel->availability(), 1);
    // The baseline: detecting the backgrounds must not balance them before a button is pressed.
    EXPECT_FALSE(balanced(images[0]) || balanced(images[1]));

    // Taken before the click as the colour both photographs should receive. It must not be zero,
    // or a pair of zeros would satisfy the comparison below.
    const unsigned int average = files->initialBG(1.0);
    ASSERT_NE(average, 0u);
    // The panel fills a fresh stack for the job's mask values; the photos' own corrections stay.
    std::vector<LMVParams> before;
    // Copies the layers by value, in the order of images, so before[i] still holds the old
    // corrections of images[i] after the click.
    for (const SharedLmvImage& image : images) before.push_back(*image->preset()->params(0));
    panel->findChild<QPushButton*>(QStringLiteral("SyncAllBGButton"))->click();
    for (int i = 0; i < images.size(); ++i) {
        const LMVParams& layer = *images[i]->preset()->params(0);
        EXPECT_TRUE(balanced(images[i])) << images[i]->filePath().toStdString();
        EXPECT_EQ(layer.bgm_rgbBG, average);
        EXPECT_EQ(layer.strength, before[i].strength);
        EXPECT_EQ(layer.bGroupTone, before[i].bGroupTone);
        EXPECT_EQ(layer.iNeutralDensity, before[i].iNeutralDensity);
    }
    EXPECT_EQ(panel->syncState(), JobPostprocessingWidget::SyncApplied);
    EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("applied_label"))->text(),
              QStringLiteral("Applied"));

    auto* box = panel->findChild<QCheckBox*>(QStringLiteral("BGEnablecheckBox"));
    // A click does nothing on a disabled box, and on an unchecked one it would switch balancing on
    // instead of off, so both states are awaited.
    ASSERT_TRUE(waitFor([&] { return box->isChecked() && box->isEnabled(); }));
    const SharedLmvImage current = window->currentImage();
    box->click();
    for (const SharedLmvImage& image : images)
        EXPECT_EQ(balanced(image), image != current) << image->filePath().toStdString();

    // Starts from a mixed state, one photograph in and one out, and both must end up unbalanced.
    panel->findChild<QPushButton*>(QStringLiteral("UnSyncAllBGButton"))->click();
    for (const SharedLmvImage& image : images)
        EXPECT_FALSE(balanced(image)) << image->filePath().toStdString();
    EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("applied_label"))->text(),
              QStringLiteral("Disabled"));
}

}  // namespace
