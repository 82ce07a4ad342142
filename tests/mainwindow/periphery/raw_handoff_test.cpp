// The RAW editor hand-off with a stand-in editor window: the setting and the separate-editor
// flag, the question and its remembered answer, the documents offered, the disabled window and
// the developed settings coming back as undo steps.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QUndoStack>

#include "LmvImage.h"
#include "RawHandOff.h"
#include "periphery_support.h"

namespace {

// Stands in for the separate RAW editor: keeps what it was given and reports when told.
class StandInRawEditor : public QWidget {
public:
    QList<SharedLmvImage> images;
    SharedLmvImage current;
    // Holds the callback that the hand-off passes to createEditor. Calling it is how developed
    // settings get back to the hand-off.
    std::function<void(const RawHandOff::Changes&)> closed;
    // Hides first, so the editor is already off screen when the callback runs. An empty map means
    // that nothing was developed.
    void finish(const RawHandOff::Changes& changes) {
        hide();
        closed(changes);
    }
};

// Tests adjust host and then call make(), so each hand-off is built from the callbacks and flags
// set up to that point. image(i) follows the order of the list in SetUp: 0 is a.jpg, 1 is b.nef, 2
// is c.cr2 and 3 is d.nef.
class RawHandOffTest : public ::testing::Test {
protected:
    void SetUp() override {
        // QSettings persist between tests, so a stored "AlwaysOpenRawEditor" would otherwise
        // decide the next test's question.
        QSettings().clear();
        for (const char* name : {"a.jpg", "b.nef", "c.cr2", "d.nef"})
            images.append(SharedLmvImage::create(QString("/photos/") + name));
        host.window = &window;
        host.separateRawEditor = false;
        // Picks by suffix alone, so "d.nef" is listed here although isRaw refuses it. That keeps
        // the two filters distinguishable.
        host.rawImages = [this] {
            QList<SharedLmvImage> raws;
            for (const SharedLmvImage& image : images)
                if (!image->filePath().endsWith(".jpg")) raws << image;
            return raws;
        };
        // The RAW engine of a program with a RAW library: here it cannot open "d.nef".
        host.isRaw = [](const QString& path) { return !path.endsWith("d.nef"); };
        host.createEditor = [this](const QList<SharedLmvImage>& given, const SharedLmvImage& cur,
                                   std::function<void(const RawHandOff::Changes&)> closed) {
            auto* editor = new StandInRawEditor;
            editor->images = given;
            editor->current = cur;
            editor->closed = std::move(closed);
            // The QPointer turns null when the editor is deleted, so isNull() covers both an
            // editor never made and one already gone.
            this->editor = editor;
            return editor;
        };
        host.numEvent = [this](const QString& c, const QString& n, int v) {
            events << QString("%1/%2/%3").arg(c, n).arg(v);
        };
        window.show();
    }
    // Deleting null is harmless, so tests that have already lost their editor need no special
    // case.
    void TearDown() override { delete editor.data(); }

    RawHandOff make() { return RawHandOff(host); }
    SharedLmvImage image(int i) const { return images.at(i); }

