// The preset, group and panel menus: what they offer, export, clone, rename, delete, import.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <memory>

#include "CustomMenu.h"
#include "MessageBoxDialog.h"
#include "NameCollisionDialogs.h"
#include "NameDialog.h"
#include "Preset.h"
#include "PresetFile.h"
#include "PresetGroup.h"
#include "PresetGroupMenu.h"
#include "PresetInfoDialogs.h"
#include "PresetManager.h"
#include "PresetMenu.h"
#include "PresetWidgetMenu.h"
#include "QLMVParams.h"
#include "StyledInputs.h"
#include "ToolResources.h"
#include "presetfiles_support.h"
#include "presetlibrary_support.h"

namespace {

// A registry in a private presets folder: an AI model, two custom groups and a built-in one.
struct Library {
    // Members are built in declaration order and destroyed in reverse, so the folder is set up
    // before the manager exists and outlasts it. Keep it above the manager.
    PresetsFolder folder;
    // Holds the files that tests export to or import from, apart from the presets folder, so a
    // test can tell a group saved by the registry from its source file.
    QTemporaryDir files;
    PresetManager manager;
    // Plain pointers that Library itself does not delete. Once a test has deleted a group through
    // a menu, it looks the group up by name instead of using its pointer again.
    PresetGroup* model;
    PresetGroup* mine;
    PresetGroup* other;
    PresetGroup* system;
    Library() {
        // QSettings outlives a test, so a path stored by an earlier export would still be there.
        // The failed-export test relies on the key being absent at the start.
        QSettings().remove(QStringLiteral("presetSavePath"));
        model = makeGroup("Scenes", {"Portrait", "Landscape"});
        // The group import test writes a "Scenes" group with this same uid to get a twin of this
        // model, and one with another uid to get a mere namesake. Change the value in both places.
        model->setUuid(QStringLiteral("20211221"));
        mine = makeGroup("Mine", {"Alpha", "Beta"});
        other = makeGroup("Other", {"Gamma"});
        system = makeGroup("System", {"Fixed"}, true);
        system->setReadOnly(true);
        manager.setPresetGroups({system, model, mine, other});
        model->setCategoryGroup(true);
    }
    // Builds the path without creating anything, so it serves for export targets and for files
    // meant to be missing.
    QString file(const QString& name) const { return QDir(files.path()).filePath(name); }
};

// Script step for the dialogs that ask for a name. ASSERT_TRUE returns from this function alone:
// without an edit field the step ends before the click and the dialog stays unanswered.
void nameAndAccept(QWidget* dialog, const QString& name) {
    auto* edit = dialog->findChild<CustomLineEdit*>();
    ASSERT_TRUE(edit);
    edit->setText(name);
    clickButton(dialog, "okButton");
}

// Checks the two branches of the width rule: a floor of 170, and the widest text plus 45 once that
// is larger.
TEST(CustomMenu, WidthFollowsTheWidestText) {
    CustomMenu menu;
    menu.updateWidth();
    EXPECT_EQ(menu.width(), 170);
    menu.addAction(QStringLiteral("x"));
    menu.updateWidth();
    EXPECT_EQ(menu.width(), 170);
    // Texts up to 125 pixels stay at the floor, since 125 + 45 = 170. Sixty capital Ws pass that
    // as soon as one W is wider than about 2 pixels, so the test does not depend on a particular
    // font.
    const QString wide(60, QLatin1Char('W'));
    menu.addAction(wide);
    menu.updateWidth();
    // Measured with the menu's own font, because another font would give a different advance for
    // the same text.
    EXPECT_EQ(menu.width(), QFontMetrics(menu.font()).horizontalAdvance(wide) + 45);
}

// Runs the menu for a read-only and a writable group and compares the action texts in order, so
// moving an entry fails the test as well as adding or dropping one.
TEST(PresetMenu, WhatItOffers) {
    Library lib;
    struct Case {
        PresetGroup* group;
        // canUpdate and toApi go straight to the PresetMenu constructor; the remaining fields are
        // what is expected of the shown menu.
        bool canUpdate;
        bool toApi;
        QStringList texts;
        // Stays false as well when the update action is not in the menu, which is the case in both
        // rows of the built-in group.
        bool updateEnabled;
    };
    // The first two rows differ in toApi alone, which adds "Export to SDK" before "See info". The
    // last two differ in canUpdate alone: the update action is listed both times but is enabled
    // just in the second.
    const Case cases[] = {
        {lib.system,
         true,
         false,
         {"Set as default", "Export preset", "Clone preset", "See info"},
         false},
        {lib.system,
         true,
         true,
         {"Set as default", "Export preset", "Clone preset", "Export to SDK", "See info"},
         false},
        {lib.mine,
         false,
         false,
         {"Set as default", "Update with current settings", "Export preset", "Clone preset",
          "Rename preset", "Delete preset", "Show in File Manager", "See info"},
         false},
        {lib.mine,
         true,
         false,
         {"Set as default", "Update with current settings", "Export preset", "Clone preset",
          "Rename preset", "Delete preset", "Show in File Manager", "See info"},
         true},
    };
    for (const Case& c : cases) {
        PresetMenu menu(&lib.manager, c.canUpdate, c.toApi);
        QStringList seen;
        bool updateEnabled = false;
        // The menu has to be read while it is open, so this runs as a script step during
        // display(). Closing it lets display() return to the comparisons below.
        ModalScript script({[&](QWidget* open) {
            seen = actionTexts(open);
            for (QAction* action : open->actions())
                if (action->text() == "Update with current settings")
                    updateEnabled = action->isEnabled();
            open->close();
        }});
        // The first preset is "Fixed" in the built-in group and "Alpha" in the custom one.
        menu.display(QPoint(10, 10), c.group->presets()[0]);
        EXPECT_EQ(seen, c.texts);
        EXPECT_EQ(updateEnabled, c.updateEnabled);
        EXPECT_EQ(menu.objectName(), QStringLiteral("presetMenu"));
    }
    // A preset without a group gets no menu.
    PresetMenu menu(&lib.manager, true, true);
    // No script is set up here, so a menu that did open would have nothing to close it.
    menu.display(QPoint(10, 10), makePreset("Loose"));
    EXPECT_TRUE(menu.actions().isEmpty());
}

TEST(PresetMenu, SignalActions) {
    Library lib;
    SharedPreset alpha = lib.mine->presets()[0];
    PresetMenu menu(&lib.manager, true, true);
    QSignalSpy starred(&menu, &PresetMenu::presetStarred);
    ModalScript script({[](QWidget* m) { chooseAction(m, "Set as default"); }});
    menu.display(QPoint(10, 10), alpha);
    // An assertion that ends the test, because the next line indexes the first record and there
    // must be one.
    ASSERT_EQ(starred.count(), 1);
    EXPECT_EQ(starred[0][0].value<SharedPreset>(), alpha);
}

TEST(PresetMenu, ExportWritesTheFileAndRemembersItsFolder) {
    Library lib;
    SharedPreset alpha = lib.mine->presets()[0];
    // Slash and colon cannot be used freely in file names. The proposed file name has to drop
    // them, giving "abc", while the name stored inside the file keeps them.
    alpha->setName(QStringLiteral("a/b:c"), QStringLiteral("user"));
    PresetMenu menu(&lib.manager, true, false);
    QSignalSpy events(&menu, &PresetMenu::appEventGenerated);
    QString proposed;
    ModalScript script({[&](QWidget* dialog) {
        // Read before chooseFiles() replaces the selection, as this is the one moment the proposed
        // name can be seen.
        proposed = qobject_cast<QFileDialog*>(dialog)->selectedFiles().value(0);
        chooseFiles(dialog, {lib.file("Chosen.PRESET")});
    }});
    menu.exportPreset(alpha);
    EXPECT_EQ(QFileInfo(proposed).fileName(), QStringLiteral("abc.preset"));
    // The upper-case ending does not count as the extension, so "Chosen.PRESET" gets ".preset"
    // appended.
    const QString written = lib.file("Chosen.PRESET.preset");
    ASSERT_TRUE(QFileInfo::exists(written));
    // Reading the file back shows that a preset exported alone is stored without its group.
    PresetFile file = PresetFile::fromFile(written, false, false, false);
    EXPECT_TRUE(file.groups().isEmpty());
    ASSERT_EQ(file.ungroupedPresets().size(), 1);
    EXPECT_EQ(file.ungroupedPresets()[0]->name(), QStringLiteral("a/b:c"));
    // The setting holds the path of the file, not of its folder. Canonical paths are compared
    // because a temporary directory can be reached through a symbolic link.
    EXPECT_EQ(QSettings().value("presetSavePath").toString(),
              QFileInfo(written).canonicalFilePath());
    ASSERT_EQ(events.count(), 1);
    EXPECT_EQ(events[0][0].toByteArray(), QByteArray("presets"));
    EXPECT_EQ(events[0][1].toByteArray(), QByteArray("export"));
    EXPECT_EQ(presetmenus::startFolder(), QFileInfo(written).canonicalPath());
    // The folder itself still exists after this. Removing just the file is enough to make
    // startFolder() fall back to the desktop.
    QFile::remove(written);
    EXPECT_EQ(presetmenus::startFolder(),
              QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

TEST(PresetMenu, AFailedExportSaysSoAndRemembersNothing) {
    Library lib;
    // An ordinary file under this name makes "blocker/out.preset" impossible to create, so the
    // write fails whatever rights the user running the test has.
    writeBytes(lib.file("blocker"), "not a folder");
    PresetMenu menu(&lib.manager, true, false);
    QSignalSpy events(&menu, &PresetMenu::appEventGenerated);
    QString heading;
    ModalScript script(
        {[&](QWidget* dialog) { chooseFiles(dialog, {lib.file("blocker/out.preset")}); },
         [&](QWidget* box) {
             heading = box->windowTitle();
             clickButton(box, "OK");
         }});
    menu.exportPreset(lib.mine->presets()[0]);
    // Two steps done means that the file dialog was followed by a message box; a silent failure
    // would stop at one.
    EXPECT_EQ(script.done(), 2);
    EXPECT_EQ(events.count(), 0);
    // Library removed the key, so finding it here could come just from the failed export.
    EXPECT_FALSE(QSettings().contains("presetSavePath"));
}

TEST(PresetMenu, RenameKeepsTheScenesPointingAtThePreset) {
    Library lib;
    SharedPreset alpha = lib.mine->presets()[0];
    // Both scenes, Portrait and Landscape, point at the same preset, so a rename that updated the
    // first match and stopped would be caught.
    for (const SharedPreset& scene : lib.model->presets())
        lib.manager.setDefaultPresetForCategoryPreset(scene, alpha);
    PresetMenu menu(&lib.manager, true, false);
    QSignalSpy changed(&lib.manager, &PresetManager::presetChanged);
    ModalScript script({[](QWidget* dialog) { nameAndAccept(dialog, "Alpha renamed"); }});
    menu.renamePreset(alpha);
    EXPECT_EQ(alpha->name(), QStringLiteral("Alpha renamed"));
    // A lower bound: the test requires the change to be announced but does not fix how many
    // signals a rename sends.
    EXPECT_GE(changed.count(), 1);
    for (const SharedPreset& scene : lib.model->presets()) {
        // A scene refers to its default by name, so the rename must rewrite that text in the
        // scenes too. The lookup on the next line then has to find the same preset object through
        // the new name.
        EXPECT_EQ(scene->defaultPreset.presetName, QStringLiteral("Alpha renamed"));
        EXPECT_EQ(lib.manager.defaultPresetForCategoryPreset(scene), alpha);
    }
}

// Three attempts in order: a preset that a scene uses is refused, an unused one survives Cancel,
// and the same one goes once confirmed. The size checks between them show which attempt changed
// the group.
TEST(PresetMenu, DeleteAsksAndRefusesScenesDefaults) {
    Library lib;
    SharedPreset alpha = lib.mine->presets()[0];
    SharedPreset beta = lib.mine->presets()[1];
    lib.manager.setDefaultPresetForCategoryPreset(lib.model->presets()[0], alpha);
    PresetMenu menu(&lib.manager, true, false);
    {
        // Alpha is Portrait's default, so the usage dialog comes up in place of the question. Its
        // OK button just dismisses it, and the group still holds two presets afterwards.
        ModalScript script({[](QWidget* dialog) {
            EXPECT_TRUE(qobject_cast<PresetUsageDialog*>(dialog));
            clickButton(dialog, "presetUsageDialogOkButton");
        }});
        menu.deletePreset(alpha);
    }
    EXPECT_EQ(lib.mine->presets().size(), 2);
    {
        ModalScript script({[](QWidget* box) { clickButton(box, "Cancel"); }});
        menu.deletePreset(beta);
    }
    EXPECT_EQ(lib.mine->presets().size(), 2);
    {
        ModalScript script({[](QWidget* box) {
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Delete preset"));
            clickButton(box, "Delete preset");
        }});
        menu.deletePreset(beta);
    }
    EXPECT_EQ(presetNames(lib.mine), QStringList{"Alpha"});
}

// The lightness of a drawn area's most common colour (its background) and of its pixel that
// stands furthest from it (its text).
struct Ink {
    // Both values are qGray() results, from 0 for black to 255 for white.
    int background = 0;
    int text = 0;
};
// Counts the colours in the area, takes the most frequent as background and the one furthest from
// it in lightness as text. This needs no knowledge of the intended colours, but it does need the
// background to cover more pixels than any other single colour.
Ink inkIn(const QImage& shot, const QRect& area) {
    QHash<QRgb, int> counts;
    // Two pixels are trimmed from each side so that a frame is not taken for text, and the rest is
    // clipped to the picture so that pixel() stays in range. If no pixel is left, both results
    // stay at qGray(0) = 0 and the contrast check in the caller fails.
    const QRect inside = area.adjusted(2, 2, -2, -2) & shot.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) ++counts[shot.pixel(x, y)];
    // Colour 0 is a starting value: if it does not occur, counts.value() gives 0 for it and the
    // first counted colour replaces it.
    QRgb common = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(common)) common = it.key();
    Ink ink;
    ink.background = qGray(common);
    ink.text = ink.background;
    // Distance counts in both directions, so dark text on a light ground is found too. With a
    // background of 40 and pixels of 60 and 220, the distances are 20 and 180 and the text is 220.
    // Smoothed glyph edges lie between the two and do not win.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (std::abs(qGray(it.key()) - ink.background) > std::abs(ink.text - ink.background))
            ink.text = qGray(it.key());
    return ink;
}

// Each button and text of a shown box is light on dark, and so is the box.
void expectLightOnDark(QWidget* box, const char* which) {
    // The whole box is drawn once, children included, and the parts are then cut out of that one
    // picture. The box must already be shown and laid out, as visibility, positions and sizes are
    // read below.
    const QImage shot = box->grab().toImage();
    // A point near the corner, inside the frame and clear of the contents, stands for the box's
    // own background.
    const QRgb corner = shot.pixel(4, 4);
    EXPECT_LT(qGray(corner), 90) << which << ": the box is drawn dark";
    int checked = 0;
    QList<QWidget*> parts;
    for (QPushButton* button : box->findChildren<QPushButton*>()) parts << button;
    for (QLabel* label : box->findChildren<QLabel*>()) parts << label;
    for (QWidget* part : parts) {
        // The list holds buttons and labels and nothing else, so whatever is not a button can be
        // cast to a label.
        const bool hasText = qobject_cast<QPushButton*>(part)
                                 ? !static_cast<QPushButton*>(part)->text().isEmpty()
                                 : !static_cast<QLabel*>(part)->text().isEmpty();
        // A label that shows just an icon has no text and would fail the contrast check for no
        // reason; hidden parts are not in the picture.
        if (!part->isVisible() || !hasText) continue;
        // The part's position is mapped to the box's coordinates, because its own geometry is
        // relative to its direct parent.
        const Ink ink = inkIn(shot, QRect(part->mapTo(box, QPoint()), part->size()));
        EXPECT_LT(ink.background, 90) << which << ": " << part->objectName().toStdString();
        // The difference is signed on purpose: a background of 40 needs text above 150, and dark
        // text on a light ground gives a negative number and fails.
        EXPECT_GT(ink.text - ink.background, 110)
            << which << ": " << part->objectName().toStdString() << " text " << ink.text << " on "
            << ink.background;
        ++checked;
    }
    // Guards against a loop that skipped everything and so checked nothing. A message and one
    // button already make two.
    EXPECT_GE(checked, 2) << which;
}

TEST(MessageBoxes, TheDeleteAndImportBoxesDrawLightTextOnDarkButtons) {
    // The application's style sheet, as start-up installs it.
    const QString sheet = toolStyleSheet(QStringLiteral(":/Style/stylesheet.css"));
    // Checked before the application is touched: with an empty sheet the test would be judging the
    // default look.
    ASSERT_FALSE(sheet.isEmpty());
    // The sheet applies to the whole application and so to the tests that run afterwards, which is
    // why the old one is kept and put back at the end.
    const QString before = qApp->styleSheet();
    qApp->setStyleSheet(sheet);
    Library lib;
    PresetMenu menu(&lib.manager, true, false);
    {
        ModalScript script({[](QWidget* box) {
            expectLightOnDark(box, "delete preset");
            // The style keeps the buttons' fixed size.
            for (QPushButton* button : box->findChildren<QPushButton*>())
                if (button->isVisible())
                    EXPECT_EQ(button->size(), QSize(135, 32)) << button->text().toStdString();
            clickButton(box, "Cancel");
        }});
        menu.deletePreset(lib.mine->presets()[1]);
        // The checks sit inside the script step. If no box had opened they would not have run, and
        // the test would pass without this count.
        EXPECT_EQ(script.done(), 1);
    }
    {
        ModalScript script({[](QWidget* box) {
            EXPECT_TRUE(qobject_cast<QMessageBox*>(box));
            expectLightOnDark(box, "import result");
            clickButton(box, "OK");
        }});
        presetmenus::showImportResult(QStringLiteral(
            "<p>Your presets have been imported into the group(s):<ul><li>Mine</ul></p>"));
        EXPECT_EQ(script.done(), 1);
    }
    {
        // A question with standard buttons, as the unsaved-changes one, one caption long as a
        // translation's can be: each button as wide as its caption needs.
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Kestrum"),
                        QStringLiteral("photo.jpg has unsaved changes."), QMessageBox::NoButton);
        box.setInformativeText(
            QStringLiteral("Save the changes before closing? Changes you discard are lost."));
        for (QMessageBox::StandardButton b :
             {QMessageBox::Save, QMessageBox::Discard, QMessageBox::Cancel})
            box.addButton(b);
        // The caption can be replaced just after addButton(), which creates the button.
        box.button(QMessageBox::Discard)->setText(QStringLiteral("Discard the changes"));
        // Shown with show() and not exec(), so control comes straight back and the box can be
        // measured here without a script.
        box.show();
        // Sizes are final only after the window has been laid out and exposed; measured earlier,
        // the buttons could still have provisional widths.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        for (QPushButton* button : box.findChildren<QPushButton*>())
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        expectLightOnDark(&box, "unsaved changes");
    }
    qApp->setStyleSheet(before);
}

