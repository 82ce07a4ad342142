// The crop panel in crop-mode sequences: a plain widget carries the frame, a document double
// stands for the image (with or without a face), and a host does with the panel's requests
// what the main window does.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QTimer>

#include "CropImageDocument.h"
#include "CropPresetManager.h"
#include "CropPresetWidget.h"
#include "CropWidgetV2.h"
#include "GlobalOperationsManager.h"
#include "SaveCropPresetDialog.h"

namespace {

// Stands in for the image behind the panel and records what reaches it. The tests set the fields
// directly: known and face decide what the face queries answer, and stores collects the settings
// that were really written. Notification runs both ways, through onStore after a write and through
// the whenKnown handlers once findFaces is called.
class FakeDocument : public CropImageDocument {
public:
    // What cropSettings() answers. Writing to it directly, as Host and the prepare functions do,
    // bypasses stores and onStore.
    CropSettings stored;
    // History of accepted writes, oldest first. An empty list is how the tests prove that a step
    // changed the panel without touching the image.
    QList<CropSettings> stores;
    // Counts only while known is true; until then faces() answers Unknown whatever this holds.
    bool face = false;
    // False while the faces are being found: the panel must not wait for them.
    bool known = true;
    // Fixed answer for the head crop, as fractions of the image. The tests compare the panel's
    // crop and the frame with it.
    QRectF headRect{0.2, 0.1, 0.4, 0.5};
    std::function<void()> onStore;
    QList<std::function<void()>> whenKnown;
    // Head-crop geometry asked for while the faces were not known (a wait on a real image).
    int waits = 0;

    // The faces found, announced as the image does.
    void findFaces(bool found) {
        // Both flags are set before the handlers run, because a handler that asks faces() or
        // getHeadCropRect() must already get the final answer.
        known = true;
        face = found;
        for (const auto& handler : whenKnown) handler();
    }

    CropSettings cropSettings() const override { return stored; }
    // Settings equal to the stored ones are dropped without a record or a callback. The new value
    // is in place before onStore runs, as Host's callback reads stored to refresh the panel.
    void setCropSettings(const CropSettings& s) override {
        if (!(s != stored)) return;
        stored = s;
        stores << s;
        if (onStore) onStore();
    }
    // A 3:2 image, the same shape as the 600x400 overlay target in Host.
    QSize sizeFullRes() const override { return QSize(3000, 2000); }
    Faces faces() override {
        if (!known) return Faces::Unknown;
        return face ? Faces::Found : Faces::None;
    }
    // The handler is kept for findFaces and is not called here, even if the faces are known
    // already. It stays in the list after it has run.
    void whenFacesKnown(std::function<void()> handler) override { whenKnown << handler; }
    // A call made while the faces are unknown adds 1 to waits, since known is then false, and gets
    // a null rectangle back. A known image without a face gives a null rectangle too, but adds
    // nothing.
    QRectF getHeadCropRect(const QHeadCropProperties&) override {
        waits += !known;
        return known && face ? headRect : QRectF();
    }
    // The head size follows the height of the crop, so a height of 0.5 gives 5. Without a known
    // face the properties stay as they were.
    void updateHeadCropPropertiesForCropRect(QHeadCropProperties* p, QRectF r) override {
        waits += !known;
        if (known && face) p->headSize = r.height() * 10;
    }
    void applyCropToModel(const CropSettings&) override {}
};

// The panel with a document, an overlay target, the operation stack and a host that answers
// requestSettingsChange as the main window does.
struct Host {
    // The target, operation stack, registry and document are declared before the panel, so they
    // are built first and destroyed after it. The panel holds pointers to them, which makes this
    // order matter.
    QWidget target;
    GlobalOperationsManager ops;
    CropPresetManager registry;
    std::shared_ptr<FakeDocument> doc = std::make_shared<FakeDocument>();
    CropWidgetV2 panel;
    // The panel's requests in the order they came, as short strings, so that a test can compare a
    // whole sequence at once.
    QStringList log;

