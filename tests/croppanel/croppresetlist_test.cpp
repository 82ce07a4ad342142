// The crop preset list: order and icons, the trash icon's paint and hit squares, the menu, and
// import, export, duplicate and deletion against a registry.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cmath>

#include "CropPresetFileSystemSynchronizer.h"
#include "CropPresetManager.h"
#include "CropPresetWidget.h"
#include "SaveCropPresetDialog.h"
#include "crop_test_support.h"

namespace {

// Checks the preset list through its visible rows, menu entries and signals. Apart from the pure
// geometry check of the trash squares, the tests build a List, which ties a registry to a widget,
// then change one side and read the other. Calls that open a modal dialog block until it closes,
// so a zero-delay timer that answers the dialog has to be queued before the call. QSettings
// outlives a single test, so the tests that depend on a stored path or on the collapsed state set
// or remove that key first.
QList<SharedCropPreset> builtIns() {
    QList<SharedCropPreset> out;
    for (const QString& path : CropPresetFileSystemSynchronizer::defaultBuiltInPresetFiles()) {
        SharedCropPreset p = CropPreset::fromFile(path);
        p->builtIn = true;
        out << p;
    }
    return out;
}

// Members are built in the order declared and destroyed in reverse, so the registry outlives the
// widget that points to it. The view is looked up by object name and therefore has to follow the
// widget.
struct List {
    CropPresetManager registry;
    CropPresetWidget widget;
    QListWidget* view = widget.findChild<QListWidget*>("cropView");
    QStringList rows() const {
        QStringList out;
        for (int i = 0; i < view->count(); ++i) out << view->item(i)->text();
        return out;
    }
    // Gives -1 for a name that has no row and the first row when names repeat.
    int row(const QString& text) const { return rows().indexOf(text); }
    List() {
        // Answers yes without a dialog; the widget's own question is a modal message box that
        // would block a test with nobody to click it.
        widget.setDeleteConfirmation([](SharedCropPreset) { return true; });
        widget.setCropPresetManager(&registry);
    }
};

// Clicks the first button of the next message box, and records its text.
void answerMessageBox(QString* text) {
    // The box's own event loop runs this, so the caller queues it first and keeps the string alive
    // until the box has closed. A failed ASSERT_TRUE leaves only the lambda, not the test.
    QTimer::singleShot(0, [text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        *text = box->windowTitle() + " / " + box->text();
        box->buttons().first()->click();
    });
}

TEST(CropPresetList, BuiltInsWithThePortraitFirst) {
    List l;
    l.registry.setPresets(builtIns());  // the whole list replaced: refilled as well
    // The registry holds the portrait crop third, after the full body pose and the headshot. The
    // list moves it to row 0 and leaves the other five in registry order.
    EXPECT_EQ(l.rows(),
              (QStringList{"4x5 Portrait crop centered", "4x5 Full body pose", "4x5 Headshot",
                           "Square low crop", "3x4 Default crop", "2x3 Default crop"}));
    for (int i = 0; i < l.view->count(); ++i) EXPECT_FALSE(l.view->item(i)->icon().isNull());
    l.registry.appendPreset(named("Mine"));
    EXPECT_EQ(l.rows().last(), "Mine");
    // Built-ins carry an icon, a user preset has none; the null icon is expected here, not a
    // failed load.
    EXPECT_TRUE(l.view->item(l.row("Mine"))->icon().isNull());
}

TEST(CropPresetList, TrashSquares) {
    const QRect row(0, 20, 200, 30);
    // The side is half the row height, rounded down: 30 gives 15 and 61 gives 30. Six pixels stay
    // free at the top and right, so x is 200 - 6 - 15 = 179, and 100 - 6 - 30 = 64 in the tall
    // row.
    EXPECT_EQ(CropWidgetDelegate::trashPaintRect(row), QRect(179, 26, 15, 15));
    // The hit area is larger than the painted icon. It starts a third of the side further left
    // (179 - 5 = 174, and 64 - 10 = 54), begins at the row's top edge and ends one pixel before
    // right().
    EXPECT_EQ(CropWidgetDelegate::trashHitRect(row), QRect(QPoint(174, 20), QPoint(198, 39)));
    const QRect tall(0, 0, 100, 61);
    EXPECT_EQ(CropWidgetDelegate::trashPaintRect(tall), QRect(64, 6, 30, 30));
    EXPECT_EQ(CropWidgetDelegate::trashHitRect(tall), QRect(QPoint(54, 0), QPoint(98, 39)));
}

TEST(CropPresetList, ReleasesOnTheTrashRemoveUserPresetsOnly) {
    List l;
    SharedCropPreset mine = named("Mine");
    SharedCropPreset builtIn = named("Built", true);
    l.registry.setPresets({mine, builtIn});
    // A delegate of its own, not the one installed in the view: its signal reaches only the spy,
    // so no row disappears between the cases.
    CropWidgetDelegate delegate;
    QSignalSpy requested(&delegate, &CropWidgetDelegate::requestDeleteCropPreset);
    const QRect rect(0, 0, 200, 30);  // right() 199: hit square x 174..198, y 0..19
    auto release = [&](const QString& name, QPointF at) {
        QStyleOptionViewItem option;
        option.rect = rect;
        // On a release the button that went up is named as the cause but is no longer among the
        // buttons held, hence NoButton.
        QMouseEvent event(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton,
                          Qt::NoModifier);
        const QModelIndex index = l.view->model()->index(l.row(name), 0);
        return delegate.editorEvent(&event, l.view->model(), option, index);
    };
    // The points 174 and (198, 19) lie on the edge and still count; 199 and y 20 are the first
    // pixels outside. The fractional positions 173.4 and 199.6 must not be rounded into the
    // square. The last case repeats an accepted point on a built-in, which is refused for the
    // preset's sake, not the position's.
    const struct {
        const char* name;
        QPointF at;
        bool removes;
    } cases[] = {
        {"Mine", {190, 10}, true},   {"Mine", {174, 10}, true},    {"Mine", {198, 19}, true},
        {"Mine", {199, 5}, false},   {"Mine", {173.4, 10}, false}, {"Mine", {190, 20}, false},
        {"Mine", {199.6, 5}, false}, {"Mine", {20, 10}, false},    {"Built", {190, 10}, false}};
    for (const auto& c : cases) {
        // Reset so that the count of 0 or 1 belongs to this case alone.
        requested.clear();
        release(c.name, c.at);
        EXPECT_EQ(requested.count(), c.removes ? 1 : 0)
            << c.name << " " << c.at.x() << "," << c.at.y();
    }
    QStyleOptionViewItem option;
    option.rect = rect;
    // Same point as an accepted release, but as a press: only letting go of the button may request
    // a deletion.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(190, 10), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    delegate.editorEvent(&press, l.view->model(), option, l.view->model()->index(0, 0));
    EXPECT_EQ(requested.count(), 0);
}

TEST(CropPresetList, DeletionAsksFirstAndRunsQueued) {
    List l;
    SharedCropPreset mine = named("Mine");
    l.registry.setPresets({mine, named("Built", true)});
    bool answer = false;
    int asked = 0;
    // Replaces the automatic yes from List. The lambda reads answer by reference, so changing the
    // variable later changes the reply.
    l.widget.setDeleteConfirmation([&](SharedCropPreset) {
        ++asked;
        return answer;
    });
    auto* delegate = qobject_cast<CropWidgetDelegate*>(l.view->itemDelegate());
    ASSERT_TRUE(delegate);
    // The delegate emits this from inside its event handling. The queued connection delays the
    // question and the removal until control is back in the event loop, so the row is not taken
    // away under the delegate.
    emit delegate->requestDeleteCropPreset(mine);
    EXPECT_EQ(asked, 0);  // queued
    QApplication::processEvents();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(l.registry.preset("Mine"));
    answer = true;
    // Called directly, deletePreset asks and removes before it returns; only the delegate's signal
    // takes the queued way.
    l.widget.deletePreset(mine);
    EXPECT_FALSE(l.registry.preset("Mine"));
    // The confirmation would still say yes here, so it is the built-in flag that keeps the preset.
    l.widget.deletePreset(l.registry.preset("Built"));
    EXPECT_TRUE(l.registry.preset("Built"));
}

TEST(CropPresetList, TheDefaultQuestionIsNo) {
    List l;
    SharedCropPreset mine = named("Mine");
    l.registry.setPresets({mine});
    // A second widget on the same registry, left with its standard confirmation, because the one
    // in List has been replaced. Declared after l, it is destroyed before the registry.
    CropPresetWidget plain;
    plain.setCropPresetManager(&l.registry);
    QTimer::singleShot(0, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
        // Clicks whatever button is the default, which is what pressing Enter would do; the preset
        // must survive it.
        box->defaultButton()->click();
    });
    plain.deletePreset(mine);
    EXPECT_TRUE(l.registry.preset("Mine"));
}