    QWidget window;
    RawHandOff::Host host;
    QList<SharedLmvImage> images;
    QPointer<StandInRawEditor> editor;
    QStringList events;
};

TEST_F(RawHandOffTest, TheSettingDecidesWithoutAsking) {
    // Setting 0 opens the editor and 1 does not. With the separate-editor flag set nothing opens,
    // whether the setting is 0 or 2.
    const struct {
        QVariant setting;
        bool separate;
        bool opens;
    } cases[] = {{0, false, true}, {1, false, false}, {0, true, false}, {2, true, false}};
    for (const auto& c : cases) {
        QSettings().setValue("AlwaysOpenRawEditor", c.setting);
        host.separateRawEditor = c.separate;
        bool asked = false;
        // Rejecting the box keeps an unexpected question from blocking the test, and the flag
        // records that it appeared.
        whenModal<QMessageBox>([](QMessageBox* box) { box->reject(); }, &asked);
        RawHandOff handOff = make();
        handOff.handleRawFiles({"/photos/a.jpg", "/photos/b.nef", "/photos/c.cr2"});
        QApplication::processEvents();
        // When no box came, the poller is still waiting and holds the address of this round's
        // local flag, so it has to end before the round does.
        stopModalPollers();
        EXPECT_FALSE(asked);
        EXPECT_EQ(!editor.isNull(), c.opens) << c.setting.toInt() << c.separate;
        if (editor) {
            // a.jpg is dropped, the two RAW documents keep their order, and the first of them
            // becomes the current one.
            EXPECT_EQ(editor->images, QList<SharedLmvImage>({image(1), image(2)}));
            EXPECT_EQ(editor->current, image(1));
            EXPECT_TRUE(editor->isVisible());
            EXPECT_FALSE(window.isEnabled());
            editor->finish({});
            EXPECT_TRUE(window.isEnabled());
            // Clears the pointer, so the next round's check sees only an editor made in that
            // round.
            delete editor.data();
        }
    }
}

TEST_F(RawHandOffTest, OnlyTheGivenRawDocumentsTheEngineOpensAreOffered) {
    QSettings().setValue("AlwaysOpenRawEditor", 0);
    RawHandOff handOff = make();
    // "d.nef" is open and given but the engine cannot open it; "b.nef" is open but not given.
    handOff.handleRawFiles({"/photos/c.cr2", "/photos/d.nef"});
    ASSERT_FALSE(editor.isNull());
    EXPECT_EQ(editor->images, QList<SharedLmvImage>({image(2)}));
    editor->finish({});

    // JPEG files only: nothing is offered and nothing asked.
    QSettings().setValue("AlwaysOpenRawEditor", 2);
    // Without this the first editor could still be there, and the final null check would say
    // nothing about the JPEG call.
    delete editor.data();
    bool asked = false;
    whenModal<QMessageBox>([](QMessageBox* box) { box->reject(); }, &asked);
    handOff.handleRawFiles({"/photos/a.jpg"});
    QApplication::processEvents();
    EXPECT_FALSE(asked);
    EXPECT_TRUE(editor.isNull());
}

// Escape counts as Open: with the box ticked both store 1, while Develop stores 0. Unticked, the
// answer applies to this call only and the key stays absent.
TEST_F(RawHandOffTest, TheQuestionAndItsRememberedAnswer) {
    enum Answer { Develop, Open, Escape };
    const struct {
        Answer answer;
        bool remember;
        QVariant stored;  // invalid: not stored
        bool opens;
    } cases[] = {
        {Develop, true, 0, true},   {Open, true, 1, false},   {Escape, true, 1, false},
        {Develop, false, {}, true}, {Open, false, {}, false},
    };
    for (const auto& c : cases) {
        // An answer remembered in the previous row would suppress this row's question.
        QSettings().clear();
        QString question;
        // The handler runs while handleRawFiles is still inside the modal box, so its references
        // to the row and to question are valid, and question is filled by the time the call
        // returns.
        whenModal<QMessageBox>([&](QMessageBox* box) {
            question = box->informativeText();
            EXPECT_EQ(box->defaultButton()->text(), "Open");
            // The tick must come before the click or key press, because either one closes the box.
            if (c.remember) box->checkBox()->setChecked(true);
            if (c.answer == Escape) {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            for (QAbstractButton* button : box->buttons())
                if (button->text() == (c.answer == Develop ? "Develop" : "Open")) button->click();
        });
        RawHandOff handOff = make();
        handOff.handleRawFiles({"/photos/b.nef"});
        EXPECT_EQ(question,
                  "You are opening RAW files. Would you like to develop them in the RAW "
                  "Editor or open them with default settings?");
        // A missing key reads as an invalid QVariant, which equals the {} of the rows that store
        // nothing.
        EXPECT_EQ(QSettings().value("AlwaysOpenRawEditor"), c.stored) << c.answer << c.remember;
        EXPECT_EQ(!editor.isNull(), c.opens) << c.answer << c.remember;
        if (editor) {
            editor->finish({});
            delete editor.data();
        }
    }
}

// Calls openRawEditor directly, which takes the list as given: d.nef is included although isRaw
// refuses it, and the event carries the count 3.
TEST_F(RawHandOffTest, DevelopedSettingsComeBackAsUndoSteps) {
    RawHandOff handOff = make();
    const QList<SharedLmvImage> given{image(1), image(2), image(3)};
    handOff.openRawEditor(given, image(2));
    ASSERT_FALSE(editor.isNull());
    EXPECT_EQ(editor->current, image(2));
    EXPECT_EQ(events, QStringList({"actions/develop/3"}));
    EXPECT_FALSE(window.isEnabled());

    // Developed copies of the first two; the third comes back unchanged.
    RawHandOff::Changes changes;
    // The exposure rises by 0.5 for image(1) and by 1.0 for image(2), so mixed-up results would
    // show.
    for (int i : {1, 2}) {
        SharedLmvImage copy = SharedLmvImage::create(image(i)->filePath());
        // The parameters are copied into a new object. Changing the original's own would leave no
        // difference for an undo step to record.
        QSharedPointer<LMVRAWParams> raw(new LMVRAWParams(*image(i)->rawParams()));
        raw->fExposure += 0.5f * i;
        raw->bEnabled = true;
        raw->bPreviewQuality = true;  // the editor's mark
        copy->setCorrectionParamsRaw(raw);
        // The key is the open document and the value its developed copy. image(3) gets no entry.
        changes.insert(image(i), copy);
    }
    // Counts are compared with these starting values, so the test does not depend on the stacks
    // being empty at first.
    const int before[] = {image(1)->undoStack()->count(), image(2)->undoStack()->count(),
                          image(3)->undoStack()->count()};
    const float developed = changes.value(image(2))->rawParams()->fExposure;
    editor->finish(changes);
    EXPECT_TRUE(window.isEnabled());
    EXPECT_EQ(image(1)->undoStack()->count(), before[0] + 1);
    EXPECT_EQ(image(2)->undoStack()->count(), before[1] + 1);
    EXPECT_EQ(image(3)->undoStack()->count(), before[2]);
    EXPECT_FLOAT_EQ(image(2)->rawParams()->fExposure, developed);
    // The preview mark set on the copy must not reach the document, although the exposure does.
    EXPECT_FALSE(image(2)->rawParams()->bPreviewQuality);
    // The editor window goes once it has reported.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(editor.isNull());
}

// The closed callback is never called here, so the window can only be enabled again by the
// editor's destruction.
TEST_F(RawHandOffTest, AnEditorThatGoesWithoutReportingStillFreesTheWindow) {
    RawHandOff handOff = make();
    handOff.openRawEditor({image(1)});
    ASSERT_FALSE(editor.isNull());
    EXPECT_FALSE(window.isEnabled());
    delete editor.data();
    EXPECT_TRUE(window.isEnabled());
    // An empty list opens nothing.
    handOff.openRawEditor(QList<SharedLmvImage>{});
    EXPECT_TRUE(editor.isNull());
    // The one event comes from the first call; the empty list adds none.
    EXPECT_EQ(events.size(), 1);
}

// image(1) has a RAW suffix and isRaw accepts it, yet the panel is told 0 with empty camera and
// lens names, giving "0||".
TEST_F(RawHandOffTest, TheRawPanelLearnsThatAnImageWithoutPlatformIsNoRaw) {
    QList<QString> told;
    host.currentImage = [this] { return image(1); };
    host.setRawProperties = [&](bool raw, const QString& camera, const QString& lens) {
        // Camera and lens go in through one arg call, so a percent sign in the first cannot be
        // taken for the second's placeholder.
        told << QString("%1|%2|%3").arg(raw).arg(camera, lens);
    };
    RawHandOff handOff = make();
    handOff.updateRawWidget();
    EXPECT_EQ(told, QList<QString>({"0||"}));
    host.currentImage = [] { return SharedLmvImage(); };
    RawHandOff none = make();
    none.updateRawWidget();
    // With a null current image the panel is not called at all, so the count stays at 1.
    EXPECT_EQ(told.size(), 1);
}

}  // namespace
