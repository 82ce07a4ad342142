// The face panels in the window: their places on the retouch tab, their keys, the Retouching
// 2.0 switch as an undoable change that adapts the other panels, and skin smoothing changing the
// corrected preview inside the face of a real photograph.
#include <QAbstractButton>
#include <QCheckBox>
#include <QLayout>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>
#include <cmath>

#include "Environment.h"
#include "EyesWidget.h"
#include "FaceWidget.h"
#include "MakeupWidget.h"
#include "OpenFileManager.h"
#include "Preset.h"
#include "RetouchingWidget.h"
#include "SFBFacesModel.h"
#include "SkinToolWidget.h"
#include "SkinWidget.h"
#include "SliderWrapper.h"
#include "ToolHeaderWidget.h"
#include "ToolPresetWidget.h"
#include "face_window_support.h"
#include "ui_FaceWidget.h"
#include "ui_MakeupWidget.h"
#include "ui_RetouchingWidget.h"
#include "ui_SkinWidget.h"

namespace {

// Mean absolute difference of the colour channels of two pictures inside `rect`.
double meanDifference(const QImage& a, const QImage& b, const QRect& rect) {
    // Both pictures are brought to one 32-bit format, so their pixels compare channel by channel
    // whatever format they came in.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    int n = 0;
    // Clipped to the first picture only, so the second must be at least as large.
    const QRect r = rect.intersected(x.rect());
    // QRect's bottom() and right() are the last row and column inside it, hence the <= in both
    // loops.
    for (int j = r.top(); j <= r.bottom(); ++j)
        for (int i = r.left(); i <= r.right(); ++i) {
            const QRgb p = x.pixel(i, j), q = y.pixel(i, j);
            // The three channel differences are added, not averaged: (10, 20, 30) against (13, 18,
            // 30) adds 3 + 2 + 0 = 5. The thresholds in the tests are on this scale, which ends at
            // 765.
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q));
            ++n;
        }
    // An empty area gives 0, the same as two equal pictures, so a caller has to make sure that its
    // rectangle is not empty.
    return n ? sum / n : 0;
}

}  // namespace

TEST_F(WindowTest, FacePanelsStandOnTheRetouchTabAndOpenWithTheirKeys) {
    LMVMainWindow* window = makeWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("toolTabWidget"));
    ASSERT_TRUE(tabs);
    // Index 1 is the retouch tab.
    EXPECT_TRUE(tabs->isTabVisible(1));
    QLayout* layout =
        window->findChild<QWidget*>(QStringLiteral("scrollAreaWidgetContentsRetouch"))->layout();
    QStringList order;
    // Spacers and nested layouts have no widget and are skipped, so the order compared is that of
    // the panels alone.
    for (int i = 0; i < layout->count(); ++i)
        if (QWidget* w = layout->itemAt(i)->widget()) order << w->objectName();
    EXPECT_EQ(order, QStringList({"faceSelectionWidget", "retouchingWidget", "eyesWidget",
                                  "faceWidget", "skinWidget", "makeupWidget"}));

    // Ties a panel to the key that toggles it and the setting that remembers its open state.
    struct Key {
        const char* panel;
        Qt::Key key;
        const char* setting;
    };
    for (const Key& k : {Key{"faceSelectionWidget", Qt::Key_A, "ShowFaceSelectionTool"},
                         Key{"faceWidget", Qt::Key_F, "ShowFaceTool"},
                         Key{"eyesWidget", Qt::Key_E, "ShowEyesTool"},
                         Key{"skinWidget", Qt::Key_S, "ShowSkinTool"},
                         Key{"makeupWidget", Qt::Key_M, "ShowMakeupTool"}}) {
        auto* panel = window->findChild<GenericToolWidget*>(QLatin1String(k.panel));
        ASSERT_TRUE(panel) << k.panel;
        // The state is read first and the key must flip it, so this part holds for a panel that
        // starts open as well as for one that starts closed.
        const bool before = panel->isToolOpen();
        if (k.key == Qt::Key_A) EXPECT_FALSE(before) << "face selection starts closed";
        QTest::keyClick(window, k.key);
        EXPECT_NE(panel->isToolOpen(), before) << k.panel;
        // The setting must follow at once, before the window is destroyed.
        EXPECT_EQ(QSettings().value(k.setting).toBool(), !before);
    }
    // The open states survive a restart.
    destroyWindow();
    window = makeWindow();
    // Expects all five open, so it relies on each having started closed: the single key press
    // above then opened it and stored true.
    for (const char* name :
         {"faceSelectionWidget", "faceWidget", "eyesWidget", "skinWidget", "makeupWidget"})
        EXPECT_TRUE(window->findChild<GenericToolWidget*>(QLatin1String(name))->isToolOpen())
            << name;
}

