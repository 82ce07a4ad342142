// The naming, collision, information, overwrite, usage, save and select-group dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "GroupDialogs.h"
#include "MessageBoxDialog.h"
#include "NameCollisionDialogs.h"
#include "NameDialog.h"
#include "Preset.h"
#include "PresetGroup.h"
#include "PresetInfoDialogs.h"
#include "PresetManager.h"
#include "PresetUsageTableWidget.h"
#include "StyledInputs.h"
#include "presetlibrary_support.h"

namespace {

// Looks a widget up by object name anywhere below the dialog, since findChild searches
// recursively. A miss is reported with EXPECT, because ASSERT cannot be used in a function that
// returns a value, so a null pointer still reaches the caller and dereferencing it ends the run
// after the message. The object names are therefore part of what these tests pin.
template <typename T>
T* child(QWidget* dialog, const char* name) {
    T* found = dialog->findChild<T*>(QLatin1String(name));
    EXPECT_TRUE(found) << name;
    return found;
}

QString errorText(QWidget* dialog) {
    return child<QLabel>(dialog, "errorLabel")->text();
}

// Types into the line edit as a user does (textEdited), replacing its text.
void typeText(QLineEdit* edit, const QString& text) {
    // Selecting everything first lets one Backspace clear the field. Real key events pass through
    // the validator, which setText() does not consult.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// Runs exec() and acts once the dialog is shown.
int runWith(QDialog& dialog, const std::function<void()>& action) {
    // The timer is queued before exec() starts its event loop, so the action runs inside that
    // loop. The action has to close the dialog by a button, a key or reject(), otherwise exec()
    // never returns and the test hangs. The result is the raw code of exec(), which some dialogs
    // here extend beyond Accepted and Rejected.
    QTimer::singleShot(0, &dialog, action);
    return dialog.exec();
}

// Acts on the next modal dialog that opens, from inside its exec().
void onNextModal(const std::function<void(QDialog*)>& action) {
    // Call this just before the click that opens the box: the click blocks in a nested exec(), and
    // that loop fires the timer. The action is captured by value because the function object
    // passed in is usually a temporary that is gone by then.
    QTimer::singleShot(0, [action] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // The assertion leaves only this lambda, so without a modal dialog the action is skipped
        // and the test goes on. Callers that must know the action ran count it themselves.
        ASSERT_TRUE(modal);
        action(modal);
    });
}

// A registry with an AI model, two ordinary groups and scene defaults.
struct Registry {
    PresetManager manager;
    PresetGroup* model;
    PresetGroup* plain;
    PresetGroup* other;
    // Preset indexes used throughout the tests follow the order of the names given here, so
    // presets()[0] of the first group is Portrait and presets()[1] is Landscape.
    Registry() {
        model = makeGroup("Scenes", {"Portrait", "Landscape", "Night"});
        model->setUuid(QStringLiteral("20211221"));
        plain = makeGroup("Mine", {"Alpha", "Beta"});
        other = makeGroup("Other", {"Gamma"});
        manager.setPresetGroups({model, plain, other});
        model->setCategoryGroup(true);
        // Portrait and Night use Alpha, Landscape uses Beta.
        manager.setDefaultPresetForCategoryPreset(model->presets()[0], plain->presets()[0]);
        // The three links give the counts that later tests rely on: Alpha serves two scenes and
        // Beta one, so the group Mine serves three, while Gamma serves none.
        manager.setDefaultPresetForCategoryPreset(model->presets()[1], plain->presets()[1]);
        manager.setDefaultPresetForCategoryPreset(model->presets()[2], plain->presets()[0]);
    }
};

// The list as the dialogs print it at the end of the message. The two inverted marks are written
// as escapes, so the expected text does not depend on the encoding of the source file.
const QString kIllegal = QStringLiteral("'!*,?|\u00A1\u00BF<>\\/:;");

// Runs validate() on dialogs that are never shown, one table row at a time. Each row gives the
// state before the edit, the new text and the exact message.
TEST(NameDialog, RulesInOrderWithTheMessagesOfEachType) {
    Registry r;
    struct Case {
        NameDialog::Type type;
        NameDialog::Mode mode;
        // For a rename this is the present name of the item, the one left out when duplicates are
        // searched.
        QString initial;
        QString typed;
        QString message;  // empty: accepted
    };
    // The longest name that passes. The table tries it at 255 characters and again with one more,
    // 256, so the limit is pinned from both sides.
    const QString longName(255, QLatin1Char('a'));
    // The rows also fix the order of the rules. Three hundred blanks break both the length rule
    // and the rule on blanks, and the length message is the one expected, so length has to be
    // tested before the characters.
    const Case cases[] = {
        {NameDialog::TypeGroup, NameDialog::ModeCreate, "", "", "The group name cannot be empty"},
        {NameDialog::TypePreset, NameDialog::ModeRename, "Alpha", "",
         "The preset name cannot be empty"},
        {NameDialog::TypeAIModel, NameDialog::ModeClone, "", "",
         "The AI model name cannot be empty"},
        {NameDialog::TypeGroup, NameDialog::ModeCreate, "", longName, ""},
        {NameDialog::TypeGroup, NameDialog::ModeCreate, "", longName + "a",
         "The group name cannot be longer than 255 characters"},
        // Only the first failing rule speaks.
        {NameDialog::TypeGroup, NameDialog::ModeCreate, "", QString(300, QLatin1Char(' ')),
         "The group name cannot be longer than 255 characters"},
        // Groups and AI models share one scope.
        {NameDialog::TypeGroup, NameDialog::ModeCreate, "", "sCENES",
         "A group or AI model with this name already exists."},
        {NameDialog::TypeAIModel, NameDialog::ModeClone, "", "mine",
         "An AI model or group with this name already exists."},
        {NameDialog::TypePreset, NameDialog::ModeRename, "Alpha", "BETA",
         "A preset with this name already exists."},
        // A renamed item is outside its own scope: a change of letter case passes.
        {NameDialog::TypeGroup, NameDialog::ModeRename, "Mine", "MINE", ""},
        {NameDialog::TypePreset, NameDialog::ModeRename, "Alpha", "alpha", ""},
        {NameDialog::TypeGroup, NameDialog::ModeRename, "Mine", "other",
         "A group or AI model with this name already exists."},
        // What the sanitizer changes: listed characters, blanks, a leading dot, the caret.
        {NameDialog::TypeGroup, NameDialog::ModeCreate, "", "a/b",
         "The group name cannot contain any of these characters:\n" + kIllegal},
        {NameDialog::TypeGroup, NameDialog::ModeCreate, "", "trailing ",
         "The group name cannot contain any of these characters:\n" + kIllegal},
        {NameDialog::TypeGroup, NameDialog::ModeCreate, "", "two  blanks",
         "The group name cannot contain any of these characters:\n" + kIllegal},
        {NameDialog::TypePreset, NameDialog::ModeRename, "Alpha", ".dot",
         "The preset name cannot contain any of these characters:\n" + kIllegal},
        {NameDialog::TypeAIModel, NameDialog::ModeRename, "Scenes", "a^b",
         "The AI model name cannot contain any of these characters:\n" + kIllegal},
        {NameDialog::TypeGroup, NameDialog::ModeCreate, "", "Fine name", ""},
    };
    // A new dialog for each row keeps the error state of one row from leaking into the next.
    for (const Case& c : cases) {
        NameDialog dialog(c.type, c.mode, &r.manager, c.initial, QString());
        // Preset names are compared within this group: BETA is refused because Mine holds Beta.
        // The group and AI model rows find their twins in the manager instead.
        dialog.setPresetGroup(r.plain);
        auto* edit = child<CustomLineEdit>(&dialog, "nameLineEdit");
        // Edits alone are not tested until OK has been pressed once, so the rules are run by the
        // explicit validate() below.
        edit->setText(c.typed);
        // Four signs have to agree for every row: the return value, the message, the error mark of
        // the edit and the state of the OK button. The typed text is streamed so that a failure
        // names its row.
        EXPECT_EQ(dialog.validate(), c.message.isEmpty()) << c.typed.toStdString();
        EXPECT_EQ(errorText(&dialog), c.message) << c.typed.toStdString();
        EXPECT_EQ(edit->hasError(), !c.message.isEmpty());
        EXPECT_EQ(child<QPushButton>(&dialog, "okButton")->isEnabled(), c.message.isEmpty());
    }
}

TEST(NameDialog, NothingIsTestedBeforeTheFirstOkThenEveryEditTests) {
    Registry r;
    NameDialog dialog(NameDialog::TypeGroup, NameDialog::ModeCreate, &r.manager, QString(),
                      QString());
    auto* ok = child<QPushButton>(&dialog, "okButton");
    auto* edit = child<CustomLineEdit>(&dialog, "nameLineEdit");
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_TRUE(errorText(&dialog).isEmpty());
    typeText(edit, "Mine");  // a duplicate, but not tested yet
    EXPECT_FALSE(dialog.hasError());

    const int result = runWith(dialog, [&] {
        // The refused click must leave the dialog open. It also switches it to testing on each
        // edit, which the single key typed below relies on.
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(errorText(&dialog),
                  QStringLiteral("A group or AI model with this name already exists."));
        EXPECT_FALSE(ok->isEnabled());
        // The caret still stands behind the typed text, so the key appends to Mine instead of
        // replacing it.
        QTest::keyClick(edit, Qt::Key_2);  // "Mine2" passes at once
        EXPECT_FALSE(dialog.hasError());
        EXPECT_TRUE(ok->isEnabled());
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(dialog.name(), QStringLiteral("Mine2"));
}

TEST(NameDialog, TextsOfEachTypeAndModeAndTheInfoLine) {
    Registry r;
    struct Case {
        NameDialog::Type type;
        NameDialog::Mode mode;
        const char* title;
        const char* caption;
        const char* button;
    };
    const Case cases[] = {
        {NameDialog::TypeAIModel, NameDialog::ModeClone, "Clone AI model", "New AI model name",
         "Clone AI model"},
        {NameDialog::TypeAIModel, NameDialog::ModeRename, "Rename AI model", "AI model name",
         "Rename"},
        {NameDialog::TypeGroup, NameDialog::ModeCreate, "Create new group", "New group name",
         "Create group"},
        {NameDialog::TypeGroup, NameDialog::ModeClone, "Clone group", "New group name",
         "Clone group"},
        {NameDialog::TypeGroup, NameDialog::ModeRename, "Rename group", "Group name", "Rename"},
        {NameDialog::TypePreset, NameDialog::ModeRename, "Rename preset", "Preset name", "Rename"},
        {NameDialog::TypePreset, NameDialog::ModeCreate, "Title", "Caption", "OK"},
    };
    for (const Case& c : cases) {
        NameDialog dialog(c.type, c.mode, &r.manager, QString(), QString());
        EXPECT_EQ(dialog.windowTitle(), QLatin1String(c.title));
        EXPECT_EQ(child<QLabel>(&dialog, "captionLabel")->text(), QLatin1String(c.caption));
        EXPECT_EQ(child<QPushButton>(&dialog, "okButton")->text(), QLatin1String(c.button));
        // The width has to be right straight after construction, as these dialogs are never shown.
        EXPECT_EQ(dialog.width(), 425);
    }
    NameDialog bare(NameDialog::TypeGroup, NameDialog::ModeCreate, &r.manager, QString(),
                    QString());
    NameDialog informed(NameDialog::TypeAIModel, NameDialog::ModeClone, &r.manager, QString(),
                        QStringLiteral("You must first create a copy."));
    // isVisible() is true only when a widget and all its ancestors are shown. Without these calls
    // the check on the bare dialog would pass for the wrong reason and the one on the informed
    // dialog would fail.
    bare.show();
    informed.show();
    EXPECT_FALSE(child<QLabel>(&bare, "infoLabel")->isVisible());
    EXPECT_TRUE(child<QLabel>(&informed, "infoLabel")->isVisible());
    // The info line must take up room of its own and not merely count as visible, hence the
    // comparison of the heights.
    EXPECT_GT(informed.height(), bare.height() + 22);
}

TEST(PresetNameCollisionDialog, UniqueNameSkipsTakenNamesInAnyCase) {
    Registry r;
    // Mine now holds Alpha, Beta and "alpha 1". Numbering starts at 1, but "Alpha 1" equals "alpha
    // 1" when case is ignored, so 2 is the first free number.
    r.plain->appendPreset(makePreset("alpha 1"));
    SharedPreset incoming = makePreset("Alpha");
    PresetNameCollisionDialog dialog(incoming, r.plain);
    EXPECT_EQ(dialog.newName(), QStringLiteral("Alpha 2"));
    EXPECT_EQ(dialog.uniqueName(), QStringLiteral("Alpha 2"));
    EXPECT_TRUE(dialog.isDuplicate(QStringLiteral("BETA")));
    EXPECT_FALSE(dialog.isDuplicate(QStringLiteral("Delta")));
}

// The codes are 0 for skip or Escape, 1 for overwrite and 2 for saving under the new name. The
// first two equal Rejected and Accepted, but 2 matches neither, so a caller has to compare the
// exact code and not just test for non-zero.
TEST(PresetNameCollisionDialog, ResultCodesAndValidationOfTheNewName) {
    Registry r;
    SharedPreset incoming = makePreset("Alpha");
    {
        PresetNameCollisionDialog dialog(incoming, r.plain);
        EXPECT_EQ(runWith(dialog, [&] { child<QPushButton>(&dialog, "skipButton")->click(); }), 0);
    }
    {
        PresetNameCollisionDialog dialog(incoming, r.plain);
        EXPECT_EQ(runWith(dialog, [&] { QTest::keyClick(&dialog, Qt::Key_Escape); }), 0);
    }
    {
        // Overwrite answers 1 even while a refused name shows.
        PresetNameCollisionDialog dialog(incoming, r.plain);
        EXPECT_EQ(
            runWith(dialog,
                    [&] {
                        auto* edit = child<CustomLineEdit>(&dialog, "newNameLineEdit");
                        // "beta" collides with Beta in Mine, so the click on save only shows the
                        // message and turns its own button off. The dialog is still running, which
                        // is why the overwrite button can end it afterwards.
                        typeText(edit, "beta");
                        child<QPushButton>(&dialog, "saveAsButton")->click();
                        EXPECT_EQ(errorText(&dialog),
                                  QStringLiteral("A preset with this name already exists."));
                        EXPECT_FALSE(child<QPushButton>(&dialog, "saveAsButton")->isEnabled());
                        child<QPushButton>(&dialog, "overwriteButton")->click();
                    }),
            1);
    }
    {
        PresetNameCollisionDialog dialog(incoming, r.plain);
        // Nothing is typed here: the proposed name is accepted as it stands. This registry has no
        // "alpha 1", so the first number is free and the proposal is "Alpha 1".
        EXPECT_EQ(runWith(dialog, [&] { child<QPushButton>(&dialog, "saveAsButton")->click(); }),
                  2);
        EXPECT_EQ(dialog.newName(), QStringLiteral("Alpha 1"));
    }
    // The unique name is tested for duplicates only.
    SharedPreset spaced = makePreset("Two  blanks");
    spaced->setName(QStringLiteral("Two  blanks"), QStringLiteral("user"));
    PresetNameCollisionDialog dialog(spaced, r.plain);
    // The number is appended to the name as it is, double blank included. The proposal is
    // therefore unique and still fails the character rule once validate() runs.
    EXPECT_EQ(dialog.newName(), QStringLiteral("Two  blanks 1"));
    EXPECT_FALSE(dialog.validate());
    EXPECT_EQ(
        errorText(&dialog),
        QStringLiteral("The preset name cannot contain any of these characters:\n") + kIllegal);
}

TEST(GroupNameCollisionDialog, CombineIsOffForAReadOnlyTwinAndAiModelsAreInScope) {
    Registry r;
    // This group stands for the one being imported. It never enters the manager, so the test owns
    // it and it cannot count as a duplicate itself.
    std::unique_ptr<PresetGroup> incoming(makeGroup("Mine", {"p"}));
    {
        GroupNameCollisionDialog dialog(incoming.get(), r.plain, &r.manager);
        EXPECT_TRUE(child<QPushButton>(&dialog, "combineButton")->isEnabled());
        EXPECT_EQ(dialog.newName(), QStringLiteral("Mine 1"));
        // Combining gives the same code, 1, that overwriting gives in the preset dialog.
        EXPECT_EQ(runWith(dialog, [&] { child<QPushButton>(&dialog, "combineButton")->click(); }),
                  1);
    }
    // The flag is set on the group already in the registry, not on the incoming one, and before
    // the second dialog is built.
    r.plain->setReadOnly(true);
    GroupNameCollisionDialog dialog(incoming.get(), r.plain, &r.manager);
    EXPECT_FALSE(child<QPushButton>(&dialog, "combineButton")->isEnabled());
    // Matches the AI model Scenes with case ignored, which shows that the search covers more than
    // ordinary groups. The message still speaks of a group only.
    child<CustomLineEdit>(&dialog, "newNameLineEdit")->setText(QStringLiteral("scenes"));
    EXPECT_FALSE(dialog.validate());
    EXPECT_EQ(errorText(&dialog), QStringLiteral("A group with this name already exists."));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Duplicated group"));
}

TEST(PresetUsageTable, RowsFollowTheRegistryOrderEachSceneOnce) {
    Registry r;
    PresetUsageTableWidget table;
    table.setPresetManager(&r.manager);
    // Alpha is the default of the first and third scene, so the rows are Portrait and Night, and
    // Landscape is passed over.
    table.setPreset(r.plain->presets()[0]);
    ASSERT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.item(0, 0)->text(), QStringLiteral("Scenes"));
    EXPECT_EQ(table.item(0, 1)->text(), QStringLiteral("Portrait"));
    EXPECT_EQ(table.item(1, 1)->text(), QStringLiteral("Night"));
    // For a group the rows follow its presets and not the order of the scenes: Alpha brings
    // Portrait and Night, then Beta brings Landscape. That puts Landscape in row 2 although it is
    // the second scene of its model.
    table.setGroup(r.plain);
    ASSERT_EQ(table.rowCount(), 3);
    EXPECT_EQ(table.item(2, 1)->text(), QStringLiteral("Landscape"));
    // Gamma serves no scene. The count of zero also shows that each call replaces the rows of the
    // one before instead of adding to them.
    table.setPreset(r.other->presets()[0]);
    EXPECT_EQ(table.rowCount(), 0);
}

TEST(PresetInfoDialog, SavesNameAndDescriptionAndRepointsTheScenes) {
    Registry r;
    SharedPreset alpha = r.plain->presets()[0];
    PresetInfoDialog dialog(alpha, &r.manager);
    auto* save = child<QPushButton>(&dialog, "saveButton");
    auto* edit = child<CustomLineEdit>(&dialog, "presetNameLineEdit");
    // Save stays off until something has been edited. The usage table, in contrast, is filled from
    // the start with the two scenes of Alpha.
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(child<QTableWidget>(&dialog, "presetUsageTableWidget")->rowCount(), 2);

    const int result = runWith(dialog, [&] {
        // The name belongs to the neighbour Beta, so saving is refused, but unlike in NameDialog
        // the button stays on after the refusal and the next edit clears the message.
        typeText(edit, "BETA");
        EXPECT_TRUE(save->isEnabled());
        save->click();
        EXPECT_EQ(errorText(&dialog),
                  QStringLiteral("A preset with this name already exists inside current group."));
        EXPECT_TRUE(save->isEnabled());
        typeText(edit, "Alpha prime");
        EXPECT_TRUE(errorText(&dialog).isEmpty());
        child<QPlainTextEdit>(&dialog, "presetDescriptionPlainTextEdit")
            ->setPlainText("Line one\nline two");
        save->click();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    // The dialog edits the shared preset itself, so the new name and description are read back
    // through the pointer held by the test.
    EXPECT_EQ(alpha->name(), QStringLiteral("Alpha prime"));
    EXPECT_EQ(alpha->descriptions.value("user"), QStringLiteral("Line one\nline two"));
    // Both scenes still find their default under the new name.
    EXPECT_EQ(r.manager.categoryPresetsForDefaultPreset(alpha).size(), 2);
}

TEST(PresetInfoDialog, TheNameRulesApplyAndACaseChangeOfItsOwnNamePasses) {
    Registry r;
    SharedPreset alpha = r.plain->presets()[0];
    PresetInfoDialog dialog(alpha, &r.manager);
    auto* edit = child<CustomLineEdit>(&dialog, "presetNameLineEdit");
    edit->setText(QString());
    EXPECT_FALSE(dialog.validate());
    EXPECT_EQ(errorText(&dialog), QStringLiteral("The preset name cannot be empty"));
    edit->setText(QStringLiteral("a:b"));
    EXPECT_FALSE(dialog.validate());
    // Differs from the present name only in case. A search through the whole group would find the
    // preset itself, so it has to be left out of its own scope; the unchanged name tried next
    // passes for the same reason.
    edit->setText(QStringLiteral("ALPHA"));
    EXPECT_TRUE(dialog.validate());
    edit->setText(QStringLiteral("Alpha"));
    EXPECT_TRUE(dialog.validate());
}

TEST(PresetInfoDialog, ABuiltInPresetIsShownOnlyWithASingleClose) {
    Registry r;
    // The last argument makes the group built-in, and its preset is what puts the dialog into the
    // read-only form.
    std::unique_ptr<PresetGroup> system(makeGroup("System", {"Fixed"}, true));
    SharedPreset fixed = system->presets()[0];
    PresetInfoDialog dialog(fixed, &r.manager);
    // Showing the dialog is needed twice over: isVisible() depends on it, and the layout gives the
    // buttons their final positions only then.
    dialog.show();
    EXPECT_FALSE(child<CustomLineEdit>(&dialog, "presetNameLineEdit")->isEnabled());
    EXPECT_FALSE(child<QPlainTextEdit>(&dialog, "presetDescriptionPlainTextEdit")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(&dialog, "saveButton")->isVisible());
    auto* close = child<QPushButton>(&dialog, "closeButton");
    EXPECT_TRUE(close->isVisible());
    // The centre of the button is in its own coordinates and has to be mapped to the dialog before
    // it is compared with half the width. The three pixels leave room for rounding in the layout.
    const int middle = close->mapTo(&dialog, close->rect().center()).x();
    EXPECT_NEAR(middle, dialog.width() / 2, 3);
}

TEST(OverwriteAndUsageDialogs, AnswersAndTexts) {
    Registry r;
    SharedPreset alpha = r.plain->presets()[0];
    {
        // The title comes from the caller, so the same dialog can serve an update as well as a
        // clone.
        OverwritePresetDialog dialog(alpha, &r.manager, QStringLiteral("Update preset"));
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Update preset"));
        EXPECT_EQ(runWith(dialog, [&] { QTest::keyClick(&dialog, Qt::Key_Escape); }), 0);
    }
    {
        OverwritePresetDialog dialog(alpha, &r.manager, QStringLiteral("Update preset"));
        EXPECT_EQ(
            runWith(
                dialog,
                [&] {
                    child<QPushButton>(&dialog, "overwritePresetDialogOverwriteButton")->click();
                }),
            1);
    }
    PresetUsageDialog presetForm(alpha, &r.manager);
    EXPECT_EQ(presetForm.windowTitle(), QStringLiteral("Delete preset"));
    EXPECT_EQ(child<QTableWidget>(&presetForm, "presetUsageTableWidget")->rowCount(), 2);
    // Given a group, the dialog lists the scenes of all its presets, two for Alpha and one for
    // Beta, and changes its title to match.
    PresetUsageDialog groupForm(r.plain, &r.manager);
    EXPECT_EQ(groupForm.windowTitle(), QStringLiteral("Delete group"));
    EXPECT_EQ(child<QTableWidget>(&groupForm, "presetUsageTableWidget")->rowCount(), 3);
}

TEST(SavePresetDialog, OffersCustomGroupsOnlyAndKeepsTypedNames) {
    Registry r;
    std::unique_ptr<PresetGroup> system(makeGroup("System", {"Fixed"}, true));
    // release() gives up ownership and leaves the pointer null, so the group is fetched from the
    // manager by name from here on.
    r.manager.sortedAddGroup(system.release());
    SavePresetDialog dialog(r.manager.group("System")->presets()[0], &r.manager,
                            QStringLiteral("Save preset"), QString(), QString());
    auto* groups = child<QComboBox>(&dialog, "groupComboBox");
    auto* presets = child<QComboBox>(&dialog, "presetComboBox");
    auto* save = child<QPushButton>(&dialog, "saveButton");
    QStringList offered;
    for (int i = 0; i < groups->count(); ++i) offered << groups->itemText(i);
    // Scenes is missing because it is an AI model, System because it is built-in.
    EXPECT_EQ(offered, (QStringList{"Mine", "Other"}));
    // A built-in preset leaves the group empty and Save off; its name is pre-filled.
    EXPECT_EQ(groups->currentText(), QString());
    EXPECT_EQ(presets->currentText(), QStringLiteral("Fixed"));
    EXPECT_FALSE(save->isEnabled());

    // Choosing a group refills the preset list, here with Alpha and Beta. The name in the edit
    // field must survive this, although refilling an editable combo box can change its text.
    groups->setCurrentIndex(0);
    EXPECT_EQ(presets->count(), 2);
    EXPECT_EQ(presets->currentText(), QStringLiteral("Fixed"));
    EXPECT_TRUE(save->isEnabled());
    // No group has this name, so there are no presets to offer and the list empties, while the
    // preset name is kept again.
    groups->setEditText(QStringLiteral("Brand new"));
    EXPECT_EQ(presets->count(), 0);
    EXPECT_EQ(presets->currentText(), QStringLiteral("Fixed"));

    // The validator refuses path characters.
    QTest::keyClicks(groups->lineEdit(), QStringLiteral("a/b:c"));
    EXPECT_EQ(groups->currentText(), QStringLiteral("Brand newabc"));
}

TEST(SavePresetDialog, AsksBeforeOverwritingAnExistingCustomPreset) {
    Registry r;
    // Gamma is the default of no scene: the message box asks; Cancel keeps the dialog open.
    SavePresetDialog dialog(r.other->presets()[0], &r.manager, QStringLiteral("Save preset"),
                            QString(), QString());
    auto* save = child<QPushButton>(&dialog, "saveButton");
    ASSERT_EQ(dialog.groupName(), QStringLiteral("Other"));
    int asked = 0;
    const int result = runWith(dialog, [&] {
        // Armed before the click, because the click does not return until the message box is
        // closed.
        onNextModal([&](QDialog* box) {
            ++asked;
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Overwrite preset"));
            static_cast<MessageBoxDialog*>(box)
                ->buttonTypeToButton(MessageBoxDialog::Cancel)
                ->click();
        });
        save->click();
        // Reached only after the box was cancelled. The save dialog must still be open with its
        // name untouched, so that the user can choose another.
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.presetName(), QStringLiteral("Gamma"));
        // The helper serves one dialog only, so it is armed again for the second attempt. This
        // time the Delete button is the answer that confirms the overwrite and lets the save
        // dialog finish.
        onNextModal([&](QDialog* box) {
            ++asked;
            static_cast<MessageBoxDialog*>(box)
                ->buttonTypeToButton(MessageBoxDialog::Delete)
                ->click();
        });
        save->click();
    });
    // Proves that both boxes really opened. Without the counter, a save that never asked could go
    // unnoticed.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(result, QDialog::Accepted);

    // Alpha serves scenes: the overwrite dialog with the table asks instead.
    SavePresetDialog scenes(r.plain->presets()[0], &r.manager, QStringLiteral("Clone preset"),
                            QString(), QString());
    const int second = runWith(scenes, [&] {
        onNextModal([&](QDialog* box) {
            // The class tells the two questions apart: a preset that serves scenes must bring up
            // the dialog with the usage table and not the plain message box.
            EXPECT_TRUE(qobject_cast<OverwritePresetDialog*>(box));
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Clone preset"));
            box->reject();
        });
        child<QPushButton>(&scenes, "saveButton")->click();
        EXPECT_TRUE(scenes.isVisible());
        // Refusing the inner dialog leaves the outer one running, so it has to be closed here for
        // exec() to return.
        scenes.reject();
    });
    EXPECT_EQ(second, QDialog::Rejected);
}

TEST(SavePresetDialog, TheDefaultBoxHidesWhileTheAiModelIsBuiltIn) {
    Registry r;
    r.model->system = true;
    r.manager.setCategoryPresetGroup(r.model);
    // The preset is null here, which the dialog has to accept: it is then built without a preset
    // to start from.
    SavePresetDialog dialog(SharedPreset(), &r.manager, QString(), QString(), QString());
    dialog.show();
    EXPECT_FALSE(child<QCheckBox>(&dialog, "setAsDefaultCheckBox")->isVisible());
    EXPECT_FALSE(dialog.setAsDefault());
    r.model->system = false;
    SavePresetDialog custom(SharedPreset(), &r.manager, QString(), QString(), QString());
    // This dialog is never shown, so its check box is not visible either, and still the answer is
    // yes. The answer therefore cannot rest on isVisible(); it follows the AI model, which is
    // custom again at this point.
    EXPECT_TRUE(custom.setAsDefault());
}

TEST(SelectGroupDialog, StartsEmptyAndTakesATypedName) {
    Registry r;
    SelectGroupDialog dialog(&r.manager, QStringLiteral("Import presets"),
                             QStringLiteral("Select a group to add presets to"),
                             QStringLiteral("Import presets"));
    auto* ok = child<QPushButton>(&dialog, "okButton");
    auto* groups = child<QComboBox>(&dialog, "groupComboBox");
    EXPECT_FALSE(ok->isEnabled());
    // The two entries are Mine and Other; the AI model is not offered as a target.
    EXPECT_EQ(groups->count(), 2);
    EXPECT_EQ(child<QLabel>(&dialog, "groupLabel")->text(),
              QStringLiteral("Select a group to add presets to"));
    // The field starts empty, so the typed text is the whole name. It need not belong to an
    // existing group for OK to come on.
    QTest::keyClicks(groups->lineEdit(), QStringLiteral("Fresh"));
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(runWith(dialog, [&] { ok->click(); }), QDialog::Accepted);
    EXPECT_EQ(dialog.groupName(), QStringLiteral("Fresh"));
}

}  // namespace

#include "Look.h"
#include "LookGroup.h"
#include "LookNamingDialogs.h"

namespace {

// The helpers defined at the top can be used here because an unnamed namespace reopened in the
// same source file is the same namespace.
TEST(LookConfirmationDialog, StartsWithTheNameAndTakesOnlyFileNames) {
    Look look(QStringLiteral("sky/Blue.cube"), {{QStringLiteral("en"), QStringLiteral("Blue")}});
    {
        LookConfirmationDialog dialog(&look, true);
        auto* edit = dialog.findChild<QLineEdit*>("NameLineEdit");
        auto* ok = child<QPushButton>(&dialog, "saveButton");
        EXPECT_EQ(edit->text(), QStringLiteral("Blue"));
        EXPECT_EQ(dialog.windowTitle(),
                  QStringLiteral("Confirm the new name for the develop look"));
        EXPECT_EQ(runWith(dialog, [&] { child<QPushButton>(&dialog, "cancelButton")->click(); }),
                  QDialog::Rejected);
        // After Cancel the name is empty although the field still shows Blue, so a caller can tell
        // a refusal from a confirmed, unchanged name.
        EXPECT_TRUE(dialog.getName().isEmpty());
        EXPECT_TRUE(ok->isEnabled());
    }
    LookConfirmationDialog dialog(&look, false);
    auto* edit = dialog.findChild<QLineEdit*>("NameLineEdit");
    auto* ok = child<QPushButton>(&dialog, "saveButton");
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("../up"));
    EXPECT_EQ(edit->text(), QStringLiteral("..up"));  // the validator drops the slash
    for (const char* refused : {"", ".", ".."}) {
        // setText() bypasses the validator, so these texts do reach the field and the button has
        // to refuse them. A single and a double dot stand for folders in a path and cannot name a
        // file.
        edit->setText(QLatin1String(refused));
        EXPECT_FALSE(ok->isEnabled()) << refused;
    }
    edit->setText(QStringLiteral("Deep blue"));
    EXPECT_EQ(runWith(dialog, [&] { ok->click(); }), QDialog::Accepted);
    EXPECT_EQ(dialog.getName(), QStringLiteral("Deep blue"));
}

TEST(LookNameCollisionDialog, ChangeNameNeedsAFreeNameAndOverwriteIsNeverOffered) {
    LookGroup group(QStringLiteral("sky"), {{QStringLiteral("en"), QStringLiteral("Sky")}});
    group.appendLook(
        std::make_unique<Look>("sky/Blue.cube", QMap<QString, QString>{{"en", "Blue"}}));
    group.appendLook(
        std::make_unique<Look>("sky/Grey.cube", QMap<QString, QString>{{"en", "Grey"}}));
    // The group holds its looks through unique pointers, so this raw pointer is valid only as long
    // as the group lives.
    Look* blue = group.looks()[0];
    // The starting name belongs to the other look, so saving under it is off from the beginning.
    LookNameCollisionDialog dialog(blue, &group, nullptr, QStringLiteral("Grey"));
    dialog.show();
    auto* saveAs = child<QPushButton>(&dialog, "saveAsButton");
    auto* edit = child<CustomLineEdit>(&dialog, "newNameLineEdit");
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Duplicated preset"));
    EXPECT_FALSE(child<QPushButton>(&dialog, "overwriteButton")->isVisible());
    EXPECT_FALSE(saveAs->isEnabled());
    edit->setText(QStringLiteral("Blue"));  // its own name counts too
    EXPECT_FALSE(saveAs->isEnabled());
    // Differs from Grey only in case and is accepted, unlike preset names, which are compared with
    // case ignored.
    edit->setText(QStringLiteral("grey"));  // exact comparison
    EXPECT_TRUE(saveAs->isEnabled());
    // The codes match those of the preset collision dialog: 2 for the new name and 0 for skip.
    EXPECT_EQ(runWith(dialog, [&] { saveAs->click(); }), 2);
    EXPECT_EQ(dialog.newName(), QStringLiteral("grey"));
    LookNameCollisionDialog skip(blue, &group, nullptr, QStringLiteral("Grey"));
    EXPECT_EQ(runWith(skip, [&] { child<QPushButton>(&skip, "skipButton")->click(); }), 0);
}

}  // namespace