TEST(PresetMenu, CloneSavesThroughTheRegistryAndAnnouncesTheCopy) {
    Library lib;
    PresetMenu menu(&lib.manager, true, false);
    QSignalSpy cloned(&menu, &PresetMenu::presetCloned);
    ModalScript script({[](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Clone preset"));
        // The two boxes are told apart by object name, since the order in which findChildren()
        // lists them says nothing about their purpose.
        const auto combos = dialog->findChildren<QComboBox*>();
        for (QComboBox* box : combos)
            if (box->objectName() == "presetComboBox")
                box->setEditText(QStringLiteral("Gamma copy"));
            else if (box->objectName() == "groupComboBox")
                box->setEditText(QStringLiteral("Other"));
        clickButton(dialog, "saveButton");
    }});
    menu.clonePreset(lib.other->presets()[0]);
    ASSERT_EQ(cloned.count(), 1);
    // The copy comes after its source, and the source keeps its name.
    EXPECT_EQ(presetNames(lib.other), (QStringList{"Gamma", "Gamma copy"}));
    // The signal must carry the object that now sits in the group, so that a receiver can select
    // it, and not a second copy of it.
    EXPECT_EQ(cloned[0][0].value<SharedPreset>(), lib.other->presets()[1]);
}

TEST(PresetGroupMenu, OffersFollowTheReadOnlyFlagAndCloneIsWritable) {
    Library lib;
    // Sets the flag on the preset as well as on its group. The clone has to clear both levels, or
    // the copy would be writable as a group with a locked preset inside.
    lib.system->presets()[0]->readonly = true;
    {
        PresetGroupMenu menu(&lib.manager);
        QStringList seen;
        // Two steps for one display() call: choosing the action closes the menu and opens the name
        // dialog, which the second step answers.
        ModalScript script({[&](QWidget* m) {
                                seen = actionTexts(m);
                                chooseAction(m, "Clone group");
                            },
                            [](QWidget* dialog) { nameAndAccept(dialog, "System copy"); }});
        menu.display(QPoint(10, 10), lib.system);
        EXPECT_EQ(seen, (QStringList{"Export group", "Clone group"}));
    }
    // The menu does not return the copy, so it is fetched by the name typed into the dialog. That
    // also shows it was registered.
    PresetGroup* copy = lib.manager.group(QStringLiteral("System copy"));
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->isReadOnly());
    EXPECT_TRUE(copy->isErasable());
    EXPECT_TRUE(copy->isAppendable());
    EXPECT_FALSE(copy->system);
    EXPECT_FALSE(copy->presets()[0]->readonly);
    EXPECT_FALSE(copy->presets()[0]->system);

    PresetGroupMenu menu(&lib.manager);
    QStringList seen;
    ModalScript script({[&](QWidget* m) {
        seen = actionTexts(m);
        m->close();
    }});
    menu.display(QPoint(10, 10), lib.mine);
    // A writable group gets the two offers of the read-only one plus three that change or locate
    // it.
    EXPECT_EQ(seen, (QStringList{"Export group", "Clone group", "Rename group", "Delete group",
                                 "Show in File Manager"}));
}