TEST(CropPresetList, MenuEntriesFollowTheCurrentRow) {
    List l;
    l.registry.setPresets({named("Built", true), named("Mine")});
    auto* menu = l.widget.findChild<QMenu*>("cropPresetMenu");
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->width(), 200);
    auto entries = [&] {
        // The entries are rebuilt when the menu is about to show. Invoking the signal by name
        // triggers that without opening a popup, so actions() has to be read afterwards.
        QMetaObject::invokeMethod(menu, "aboutToShow");
        QStringList out;
        for (QAction* a : menu->actions()) out << a->text();
        return out;
    };
    // Filling the list selects nothing, and without a current row only the import makes sense.
    EXPECT_EQ(entries(), QStringList{"Import preset"});
    l.view->setCurrentRow(l.row("Built"));
    EXPECT_EQ(entries(), (QStringList{"Import preset", "Export preset", "Duplicate preset"}));
    l.view->setCurrentRow(l.row("Mine"));
    QHeadCropProperties p;
    l.widget.setCurrentHeadCropProperties(&p);
    // Handing over a current crop also moves or clears the current row to match that crop, so the
    // row has to be chosen again before the entries are read.
    l.view->setCurrentRow(l.row("Mine"));
    EXPECT_EQ(entries(), (QStringList{"Import preset", "Export preset", "Copy preset settings",
                                      "Rename preset", "Duplicate preset"}));
    l.widget.setCurrentHeadCropProperties(nullptr);
    EXPECT_FALSE(entries().contains("Copy preset settings"));
}

