// The name dialogs, the head-crop strip and the parameter-text dialog, and the aspect choices.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "AutoCropInfoWidget.h"
#include "CropPresetManager.h"
#include "CropWidgetUtilsV2.h"
#include "DuplicateCropPresetDialog.h"
#include "RenameCropPresetDialog.h"
#include "crop_test_support.h"

namespace {

// The registry holds the edited preset and one other, so a typed name can be unchanged, taken or
// free. Saving is possible for the free one only, and the button has to follow each edit.
TEST(RenameCropPresetDialog, SaveOnlyForAFreeChangedName) {
    CropPresetManager registry;
    SharedCropPreset mine = named("Mine");
    registry.setPresets({mine, named("Other")});
    RenameCropPresetDialog dialog(mine, &registry);
    auto* edit = dialog.findChild<QLineEdit*>("presetNameLineEdit");
    auto* save = dialog.findChild<QPushButton*>("saveButton");
    ASSERT_TRUE(edit && save);
    EXPECT_EQ(dialog.windowTitle(), "Rename Crop Preset");
    EXPECT_EQ(edit->text(), "Mine");
    EXPECT_FALSE(save->isEnabled());
    dialog.show();
    // Backspace leaves "Min", which is free and differs from the start, so saving opens. Typing
    // the letter again restores "Mine" and closes it: the comparison is with the preset's name,
    // not with whether the field was touched.
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_TRUE(save->isEnabled());
    QTest::keyClick(edit, Qt::Key_E);
    EXPECT_EQ(edit->text(), "Mine");
    EXPECT_FALSE(save->isEnabled());
    // Names are compared exactly. "Other" is taken, while "other" and "Other " differ from it by
    // case or a trailing space and count as free. The empty text is refused although no preset
    // bears it.
    const struct {
        QString text;
        bool enabled;
    } cases[] = {{"Other", false}, {"other", true}, {"Other ", true}, {"", false}, {"New", true}};
    for (const auto& c : cases) {
        edit->setText(c.text);
        EXPECT_EQ(save->isEnabled(), c.enabled) << c.text.toStdString();
    }
    // The name is handed out untrimmed, so the leading space survives.
    edit->setText(" Other");
    EXPECT_EQ(dialog.presetName(), " Other");
    edit->clear();
    // Return obeys the same rule as the button: with an empty field the dialog stays open, with a
    // free name it accepts.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    edit->setText("Fresh");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(DuplicateCropPresetDialog, ReturnReplacesAndClosingRejects) {
    DuplicateCropPresetDialog confirm;
    EXPECT_EQ(confirm.windowTitle(), "Crop Preset Name");
    // Equal minimum and maximum sizes fix the dialog at 322 x 230.
    EXPECT_EQ(confirm.minimumSize(), QSize(322, 230));
    EXPECT_EQ(confirm.maximumSize(), QSize(322, 230));
    EXPECT_EQ(confirm.findChild<QPushButton*>("saveButton")->text(), "Replace");
    confirm.show();
    // The key goes to the dialog rather than to a button, so acceptance depends on how the dialog
    // itself handles Return.
    QTest::keyClick(&confirm, Qt::Key_Return);
    EXPECT_EQ(confirm.result(), QDialog::Accepted);
    // A second dialog is needed because the first already holds Accepted as its result.
    DuplicateCropPresetDialog closed;
    closed.show();
    closed.close();
    EXPECT_EQ(closed.result(), QDialog::Rejected);
}

// Values are rounded to four decimals, and a result that is whole after rounding loses its
// decimals: 2.99999 becomes 3.0000 and shows as "3", 0.00004 shows as "0". Other values keep
// trailing zeros, as in "13.8000".
TEST(AutoCropInfoWidget, FormatDouble) {
    const struct {
        double v;
        const char* text;
    } cases[] = {{3.0, "3"},     {0.254, "0.2540"}, {1.843, "1.8430"}, {13.8, "13.8000"},
                 {2.99999, "3"}, {0.00004, "0"},    {-0.5, "-0.5000"}};
    for (const auto& c : cases) EXPECT_EQ(AutoCropInfoWidget::formatDouble(c.v), c.text) << c.v;
}

TEST(AutoCropInfoWidget, ShowsHeadCropValuesOnly) {
    AutoCropInfoWidget strip;
    auto* x = strip.findChild<QLabel*>("xLabel");
    auto* y = strip.findChild<QLabel*>("yLabel");
    auto* z = strip.findChild<QLabel*>("zLabel");
    auto* copy = strip.findChild<QPushButton*>("copyPushButton");
    // Three zeros are the resting state of the strip, expected both before a head crop is set and
    // after a preset replaces it.
    auto zeros = [&] { return x->text() == "0" && y->text() == "0" && z->text() == "0"; };
    EXPECT_TRUE(zeros());
    EXPECT_FALSE(copy->isEnabled());
    QHeadCropProperties p;
    p.offX = 1.5;
    p.offY = 0.254;
    p.headSize = 1.843;
    strip.setCurrentHeadCropProperties(p);
    EXPECT_EQ(x->text(), "1.5000");
    EXPECT_EQ(y->text(), "0.2540");
    EXPECT_EQ(z->text(), "1.8430");
    EXPECT_TRUE(copy->isEnabled());
    strip.setCurrentPreset(named("crop settings"));
    EXPECT_TRUE(zeros());
    EXPECT_FALSE(copy->isEnabled());
    // The strip is not shown in this test, so isVisible() would be false for its children anyway;
    // isHidden() tells that the label itself was hidden.
    EXPECT_TRUE(strip.findChild<QLabel*>("headCropStatusLabel")->isHidden());
}

TEST(AutoCropCopyParametersDialog, ParameterTextsAndCopy) {
    SharedCropPreset headshot = CropPreset::fromFile(":/presets/crop/4x5-headshot.crop");
    ASSERT_TRUE(headshot);
    AutoCropCopyParametersDialog dialog(headshot);
    auto* text = dialog.findChild<QPlainTextEdit*>("parametersTextEdit");
    auto* tool = dialog.findChild<QComboBox*>("toolComboBox");
    const QString cli =
        "--autocrop --autocrop_size 1.843 --autocrop_x 0 --autocrop_y 0.254 --crop_arw 4 "
        "--crop_arh 5 --autocrop_topheadgap 0 --autocrop_type 0";
    EXPECT_EQ(text->toPlainText(), cli);
    // Index 1 writes the same eight values as a query string, and going back to index 0 must give
    // the first text again.
    tool->setCurrentIndex(1);
    EXPECT_EQ(text->toPlainText(),
              "autocrop=true&autocropSize=1.843&autocropX=0&autocropY=0.254&cropARW=4&cropARH=5"
              "&autocropTopHeadGap=0&autocropType=0");
    tool->setCurrentIndex(0);
    EXPECT_EQ(text->toPlainText(), cli);
    dialog.findChild<QPushButton*>("copyPushButton")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), cli);

    // Numbers carry six significant digits: 1234567 turns into 1.23457e+06 and 1.23456789 into
    // 1.23457. The space at the end of the second pattern proves that no further digit follows.
    SharedCropPreset big = CropPreset::create();
    big->headCropProperties.headSize = 1234567;
    big->headCropProperties.offX = 1.23456789;
    big->headCropProperties.type = 3;
    AutoCropCopyParametersDialog other(big);
    EXPECT_TRUE(other.getParametersForCli().contains("--autocrop_size 1.23457e+06"));
    EXPECT_TRUE(other.getParametersForCli().contains("--autocrop_x 1.23457 "));
    EXPECT_TRUE(other.getParametersForCli().endsWith("--autocrop_type 3"));
}