TEST(PresetGroupMenu, RenameRepointsScenesAndDeleteAsks) {
    Library lib;
    // Makes Portrait depend on "Gamma" in "Other", which matters twice: the rename must update the
    // scene, and the delete must be refused.
    lib.manager.setDefaultPresetForCategoryPreset(lib.model->presets()[0], lib.other->presets()[0]);
    PresetGroupMenu menu(&lib.manager);
    {
        ModalScript script({[](QWidget* dialog) { nameAndAccept(dialog, "Others"); }});
        menu.renameGroup(lib.other);
    }
    EXPECT_EQ(lib.other->name(QString()), QStringLiteral("Others"));
    // A scene's default is stored as group name and preset name, so renaming the group alone would
    // already break the reference.
    EXPECT_EQ(lib.model->presets()[0]->defaultPreset.groupName, QStringLiteral("Others"));
    {
        // Group deletion has the same guard as preset deletion: one scene using one of its presets
        // is enough to bring up the usage dialog. Here it is closed, not confirmed, and the group
        // must still be there.
        ModalScript script({[](QWidget* dialog) {
            EXPECT_TRUE(qobject_cast<PresetUsageDialog*>(dialog));
            dialog->close();
        }});
        menu.deleteGroup(lib.other);
    }
    EXPECT_TRUE(lib.manager.group(QStringLiteral("Others")));
    {
        // No scene uses a preset of "Mine", so the plain question appears and its confirming
        // button deletes the group.
        ModalScript script({[](QWidget* box) { clickButton(box, "Delete group"); }});
        menu.deleteGroup(lib.mine);
    }
    EXPECT_FALSE(lib.manager.group(QStringLiteral("Mine")));
}

