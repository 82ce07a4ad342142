// The RAW editor window over generated DNGs, on the real loader and platform with the linked
// RAW library: copies and their records, re-development on an edit, the sync controls, paging,
// copy, paste and sync of settings, what closing reports, and the window and its copies going
// after the report.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include "Environment.h"
#include "ImageLoader.h"
#include "LMVRawEngine.h"
#include "OpenFileManager.h"
#include "Preset.h"
#include "QLMVParams.h"
#include "RawEditorWindow.h"
#include "event_waits.h"
#include "imageread_fixtures.h"

using test_support::waitUntil;

namespace {

// Each test gets a fresh editor and three generated DNGs. Helpers take an index into sources and
// look up the copy that the editor made of that source.
class RawEditor : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        Environment::setBinDirectory(QStringLiteral(LMV_LIB_DIR));
        // The library handle is global state and has to be in place before anything is decoded.
        Environment::setRawLibHandle(LmvPlatformRawLinkedHandle());
        ASSERT_NE(Environment::rawLibHandle(), nullptr);
        for (int i = 0; i < 3; ++i) {
            const QString path = dir.filePath(QStringLiteral("shot%1.dng").arg(i));
            // The pictures are 96, 112 and 128 pixels wide, so no two of them have the same size.
            ASSERT_TRUE(imageread_fixtures::writeBayerDng(path.toStdString(), 96 + 16 * i, 64));
            sources << SharedLmvImage::create(path);
        }
        editor = new RawEditorWindow(nullptr);
    }
    void TearDown() override {
        // The order matters: the window goes first so that it starts nothing new, then running
        // pool work ends, then its queued results are delivered. Only after that is the library
        // handle cleared, as decoding may still need it. Deleting is harmless when the window has
        // already gone, since the pointer is then null.
        delete editor.data();
        QThreadPool::globalInstance()->waitForDone();
        test_support::processQueued();
        Environment::setRawLibHandle(nullptr);
    }

    template <typename T>
    T* child(const char* name) const {
        T* found = editor->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // A source without a copy gives an empty handle, which is why settledOn tests the copy before
    // using it.
    SharedLmvImage copyOf(int i) const { return editor->copies().value(sources.at(i)); }
    // The current copy is shown, developed and connected, and no development is pending.
    bool settledOn(int i) const {
        const SharedLmvImage copy = copyOf(i);
        // Each condition covers a different stage: which copy is current and shown, its load and
        // visibility status, the finished display task, and no correction still running. Tests
        // wait for all of them, since an edit made earlier is not stored.
        return copy && editor->currentImage() == copy && editor->shownImage() == copy &&
               copy->loadStatus() == LmvImage::Synced &&
               copy->visibilityStatus() == LmvImage::ShownLoaded &&
               editor->imageLoader()->displayReload(copy).isFinished() &&
               !editor->imageLoader()->isCorrecting(copy);
    }
    QDoubleSpinBox* exposure() const { return child<QDoubleSpinBox>("RawExposureDoubleSpinBox"); }
    // An edit in the panel, as the user makes it.
    void setExposure(double ev) {
        // The spin box signals a change only when the value differs from the one it shows, so
        // setting the same exposure again makes no edit.
        exposure()->setValue(ev);
        test_support::processQueued();
    }
    QList<bool> syncControlsEnabled() const {
        return {child<QAction>("actionSync")->isEnabled(),
                child<QPushButton>("syncButton")->isEnabled(),
                child<QPushButton>("syncTopButton")->isEnabled()};
    }
    // Pages through the file manager, then waits for the page to settle so that the next edit or
    // key press acts on this copy.
    void select(int i) {
        editor->fileManager()->setCurrentFileIndex(i);
        ASSERT_TRUE(waitUntil([&] { return settledOn(i); })) << i;
    }

    // Declared first and so destroyed last: the files stay on disk until the image handles below
    // have been released.
    QTemporaryDir dir;
    QList<SharedLmvImage> sources;
    // The window deletes itself after it has been closed, and the guarded pointer then turns null
    // instead of dangling.
    QPointer<RawEditorWindow> editor;
};