TEST(CropPresetList, MarkingTheCurrentCrop) {
    List l;
    QList<SharedCropPreset> presets = builtIns();
    SharedCropPreset a = named("A"), b = named("B");
    // Two presets with the same rectangle, so that the choice between equal matches can be seen.
    a->cropSettings.cropRect = b->cropSettings.cropRect = QRectF(0.1, 0.1, 0.5, 0.5);
    presets << a << b;
    l.registry.setPresets(presets);
    QSignalSpy selected(&l.widget, &CropPresetWidget::presetSelected);
    QHeadCropProperties headshot = l.registry.preset("4x5 Headshot")->headCropProperties;
    // The properties are a copy, so the preset itself stays as it was. Top gap and type take no
    // part in the comparison: changing both still marks the headshot.
    headshot.targetHeadTopGap = 5;
    headshot.type = 2;
    l.widget.setCurrentHeadCropProperties(&headshot);
    ASSERT_TRUE(l.view->currentItem());
    EXPECT_EQ(l.view->currentItem()->text(), "4x5 Headshot");
    // One double step from 1.843 toward 2.0 is enough to lose the match, so the comparison has no
    // tolerance. The widget has to be told again after the change.
    headshot.headSize = std::nextafter(headshot.headSize, 2.0);
    l.widget.setCurrentHeadCropProperties(&headshot);
    EXPECT_FALSE(l.view->currentItem());
    CropSettings s;
    s.cropRect = QRectF(0.1, 0.1, 0.5, 0.5);
    l.view->setCurrentRow(l.row("B"));
    l.widget.setCurrentCropSettings(&s);
    EXPECT_EQ(l.view->currentItem()->text(), "B");  // the current match stays
    // Row 0 does not match the rectangle, so the search runs from the top and finds A before B.
    l.view->setCurrentRow(0);
    l.widget.setCurrentCropSettings(&s);
    EXPECT_EQ(l.view->currentItem()->text(), "A");
    l.widget.setCurrentCropSettings(nullptr);
    EXPECT_FALSE(l.view->currentItem());
    // Neither marking a row nor setting it from code counts as a choice by the user; otherwise
    // showing the current crop would apply a preset to it.
    EXPECT_EQ(selected.count(), 0);
}