TEST(PresetGroupMenu, ExportHoldsTheGroupAlone) {
    Library lib;
    PresetGroupMenu menu(&lib.manager);
    // The name is chosen without an extension; the export adds it, which is why the file is read
    // back as "mine.preset".
    ModalScript script({[&](QWidget* dialog) { chooseFiles(dialog, {lib.file("mine")}); }});
    menu.exportGroup(lib.mine);
    PresetFile file = PresetFile::fromFile(lib.file("mine.preset"), false, false, false);
    EXPECT_EQ(groupNames(file.groups()), QStringList{"Mine"});
    EXPECT_EQ(file.groups()[0]->presets().size(), 2);
    EXPECT_TRUE(file.ungroupedPresets().isEmpty());
    // The groups read from a file are plain pointers that no manager has taken over here, so the
    // test frees them.
    qDeleteAll(file.groups());
}

TEST(PresetWidgetMenu, CreateGroupAddsAnEmptyWritableGroup) {
    Library lib;
    PresetWidgetMenu menu(&lib.manager);
    // The actions are in place as soon as the menu is constructed, so they can be read without
    // opening it.
    EXPECT_EQ(actionTexts(&menu), (QStringList{"Create new group", "Import preset/group"}));
    ModalScript script({[](QWidget* dialog) { nameAndAccept(dialog, "Fresh"); }});
    menu.createGroup();
    PresetGroup* fresh = lib.manager.group(QStringLiteral("Fresh"));
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->presets().isEmpty());
    EXPECT_FALSE(fresh->isReadOnly());
}