TEST_F(RawEditor, TheTitleNamesThePluginEditionOnlyForItsProductId) {
    const struct {
        const char* productId;
        const char* title;
    } cases[] = {{nullptr, "Lumora Raw Editor"},
                 {"Lumora Kestrum v5", "Lumora Raw Editor"},
                 {"LumoraQuorvixPlugin", "Lumora Kestrum v5 Raw Editor"}};
    for (const auto& c : cases) {
        // The title is checked on a window built after the id is set; the fixture's own editor was
        // built earlier and is not used here.
        Environment::setProductId(c.productId);
        RawEditorWindow window;
        EXPECT_EQ(window.windowTitle(), c.title) << (c.productId ? c.productId : "none");
    }
    // The id is global and would otherwise reach the windows of later tests.
    Environment::setProductId(nullptr);
}

// The window opens at 1027 x 659, or within a screen smaller than that (the offscreen screen
// is 800 x 600).
TEST_F(RawEditor, OpensAtItsSizeOrWithinASmallerScreen) {
    const QSize available = QGuiApplication::primaryScreen()->availableSize();
    // boundedTo takes the smaller of each dimension: with 800 x 600 available, 1027 x 659 becomes
    // 800 x 600.
    EXPECT_EQ(editor->size(), QSize(1027, 659).boundedTo(available));
    editor->setImages(sources, sources.at(0));
    editor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    test_support::processQueued();
    // Checked again once shown with images, because the layout's minimum sizes could push the
    // window beyond the screen.
    EXPECT_EQ(editor->size(), QSize(1027, 659).boundedTo(available));
    EXPECT_TRUE(QRect(QPoint(), available).contains(QRect(QPoint(), editor->size())));
}