TEST(CropPresetList, ImportGivesFreeNamesAndRejectsBadFiles) {
    List l;
    l.registry.setPresets(builtIns());
    QTemporaryDir dir;
    const QString file = dir.filePath("in.crop");
    ASSERT_TRUE(l.registry.preset("4x5 Headshot")->save(file));
    QString chosen = file;
    // The lambda returns chosen by reference, so assigning another path later redirects the next
    // import.
    l.widget.setFileChoosers([&](QWidget*, QString, QString, QString) { return chosen; }, nullptr);
    l.widget.importPreset();
    l.widget.importPreset();
    // The file carries the name of a built-in that is present. The first import therefore becomes
    // 2 and the second, finding 2 taken, becomes 3.
    ASSERT_TRUE(l.registry.preset("4x5 Headshot 2"));
    ASSERT_TRUE(l.registry.preset("4x5 Headshot 3"));
    EXPECT_FALSE(l.registry.preset("4x5 Headshot 2")->builtIn);
    EXPECT_EQ(QSettings().value("cropPresetSavePath").toString(),
              QFileInfo(file).canonicalFilePath());
    QFile bad(dir.filePath("bad.crop"));
    bad.open(QIODevice::WriteOnly);
    bad.write("<cropPreset><names>");
    bad.close();
    chosen = bad.fileName();
    const int before = l.registry.presets().size();
    QString message;
    answerMessageBox(&message);
    l.widget.importPreset();
    EXPECT_EQ(message, "Error importing crop preset / Cannot import selected file.");
    EXPECT_EQ(l.registry.presets().size(), before);
    // A failed import leaves the remembered path at the last file that did load.
    EXPECT_EQ(QSettings().value("cropPresetSavePath").toString(),
              QFileInfo(file).canonicalFilePath());
}

TEST(CropPresetList, ExportAddsTheExtensionAndReportsFailures) {
    List l;
    l.registry.setPresets(builtIns());
    QTemporaryDir dir;
    // Clears a path left by an earlier test, so the first proposal does not depend on the order in
    // which tests run.
    QSettings().remove("cropPresetSavePath");
    QString proposed;
    QString answer = dir.filePath("Portrait.CROP");
    l.widget.setFileChoosers(nullptr, [&](QWidget*, QString, QString start, QString) {
        proposed = start;
        return answer;
    });
    l.view->setCurrentRow(0);
    l.widget.exportSelectedPreset();
    EXPECT_TRUE(proposed.endsWith("/4x5 Portrait crop centered.crop"));
    // The extension is compared with case: .CROP does not count as .crop, so the suffix is added
    // behind it.
    EXPECT_TRUE(QFile::exists(dir.filePath("Portrait.CROP.crop")));
    answer = dir.filePath("Typed");
    l.widget.exportSelectedPreset();
    EXPECT_TRUE(QFile::exists(dir.filePath("Typed.crop")));
    // The proposal is made before the second file is written, so its folder comes from the first
    // export. The canonical path is compared because the temporary folder may be reached through a
    // link.
    EXPECT_EQ(proposed, QFileInfo(dir.filePath("Portrait.CROP.crop")).canonicalPath() +
                            "/4x5 Portrait crop centered.crop");
    const QString stored = QSettings().value("cropPresetSavePath").toString();
    // A folder occupies the target name, which makes the write fail whatever rights the test runs
    // with.
    QDir().mkpath(dir.filePath("taken.crop"));
    answer = dir.filePath("taken.crop");
    QString message;
    answerMessageBox(&message);
    l.widget.exportSelectedPreset();
    EXPECT_EQ(message, "Error exporting crop preset / Cannot export to file location.");
    EXPECT_EQ(QSettings().value("cropPresetSavePath").toString(), stored);
}