// A file with exactly one ungrouped preset is imported through the dialog that also saves presets,
// where the group is picked; a result box follows.
TEST(PresetWidgetMenu, OneLoosePresetGoesThroughTheSaveDialog) {
    Library lib;
    writeBytes(lib.file("one.preset"), presetFileText({}, {"Imported"}));
    PresetWidgetMenu menu(&lib.manager);
    QSignalSpy events(&menu, &PresetWidgetMenu::appEventGenerated);
    QString resultText;
    ModalScript script({[](QWidget* dialog) {
                            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Import preset"));
                            // Types the group name into the editable box, and the import must
                            // resolve it to the existing group.
                            dialog->findChild<QComboBox*>("groupComboBox")->setEditText("Other");
                            clickButton(dialog, "saveButton");
                        },
                        [&](QWidget* box) {
                            resultText = qobject_cast<QMessageBox*>(box)->text();
                            clickButton(box, "OK");
                        }});
    menu.importFiles({lib.file("one.preset")});
    EXPECT_EQ(presetNames(lib.other), (QStringList{"Gamma", "Imported"}));
    // Just the opening tag and the name are matched, so the check does not depend on how the list
    // item is closed.
    EXPECT_TRUE(resultText.contains(QStringLiteral("<li>Other")));
    EXPECT_EQ(events.count(), 1);
}