TEST_F(WindowTest, RetouchingSwitchIsOneUndoStepAndUndoAdaptsThePanels) {
    LMVMainWindow* window = makeWindow({writePhoto(QDir(m_dir.path()), "switch.jpg")});
    window->show();
    const SharedLmvImage image = window->openFileManager()->images().first();
    ASSERT_TRUE(waitForShown(image));
    // Panel edits go to the window's current image, so it must be this one before a control is
    // touched.
    ASSERT_TRUE(waitFor([&] { return window->currentImage() == image; }));
    auto* retouching = window->findChild<RetouchingWidget*>(QStringLiteral("retouchingWidget"));
    auto* face = window->findChild<FaceWidget*>(QStringLiteral("faceWidget"));
    auto* skin = window->findChild<SkinWidget*>(QStringLiteral("skinWidget"));
    ASSERT_TRUE(retouching && face && skin);
    // The skin tone panel on the edit tab holds the current image.
    auto* skinTone = window->findChild<SkinToolWidget*>(QStringLiteral("skinToolWidget"));
    ASSERT_TRUE(skinTone);
    EXPECT_EQ(skinTone->currentImage(), image);
    QLayout* edit =
        window->findChild<QWidget*>(QStringLiteral("scrollAreaWidgetContentsEdit"))->layout();
    // Together the two index checks place the skin tone panel directly between toneWidget and
    // colorWidget.
    EXPECT_EQ(edit->indexOf(skinTone),
              edit->indexOf(window->findChild<QWidget*>(QStringLiteral("toneWidget"))) + 1);
    EXPECT_EQ(edit->indexOf(skinTone),
              edit->indexOf(window->findChild<QWidget*>(QStringLiteral("colorWidget"))) - 1);
    // The switch must start off, because the click below toggles it and is expected to turn it on.
    ASSERT_FALSE(image->preset()->params(0)->bComplexionAdjustment);

    // Contouring on, then Retouching 2.0 on: the row becomes unavailable but stays stored.
    face->form()->toolHeaderWidget->getEnablerButton()->setChecked(true);
    // Done before the undo count is read, so the steps made by this preparation stay out of the
    // comparison.
    face->form()->contouringCheckBox->setChecked(true);
    ASSERT_TRUE(image->preset()->params(0)->fbFaceSlimOn);
    QUndoStack* undo = image->undoStack();
    const int before = undo->count();
    retouching->form()->toolHeaderWidget->getEnablerButton()->click();
    EXPECT_EQ(undo->count(), before + 1);
    EXPECT_TRUE(image->preset()->params(0)->bComplexionAdjustment);
    // Only the controls are blocked; the stored flag stays, which lets the undo below bring
    // contouring back still checked.
    EXPECT_TRUE(image->preset()->params(0)->fbFaceSlimOn);
    EXPECT_FALSE(face->form()->contouringSlider->isEnabled());
    EXPECT_EQ(face->form()->contouringCheckBox->toolTip(), "Not compatible with Retouching 2.0");
    // isEnabledTo leaves out the state of groupBox and everything above it, so this tests the
    // label's own blocking even if the whole skin panel is switched off.
    EXPECT_FALSE(skin->form()->typeLabel->isEnabledTo(skin->form()->groupBox));

    undo->undo();
    // Undo changes the image's parameters, and the panels have to follow from there: nobody clicks
    // their controls here.
    EXPECT_FALSE(image->preset()->params(0)->bComplexionAdjustment);
    EXPECT_FALSE(retouching->isToolEnabled());
    EXPECT_TRUE(face->form()->contouringSlider->isEnabled());
    EXPECT_TRUE(face->form()->contouringCheckBox->isChecked());
    EXPECT_TRUE(skin->form()->typeLabel->isEnabledTo(skin->form()->groupBox));
    // Redo has to adapt the panels in the same way as the first click did.
    undo->redo();
    EXPECT_TRUE(retouching->isToolEnabled());
    EXPECT_FALSE(face->form()->contouringSlider->isEnabled());
}

