// Photographs with unsaved changes, in the main window on the real loader: closing one, Close
// All, closing the window and Quit ask once, naming how many have changes, with Save, Discard and
// Cancel; Save writes by the usual road and closes only what it wrote; nothing asks when nothing
// changed, nor after a save.
#include <QFile>
#include <QImageReader>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QUndoStack>

#include "FilmStripWidget.h"
#include "OpenFileManager.h"
#include "PresetGroup.h"
#include "PresetManager.h"
#include "SaveFileDialog.h"
#include "window_support.h"

namespace {

// The question's texts and the button it was answered with.
struct Asked {
    QString text;
    QString informative;
    QStringList buttons;
};

class UnsavedChangesTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        qApp->setQuitOnLastWindowClosed(false);
        QDir(m_dir.path()).mkpath("out");
        QSettings().setValue("bShouldUsePreservedSettings", true);
        QSettings().setValue("iSaveLocationOption", 1);
        QSettings().setValue("sCustomSaveLocation", out().path());
    }
    QDir out() const { return QDir(QDir(m_dir.path()).filePath("out")); }
    QStringList written() const { return out().entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    // Opens the photographs and waits until the first is shown.
    QList<SharedLmvImage> open(const QStringList& names) {
        QStringList files;
        for (const QString& name : names) files << writePhoto(QDir(m_dir.path()), name);
        LMVMainWindow* window = makeWindow(files);
        window->show();
        const QList<SharedLmvImage> images = window->openFileManager()->images();
        EXPECT_TRUE(waitForShown(images.first()));
        EXPECT_TRUE(waitFor([&] { return window->currentImage() == images.first(); }));
        return images;
    }
    // An edit as a panel makes it: an undo step on the photograph's stack.
    static void edit(const SharedLmvImage& image) {
        LMVParams params = *image->preset()->params(0);
        params.contrast += 20;
        image->setCorrectionParams(params, QStringLiteral("settings"), PushNew);
        ASSERT_TRUE(image->hasUnsavedChanges());
    }
    // Answers the next unsaved-changes question with the button of that name and records it;
    // any other message box (the save's keep-or-close question) gets its default button.
    std::shared_ptr<Asked> answer(const QString& button) {
        auto asked = std::make_shared<Asked>();
        auto* timer = new QTimer(m_window.get());
        QObject::connect(timer, &QTimer::timeout, timer, [timer, asked, button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            if (box->objectName() != "unsavedChangesBox") {
                box->defaultButton() ? box->defaultButton()->click() : box->accept();
                return;
            }
            asked->text = box->text();
            asked->informative = box->informativeText();
            for (QAbstractButton* b : box->buttons()) asked->buttons << b->objectName();
            timer->stop();
            box->findChild<QPushButton*>(button)->click();
        });
        timer->start(20);
        return asked;
    }
    // Fails on any modal widget that shows up while `run` runs.
    void expectNoQuestion(const std::function<void()>& run) {
        bool shown = false;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                shown = true;
                modal->close();
            }
        });
        timer.start(20);
        run();
        // A question asked after `run` returns would come within a moment.
        EXPECT_TRUE(holdsFor([&] { return !shown; }, 200));
    }
};

}  // namespace

TEST_F(UnsavedChangesTest, AnEditedPhotographAsksOnCloseCancelKeepsItAndDiscardClosesIt) {
    const QList<SharedLmvImage> images = open({"a.jpg", "b.jpg"});
    edit(images.at(0));
    WindowParts ui(m_window);

    auto asked = answer("cancelButton");
    ui->actionClose->trigger();
    EXPECT_EQ(asked->text, "a.jpg has unsaved changes.");
    // In the platform's order.
    asked->buttons.sort();
    EXPECT_EQ(asked->buttons, QStringList({"cancelButton", "discardButton", "saveButton"}));
    EXPECT_EQ(m_window->openFileManager()->images(), images);
    EXPECT_TRUE(images.at(0)->hasUnsavedChanges());

    // The film strip's close button asks as well.
    asked = answer("cancelButton");
    ui->filmStripWidget->closeFile(0);
    EXPECT_EQ(asked->text, "a.jpg has unsaved changes.");
    EXPECT_EQ(m_window->openFileManager()->images(), images);

    asked = answer("discardButton");
    ui->actionClose->trigger();
    EXPECT_FALSE(asked->text.isEmpty());
    EXPECT_EQ(m_window->openFileManager()->images(), QList<SharedLmvImage>({images.at(1)}));
    EXPECT_TRUE(written().isEmpty());

    // The unchanged photograph closes without a word.
    expectNoQuestion([&] { ui->actionClose->trigger(); });
    EXPECT_TRUE(m_window->openFileManager()->images().isEmpty());
}

