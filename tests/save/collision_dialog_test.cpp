// The file collision dialog: the suggested name, and what each button answers.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "SaveFileCollisionDialog.h"

namespace {

// Creates an empty file, since only the name matters here. ASSERT_TRUE needs a void function and
// leaves only this helper, not the calling test.
void touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// Runs the dialog with exec, pressing a button once it shows.
int execPressing(SaveFileCollisionDialog& dialog, const char* button) {
    // The timer must be set before exec, which blocks: it fires once the dialog's event loop runs,
    // and the click then ends that loop.
    QTimer::singleShot(0, &dialog, [&dialog, button] {
        dialog.findChild<QPushButton*>(QString::fromLatin1(button))->click();
    });
    return dialog.exec();
}

}  // namespace

TEST(CollisionDialog, SuggestsTheFirstFreeCounter) {
    QTemporaryDir dir;
    touch(dir.filePath("photo.jpg"));
    {
        // Built but never shown: the suggestion is already in place after construction.
        SaveFileCollisionDialog dialog(dir.filePath("photo.jpg"));
        EXPECT_EQ(dialog.findChild<QLineEdit*>("newNameLineEdit")->text(), "photo-1");
        EXPECT_EQ(dialog.findChild<QLabel*>("conflictingFileName")->text(), "photo.jpg");
        EXPECT_EQ(dialog.windowTitle(), "Files already exist");
        // isHidden is used because isVisible would be false for every child of a dialog that has
        // not been shown.
        EXPECT_TRUE(dialog.findChild<QLabel*>("conflictingFileErrorMessage")->isHidden());
    }
    touch(dir.filePath("photo-1.jpg"));
    QDir(dir.path()).mkdir("photo-2.jpg");  // a folder takes the name as well
    // The counter takes the first gap: photo-1 is a file and photo-2 a folder, which leaves
    // photo-3.
    EXPECT_EQ(SaveFileCollisionDialog(dir.filePath("photo.jpg"))
                  .findChild<QLineEdit*>("newNameLineEdit")
                  ->text(),
              "photo-3");
    touch(dir.filePath("a.b.tif"));
    // Only the last suffix is split off, so the counter follows "a.b" and not "a".
    EXPECT_EQ(SaveFileCollisionDialog(dir.filePath("a.b.tif"))
                  .findChild<QLineEdit*>("newNameLineEdit")
                  ->text(),
              "a.b-1");
    // Paths the save already handed out count as taken.
    SaveFileCollisionDialog reserved(dir.filePath("photo.jpg"), nullptr, [&](const QString& p) {
        return p == dir.filePath("photo-3.jpg");
    });
    // No photo-3.jpg exists on disk; the callback alone makes the search move on to 4.
    EXPECT_EQ(reserved.findChild<QLineEdit*>("newNameLineEdit")->text(), "photo-4");
}

TEST(CollisionDialog, ButtonsAnswerWithTheirCodes) {
    QTemporaryDir dir;
    touch(dir.filePath("x.jpg"));
    // The codes are those returned by exec. The missing 2 belongs to the name change, tested
    // below.
    struct Case {
        const char* button;
        int result;
    };
    for (const Case& c :
         {Case{"cancelButton", 0}, Case{"keepBothButton", 1}, Case{"replaceExistingButton", 3}}) {
        SaveFileCollisionDialog dialog(dir.filePath("x.jpg"));
        EXPECT_EQ(execPressing(dialog, c.button), c.result) << c.button;
    }
}

TEST(CollisionDialog, ChangeNameChecksAtThePress) {
    QTemporaryDir dir;
    touch(dir.filePath("x.jpg"));
    touch(dir.filePath("other.jpg"));
    QDir(dir.path()).mkdir("folder.jpg");
    SaveFileCollisionDialog dialog(dir.filePath("x.jpg"));
    // The spy has to be connected before the first click, as it records only later signals.
    QSignalSpy renamed(&dialog, &SaveFileCollisionDialog::requestChangeName);
    auto* edit = dialog.findChild<QLineEdit*>("newNameLineEdit");
    auto* change = dialog.findChild<QPushButton*>("changeNameButton");
    auto* error = dialog.findChild<QLabel*>("conflictingFileErrorMessage");
    // Shown without exec, so the clicks below run directly in the test and the dialog's visibility
    // can be checked after each.
    dialog.show();
    for (const char* taken : {"other", "folder"}) {
        // Setting the text raises no error by itself; the name is looked up on disk when the
        // button is clicked, and a folder blocks it like a file.
        edit->setText(QString::fromLatin1(taken));
        change->click();
        EXPECT_TRUE(dialog.isVisible()) << taken;
        EXPECT_FALSE(error->isHidden()) << taken;
        EXPECT_EQ(renamed.count(), 0);
    }
    // A name of blanks only disables the button, so this case never reaches the check at the
    // press.
    edit->setText("   ");
    EXPECT_FALSE(change->isEnabled());
    edit->setText("fresh");
    EXPECT_TRUE(change->isEnabled());
    change->click();
    ASSERT_EQ(renamed.count(), 1);
    // The user types only the base name; the signal carries the full path with the original's
    // folder and its .jpg suffix added.
    EXPECT_EQ(renamed.at(0).at(0).toString(), QDir(dir.path()).absoluteFilePath("fresh.jpg"));
    EXPECT_EQ(dialog.result(), 2);
    EXPECT_FALSE(error->isHidden());  // stays once shown
}

TEST(CollisionDialog, EnterChoosesKeepBoth) {
    QTemporaryDir dir;
    touch(dir.filePath("x.jpg"));
    SaveFileCollisionDialog dialog(dir.filePath("x.jpg"));
    QTimer::singleShot(0, &dialog, [&dialog] {
        // The key goes to the name field, where the user would be typing, and must still end the
        // dialog with the keep-both code 1 rather than the rename code 2.
        QTest::keyClick(dialog.findChild<QLineEdit*>("newNameLineEdit"), Qt::Key_Return);
    });
    EXPECT_EQ(dialog.exec(), 1);
}