TEST(PresetWidgetMenu, SeveralLoosePresetsGoIntoTheSelectedGroupAskingOnClashes) {
    Library lib;
    writeBytes(lib.file("a.preset"), presetFileText({}, {"ALPHA", "New one"}));
    writeBytes(lib.file("b.preset"), presetFileText({}, {"beta"}));
    PresetWidgetMenu menu(&lib.manager);
    // Four dialogs for three presets. The target "mINE" is matched to "Mine" regardless of case.
    // "ALPHA" clashes with "Alpha" and is skipped, "New one" goes in without a question, and
    // "beta" clashes with "Beta" and is saved under the offered free name, "beta 1". The last step
    // closes the result box.
    ModalScript script({[](QWidget* dialog) {
                            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Import presets"));
                            dialog->findChild<QComboBox*>("groupComboBox")->setEditText("mINE");
                            clickButton(dialog, "okButton");
                        },
                        [](QWidget* dialog) { clickButton(dialog, "skipButton"); },
                        [](QWidget* dialog) { clickButton(dialog, "saveAsButton"); },
                        [](QWidget* box) { clickButton(box, "OK"); }});
    menu.importFiles({lib.file("a.preset"), lib.file("b.preset")});
    EXPECT_EQ(presetNames(lib.mine), (QStringList{"Alpha", "Beta", "New one", "beta 1"}));
}

TEST(PresetWidgetMenu, OverwriteKeepsTheExistingPresetAndItsScenes) {
    Library lib;
    SharedPreset gamma = lib.other->presets()[0];
    SharedPreset portrait = lib.model->presets()[0];
    lib.manager.setDefaultPresetForCategoryPreset(portrait, gamma);
    SharedPreset imported = makePreset("GAMMA");
    // A value that marks the imported settings, so that they can be recognised later in the scene.
    imported->paramsStack()->params[0].contrast = 55;
    PresetWidgetMenu menu(&lib.manager);
    ModalScript script({[](QWidget* dialog) { clickButton(dialog, "overwriteButton"); }});
    // Called directly, without a file, so the clash dialog is the one window to answer.
    EXPECT_TRUE(menu.importIntoGroup(imported, lib.other));
    EXPECT_EQ(lib.other->presets().size(), 1);
    // Overwriting changes the existing object in place. Replacing it with the imported one would
    // leave the scene and other holders of the pointer with a preset outside the group.
    EXPECT_EQ(lib.other->presets()[0], gamma);
    // The imported spelling wins, although the two names were treated as equal.
    EXPECT_EQ(gamma->name(), QStringLiteral("GAMMA"));
    EXPECT_EQ(gamma->group.data(), lib.other);
    EXPECT_EQ(lib.manager.defaultPresetForCategoryPreset(portrait), gamma);
    // The new settings must also reach the scene that uses the preset, whose own parameters are
    // read here.
    EXPECT_EQ(portrait->paramsStack()->params[0].contrast, 55);
}