TEST_F(WindowTest, MakeupEditsAreUndoStepsAndTheRetouchingSwitchHidesThePanel) {
    LMVMainWindow* window = makeWindow({writePhoto(QDir(m_dir.path()), "makeup.jpg")});
    window->show();
    const SharedLmvImage image = window->openFileManager()->images().first();
    ASSERT_TRUE(waitForShown(image));
    ASSERT_TRUE(waitFor([&] { return window->currentImage() == image; }));
    auto* makeup = window->findChild<MakeupWidget*>(QStringLiteral("makeupWidget"));
    auto* retouching = window->findChild<RetouchingWidget*>(QStringLiteral("retouchingWidget"));
    ASSERT_TRUE(makeup && retouching);
    EXPECT_EQ(makeup->accessibleName(), "MainWindow/makeupWidget");
    // The window keeps the hidden makeup preset picker with the others.
    EXPECT_TRUE(
        window->findChildren<ToolPresetWidget*>().contains(makeup->form()->toolPresetWidget));
    EXPECT_FALSE(makeup->isHidden());
    Ui::MakeupWidgetForm& ui = *makeup->form();
    QUndoStack* undo = image->undoStack();
    // Counts are compared with this start value, so steps already on the stack do not matter.
    const int start = undo->count();

    // Each change is one step; a drag merges into one.
    ui.toolHeaderWidget->getEnablerButton()->click();
    EXPECT_EQ(undo->count(), start + 1);
    EXPECT_TRUE(image->preset()->params(0)->bGroupMakeup);
    ui.blushCheckBox->click();
    EXPECT_EQ(undo->count(), start + 2);
    // Imitates a drag: the slider is moved and the two-argument signal is sent by hand, with true
    // for a change still in progress.
    for (int v : {60, 70, 80}) {
        ui.blushSlider->setValue(v);
        emit ui.blushSlider->valueChanged(v, true);
    }
    // The false marks the release, at the value the drag has already reached.
    emit ui.blushSlider->valueChanged(80, false);
    // Lets queued work run before the steps are counted, so that a late extra step would be
    // noticed.
    QCoreApplication::processEvents();
    // The release at the dragged value changes nothing more.
    EXPECT_EQ(undo->count(), start + 3);
    EXPECT_EQ(image->preset()->params(0)->fbBlush, 80);
    EXPECT_TRUE(image->preset()->params(0)->fbBlushOn);

    // Undo and redo reload the panel.
    undo->undo();
    // One undo goes from 80 straight back to 50, past 60 and 70, which shows that the drag was
    // merged into one step.
    EXPECT_EQ(image->preset()->params(0)->fbBlush, 50);
    EXPECT_EQ(ui.blushSlider->value(), 50);
    EXPECT_EQ(ui.blushSpinBox->value(), 50);
    // The check was an earlier step of its own, so undoing the drag leaves it in place.
    EXPECT_TRUE(ui.blushCheckBox->isChecked());
    undo->redo();
    EXPECT_EQ(ui.blushSlider->value(), 80);

    // Retouching 2.0 hides the panel with its values kept; its undo shows it again.
    retouching->form()->toolHeaderWidget->getEnablerButton()->click();
    EXPECT_EQ(undo->count(), start + 4);
    EXPECT_TRUE(image->preset()->params(0)->bComplexionAdjustment);
    EXPECT_TRUE(makeup->isHidden());
    // Hiding the panel must not clear the values it edits; they are needed when it shows again.
    EXPECT_TRUE(image->preset()->params(0)->fbBlushOn);
    // Takes back the switch alone, so the blush keeps the 80 that the redo restored.
    undo->undo();
    EXPECT_FALSE(image->preset()->params(0)->bComplexionAdjustment);
    EXPECT_FALSE(makeup->isHidden());
    EXPECT_TRUE(ui.blushCheckBox->isChecked());
    EXPECT_EQ(ui.blushSlider->value(), 80);
    undo->redo();
    EXPECT_TRUE(makeup->isHidden());
    // Now the switch is turned off by a click instead of an undo, and the panel must come back
    // with its values on this way too.
    retouching->form()->toolHeaderWidget->getEnablerButton()->click();
    EXPECT_FALSE(makeup->isHidden());
    EXPECT_EQ(image->preset()->params(0)->fbBlush, 80);
}