TEST_F(RawEditor, OneDngIsShownOnACopyAndEachEditDevelopsTheCopyAgain) {
    EXPECT_EQ(editor->windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(editor->windowFlags().testFlag(Qt::Dialog));
    const SharedLmvImage source = sources.at(0);
    // Without a second argument the first image becomes the current one.
    editor->setImages({source});
    editor->show();
    // An edit before the copy is developed is not stored.
    const SharedLmvImage copy = copyOf(0);
    // Records are compared by pointer, so an unchanged pointer means that no new record was
    // stored. Holding the first one also keeps its address from being used again.
    const QSharedPointer<LMVRAWParams> first = copy->rawParams();
    exposure()->setValue(2.0);
    editor->updateCurrentImageRawSettings();
    EXPECT_EQ(copy->rawParams(), first);
    ASSERT_TRUE(waitUntil([&] { return settledOn(0); }));
    EXPECT_DOUBLE_EQ(exposure()->value(), 0.0) << "the panel shows the copy's record";

    // The copy is another image object on the same file with an equal parameter stack, but its RAW
    // record is its own, so editing it cannot reach the source.
    EXPECT_NE(copy, source);
    EXPECT_EQ(copy->filePath(), source->filePath());
    EXPECT_TRUE(copy->preset()->paramsStack()->IsEqual(source->preset()->paramsStack()));
    ASSERT_TRUE(copy->rawParams());
    EXPECT_NE(copy->rawParams(), source->rawParams());
    EXPECT_TRUE(copy->rawParams()->bPreviewQuality) << "every record of a copy is marked";
    EXPECT_EQ(source->loadStatus(), LmvImage::NotLoaded) << "the source is never touched";
    bool isRaw = false;
    std::string camera;
    // Only the first two results are wanted; null is passed for the others, and 0 is the answer
    // for success.
    ASSERT_EQ(copy->platform()->getImageProperties(&isRaw, &camera, nullptr, nullptr, nullptr,
                                                   nullptr, nullptr, nullptr, nullptr, nullptr),
              0);
    EXPECT_TRUE(isRaw);
    EXPECT_EQ(camera, "Kestrum Test Camera");
    // A single photograph has none after it that could receive its settings.
    EXPECT_EQ(syncControlsEnabled(), QList<bool>({false, false, false}));

    // The edit is developed again: the copy goes through unloaded and decoded back to synced,
    // and its picture changes.
    const QImage before = copy->image(LmvImage::LowResOriginal).copy();
    QList<int> statuses;
    QObject::connect(copy.data(), &LmvImage::requestLoadStatusChange, editor,
                     [&statuses](LmvImage::LoadStatus s) { statuses << int(s); });
    // The status connection is made before the edit, so no step of the new development is missed.
    setExposure(1.5);
    // A settled copy alone would not do, because that may still be the state from before the edit.
    // The new record and a changed picture show that the second development has ended.
    ASSERT_TRUE(waitUntil([&] {
        return copy->rawParams()->fExposure == 1.5f && settledOn(0) &&
               copy->image(LmvImage::LowResOriginal) != before;
    }));
    // The list is cut at the first Unloaded and must then match exactly, so a second development
    // for the same edit would fail here.
    EXPECT_EQ(statuses.mid(statuses.indexOf(LmvImage::Unloaded)),
              QList<int>({LmvImage::Unloaded, LmvImage::Decoded, LmvImage::Synced}));
    EXPECT_TRUE(copy->rawParams()->bPreviewQuality);
    EXPECT_EQ(source->rawParams()->fExposure, 0.f);
    EXPECT_FALSE(source->rawParams()->bPreviewQuality);
    // The panel shows the record that came back with the developed copy.
    EXPECT_DOUBLE_EQ(exposure()->value(), 1.5);
}

TEST_F(RawEditor, ThreeDngsSyncControlsFollowTheCurrentPhotoAndPagesShowInOrder) {
    editor->setImages(sources, sources.at(1));
    editor->show();
    ASSERT_TRUE(waitUntil([&] { return settledOn(1); }));
    EXPECT_EQ(editor->fileManager()->currentFileIndex(), 1);
    EXPECT_EQ(syncControlsEnabled(), QList<bool>({true, true, true}));
    // The last photograph has none after it, so the sync controls go off; back on the first they
    // come on again.
    select(2);
    EXPECT_EQ(syncControlsEnabled(), QList<bool>({false, false, false}));
    select(0);
    EXPECT_EQ(syncControlsEnabled(), QList<bool>({true, true, true}));

    // Two page changes at once: the second display starts after the first has finished, and
    // each unloads the copy shown before it.
    QStringList log;
    for (int i = 0; i < 3; ++i)
        QObject::connect(copyOf(i).data(), &LmvImage::requestVisibilityStatusChange, editor,
                         [&log, i](LmvImage::VisibilityStatus s) {
                             log << QStringLiteral("%1:%2").arg(i).arg(int(s));
                         });
    // No events are processed between the two calls, so the second request arrives while the first
    // page is still on its way.
    editor->fileManager()->setCurrentFileIndex(1);
    editor->fileManager()->setCurrentFileIndex(2);
    ASSERT_TRUE(waitUntil([&] { return settledOn(2); }));
    // Each entry is a copy's index and the status requested for it. Copy 1 goes through 2 and 3
    // before copy 0 is sent to 1; only then does copy 2 start with 2 and 3, after which copy 1 is
    // sent to 1.
    EXPECT_EQ(log, QStringList({"1:2", "1:3", "0:1", "2:2", "2:3", "1:1"}));
    // Unloading may end later than the new page settles, so it is waited for separately.
    ASSERT_TRUE(waitUntil([&] {
        return copyOf(0)->loadStatus() == LmvImage::Unloaded &&
               copyOf(1)->loadStatus() == LmvImage::Unloaded;
    }));

    // Left and Right on the page step through the copies.
    editor->activateWindow();
    // The arrow keys are handled on the page view. From index 2 of three copies, Right leads to 0,
    // and Left from there back to 2.
    child<QWidget>("pageGridView")->setFocus();
    QTest::keyClick(child<QWidget>("pageGridView"), Qt::Key_Right);
    ASSERT_TRUE(waitUntil([&] { return settledOn(0); })) << "Right wraps around";
    QTest::keyClick(child<QWidget>("pageGridView"), Qt::Key_Left);
    ASSERT_TRUE(waitUntil([&] { return settledOn(2); }));
}

TEST_F(RawEditor, AnUnreadableDngHoldsNoLaterPageBack) {
    const QString cut = dir.filePath(QStringLiteral("cut.dng"));
    QFile whole(sources.at(0)->filePath());
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    QFile part(cut);
    ASSERT_TRUE(part.open(QIODevice::WriteOnly));
    // The first third of a valid file keeps its beginning but lacks the rest, so loading starts on
    // a DNG and then fails.
    part.write(whole.read(whole.size() / 3));
    part.close();
    // Placed in front, the cut file takes index 0 and moves the others up by one: index 1 below is
    // the first whole picture.
    sources.prepend(SharedLmvImage::create(cut));
    editor->setImages(sources);
    editor->show();
    ASSERT_TRUE(waitUntil([&] { return copyOf(0)->loadStatus() == LmvImage::LoadFailed; }));
    EXPECT_FALSE(editor->currentImage()) << "a photograph that cannot be read is not edited";
    // Display requests run one after another, so a failed load that did not end its turn would
    // keep this page from settling.
    editor->fileManager()->setCurrentFileIndex(1);
    ASSERT_TRUE(waitUntil([&] { return settledOn(1); }));
}

TEST_F(RawEditor, ACurrentImageNotAmongTheGivenOnesLeavesNoCurrentIndex) {
    editor->setImages(sources.mid(0, 2), SharedLmvImage::create(sources.at(2)->filePath()));
    // The third image is not in the given list, and the editor does not fall back to the first
    // one: there is no index, no current image and nothing to sync.
    EXPECT_EQ(editor->fileManager()->currentFileIndex(), -1);
    EXPECT_FALSE(editor->currentImage());
    EXPECT_EQ(syncControlsEnabled(), QList<bool>({false, false, false}));
}

TEST_F(RawEditor, SettingsAreCopiedPastedAndSynchronised) {
    editor->setImages(sources);
    editor->show();
    editor->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return settledOn(0); }));
    QAction* paste = child<QAction>("actionPasteSettings");
    EXPECT_FALSE(paste->isEnabled());
    // Paste before any copy does nothing.
    const QSharedPointer<LMVRAWParams> untouched = copyOf(0)->rawParams();
    // The slot is called directly because the disabled action would not trigger it. The record
    // pointer must stay the same.
    editor->on_actionPasteSettings_triggered();
    EXPECT_EQ(copyOf(0)->rawParams(), untouched);

    setExposure(1.0);
    ASSERT_TRUE(
        waitUntil([&] { return copyOf(0)->rawParams()->fExposure == 1.f && settledOn(0); }));
    // A focused spin box keeps Ctrl+C for its text; elsewhere it copies the settings.
    QApplication::setActiveWindow(editor);
    exposure()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return exposure()->hasFocus(); }));
    // The spin box has the focus and takes the key for its own text, so Paste stays disabled. The
    // same key on the page view copies the settings and enables it.
    QTest::keyClick(exposure(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_FALSE(paste->isEnabled());
    child<QWidget>("pageGridView")->setFocus();
    QTest::keyClick(child<QWidget>("pageGridView"), Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(paste->isEnabled());
    select(2);
    // The key goes to the window itself, whose paste acts on the current photograph, now the
    // third.
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(
        waitUntil([&] { return copyOf(2)->rawParams()->fExposure == 1.f && settledOn(2); }));
    EXPECT_TRUE(copyOf(2)->rawParams()->bPreviewQuality);
    EXPECT_NE(copyOf(2)->rawParams(), copyOf(0)->rawParams()) << "each paste is a new record";
    // Pasting changes the current photograph alone; the one skipped on the way keeps its exposure.
    EXPECT_EQ(copyOf(1)->rawParams()->fExposure, 0.f);

    // Sync gives the photographs after the current one copies of its record.
    select(0);
    setExposure(-0.5);
    ASSERT_TRUE(
        waitUntil([&] { return copyOf(0)->rawParams()->fExposure == -0.5f && settledOn(0); }));
    child<QPushButton>("syncButton")->click();
    // No wait is needed here: the records of the later photographs are replaced during the click.
    // Each gets a record of its own, so a later edit of one does not change the others.
    for (int i : {1, 2}) {
        EXPECT_EQ(copyOf(i)->rawParams()->fExposure, -0.5f) << i;
        EXPECT_NE(copyOf(i)->rawParams(), copyOf(0)->rawParams()) << i;
    }
    // Sync from the middle leaves the first alone.
    select(1);
    setExposure(0.25);
    ASSERT_TRUE(
        waitUntil([&] { return copyOf(1)->rawParams()->fExposure == 0.25f && settledOn(1); }));
    // The shortcut does the same as the button. With 0.25 on the second photograph, the third
    // follows to 0.25 while the first keeps its -0.5.
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(copyOf(2)->rawParams()->fExposure, 0.25f);
    EXPECT_EQ(copyOf(0)->rawParams()->fExposure, -0.5f);
}

TEST_F(RawEditor, OnlyOpenReportsTheCopiesAndTheWindowGoesAfterItsReport) {
    enum Way { OpenButton, CancelButton, EscapeKey, CloseControl };
    for (Way way : {OpenButton, CancelButton, EscapeKey, CloseControl}) {
        // The first round uses the window from SetUp; each later one needs a new window, since
        // closing destroyed the one before.
        if (!editor) editor = new RawEditorWindow(nullptr);
        editor->setImages(sources, sources.at(0));
        editor->show();
        editor->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return settledOn(0); })) << way;
        setExposure(0.5);  // an edited copy and two unedited ones
        // Taken before the window closes, because the editor may not be asked for its copies
        // afterwards.
        const RawEditorWindow::Changes copies = editor->copies();
        QList<RawEditorWindow::Changes> closed;
        QObject::connect(editor, &RawEditorWindow::closed,
                         [&closed](const RawEditorWindow::Changes& c) { closed << c; });
        switch (way) {
            case OpenButton:
                child<QPushButton>("openButton")->click();
                break;
            case CancelButton:
                child<QPushButton>("cancelButton")->click();
                break;
            case EscapeKey:
                QTest::keyClick(editor, Qt::Key_Escape);
                break;
            case CloseControl:
                editor->close();
                break;
        }
        // Each way must report exactly once, also where a button both answers and closes the
        // window.
        ASSERT_EQ(closed.count(), 1) << way;
        const RawEditorWindow::Changes reported = closed.at(0);
        if (way == OpenButton) {
            // Open hands over all three copies, the two unedited ones included; the other ways
            // report an empty set, so the caller has nothing to apply.
            EXPECT_EQ(reported, copies);
            EXPECT_EQ(reported.size(), 3);
        } else {
            EXPECT_TRUE(reported.isEmpty()) << way;
        }
        EXPECT_FALSE(editor->isVisible());
        // The window is deleted by a deferred event. It is sent outright here, as no event loop of
        // the application is running that would handle it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(editor.isNull()) << way;
        // Work started by the old window has to end before the next round opens another one on the
        // same sources.
        QThreadPool::globalInstance()->waitForDone();
        test_support::processQueued();
    }
}