TEST(CropWidgetUtilsV2, AspectConversions) {
    using namespace CropWidgetUtilsV2;
    // The picture's own ratio is tried first: 3000 / 2000 is 1.5, so Original wins over 3 by 2.
    // With 4000 x 2000 the own ratio is 2.0 and 1.5 falls to the fixed choice; 1.2 matches nothing
    // and means free resizing.
    EXPECT_EQ(realToAspectRatio(1.5, QSizeF(3000, 2000)), AspectOriginal);
    EXPECT_EQ(realToAspectRatio(1.5, QSizeF(4000, 2000)), Aspect3by2);
    EXPECT_EQ(realToAspectRatio(1.2, QSizeF(4000, 2000)), AspectFreeResize);
    EXPECT_EQ(realToAspectRatio(16.0 / 9.0, QSizeF(1, 1)), Aspect16by9);
    EXPECT_EQ(realToAspectRatio(1.0, QSizeF(0, 0)), AspectOriginal);  // an empty size counts 1.0
    EXPECT_DOUBLE_EQ(aspectRatioToReal(AspectOriginal, QSizeF(300, 200)), 1.5);
    // A choice without a fixed ratio gives -1, and so does a value outside the enumeration.
    EXPECT_DOUBLE_EQ(aspectRatioToReal(AspectCustom, QSizeF()), -1);
    EXPECT_DOUBLE_EQ(aspectRatioToReal(Aspect5by7, QSizeF()), 5.0 / 7.0);
    EXPECT_DOUBLE_EQ(aspectRatioToReal(static_cast<AspectRatio>(40), QSizeF()), -1);
    // The pair falls back to 5 and 4 when the picture has no size or the choice has no pair of its
    // own.
    EXPECT_EQ(aspectRatioToHeadRatio(AspectOriginal, 0, 0), qMakePair(5, 4));
    EXPECT_EQ(aspectRatioToHeadRatio(AspectOriginal, 3000, 2000), qMakePair(3000, 2000));
    EXPECT_EQ(aspectRatioToHeadRatio(Aspect10by16, 1, 1), qMakePair(10, 16));
    EXPECT_EQ(aspectRatioToHeadRatio(AspectFreeResize, 1, 1), qMakePair(5, 4));
    EXPECT_EQ(customRatioFor(AspectOriginal), qMakePair(1, 1));
    EXPECT_EQ(customRatioFor(Aspect16by10), qMakePair(16, 10));
    EXPECT_EQ(aspectRatioDisplayName(Aspect16by9), "16 x 9");
    EXPECT_EQ(aspectRatioDisplayName(Aspect4by5), "4x5 (8x10)");
    EXPECT_EQ(aspectRatioDisplayName(static_cast<AspectRatio>(99)), "5 x 4");
}

}  // namespace
