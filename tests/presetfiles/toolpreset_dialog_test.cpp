/*
 * Drives SaveToolPresetDialog through its real widgets and checks the functions that turn a preset
 * name into a file name. DialogFixture builds a dialog with known names, and save() types a name
 * and clicks Save. A refused or already used name opens a modal message box that blocks the click,
 * so MessageBoxAnswer has to be armed beforehand to answer it from a timer. The outcome is read
 * from the accepted and rejected signals.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "PresetFileNameSanitizer.h"
#include "SaveToolPresetDialog.h"

namespace {

// The first argument lists built-in names by folder, the second the user's own names; "Teal &
// Orange" is in both on purpose. The dialog must stay the first member, because the pointers after
// it are initialized by searching it.
struct DialogFixture {
    SaveToolPresetDialog dialog{{{"Deep Blues", "Teal & Orange"}, {"Heavy Portrait Vignette"}},
                                {"Mine", "Teal & Orange"}};
    QLineEdit* edit = dialog.findChild<QLineEdit*>("presetNameLineEdit");
    QPushButton* ok = dialog.findChild<QPushButton*>("okButton");
    QPushButton* cancel = dialog.findChild<QPushButton*>("cancelButton");
};

// Answers the next message box with `button` and records its text.
struct MessageBoxAnswer {
    QString text;
    QMessageBox::StandardButtons buttons;
    bool seen = false;

    // The zero timer fires once an event loop runs, which is the one the message box starts inside
    // the click. This object must therefore outlive that click. If no box is open by then, the
    // assertion leaves only the lambda and seen stays false, so callers check seen.
    void arm(QMessageBox::StandardButton button) {
        QTimer::singleShot(0, [this, button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            seen = true;
            text = box->text();
            buttons = box->standardButtons();
            box->button(button)->click();
        });
    }
};

// Types the name and clicks Save; answers a message box when `answer` is given.
void save(DialogFixture& f, const QString& name, MessageBoxAnswer* answer = nullptr,
          QMessageBox::StandardButton button = QMessageBox::Ok) {
    // Setting the text also enables the Save button, without which the click would do nothing.
    f.edit->setText(name);
    if (answer) answer->arm(button);
    QTest::mouseClick(f.ok, Qt::LeftButton);
}

}  // namespace

TEST(SaveToolPresetDialog, FormAsDesigned) {
    DialogFixture f;
    // Stops here if a widget was not found under its object name, since the checks below
    // dereference all three.
    ASSERT_TRUE(f.edit && f.ok && f.cancel);
    EXPECT_EQ(f.dialog.windowTitle(), "Save preset");
    EXPECT_EQ(f.dialog.size(), QSize(610, 155));
    EXPECT_FALSE(f.dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(f.ok->text(), "Save");
    EXPECT_EQ(f.cancel->text(), "Cancel");
    EXPECT_TRUE(f.ok->isDefault());
    EXPECT_FALSE(f.ok->autoDefault());
    EXPECT_EQ(f.ok->property("buttonType").toString(), "secondary");
    EXPECT_EQ(f.cancel->property("buttonType").toString(), "tertiary");
    EXPECT_FALSE(f.dialog.styleSheet().isEmpty());
}

TEST(SaveToolPresetDialog, SaveEnabledExactlyWhileTextIsNotEmpty) {
    DialogFixture f;
    EXPECT_FALSE(f.ok->isEnabled());
    // The dialog starts with an empty field, and two blanks are enough to enable Save: the text is
    // not trimmed for this check.
    QTest::keyClicks(f.edit, "  ");
    EXPECT_TRUE(f.ok->isEnabled());  // blanks count as text
    f.edit->clear();
    EXPECT_FALSE(f.ok->isEnabled());
    QTest::keyClicks(f.edit, "x");
    EXPECT_TRUE(f.ok->isEnabled());
}

TEST(SaveToolPresetDialog, NewNameAcceptsAndIsReturnedAsTyped) {
    DialogFixture f;
    QSignalSpy accepted(&f.dialog, &QDialog::accepted);
    // No answer is armed, so this relies on no message box appearing. The name differs from "Deep
    // Blues" in case and in its outer blanks, and it comes back with those blanks kept.
    save(f, " deep blues ");  // built-in check is case-sensitive and exact
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(f.dialog.presetName(), " deep blues ");
}

TEST(SaveToolPresetDialog, BuiltInNameIsRefusedBeforeTheReplaceQuestion) {
    DialogFixture f;
    QSignalSpy accepted(&f.dialog, &QDialog::accepted);
    MessageBoxAnswer answer;
    // The name is in both lists, so the single Ok button checked below shows which test runs
    // first: the replace question would offer Yes and No.
    save(f, "Teal & Orange", &answer, QMessageBox::Ok);  // also a user name
    ASSERT_TRUE(answer.seen);
    EXPECT_EQ(answer.text,
              "A built-in preset with the name 'Teal & Orange' already exists. Please enter a "
              "different name.");
    EXPECT_EQ(answer.buttons, QMessageBox::Ok);
    EXPECT_EQ(accepted.count(), 0);

    MessageBoxAnswer second;  // any built-in folder
    save(f, "Heavy Portrait Vignette", &second, QMessageBox::Ok);
    EXPECT_TRUE(second.seen);
    EXPECT_EQ(accepted.count(), 0);
    // The refused name stays in the field, so the user can edit it rather than start again.
    EXPECT_EQ(f.edit->text(), "Heavy Portrait Vignette");
}

TEST(SaveToolPresetDialog, UserNameAsksBeforeReplacing) {
    DialogFixture f;
    QSignalSpy accepted(&f.dialog, &QDialog::accepted);
    MessageBoxAnswer no;
    // No keeps the dialog open with its text, which lets the same dialog be used again for the Yes
    // case.
    save(f, "Mine", &no, QMessageBox::No);
    ASSERT_TRUE(no.seen);
    EXPECT_EQ(no.text,
              "A preset with the name 'Mine' already exists. Do you want to replace the existing "
              "preset with a new one?");
    EXPECT_EQ(no.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(accepted.count(), 0);
    EXPECT_EQ(f.edit->text(), "Mine");

    MessageBoxAnswer yes;
    save(f, "Mine", &yes, QMessageBox::Yes);
    EXPECT_TRUE(yes.seen);
    EXPECT_EQ(accepted.count(), 1);
}

TEST(SaveToolPresetDialog, CancelRejects) {
    DialogFixture f;
    QSignalSpy rejected(&f.dialog, &QDialog::rejected);
    QTest::mouseClick(f.cancel, Qt::LeftButton);
    EXPECT_EQ(rejected.count(), 1);
}

TEST(PresetFileNames, SanitizeFileName) {
    // The order of the steps shows in the results: blanks are simplified first, then forbidden
    // characters go, then one leading full stop. "a / b" is already simple, so losing the slash
    // leaves two blanks. If nothing is left, as with "?*", the name becomes "preset".
    const std::pair<QString, QString> cases[] = {
        {"  Warm   Portrait  ", "Warm Portrait"},
        {"a'b!c*d,e?f|g\u00A1h\u00BFi<j>k\\l/m:n;o^p", "abcdefghijklmnop"},
        {"..hidden", ".hidden"},  // only one leading full stop
        {".", "preset"},
        {"", "preset"},
        {"?*", "preset"},
        {"a / b", "a  b"},  // freed blanks are not simplified again
        {"100% \"A&B\".v2", "100% \"A&B\".v2"},
        {"Grüße", "Grüße"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PresetFileNameSanitizer::sanitizeFileName(c.first), c.second)
            << c.first.toStdString();
}

TEST(PresetFileNames, ToolPresetFileName) {
    // Unlike the sanitizer, this gives a null string when no usable name remains, so callers can
    // tell that case apart from a preset really called "preset".
    EXPECT_EQ(toolPresetFileName("  My Look "), "My Look");
    EXPECT_TRUE(toolPresetFileName("   ").isNull());
    // Removing the slashes gives "..etcpasswd", and dropping one leading full stop gives
    // ".etcpasswd", which can no longer lead out of the folder.
    EXPECT_EQ(toolPresetFileName("../etc/passwd"), ".etcpasswd");
    EXPECT_TRUE(toolPresetFileName("..").isNull());
}