TEST_F(RawEditor, AClosedEditorUnloadsItsCopiesThroughItsLoaderWhichThenGoes) {
    editor->setImages(sources, sources.at(1));
    editor->show();
    ASSERT_TRUE(waitUntil([&] { return settledOn(1); }));
    RawEditorWindow::Changes reported;
    QObject::connect(editor, &RawEditorWindow::closed,
                     [&reported](const RawEditorWindow::Changes& changes) { reported = changes; });
    // Loader and file manager are watched through guarded pointers, as they go together with the
    // window or after it.
    QPointer<ImageLoader> loader = editor->imageLoader();
    QPointer<OpenFileManager> files = editor->fileManager();
    child<QPushButton>("openButton")->click();
    ASSERT_EQ(reported.size(), 3);
    const SharedLmvImage shown = reported.value(sources.at(1));
    // Right after the report the shown copy still has its platform; unloading happens later, while
    // the wait below processes events.
    ASSERT_TRUE(shown->platform());
    ASSERT_TRUE(waitUntil([&] { return editor.isNull() && loader.isNull() && files.isNull(); }));
    for (const SharedLmvImage& copy : reported) {
        // Copies that were not shown may not have been loaded at all, so they are only required
        // not to be synced. The shown one was loaded and must end as Unloaded.
        EXPECT_NE(copy->loadStatus(), LmvImage::Synced);
        EXPECT_EQ(copy->platform(), nullptr);
    }
    EXPECT_EQ(shown->loadStatus(), LmvImage::Unloaded);
    // The settings survive the unloading.
    ASSERT_TRUE(shown->rawParams());
}

}  // namespace