// Answers the next name dialog with name (or the proposed one) and, when asked, Replace.
void answerSave(QString name, QString* proposed) {
    QTimer::singleShot(0, [name, proposed] {
        auto* dialog = qobject_cast<SaveCropPresetDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        *proposed = dialog->presetName();
        // An empty name means that the dialog's own proposal is accepted.
        if (!name.isEmpty()) dialog->setPresetName(name);
        // Queued before the click on OK, since that click may open the replace question and block
        // inside it; the timer then runs in that dialog's loop. If no question appears, the name
        // check makes it do nothing.
        QTimer::singleShot(0, [] {
            auto* confirm = QApplication::activeModalWidget();
            if (confirm && confirm->objectName() == "DuplicateCropPresetDialog")
                qobject_cast<QDialog*>(confirm)->accept();
        });
        dialog->findChild<QPushButton*>("okButton")->click();
    });
}

TEST(CropPresetList, DuplicateProposesAFreeNameAndReplacesOnlyUserPresets) {
    List l;
    QList<SharedCropPreset> presets = builtIns();
    SharedCropPreset other = named("Other");
    // Takes the first name the duplicate would propose, which forces the number: Square low crop
    // new 2.
    presets << named("Square low crop new") << other;
    l.registry.setPresets(presets);
    l.view->setCurrentRow(l.row("Square low crop"));
    QString proposed;
    answerSave(QString(), &proposed);
    l.widget.duplicateSelectedPreset();
    EXPECT_EQ(proposed, "Square low crop new 2");
    ASSERT_TRUE(l.registry.preset("Square low crop new 2"));
    EXPECT_EQ(l.registry.preset("Square low crop new 2")->kind, CropPreset::HeadCropKind);

    l.view->setCurrentRow(l.row("Square low crop"));
    answerSave("Other", &proposed);
    l.widget.duplicateSelectedPreset();
    EXPECT_EQ(l.rows().count("Other"), 1);
    // Replacing writes into the existing object: the pointer held here since before the call shows
    // the copied kind and offset.
    EXPECT_EQ(other->kind, CropPreset::HeadCropKind);
    EXPECT_DOUBLE_EQ(other->headCropProperties.offY, 20);

    l.view->setCurrentRow(l.row("Other"));
    // Other now holds the values of Square low crop. Typing a built-in's name must not put them
    // into the headshot, so its head size stays 1.843 and the copy gets the next free name.
    answerSave("4x5 Headshot", &proposed);
    l.widget.duplicateSelectedPreset();
    EXPECT_DOUBLE_EQ(l.registry.preset("4x5 Headshot")->headCropProperties.headSize, 1.843);
    ASSERT_TRUE(l.registry.preset("4x5 Headshot 2"));
    EXPECT_FALSE(l.registry.preset("4x5 Headshot 2")->builtIn);
}

TEST(CropPresetList, CollapsedListAndTheDefaultPreset) {
    // Has to be stored before the widget is built, because the collapsed state is already in place
    // right after construction.
    QSettings().setValue("ShowCropPresetList", false);
    List l;
    auto* show = l.widget.findChild<QToolButton*>("showButton");
    // The window is never shown, so isVisible() would be false in any case; isHidden() tells
    // whether the list itself was hidden.
    EXPECT_TRUE(l.view->isHidden());
    EXPECT_FALSE(l.widget.findChild<QWidget*>("spacerWidget")->isHidden());
    EXPECT_EQ(show->arrowType(), Qt::RightArrow);
    l.registry.setPresets(builtIns());
    QSignalSpy selected(&l.widget, &CropPresetWidget::presetSelected);
    l.widget.setDefaultPreset();
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.first().first().value<SharedCropPreset>()->name(),
              "4x5 Portrait crop centered");
    // Choosing the default preset also unfolds the list and stores that state.
    EXPECT_FALSE(l.view->isHidden());
    EXPECT_TRUE(QSettings().value("ShowCropPresetList").toBool());
    CropPresetWidget empty;
    // This widget has no registry at all, so the call must cope with an empty list.
    empty.setDefaultPreset();  // nothing to pick
}

}  // namespace