TEST_F(UnsavedChangesTest, UndoingBackToTheOpenedStateAndSavingLeaveNothingToAsk) {
    const QList<SharedLmvImage> images = open({"a.jpg", "b.jpg", "c.jpg"});
    WindowParts ui(m_window);
    edit(images.at(0));
    images.at(0)->undoStack()->undo();
    // Nothing changed: Close All and closing the window ask nothing.
    expectNoQuestion([&] { ui->actionCloseAll->trigger(); });
    EXPECT_TRUE(m_window->openFileManager()->images().isEmpty());

    m_window->addFiles({images.at(1)->filePath()}, true);
    const SharedLmvImage b = m_window->openFileManager()->images().first();
    ASSERT_TRUE(waitForShown(b));
    edit(b);
    // Saved and left open (the keep-or-close question's "Done"): unchanged again.
    auto kept = answerNextModal(
        [](QWidget* modal) { modal->findChild<QPushButton*>("keepButton")->click(); },
        "QMessageBox");
    ui->actionSave->trigger();
    ASSERT_TRUE(waitFor([&] { return *kept; }, 60000));
    EXPECT_EQ(written().size(), 1);
    EXPECT_FALSE(b->hasUnsavedChanges());
    expectNoQuestion([&] { m_window->close(); });
    EXPECT_FALSE(m_window->isVisible());
}

TEST_F(UnsavedChangesTest, ClosingTheWindowWithSaveWritesTheChangedPhotographsThenCloses) {
    const QList<SharedLmvImage> images = open({"a.jpg", "b.jpg", "c.jpg"});
    edit(images.at(0));
    edit(images.at(2));

    auto asked = answer("saveButton");
    m_window->close();
    EXPECT_EQ(asked->text, "2 photos have unsaved changes.");
    // Only the changed two are written, completely, and the window has closed.
    const QStringList files = written();
    ASSERT_EQ(files.size(), 2) << files.join(' ').toStdString();
    EXPECT_TRUE(files.at(0).startsWith("a") && files.at(1).startsWith("c"));
    for (const QString& name : files)
        EXPECT_EQ(QImageReader(out().filePath(name)).size(), QSize(320, 240)) << name.toStdString();
    EXPECT_FALSE(m_window->isVisible());
}

TEST_F(UnsavedChangesTest, WhatCouldNotBeSavedStaysOpenWithTheWindow) {
    const QList<SharedLmvImage> images = open({"kept.jpg", "gone.jpg"});
    edit(images.at(0));
    edit(images.at(1));
    // A folder stands where the second photograph's output must go.
    const QString blocked = SaveFileDialog::makeFileName(0, "gone", QString(), 0, QString(),
                                                         SaveFileDialog::getSuffixFor("jpg", 0));
    ASSERT_TRUE(out().mkdir(blocked));
    QStringList reports;
    auto asked = answer("saveButton");
    QTimer reportTimer;
    QObject::connect(&reportTimer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->objectName() == "unsavedChangesBox") return;
        reports << box->text() + "\n" + box->informativeText();
        box->accept();
    });
    reportTimer.start(10);
    m_window->close();
    EXPECT_EQ(asked->text, "2 photos have unsaved changes.");
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports.first().startsWith("1 photo(s) not saved."))
        << reports.first().toStdString();
    EXPECT_TRUE(reports.first().contains("gone.jpg could not be written to"))
        << reports.first().toStdString();
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_EQ(m_window->openFileManager()->images(), QList<SharedLmvImage>({images.at(1)}));
    EXPECT_EQ(written().size(), 1);
    EXPECT_FALSE(images.at(0)->hasUnsavedChanges());
}