    // Wires the panel up and shows the document last, when the signals are already connected. The
    // prepare function runs after face is set and can override it, but a crop rectangle it stores
    // is replaced by storedCrop.
    explicit Host(bool face = false, QRectF storedCrop = QRectF(0, 0, 1, 1),
                  std::function<void(FakeDocument&)> prepare = {}) {
        target.resize(600, 400);
        target.show();
        doc->face = face;
        if (prepare) prepare(*doc);
        doc->stored.cropRect = storedCrop;
        // A write comes back to the panel as the settings to show, which closes the loop from
        // request to document to panel.
        doc->onStore = [this] { panel.setCropSettings(doc->stored); };
        panel.setGlobalOpsManager(&ops);
        panel.setOverlayTarget(&target);
        panel.setCropPresetManager(&registry);
        QObject::connect(
            &panel, &CropWidgetV2::requestCropModeChange, &panel,
            [this](bool on, bool user) { log << QStringLiteral("mode %1 %2").arg(on).arg(user); });
        QObject::connect(&panel, &CropWidgetV2::requestSettingsChange, &panel,
                         [this](CropSettings s, bool user) {
                             // Records whether a frame existed at the moment of the request. This
                             // is what lets a test see that the settings came before the frame was
                             // made or after it was gone.
                             log << QStringLiteral("settings %1 frame %2")
                                        .arg(user)
                                        .arg(panel.cropOverlay() != nullptr);
                             // A request that is not the user's is only shown, not stored. Equal
                             // settings are shown directly as well: the document would ignore
                             // them, onStore would not run and the panel would not be refreshed.
                             if (!user || s == doc->stored)
                                 panel.setCropSettings(s);
                             else
                                 doc->setCropSettings(s);
                         });
        panel.setImageDocument(doc);
        // Drops what showing the document caused, so the log begins with the test's own first
        // step.
        log.clear();
    }
    // Finds a child by its object name and gives null if there is none, so renaming a widget in
    // the panel breaks the tests that use it.
    QPushButton* button(const char* name) { return panel.findChild<QPushButton*>(name); }
    QComboBox* aspect() { return panel.findChild<QComboBox*>("aspectRatioComboBox"); }
    QRadioButton* ahc() { return panel.findChild<QRadioButton*>("enableAHCRadioButton"); }
    // Clicks a button that toggles: a second click leaves crop mode, so call this only while the
    // mode is off.
    void enterCropMode() { button("showCropButton")->click(); }
};

// Compares within 1e-6, as the rectangles go through arithmetic such as turning, flipping and
// placing in pixels that need not give the same doubles back.
void expectRect(const QRectF& a, const QRectF& b) {
    EXPECT_NEAR(a.x(), b.x(), 1e-6);
    EXPECT_NEAR(a.y(), b.y(), 1e-6);
    EXPECT_NEAR(a.width(), b.width(), 1e-6);
    EXPECT_NEAR(a.height(), b.height(), 1e-6);
}

TEST(CropPanel, EnteringCropModeShowsTheWholeImageBeforeTheFrame) {
    Host h;
    h.enterCropMode();
    // The mode change comes first, then a request to show settings that is not the user's, made
    // while there is still no frame. The 0 after "settings" is why the document stores nothing.
    EXPECT_EQ(h.log, (QStringList{"mode 1 1", "settings 0 frame 0"}));
    ASSERT_TRUE(h.panel.cropOverlay());
    EXPECT_EQ(h.panel.cropOverlay()->parentWidget(), &h.target);
    // The frame puts one operation on the stack; it is the target of the later accept() and
    // cancel() calls.
    EXPECT_EQ(h.ops.count(), 1);
    expectRect(h.panel.cropRect(), QRectF(0, 0, 1, 1));
    // No crop: the frame takes the aspect entry's proportions (Original) and is remembered.
    expectRect(h.panel.frameRect(), h.panel.cropOverlay()->getCropRect());
    // The panel itself is not shown in these tests, so isVisible() would be false. isVisibleTo()
    // asks whether the box would appear if the panel did.
    EXPECT_TRUE(h.panel.findChild<QWidget*>("cropGroupBox")->isVisibleTo(&h.panel));
    EXPECT_TRUE(h.doc->stores.isEmpty());
}

TEST(CropPanel, EscapeHandsBackTheStoredCropAndStoresNothing) {
    Host h(false, QRectF(0.1, 0.1, 0.5, 0.5));
    h.enterCropMode();
    // Forgets the entries from entering crop mode, so that the comparison below covers the cancel
    // alone.
    h.log.clear();
    // Escape is played through the operation stack, where the crop operation is the one entry.
    h.ops.cancel();
    EXPECT_FALSE(h.panel.cropOverlay());
    EXPECT_EQ(h.ops.count(), 0);
    // The order mirrors entering: the mode ends first, and the old settings are shown when the
    // frame is already gone.
    EXPECT_EQ(h.log, (QStringList{"mode 0 1", "settings 0 frame 0"}));
    EXPECT_TRUE(h.doc->stores.isEmpty());
    expectRect(h.panel.getCropSettings().cropRect, QRectF(0.1, 0.1, 0.5, 0.5));
}

TEST(CropPanel, EnterAppliesTheFrame) {
    Host h(false, QRectF(0.1, 0.2, 0.5, 0.4));
    h.enterCropMode();
    // With a crop the frame keeps that crop.
    expectRect(h.panel.cropOverlay()->getCropRect(), QRectF(0.1, 0.2, 0.5, 0.4));
    h.panel.cropOverlay()->setCropRect(RectFrame(QRectF(0.2, 0.2, 0.3, 0.3)));
    // The frame is read back instead of reusing 0.2, 0.2, 0.3, 0.3, so the test holds even if the
    // overlay adjusts the rectangle it is given.
    const QRectF frame = h.panel.cropOverlay()->getCropRect();
    h.ops.accept();
    // Exactly one write: the refresh that follows it through onStore must not lead to another.
    ASSERT_EQ(h.doc->stores.size(), 1);
    expectRect(h.doc->stored.cropRect, frame);
    EXPECT_DOUBLE_EQ(h.doc->stored.angle45, 0);
    EXPECT_FALSE(h.panel.cropOverlay());
    EXPECT_EQ(h.ops.count(), 0);
}

TEST(CropPanel, ApplyOfATinyFrameActsAsReset) {
    Host h;
    // Starts from a guide style other than the one expected after the reset. It is stored before
    // crop mode is entered, and 3 stands for the golden spiral button.
    QSettings().setValue("CropOverlayStyle", 3);
    h.enterCropMode();
    // Free resizing lets the frame take a very narrow shape that a fixed aspect would not allow.
    h.panel.cropOverlay()->setFreeResizeMode();
    h.panel.cropOverlay()->setCropRect(RectFrame(QRectF(0.1, 0.1, 0.009, 0.5)));
    // Guards the premise: the overlay must have kept the width of 0.009, below 0.01. The height of
    // 0.5 is ample, so one narrow side is enough for the reset.
    ASSERT_LT(h.panel.cropOverlay()->getCropRect().width(), 0.01);
    h.button("applyCropButton")->click();
    EXPECT_TRUE(h.doc->stores.isEmpty());
    ASSERT_TRUE(h.panel.cropOverlay());  // crop mode stays
    expectRect(h.panel.cropOverlay()->getCropRect(), QRectF(0, 0, 1, 1));
    // The reset reaches the stored guide style too: 3 becomes 1, the thirds, and the button
    // follows.
    EXPECT_EQ(QSettings().value("CropOverlayStyle").toInt(), 1);
    EXPECT_TRUE(h.button("thirdsFrameButton")->isChecked());
}

TEST(CropPanel, RotationEntersCropModeWithTheTurnedFrameAndEnterStoresIt) {
    Host h(false, QRectF(0.1, 0.2, 0.3, 0.4));
    // Crop mode is off here, so the action has to open it as well as turn the image.
    h.panel.rotateAction()->trigger();
    EXPECT_TRUE(h.doc->stores.isEmpty()) << "a turn is stored with the crop on Enter";
    EXPECT_DOUBLE_EQ(h.panel.getCropSettings().rotation, 90);
    // A quarter turn clockwise: the left edge becomes the top, the bottom the left.
    ASSERT_TRUE(h.panel.cropOverlay());
    // Worked through for x 0.1, y 0.2, width 0.3, height 0.4: the new x is 1 - (0.2 + 0.4) = 0.4,
    // the new y is the old x, 0.1, and width and height change places.
    expectRect(h.panel.cropOverlay()->getCropRect(), QRectF(0.4, 0.1, 0.4, 0.3));
    EXPECT_EQ(h.ops.count(), 1);
    // Three more turns make 360 degrees, which must read as 0 and bring the first rectangle back.
    // The operation count stays at 1, so repeated turns do not pile up operations.
    for (int i = 0; i < 3; ++i) h.panel.rotateAction()->trigger();
    EXPECT_DOUBLE_EQ(h.panel.getCropSettings().rotation, 0);
    expectRect(h.panel.cropOverlay()->getCropRect(), QRectF(0.1, 0.2, 0.3, 0.4));
    EXPECT_EQ(h.ops.count(), 1);
    h.panel.rotateAction()->trigger();
    h.ops.accept();
    // Five turns in total, yet one write, holding the turn and the turned rectangle together.
    ASSERT_EQ(h.doc->stores.size(), 1);
    EXPECT_DOUBLE_EQ(h.doc->stored.rotation, 90);
    expectRect(h.doc->stored.cropRect, QRectF(0.4, 0.1, 0.4, 0.3));
    EXPECT_FALSE(h.panel.cropOverlay());
}

TEST(CropPanel, FlipsKeepAnEditedFrameAndEscapeTakesThemBack) {
    Host h(false, QRectF(0.1, 0.2, 0.3, 0.4));
    h.enterCropMode();
    // An edit that differs from the stored crop, so a flip that started again from the stored crop
    // would be noticed.
    h.panel.cropOverlay()->setCropRect(RectFrame(QRectF(0.5, 0.5, 0.2, 0.2)));
    const QRectF edited = h.panel.cropOverlay()->getCropRect();
    h.panel.flipHAction()->trigger();
    EXPECT_TRUE(h.panel.getCropSettings().flipX);
    ASSERT_TRUE(h.panel.cropOverlay());
    // Mirroring swaps the left and right distances: a frame from 0.5 to 0.7 moves to 0.3 to 0.5,
    // with its height and vertical place unchanged.
    expectRect(h.panel.cropOverlay()->getCropRect(),
               QRectF(1 - edited.right(), edited.y(), edited.width(), edited.height()));
    h.panel.flipHAction()->trigger();
    EXPECT_FALSE(h.panel.getCropSettings().flipX);
    // A second flip undoes the first on the edited frame, not on the crop stored before.
    expectRect(h.panel.cropOverlay()->getCropRect(), edited);
    h.panel.flipVAction()->trigger();
    EXPECT_TRUE(h.panel.getCropSettings().flipY);
    EXPECT_TRUE(h.doc->stores.isEmpty());
    // Escape: the state from before crop mode, nothing stored.
    h.ops.cancel();
    EXPECT_FALSE(h.panel.cropOverlay());
    EXPECT_TRUE(h.doc->stores.isEmpty());
    EXPECT_FALSE(h.panel.getCropSettings().flipY);
    expectRect(h.panel.getCropSettings().cropRect, QRectF(0.1, 0.2, 0.3, 0.4));
    EXPECT_EQ(h.panel.findChild<QPushButton*>("rotateCWButton") != nullptr, true);
    EXPECT_EQ(h.panel.rotateAction()->shortcut(), QKeySequence(Qt::ALT + Qt::Key_R));
}

TEST(CropPanel, AnotherModalOperationEndsCropMode) {
    Host h;
    h.enterCropMode();
    // An operation whose four callbacks do nothing. The stack gets its address, and it is
    // destroyed before the host, so it is removed again at the end of the test.
    GlobalOperationsManager::GlobalOperation other{[] {}, [] {}, [] {}, [] {}};
    h.ops.addOperation(&other);
    EXPECT_FALSE(h.panel.cropOverlay());
    EXPECT_EQ(h.ops.count(), 1);  // the crop operation left with its frame
    h.ops.removeOperation(&other);
    EXPECT_EQ(h.ops.count(), 0);
}

TEST(CropPanel, NoFaceKeepsTheHeadCropOff) {
    Host h(false);
    EXPECT_FALSE(h.ahc()->isEnabled());
    EXPECT_FALSE(h.panel.isHeadCropActive());
    EXPECT_TRUE(h.panel.isManualCrop());
    // The manual list has nine entries, with the custom ratio at index 7. The head crop swaps in a
    // list of seven, so an index means something only together with the current mode.
    EXPECT_EQ(h.aspect()->count(), 9);
    EXPECT_EQ(h.aspect()->itemText(0), "Original");
    EXPECT_EQ(h.aspect()->itemText(8), "Free Resize");
    EXPECT_FALSE(h.button("autoCropAllPushButton")->isEnabled());
}

TEST(CropPanel, HeadCropWithAFace) {
    Host h(true);
    h.registry.setPresets({CropPreset::fromFile(":/presets/crop/4x5-portrait.crop")});
    // Reading a file leaves builtIn false, so it is set by hand. The list holds shared pointers,
    // so this changes the preset the panel sees.
    h.registry.presets().first()->builtIn = true;
    h.enterCropMode();
    ASSERT_TRUE(h.ahc()->isEnabled());
    h.ahc()->click();
    EXPECT_TRUE(h.panel.isHeadCropActive());
    EXPECT_FALSE(h.panel.isManualCrop());
    EXPECT_EQ(h.aspect()->count(), 7);
    EXPECT_EQ(h.aspect()->itemText(0), "4x5 (8x10)");
    EXPECT_TRUE(h.button("autoCropAllPushButton")->isEnabled());
    // The shown crop and the frame must both come from the document's head rectangle; a difference
    // would mean that only one of them was moved.
    expectRect(h.panel.cropRect(), h.doc->headRect);
    expectRect(h.panel.cropOverlay()->getCropRect(), h.doc->headRect);
    const CropSettings s = h.panel.getCropSettings();
    EXPECT_TRUE(s.useAHC);
    EXPECT_TRUE(s.headCropProperties.cropIsSet);
    EXPECT_EQ(s.headCropProperties.uiAR, 12);

    // The spy has to exist before the click, as it records only signals sent after it was made.
    QSignalSpy toAll(&h.panel, &CropWidgetV2::requestHeadCropToAll);
    h.button("autoCropAllPushButton")->click();
    EXPECT_EQ(toAll.count(), 1);
    // Applying to all also writes the head crop to the shown image, which until then had it only
    // on the panel.
    ASSERT_FALSE(h.doc->stores.isEmpty());
    EXPECT_TRUE(h.doc->stored.useAHC);
}

TEST(CropPanel, PresetsOnTheImage) {
    Host h(false);
    SharedCropPreset cropPreset = CropPreset::create();
    // Runs past the image on purpose: 0.5 + 0.8 is 1.3, so clipping at 1 leaves a width and height
    // of 0.5.
    cropPreset->cropSettings.cropRect = QRectF(0.5, 0.5, 0.8, 0.8);
    cropPreset->cropSettings.rotation = 90;
    cropPreset->setName("Corner", "user");
    SharedCropPreset head = CropPreset::fromFile(":/presets/crop/4x5-headshot.crop");
    h.registry.setPresets({cropPreset, head});
    auto* list = h.panel.findChild<CropPresetWidget*>("cropPresetWidget");
    ASSERT_TRUE(list);
    h.enterCropMode();
    // Sending the list's signal stands for the user's choice, with no need to click an item.
    emit list->presetSelected(cropPreset);
    expectRect(h.panel.cropRect(), QRectF(0.5, 0.5, 0.5, 0.5));  // clipped to the image
    EXPECT_DOUBLE_EQ(h.panel.getCropSettings().rotation, 0);     // its turn is not applied
    EXPECT_TRUE(h.doc->stores.isEmpty());
    // A head-crop preset is ignored without a face.
    emit list->presetSelected(head);
    EXPECT_FALSE(h.panel.isHeadCropActive());
    // Changes the answer without running the handlers, so the next choice works only if the panel
    // asks the document again at that moment.
    h.doc->face = true;
    emit list->presetSelected(head);
    EXPECT_TRUE(h.panel.isHeadCropActive());
    expectRect(h.panel.cropRect(), h.doc->headRect);
}

// A photograph stored with the automatic head crop, its faces being found when it is shown.
void storedHeadCropFacesUnknown(FakeDocument& doc) {
    // Used as a prepare function, so these values are in place before the panel first sees the
    // document.
    doc.known = false;
    doc.stored.useAHC = true;
    // Differs from the default head size of 3, so a test can tell stored properties from fresh
    // ones.
    doc.stored.headCropProperties.headSize = 2.5;
    doc.stored.headCropProperties.cropIsSet = true;
}

TEST(CropPanel, FacesBeingFoundShowNoHeadCropAndKeepTheStoredChoice) {
    // Both outcomes start from the same undecided state and part only at findFaces.
    for (const bool found : {true, false}) {
        SCOPED_TRACE(found ? "a face" : "no face");
        Host h(found, QRectF(0, 0, 1, 1), storedHeadCropFacesUnknown);
        EXPECT_FALSE(h.ahc()->isEnabled());
        // Neither the head crop nor the manual crop is active: while the faces are unknown the
        // panel has a third state, and code must not take one as the opposite of the other.
        EXPECT_FALSE(h.panel.isHeadCropActive());
        EXPECT_FALSE(h.panel.isManualCrop());  // the stored choice
        h.enterCropMode();
        EXPECT_FALSE(h.panel.isHeadCropActive());
        EXPECT_FALSE(h.panel.isManualCrop());
        // Entering crop mode must not ask for head geometry yet, which on a real image would block
        // until the faces are found.
        EXPECT_EQ(h.doc->waits, 0);

        h.doc->findFaces(found);
        EXPECT_EQ(h.panel.isHeadCropActive(), found);
        EXPECT_EQ(h.ahc()->isEnabled(), found);
        EXPECT_EQ(h.ahc()->isChecked(), found);
        // With no face the panel falls back to the manual crop, and the checks after the loop's
        // branch show that the image still keeps its stored head-crop choice.
        EXPECT_EQ(h.panel.isManualCrop(), !found);
        if (found) {
            // The stored properties, placed on the face now known.
            expectRect(h.panel.cropOverlay()->getCropRect(), h.doc->headRect);
            EXPECT_DOUBLE_EQ(h.panel.getCropSettings().headCropProperties.headSize, 2.5);
        }
        EXPECT_TRUE(h.doc->stores.isEmpty());
        EXPECT_TRUE(h.doc->stored.useAHC);
    }
}

TEST(CropPanel, AKnownFaceShowsTheStoredHeadCropAtOnce) {
    Host h(true, QRectF(0, 0, 1, 1), [](FakeDocument& doc) {
        storedHeadCropFacesUnknown(doc);
        // Undoes one line of the helper. findFaces is not called in this test, so the panel has to
        // pick the head crop up as it is given the document.
        doc.known = true;
    });
    EXPECT_TRUE(h.panel.isHeadCropActive());
    EXPECT_TRUE(h.ahc()->isEnabled());
    EXPECT_TRUE(h.ahc()->isChecked());
    EXPECT_TRUE(h.button("autoCropAllPushButton")->isEnabled());
}

TEST(CropPanel, OnlyTheShownDocumentsFacesChangeThePanel) {
    Host h(true, QRectF(0, 0, 1, 1), [](FakeDocument& doc) { doc.known = false; });
    const std::shared_ptr<FakeDocument> first = h.doc;
    auto second = std::make_shared<FakeDocument>();
    second->known = false;
    h.panel.setImageDocument(second);
    // Runs the handlers the panel left with the first document. They still fire after the switch
    // and must leave the panel alone, since it now shows the second one.
    first->findFaces(true);
    EXPECT_FALSE(h.ahc()->isEnabled());
    second->findFaces(true);
    EXPECT_TRUE(h.ahc()->isEnabled());
}

TEST(CropPanel, AHeadCropPresetChosenWhileTheFacesAreFoundIsAppliedOnceTheyAre) {
    SharedCropPreset head = CropPreset::fromFile(":/presets/crop/4x5-headshot.crop");
    SharedCropPreset plain = CropPreset::create();
    plain->cropSettings.cropRect = QRectF(0.1, 0.1, 0.5, 0.5);
    plain->setName("Plain", "user");
    for (const bool found : {true, false}) {
        SCOPED_TRACE(found ? "a face" : "no face");
        Host h(found, QRectF(0, 0, 1, 1), [](FakeDocument& doc) { doc.known = false; });
        h.registry.setPresets({head, plain});
        auto* list = h.panel.findChild<CropPresetWidget*>("cropPresetWidget");
        h.enterCropMode();
        emit list->presetSelected(head);
        // The choice is held back, not refused: the same preset takes effect below with no further
        // action by the user.
        EXPECT_FALSE(h.panel.isHeadCropActive());
        h.doc->findFaces(found);
        EXPECT_EQ(h.panel.isHeadCropActive(), found);
        if (found) expectRect(h.panel.cropRect(), h.doc->headRect);
        // Holding the preset back must not query the head geometry early.
        EXPECT_EQ(h.doc->waits, 0);
        EXPECT_TRUE(h.doc->stores.isEmpty());
    }
    // A crop preset chosen after it takes its place.
    Host h(true, QRectF(0, 0, 1, 1), [](FakeDocument& doc) { doc.known = false; });
    h.registry.setPresets({head, plain});
    auto* list = h.panel.findChild<CropPresetWidget*>("cropPresetWidget");
    h.enterCropMode();
    emit list->presetSelected(head);
    emit list->presetSelected(plain);
    h.doc->findFaces(true);
    // The faces are now known and the first choice could be applied, but the later one has
    // replaced it.
    EXPECT_FALSE(h.panel.isHeadCropActive());
    expectRect(h.panel.cropRect(), QRectF(0.1, 0.1, 0.5, 0.5));
}

// Answers the next save dialog with the name.
void answerSaveDialog(const QString& name) {
    // Call this before saveCropPreset(), which does not return while its dialog is open. The timer
    // fires inside the dialog's own event loop. The name is captured by value because the lambda
    // runs after this function has returned.
    QTimer::singleShot(0, [name] {
        auto* dialog = qobject_cast<SaveCropPresetDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        dialog->setPresetName(name);
        // Queued before the click on OK, because that click may open the question about a
        // duplicate name and wait there. When no such dialog comes up, the timer finds nothing to
        // confirm.
        QTimer::singleShot(0, [] {
            if (auto* confirm = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                if (confirm->objectName() == "DuplicateCropPresetDialog") confirm->accept();
        });
        dialog->findChild<QPushButton*>("okButton")->click();
    });
}

TEST(CropPanel, SavingPresets) {
    Host h(false, QRectF(0.1, 0.2, 0.3, 0.4));
    SharedCropPreset builtIn = CropPreset::fromFile(":/presets/crop/Square-low.crop");
    builtIn->builtIn = true;
    h.registry.setPresets({builtIn});
    // Without a frame the shown crop is saved.
    answerSaveDialog("Mine");
    h.panel.saveCropPreset();
    SharedCropPreset mine = h.registry.preset("Mine");
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->kind, CropPreset::CropSettingsKind);
    expectRect(mine->cropSettings.cropRect, QRectF(0.1, 0.2, 0.3, 0.4));
    // Over an existing user preset: it changes in place.
    h.enterCropMode();
    h.panel.cropOverlay()->setCropRect(RectFrame(QRectF(0.2, 0.2, 0.4, 0.4)));
    // Created after the first save, so its count covers the overwrite alone.
    QSignalSpy changed(&h.registry, &CropPresetManager::presetChanged);
    answerSaveDialog("Mine");
    h.panel.saveCropPreset();
    EXPECT_EQ(changed.count(), 1);
    // The built-in and "Mine": saving over a name must not add a third preset. The pointer taken
    // earlier shows the new rectangle, so the same object was changed.
    EXPECT_EQ(h.registry.presets().size(), 2);
    expectRect(mine->cropSettings.cropRect, h.panel.cropOverlay()->getCropRect());
    // Onto a built-in's name: a user preset under a free name, the built-in unchanged.
    answerSaveDialog("Square low crop");
    h.panel.saveCropPreset();
    // The built-in is a head crop and the save was a plain crop, so an overwrite would show as a
    // changed kind.
    EXPECT_EQ(builtIn->kind, CropPreset::HeadCropKind);
    ASSERT_TRUE(h.registry.preset("Square low crop 2"));
    EXPECT_FALSE(h.registry.preset("Square low crop 2")->builtIn);
}

TEST(CropPanel, ShowingSettingsMarksTheirPreset) {
    Host h;
    SharedCropPreset a = CropPreset::create();
    a->cropSettings.cropRect = QRectF(0.1, 0.1, 0.5, 0.5);
    a->setName("A", "user");
    h.registry.setPresets({a});
    auto* view = h.panel.findChild<QListWidget*>("cropView");
    CropSettings s;
    s.cropRect = QRectF(0.1, 0.1, 0.5, 0.5);
    h.panel.setCropSettings(s);
    ASSERT_TRUE(view->currentItem());
    EXPECT_EQ(view->currentItem()->text(), "A");
    h.panel.setCropSettings(CropSettings());
    // Settings that match no preset clear the mark instead of leaving the last one.
    EXPECT_FALSE(view->currentItem());
}

TEST(CropPanel, AspectEntriesAndCustomRatio) {
    Host h;
    // An index outside the list still gives a usable ratio.
    EXPECT_EQ(h.panel.index2ar(42), Aspect5by4);
    // 16:10 has no entry of its own. Looking it up answers with the custom entry and, as a side
    // effect, makes 16:10 the custom ratio.
    EXPECT_EQ(h.panel.ar2index(Aspect16by10), 7);  // Custom
    EXPECT_EQ(h.panel.customAspect(), qMakePair(16, 10));
    h.enterCropMode();
    h.aspect()->setCurrentIndex(7);
    auto* w = h.panel.findChild<QLineEdit*>("aspectRatioWidthLineEdit");
    auto* hh = h.panel.findChild<QLineEdit*>("aspectRatioHeightLineEdit");
    EXPECT_TRUE(h.panel.findChild<QWidget*>("customAspectValuesFrame")->isVisibleTo(&h.panel));
    w->setText("3");
    hh->setText("1");
    EXPECT_EQ(h.panel.customAspect(), qMakePair(3, 1));
    // Measured in pixels, because fractions of a 3:2 image hide the ratio: a 3:1 frame has
    // fractions in the ratio 2:1. The tolerance of 0.02 leaves room for rounding.
    const QRectF frame = h.panel.cropOverlay()->cropRectInPixels();
    EXPECT_NEAR(frame.width() / frame.height(), 3.0, 0.02);
    // Pairs that must leave 3:1 in force: a zero, a fraction, a number above 1000 and very uneven
    // pairs such as 1:101.
    const struct {
        const char* w;
        const char* h;
    } ignored[] = {{"1", "101"}, {"1000", "1"}, {"0", "5"}, {"2.5", "1"}, {"1001", "2"}};
    for (const auto& c : ignored) {
        // The "x" keeps the half-entered pair invalid. Without it the second row would pass
        // through 1:1, the width left from the first row with the new height, and that valid ratio
        // would replace 3:1.
        w->setText("x");
        hh->setText(c.h);
        w->setText(c.w);
    }
    EXPECT_EQ(h.panel.customAspect(), qMakePair(3, 1));
    // Choosing an entry without a frame enters crop mode.
    h.ops.cancel();
    ASSERT_FALSE(h.panel.cropOverlay());
    h.aspect()->setCurrentIndex(1);
    EXPECT_TRUE(h.panel.cropOverlay());
}

TEST(CropPanel, HeadSizeSpinBoxFollowsTheSlider) {
    Host h;
    auto* spin = h.panel.findChild<QDoubleSpinBox*>("headSize_doubleSpinBox");
    auto* slider = h.panel.findChild<QSlider*>("headSize_slider");
    auto* posX = h.panel.findChild<QDoubleSpinBox*>("headPosX_doubleSpinBox");
    auto* posXSlider = h.panel.findChild<QSlider*>("headPosX_slider");
    spin->setValue(2.35);
    // The slider counts tenths in whole steps: 2.35 becomes 23, cut and not rounded, and the spin
    // box is then set back to 2.3.
    EXPECT_EQ(slider->value(), 23);
    EXPECT_DOUBLE_EQ(spin->value(), 2.3);
    spin->setValue(2.3);
    EXPECT_EQ(slider->value(), 23);
    posX->setValue(-0.15);
    // Cutting goes towards zero, so -1.5 tenths become -1; rounding down would give -2.
    EXPECT_EQ(posXSlider->value(), -1);
    EXPECT_DOUBLE_EQ(posX->value(), -0.1);
}

TEST(CropPanel, ClippingSwitchesReportWhitesFirst) {
    Host h;
    QSignalSpy changed(&h.panel, &CropWidgetV2::changed);
    h.panel.setClippingButtonsState(true, false);
    ASSERT_FALSE(changed.isEmpty());
    // The last signal is read, as setting two switches may send more than one.
    EXPECT_TRUE(changed.last().at(0).toBool());
    EXPECT_FALSE(changed.last().at(1).toBool());
}

TEST(CropPanel, ImageChangeWithoutCropToolLeavesCropModeOff) {
    Host h;
    h.enterCropMode();
    h.button("showCropButton")->click();  // closed by the user
    // Closed by the user, so the next image must not bring the frame back. Further down the tool
    // is left open, and there it must return.
    EXPECT_FALSE(h.panel.cropOverlay());
    h.panel.setImageDocument(std::make_shared<FakeDocument>());
    EXPECT_FALSE(h.panel.cropOverlay());
    h.enterCropMode();
    h.panel.setImageDocument(std::make_shared<FakeDocument>());
    EXPECT_TRUE(h.panel.cropOverlay());  // opened and wanted: back on the new image
    h.panel.setImageDocument(nullptr);
    EXPECT_FALSE(h.panel.isHeadCropActive());
}

}  // namespace