TEST_F(FaceWindowTest, SkinSmoothingChangesThePreviewInsideTheFaceAndUndoRestoresIt) {
    const SharedLmvImage image = openFacePhoto();
    ASSERT_TRUE(image);
    // openFacePhoto has put its window into the fixture, so it is taken from there.
    LMVMainWindow* window = m_window.get();
    // The rectangle is in full-resolution pixels and is scaled to the preview further down.
    const LMVRECT f = image->sfbFacesModel()->faces().first().currentFace.rect;
    ASSERT_FALSE(image->preset()->params(0)->bComplexionAdjustment);
    auto* skin = window->findChild<SkinWidget*>(QStringLiteral("skinWidget"));
    ASSERT_TRUE(skin);
    const Ui::SkinWidgetForm& ui = *skin->form();

    // Fetches the preview anew at each call, because corrections finishing later replace it.
    auto corrected = [&] { return image->image(LmvImage::LowResCorrected); };
    ASSERT_TRUE(waitFor([&] { return !corrected().isNull(); }));
    // Settle, then switch the panel on with smoothing off.
    ui.toolHeaderWidget->getEnablerButton()->setChecked(true);
    // Clicks only when smoothing is on, so the reference picture is without smoothing whatever the
    // start state was.
    if (ui.smoothCheckBox->isChecked()) ui.smoothCheckBox->click();
    // The preview settles: its corrections for both changes have come.
    QThreadPool::globalInstance()->waitForDone();
    // The cache key changes when the picture is replaced or altered, so a steady key means that no
    // further preview is arriving. A late one would make the reference below outdated and spoil
    // both comparisons.
    ASSERT_TRUE(waitUntilSteady<qint64>([&] { return corrected().cacheKey(); }, 300));
    QThreadPool::globalInstance()->waitForDone();
    const QImage before = corrected();
    // Example: a preview 600 wide of a photograph 1200 wide gives 0.5, so a face at x 200 with
    // width 100 lies at x 100 with width 50.
    const double scale = double(before.width()) / image->sizeFullRes().width();
    const QRect inFace(int(f.x * scale), int(f.y * scale), int(f.width * scale),
                       int(f.height * scale));
    // An empty rectangle would make every difference 0, and the check after the undo would pass
    // without comparing a pixel.
    ASSERT_FALSE(inFace.isEmpty());
    QUndoStack* undo = image->undoStack();
    // index() counts the steps in effect and falls with each undo, while count() keeps the undone
    // ones. The loop that undoes everything below needs the falling number to end.
    const int steps = undo->index();

    ui.smoothCheckBox->click();
    // Three moves of a drag, followed by the release at the last value.
    for (int v : {60, 80, 100}) emit ui.smoothSlider->valueChanged(v, true);
    emit ui.smoothSlider->valueChanged(100, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(image->preset()->params(0)->fbSmooth, 100);
    EXPECT_TRUE(image->preset()->params(0)->fbSmoothOn);
    // The correction is computed in the background, so the picture is polled until it differs. The
    // limit of 1.0 means one level of change per pixel on average, over the three channels
    // together.
    EXPECT_TRUE(waitFor([&] { return meanDifference(before, corrected(), inFace) > 1.0; }))
        << "smoothing left the face as it was";

    while (undo->index() > steps) undo->undo();
    // Undoing every step since the reference also takes back the click on the box, so the panel
    // must show smoothing off again.
    EXPECT_FALSE(ui.smoothCheckBox->isChecked());
    // Allows for tiny differences: 0.05 equals one channel being off by one level in one pixel out
    // of twenty.
    EXPECT_TRUE(waitFor([&] { return meanDifference(before, corrected(), inFace) < 0.05; }))
        << "undo did not restore the face";
}