TEST_F(UnsavedChangesTest, QuitIsInTheFileMenuAndAsksAsClosingTheWindowDoes) {
    const QList<SharedLmvImage> images = open({"a.jpg"});
    WindowParts ui(m_window);
    EXPECT_TRUE(ui->menuFile->actions().contains(ui->actionQuit));
    EXPECT_TRUE(ui->actionQuit->shortcuts().contains(QKeySequence("Ctrl+Q")));
    EXPECT_TRUE(ui->actionQuit->shortcuts().contains(QKeySequence(QKeySequence::Quit)));
    EXPECT_EQ(ui->actionQuit->text(), "&Quit");
    edit(images.first());

    auto asked = answer("cancelButton");
    QApplication::setActiveWindow(m_window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    QTest::keyClick(m_window.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(asked->text, "a.jpg has unsaved changes.");
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_EQ(m_window->openFileManager()->images(), images);

    asked = answer("discardButton");
    ui->actionQuit->trigger();
    EXPECT_FALSE(asked->text.isEmpty());
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_TRUE(written().isEmpty());
}

TEST_F(UnsavedChangesTest, TheSceneGroupChosenWhileOpeningIsNoEditAnotherGroupIs) {
    const QList<SharedLmvImage> images = open({"a.jpg", "b.jpg"});
    PresetManager* presets = m_window->presetManager();
    auto scenes = [presets](const QString& name, const QString& uuid, int contrast) {
        auto* group = new PresetGroup;
        group->setName(name, "en");
        group->system = true;
        group->setUuid(uuid);
        SharedPreset scene(new Preset, &QObject::deleteLater);
        scene->initializeParams();
        scene->setName("Any scene", "en");
        scene->params(0)->contrast = contrast;
        group->setPresets({scene});
        group->resetMap(0);
        presets->sortedAddGroup(group);
        group->setCategoryGroup(true);
        return group;
    };
    PresetGroup* first = scenes("Scenes one", "901", 10);
    PresetGroup* second = scenes("Scenes two", "902", 30);
    auto sceneOf = [presets](const SharedLmvImage& image) {
        return presets->categoryPreset(image->detectedClass().classId);
    };
    auto settle = [] {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    };
    auto unsaved = [&images] {
        return images.at(0)->hasUnsavedChanges() || images.at(1)->hasUnsavedChanges();
    };
    EXPECT_FALSE(unsaved()) << "opened photographs have no changes";

    // The group chosen at start, unless the start chose one already, and that group again (the
    // presets folder read anew) record nothing.
    if (!presets->categoryPresetGroup()) {
        presets->setCategoryPresetGroup(first);
        settle();
        EXPECT_EQ(images.at(0)->categoryPreset(), sceneOf(images.at(0)));
        EXPECT_FALSE(unsaved()) << "the group chosen at start";
    }
    PresetGroup* chosen = presets->categoryPresetGroup();
    presets->setCategoryPresetGroup(chosen);
    settle();
    EXPECT_FALSE(unsaved()) << "the same group again";

    // Another group is the user's edit: an undo step on each photograph, asked about on close.
    PresetGroup* other = chosen == second ? first : second;
    presets->setCategoryPresetGroup(other);
    settle();
    EXPECT_EQ(images.at(0)->categoryPreset(), sceneOf(images.at(0)));
    EXPECT_TRUE(images.at(0)->hasUnsavedChanges());
    EXPECT_TRUE(images.at(1)->hasUnsavedChanges());
    images.at(0)->undoStack()->undo();
    EXPECT_FALSE(images.at(0)->hasUnsavedChanges());
}