namespace {

TEST(CropPanel, LosingTheOverlayTargetEndsTheCropOperation) {
    Host h;
    h.enterCropMode();
    ASSERT_EQ(h.ops.count(), 1);
    // Taking the target away while the frame is on it must remove the operation too, or the stack
    // would keep one with no frame behind it.
    h.panel.setOverlayTarget(nullptr);
    EXPECT_FALSE(h.panel.cropOverlay());
    EXPECT_EQ(h.ops.count(), 0);
    // Without a target crop mode only switches the buttons.
    h.log.clear();
    // One click switches on and one off; neither may make a frame or an operation.
    h.button("showCropButton")->click();
    h.button("showCropButton")->click();
    EXPECT_FALSE(h.panel.cropOverlay());
    EXPECT_EQ(h.ops.count(), 0);
}

TEST(CropPanel, StoredGuideStyles) {
    // Style 1, the thirds, is covered by the reset test. A number without a button, here 7, leaves
    // all four unchecked.
    const struct {
        int stored;
        const char* checked;
    } cases[] = {{0, "gridFrameButton"},
                 {2, "goldenRatioFrameButton"},
                 {3, "goldenSpiralFrameButton"},
                 {7, nullptr}};
    for (const auto& c : cases) {
        // Written before the panel is made, because the check right after construction expects the
        // style to be loaded.
        QSettings().setValue("CropOverlayStyle", c.stored);
        CropWidgetV2 panel;
        for (const char* name : {"gridFrameButton", "thirdsFrameButton", "goldenRatioFrameButton",
                                 "goldenSpiralFrameButton"})
            EXPECT_EQ(panel.findChild<QPushButton*>(name)->isChecked(),
                      c.checked && QByteArray(name) == c.checked)
                << c.stored << " " << name;
    }
    // The settings outlive the test, so the key is removed to let later panels start without a
    // stored style.
    QSettings().remove("CropOverlayStyle");
}

}  // namespace