TEST(PresetWidgetMenu, GroupImportsCombineRenameAndDropAiTwins) {
    Library lib;
    // Four cases in one file: a group clashing by name in another case, an AI model with the uid
    // of the existing one, a model with the same name but another uid, and a new group.
    writeBytes(lib.file("groups.preset"), presetFileText({{"MINE", {"alpha", "Delta"}},
                                                          {"Scenes", {"Portrait"}, "20211221"},
                                                          {"Scenes", {"Other"}, "5000200"},
                                                          {"Brand new", {"x"}}}));
    SceneEngine engine;
    ASSERT_TRUE(engine.loaded()) << "the scene engine of the AI engine library did not load";
    PresetWidgetMenu menu(&lib.manager);
    QString resultText;
    // Combine asks nothing more: clashes take the free name.
    ModalScript script({[](QWidget* dialog) {
                            EXPECT_TRUE(qobject_cast<GroupNameCollisionDialog*>(dialog));
                            clickButton(dialog, "combineButton");
                        },
                        [&](QWidget* box) {
                            resultText = qobject_cast<QMessageBox*>(box)->text();
                            clickButton(box, "OK");
                        }});
    const int before = lib.manager.groups().size();
    menu.importFiles({lib.file("groups.preset")});
    // "alpha" clashes with "Alpha" and becomes "alpha 1", while "Delta" is free and keeps its
    // name. Both follow the presets already there, in file order.
    EXPECT_EQ(presetNames(lib.mine), (QStringList{"Alpha", "Beta", "alpha 1", "Delta"}));
    // The presets came from another group object, so their back pointers must have been moved to
    // the group that now holds them.
    for (const SharedPreset& preset : lib.mine->presets())
        EXPECT_EQ(preset->group.data(), lib.mine);
    // The AI twin is dropped; the same name with another uid and the new group are added.
    EXPECT_EQ(lib.manager.groups().size(), before + 2);
    EXPECT_TRUE(lib.manager.group(QStringLiteral("Brand new")));
    // One entry each for the combined group, the second "Scenes" and the new group; the dropped
    // twin is not reported.
    EXPECT_EQ(resultText.count(QStringLiteral("<li>")), 3);
    EXPECT_TRUE(resultText.contains(QStringLiteral("<li>Mine")));
    EXPECT_TRUE(resultText.contains(QStringLiteral("<li>Brand new")));
    // Objects released with deleteLater() wait for an event loop, and the test does not return to
    // one. This deletes them now, while the library is still alive.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(PresetWidgetMenu, UnreadableFilesAreNamedAndTheRestImports) {
    Library lib;
    // The second group breaks off: the first is kept read-only.
    QByteArray truncated = presetFileText({{"Kept", {"k"}}, {"Broken", {"b"}}});
    // Cuts the last 40 bytes, which ends the text inside the second group and leaves the first one
    // whole.
    truncated.chop(40);
    writeBytes(lib.file("truncated.preset"), truncated);
    PresetWidgetMenu menu(&lib.manager);
    QSignalSpy events(&menu, &PresetWidgetMenu::appEventGenerated);
    QString problems;
    // The box naming the problem files comes first and the result box second, so the order of the
    // steps matters. The cast relies on the first being a MessageBoxDialog.
    ModalScript script({[&](QWidget* box) {
                            problems = static_cast<MessageBoxDialog*>(box)->message();
                            clickButton(box, "OK");
                        },
                        [](QWidget* box) { clickButton(box, "OK"); }});
    // The first path was not written to, so one file cannot be opened and the other can be read
    // just in part; the import has to go on after the first.
    menu.importFiles({lib.file("missing.preset"), lib.file("truncated.preset")});
    EXPECT_EQ(events.count(), 2);
    EXPECT_TRUE(problems.contains(QStringLiteral("missing.preset")));
    EXPECT_TRUE(problems.contains(QStringLiteral("truncated.preset")));
    PresetGroup* kept = lib.manager.group(QStringLiteral("Kept"));
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->isReadOnly());
    // Written alone into the presets folder, still read-only; the source is not copied.
    ASSERT_FALSE(kept->fileName().isEmpty());
    // Canonical paths on both sides, so that a symbolic link in the temporary path does not make
    // equal folders look different.
    EXPECT_EQ(QFileInfo(kept->fileName()).canonicalPath(), QDir(lib.folder.path()).canonicalPath());
    EXPECT_FALSE(QFileInfo::exists(QDir(lib.folder.path()).filePath("truncated.preset")));
    // Reads the saved copy to show that it holds the intact group and nothing of the broken one.
    PresetFile back = PresetFile::fromFile(kept->fileName(), false, false, false);
    EXPECT_EQ(groupNames(back.groups()), QStringList{"Kept"});
    qDeleteAll(back.groups());
}

}  // namespace

#include "SceneDetectionWidgetMenu.h"

