// The preset-name dialog: Save only for a name with text, and a confirmation before a preset of
// the same name is replaced.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "CropPresetManager.h"
#include "DuplicateCropPresetDialog.h"
#include "SaveCropPresetDialog.h"

namespace {

QSharedPointer<CropPreset> named(const QString& name) {
    QSharedPointer<CropPreset> preset = CropPreset::create();
    preset->setName(name, QStringLiteral("user"));
    return preset;
}

struct Dialog {
    CropPresetManager presets;
    SaveCropPresetDialog dialog{&presets};
    QLineEdit* edit = dialog.findChild<QLineEdit*>("presetNameLineEdit");
    QPushButton* save = dialog.findChild<QPushButton*>("okButton");
    QPushButton* cancel = dialog.findChild<QPushButton*>("cancelButton");
    Dialog() {
        presets.setPresets({named("Portrait 4x5"), named("Square")});
        dialog.show();
    }
};

// Answers the confirmation that the next modal dialog shows.
void answerConfirmation(bool replace, bool* asked) {
    QTimer::singleShot(0, [replace, asked] {
        auto* confirm = qobject_cast<DuplicateCropPresetDialog*>(QApplication::activeModalWidget());
        if (!confirm) return;
        *asked = true;
        (replace ? confirm->replaceButton() : confirm->cancelButton())->click();
    });
}

TEST(SaveCropPresetDialog, Form) {
    Dialog d;
    EXPECT_EQ(d.dialog.objectName(), "SaveCropPresetDialog");
    EXPECT_EQ(d.dialog.windowTitle(), "Save Crop Preset");
    EXPECT_FALSE(d.dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(d.dialog.findChild<QLabel*>("textLabel")->text(), "Preset Name");
    ASSERT_TRUE(d.edit && d.save && d.cancel);
    EXPECT_EQ(d.save->text(), "Save");
    EXPECT_EQ(d.save->property("buttonType").toString(), "secondary");
    EXPECT_EQ(d.cancel->property("buttonType").toString(), "tertiary");
    EXPECT_TRUE(d.save->isDefault());
    EXPECT_FALSE(d.save->autoDefault());
    EXPECT_FALSE(d.dialog.styleSheet().isEmpty());
}

TEST(SaveCropPresetDialog, SaveOnlyForANameWithText) {
    Dialog d;
    EXPECT_FALSE(d.save->isEnabled());
    QTest::keyClick(d.edit, Qt::Key_A);
    EXPECT_TRUE(d.save->isEnabled());
    QTest::keyClick(d.edit, Qt::Key_Backspace);
    EXPECT_FALSE(d.save->isEnabled());
    QTest::keyClicks(d.edit, "   ");
    EXPECT_FALSE(d.save->isEnabled()) << "blanks name nothing";
    d.dialog.savedClicked();
    EXPECT_TRUE(d.dialog.isVisible());
    d.dialog.setPresetName(" Mine ");
    EXPECT_TRUE(d.save->isEnabled());
    EXPECT_EQ(d.dialog.presetName(), " Mine ") << "not trimmed";
    d.save->click();
    EXPECT_EQ(d.dialog.result(), QDialog::Accepted);
}

TEST(SaveCropPresetDialog, ReplacingAPresetNeedsConfirming) {
    {
        Dialog d;
        d.dialog.setPresetName("Square");
        bool asked = false;
        answerConfirmation(false, &asked);
        d.save->click();
        EXPECT_TRUE(asked);
        EXPECT_TRUE(d.dialog.isVisible()) << "Cancel keeps the dialog open";
        EXPECT_EQ(d.edit->text(), "Square");
        asked = false;
        answerConfirmation(true, &asked);
        d.save->click();
        EXPECT_TRUE(asked);
        EXPECT_FALSE(d.dialog.isVisible());
        EXPECT_EQ(d.dialog.result(), QDialog::Accepted);
    }
    {
        Dialog d;
        d.dialog.setPresetName("square");  // another case is another name
        bool asked = false;
        answerConfirmation(false, &asked);
        d.save->click();
        EXPECT_FALSE(asked);
        EXPECT_EQ(d.dialog.result(), QDialog::Accepted);
        QApplication::processEvents();
    }
    Dialog d;
    d.cancel->click();
    EXPECT_EQ(d.dialog.result(), QDialog::Rejected);
}

TEST(SaveCropPresetDialog, DuplicateConfirmationTexts) {
    DuplicateCropPresetDialog confirm;
    QStringList texts;
    for (QLabel* label : confirm.findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains("A preset with this name already exists"));
    EXPECT_TRUE(texts.contains("Do you want to replace the existing preset with a new one?"));
    EXPECT_EQ(confirm.replaceButton()->text(), "Replace");
    EXPECT_EQ(confirm.cancelButton()->text(), "Cancel");
    EXPECT_TRUE(confirm.isModal());
}

}  // namespace