namespace {

TEST(SceneDetectionWidgetMenu, ActionsFollowTheSelectedModelAndNeverDuplicate) {
    Library lib;
    PresetGroup* selected = lib.model;
    lib.model->system = true;
    // The menu gets a function, not a group, and asks it for the selection. It captures the
    // variable by reference, so assigning to it below switches the model the same menu works on.
    SceneDetectionWidgetMenu menu([&] { return selected; }, &lib.manager);
    QStringList first, second;
    {
        ModalScript script({[&](QWidget* m) {
            first = actionTexts(m);
            m->close();
        }});
        menu.exec(QPoint(5, 5));
    }
    // With the system flag set, the model can be exported and cloned but not renamed or deleted.
    EXPECT_EQ(first, (QStringList{"Export AI model", "Import AI model", "Clone AI model"}));
    QSignalSpy cloned(&menu, &SceneDetectionWidgetMenu::groupCloned);
    {
        ModalScript script({[](QWidget* m) { chooseAction(m, "Clone AI model"); },
                            [](QWidget* dialog) { nameAndAccept(dialog, "My scenes"); }});
        menu.exec(QPoint(5, 5));
    }
    ASSERT_EQ(cloned.count(), 1);
    // From here on the menu works on the clone, which is not a system model and so gets the two
    // further actions.
    selected = cloned[0][0].value<PresetGroup*>();
    EXPECT_FALSE(selected->system);
    // Opened twice on the same object: if the actions were added again without clearing the old
    // ones, the second round would list them double.
    for (int i = 0; i < 2; ++i) {
        ModalScript script({[&](QWidget* m) {
            second = actionTexts(m);
            m->close();
        }});
        menu.exec(QPoint(5, 5));
        EXPECT_EQ(second, (QStringList{"Export AI model", "Import AI model", "Clone AI model",
                                       "Rename AI model", "Delete AI model"}));
    }
}

TEST(SceneDetectionWidgetMenu, ExportClearsDefaultsAndImportRenamesFreely) {
    Library lib;
    SceneEngine engine;
    ASSERT_TRUE(engine.loaded()) << "the scene engine of the AI engine library did not load";
    // Gives the live model a default that points into "Mine", a group that need not exist where
    // the file is imported. The export has to leave it out.
    lib.manager.setDefaultPresetForCategoryPreset(lib.model->presets()[0], lib.mine->presets()[0]);
    SceneDetectionWidgetMenu menu([&] { return lib.model; }, &lib.manager);
    {
        ModalScript script({[&](QWidget* dialog) {
            EXPECT_EQ(
                QFileInfo(qobject_cast<QFileDialog*>(dialog)->selectedFiles().value(0)).fileName(),
                QStringLiteral("Scenes.preset"));
            chooseFiles(dialog, {lib.file("model.preset")});
        }});
        menu.exportGroup();
    }
    // Clearing applies to what is written; the model in the library keeps its default.
    EXPECT_EQ(lib.model->presets()[0]->defaultPreset.groupName, QStringLiteral("Mine"));
    // The exported file also holds an ordinary group, which the import ignores.
    PresetFile exported = PresetFile::fromFile(lib.file("model.preset"), false, false, false);
    ASSERT_EQ(exported.groups().size(), 1);
    for (const SharedPreset& scene : exported.groups()[0]->presets())
        EXPECT_EQ(scene->defaultPreset.type, PresetType::none);
    // Held by a unique_ptr because the PresetFile is not relied on to free it. The group read from
    // the file is deleted by hand below, and deleting all of the file's groups there would free
    // this one twice.
    std::unique_ptr<PresetGroup> plain(makeGroup("Plain", {"p"}));
    exported.setGroups({exported.groups()[0], plain.get()});
    ASSERT_TRUE(exported.save(lib.file("both.preset"), true));
    delete exported.groups()[0];

    // The first import finds "Scenes" taken and becomes "Scenes-2". Before the second, that one is
    // respelt "sCENES-2", so the search for a free number must ignore case to reach "Scenes-3".
    // The strings here just tell the two rounds apart; the resulting name is checked after the
    // loop.
    for (const char* expected : {"Scenes-2", "sCENES-3"}) {
        if (QLatin1String(expected) == QLatin1String("sCENES-3"))
            lib.manager.group(QStringLiteral("Scenes-2"))
                ->setName(QStringLiteral("sCENES-2"), "user");
        QString text;
        ModalScript script({[&](QWidget* box) {
            text = qobject_cast<QMessageBox*>(box)->text();
            clickButton(box, "OK");
        }});
        menu.importFiles({lib.file("both.preset")});
        EXPECT_TRUE(text.contains(QStringLiteral("<li>Scenes-")));
    }
    PresetGroup* second = lib.manager.group(QStringLiteral("Scenes-3"));
    ASSERT_TRUE(second);
    EXPECT_FALSE(lib.manager.group(QStringLiteral("Plain")));
    // The defaults cleared on export must not come back through the import.
    for (const SharedPreset& scene : second->presets())
        EXPECT_NE(scene->defaultPreset.groupName, QStringLiteral("Mine"));
}

TEST(SceneDetectionWidgetMenu, DeleteAsksAndMovesTheCurrentModelFirst) {
    Library lib;
    PresetGroup* copy = lib.manager.cloneGroup(lib.model, QStringLiteral("Copy"));
    // Makes the clone the current model, so that deleting it forces the manager to choose another.
    lib.manager.setCategoryPresetGroup(copy);
    SceneDetectionWidgetMenu menu([&] { return copy; }, &lib.manager);
    {
        ModalScript script({[](QWidget* box) { clickButton(box, "Cancel"); }});
        menu.deleteGroup();
    }
    EXPECT_TRUE(lib.manager.group(QStringLiteral("Copy")));
    {
        ModalScript script({[](QWidget* box) { clickButton(box, "Delete model"); }});
        menu.deleteGroup();
    }
    EXPECT_FALSE(lib.manager.group(QStringLiteral("Copy")));
    // The manager must not be left pointing at the deleted group; the original model takes its
    // place.
    EXPECT_EQ(lib.manager.categoryPresetGroup(), lib.model);
}

}  // namespace
