// The save dialog: what it shows from the stored options, how its controls follow each other,
// the example name, and what Save stores and sends.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include "SaveFileDialog.h"
#include "save_fixtures.h"

namespace {

// The folder chooser answers from a list; each call is counted.
class ScriptedDialog : public SaveFileDialog {
public:
    using SaveFileDialog::SaveFileDialog;
    // An empty list stands for a cancelled chooser, since askForFolder then returns an empty
    // string.
    QStringList answers;
    // Records where each request would have opened; its size is the number of requests.
    QStringList startFolders;

protected:
    QString askForFolder(const QString& start) override {
        startFolders << start;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
};

class SaveDialog : public ::testing::Test {
protected:
    // The dialog fills its controls from QSettings, so values left by an earlier test would change
    // what the next dialog shows. Tests that store values do so after this and before building the
    // dialog.
    void SetUp() override {
        QSettings settings;
        settings.clear();
        settings.sync();
    }
    // Finds a control by its object name, so renaming one in the dialog breaks these tests. It
    // uses EXPECT because an ASSERT cannot be used in a function that returns a value.
    template <typename T>
    static T* child(QDialog& dialog, const char* name) {
        T* found = dialog.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
};

}  // namespace

// Fixes the first-run state, including which controls start disabled: those that depend on a
// custom location, a subfolder, a custom name or a size reduction stay off until their option is
// chosen.
TEST_F(SaveDialog, ShowsTheDefaultsWhenNothingIsStored) {
    SaveFileDialog dialog(save_test::documentsFor({"/photos/IMG_7.JPG"}));
    EXPECT_EQ(dialog.windowTitle(), "Save file");
    EXPECT_EQ(child<QComboBox>(dialog, "saveLocation")->currentText(), "Same folder as original");
    EXPECT_FALSE(child<QComboBox>(dialog, "customSaveLocation")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(dialog, "choose")->isEnabled());
    EXPECT_FALSE(child<QCheckBox>(dialog, "putInSubFolder")->isChecked());
    EXPECT_EQ(child<QLineEdit>(dialog, "customSubfolderName")->text(), "Corrected");
    EXPECT_FALSE(child<QLineEdit>(dialog, "customSubfolderName")->isEnabled());
    EXPECT_EQ(child<QComboBox>(dialog, "fileNamePredefinedOptions")->currentIndex(), 0);
    EXPECT_FALSE(child<QLineEdit>(dialog, "customFileName")->isEnabled());
    EXPECT_TRUE(child<QRadioButton>(dialog, "radioReplaceExisting")->isChecked());
    EXPECT_EQ(child<QComboBox>(dialog, "saveFileType")->currentText(), "JPEG");
    EXPECT_EQ(child<QComboBox>(dialog, "depthComboBox")->currentIndex(), 0);
    EXPECT_EQ(child<QComboBox>(dialog, "outputColorSpaceComboBox")->currentText(),
              "Same as original / sRGB");
    EXPECT_FALSE(child<QCheckBox>(dialog, "reduceSize")->isChecked());
    EXPECT_FALSE(child<QComboBox>(dialog, "sizeReductionOptions")->isEnabled());
    EXPECT_EQ(child<QComboBox>(dialog, "sizeReductionOptions")->currentText(),
              "50% of original size");
    EXPECT_EQ(child<QSlider>(dialog, "jpegQualitySlider")->value(), 91);
    EXPECT_EQ(child<QSpinBox>(dialog, "jpegQualitySpin")->value(), 91);
    EXPECT_EQ(child<QLabel>(dialog, "exampleFileName")->text(), "IMG_7_Lumora.jpg");
    EXPECT_EQ(child<QLabel>(dialog, "fileCountLabel")->text(), "Saving 1 photo(s):");
    EXPECT_EQ(child<QComboBox>(dialog, "saveFileType")->accessibleName(),
              "saveFileDialog/saveFileType");

    // Only the number of documents differs here, and it turns the title into the plural.
    SaveFileDialog two(save_test::documentsFor({"/photos/a.jpg", "/photos/b.jpg"}));
    EXPECT_EQ(two.windowTitle(), "Save files");
}

// Quality is stored as a fraction and shown as a percentage, so 0.53 appears as 53. Type 5, colour
// space 9 and resize mode 6 have no entry in this dialog, and each of those lists falls back to
// its first entry.
TEST_F(SaveDialog, ShowsStoredValuesAndIgnoresOnesItDoesNotOffer) {
    QSettings settings;
    settings.setValue("fJpegQuality", 0.53);
    settings.setValue("iSaveTypeOption", 5);  // not offered for JPEG files
    settings.setValue("iSaveColorSpaceOption", 9);
    settings.setValue("iResizeMode", 6);
    settings.setValue("iOverwriteMode", 2);
    settings.sync();
    SaveFileDialog dialog(save_test::documentsFor({"/photos/a.jpg"}));
    EXPECT_EQ(child<QSlider>(dialog, "jpegQualitySlider")->value(), 53);
    EXPECT_EQ(child<QSpinBox>(dialog, "jpegQualitySpin")->value(), 53);
    EXPECT_EQ(child<QComboBox>(dialog, "saveFileType")->currentIndex(), 0);
    EXPECT_EQ(child<QComboBox>(dialog, "outputColorSpaceComboBox")->currentIndex(), 0);
    EXPECT_EQ(child<QComboBox>(dialog, "sizeReductionOptions")->currentIndex(), 0);
    EXPECT_TRUE(child<QRadioButton>(dialog, "radioStop")->isChecked());

    // Slider and spin box follow each other.
    auto* spin = child<QSpinBox>(dialog, "jpegQualitySpin");
    // The two directions use different values, 60 and 70, so a control that merely kept its old
    // value would fail.
    auto* slider = child<QSlider>(dialog, "jpegQualitySlider");
    spin->QSpinBox::setValue(60);  // as a user edit does
    EXPECT_EQ(slider->value(), 60);
    slider->setValue(70);
    EXPECT_EQ(spin->value(), 70);
}

// Choosing the custom location while its folder list is empty opens the chooser straight away,
// because there is nothing to select yet.
TEST_F(SaveDialog, CustomLocationWithoutFoldersAsksAtOnce) {
    ScriptedDialog dialog(save_test::documentsFor({"/photos/a.jpg"}));
    auto* location = child<QComboBox>(dialog, "saveLocation");
    auto* folders = child<QComboBox>(dialog, "customSaveLocation");
    location->setCurrentIndex(1);  // cancelled: back to the source folder
    // One request only: falling back to entry 0 must not open the chooser again.
    EXPECT_EQ(dialog.startFolders.size(), 1);
    EXPECT_EQ(location->currentIndex(), 0);
    EXPECT_EQ(folders->count(), 0);

    // The first answer serves the switch to the custom location, the second the click on the
    // choose button.
    dialog.answers = QStringList{"/out/one", "/out/one"};
    location->setCurrentIndex(1);
    EXPECT_EQ(location->currentIndex(), 1);
    EXPECT_TRUE(folders->isEnabled());
    EXPECT_EQ(folders->currentText(), "/out/one");
    child<QPushButton>(dialog, "choose")->click();  // the same folder again
    // A folder chosen again is added as another entry, so the list grows to 2 and entry 0 is
    // current.
    EXPECT_EQ(folders->count(), 2);
    EXPECT_EQ(folders->currentIndex(), 0);
    // The chooser opens at the folder currently selected.
    EXPECT_EQ(dialog.startFolders.last(), "/out/one");

    child<QPushButton>(dialog, "choose")->click();  // cancelled with folders: nothing changes
    EXPECT_EQ(folders->count(), 2);
    EXPECT_EQ(location->currentIndex(), 1);
}

// Custom width and custom height share one remembered size, which is stored as soon as it changes,
// without pressing Save.
TEST_F(SaveDialog, CustomSizeFollowsTheResizeEntry) {
    SaveFileDialog dialog(save_test::documentsFor({"/photos/a.jpg"}));
    auto* reduce = child<QCheckBox>(dialog, "reduceSize");
    auto* entries = child<QComboBox>(dialog, "sizeReductionOptions");
    auto* size = child<QLineEdit>(dialog, "customPixelsLabel");
    reduce->setChecked(true);
    EXPECT_TRUE(entries->isEnabled());
    EXPECT_FALSE(size->isEnabled());
    // Entries are looked up by their data, which does not depend on the displayed text.
    entries->setCurrentIndex(entries->findData("Custom height"));
    EXPECT_TRUE(size->isEnabled());
    EXPECT_EQ(size->text(), "100");
    EXPECT_EQ(QSettings().value("CustomSize").toString(), "100");
    size->setText("640");
    EXPECT_EQ(QSettings().value("CustomSize").toString(), "640");
    entries->setCurrentIndex(entries->findData("For email"));
    EXPECT_FALSE(size->isEnabled());
    // The field is emptied for an entry without a custom size, but that clearing must not reach
    // the settings: 640 has to survive so that the width entry can show it again.
    EXPECT_TRUE(size->text().isEmpty());
    EXPECT_EQ(QSettings().value("CustomSize").toString(), "640");
    entries->setCurrentIndex(entries->findData("Custom width"));
    EXPECT_EQ(size->text(), "640");
    reduce->setChecked(false);
    EXPECT_FALSE(size->isEnabled());
}

TEST_F(SaveDialog, FileTypeDecidesQualityAndDepth) {
    SaveFileDialog dialog(save_test::documentsFor({"/photos/a.jpg", "/photos/b.cr2"}));
    auto* type = child<QComboBox>(dialog, "saveFileType");
    // A JPEG together with a raw file is offered five types.
    ASSERT_EQ(type->count(), 5);
    type->setCurrentIndex(type->findText("Raw to TIFF, others to JPEG"));
    EXPECT_TRUE(child<QSlider>(dialog, "jpegQualitySlider")->isEnabled());
    EXPECT_TRUE(child<QSpinBox>(dialog, "jpegQualitySpin")->isEnabled());
    // The mixed type can write JPEG, so quality stays enabled while depth is hidden. The test asks
    // isHidden because the dialog is never shown, and isVisible would be false for every child.
    EXPECT_TRUE(child<QComboBox>(dialog, "depthComboBox")->isHidden());
    type->setCurrentIndex(type->findText("TIFF"));
    EXPECT_FALSE(child<QSlider>(dialog, "jpegQualitySlider")->isEnabled());
    EXPECT_FALSE(child<QComboBox>(dialog, "depthComboBox")->isHidden());
    EXPECT_FALSE(child<QLabel>(dialog, "depthLabel")->isHidden());
    type->setCurrentIndex(type->findText("PNG"));
    EXPECT_FALSE(child<QComboBox>(dialog, "depthComboBox")->isHidden());
}

// The example is built from the first document with sequence number 1, so "Trip" becomes
// Trip1.png. The custom text stays in its field when the naming changes, which is why the next
// pattern gives IMG_7Trip.png.
TEST_F(SaveDialog, ExampleNameFollowsNamingAndType) {
    SaveFileDialog dialog(save_test::documentsFor({"/photos/IMG_7.JPG"}));
    auto* naming = child<QComboBox>(dialog, "fileNamePredefinedOptions");
    auto* custom = child<QLineEdit>(dialog, "customFileName");
    auto* type = child<QComboBox>(dialog, "saveFileType");
    auto* example = child<QLabel>(dialog, "exampleFileName");
    type->setCurrentIndex(type->findText("PNG"));
    EXPECT_EQ(example->text(), "IMG_7_Lumora.png");
    naming->setCurrentIndex(1);
    EXPECT_TRUE(custom->isEnabled());
    QTest::keyClicks(custom, "Trip");
    EXPECT_EQ(example->text(), "Trip1.png");
    naming->setCurrentIndex(2);
    EXPECT_EQ(example->text(), "IMG_7Trip.png");
    naming->setCurrentIndex(3);
    EXPECT_FALSE(custom->isEnabled());
    // The rest of the name comes from the preset, so only the start is compared.
    EXPECT_TRUE(example->text().startsWith("IMG_7_"));

    naming->setCurrentIndex(1);
    custom->clear();
    // Key clicks pass through the validator one character at a time, while setText would bypass
    // it. The refused keys are dropped and the others stay.
    QTest::keyClicks(custom, "a:b/c");  // the validator refuses separators
    EXPECT_EQ(custom->text(), "abc");
}

// Entries 1 and 2 use the custom name, so Save is blocked while the field is empty or holds only
// spaces.
TEST_F(SaveDialog, CustomNamePatternsNeedAName) {
    SaveFileDialog dialog(save_test::documentsFor({"/photos/a.jpg"}));
    auto* naming = child<QComboBox>(dialog, "fileNamePredefinedOptions");
    auto* save = child<QPushButton>(dialog, "saveButton");
    EXPECT_TRUE(save->isEnabled());
    for (int entry : {1, 2}) {
        naming->setCurrentIndex(entry);
        EXPECT_FALSE(save->isEnabled()) << entry;
        child<QLineEdit>(dialog, "customFileName")->setText("  ");
        EXPECT_FALSE(save->isEnabled()) << entry;
        child<QLineEdit>(dialog, "customFileName")->setText("x");
        EXPECT_TRUE(save->isEnabled()) << entry;
        // Emptied so that the next entry starts without a name; a leftover "x" would enable Save
        // at once.
        child<QLineEdit>(dialog, "customFileName")->clear();
    }
    // The field is still empty here, but this pattern does not use it.
    naming->setCurrentIndex(3);
    EXPECT_TRUE(save->isEnabled());
}

// Runs the whole path twice, from controls through the Save button to the signal and the settings,
// with only the reuse box differing.
TEST_F(SaveDialog, SaveStoresSendsAndSetsTheReuseFlag) {
    // The signal spy can record an argument only if its type is known to the meta-object system.
    qRegisterMetaType<SaveDialogOptions>();
    for (bool reuse : {false, true}) {
        // Clears the settings again, since the first round has stored its choices.
        SetUp();
        const QList<SharedLmvImage> images = save_test::documentsFor({"/p/a.jpg", "/p/b.cr2"});
        SaveFileDialog dialog(images);
        QSignalSpy sent(&dialog, &SaveFileDialog::requestSaveImages);
        bool hiddenWhenSent = false;
        // Captures the dialog's state at the moment of the signal: it must already be hidden and
        // accepted, not merely closed some time later.
        QObject::connect(&dialog, &SaveFileDialog::requestSaveImages, &dialog,
                         [&] { hiddenWhenSent = !dialog.isVisible() && dialog.result() == 1; });
        // The position in the list is not the stored value: entry 3 is sent and saved as type 2.
        child<QComboBox>(dialog, "saveFileType")->setCurrentIndex(3);  // Raw to TIFF, others JPEG
        child<QRadioButton>(dialog, "radioKeepBoth")->setChecked(true);
        child<QCheckBox>(dialog, "reduceSize")->setChecked(true);
        auto* entries = child<QComboBox>(dialog, "sizeReductionOptions");
        entries->setCurrentIndex(entries->findData("Custom width"));
        child<QLineEdit>(dialog, "customPixelsLabel")->setText("800");
        child<QSlider>(dialog, "jpegQualitySlider")->setValue(77);
        child<QCheckBox>(dialog, "saveSettings")->setChecked(reuse);
        // Needed for the hidden check to mean something, as a dialog that was never shown is
        // invisible anyway.
        dialog.show();
        child<QPushButton>(dialog, "saveButton")->click();

        // The lines below read the first recorded signal, so the test stops here if there is none.
        ASSERT_EQ(sent.count(), 1);
        EXPECT_TRUE(hiddenWhenSent);
        const auto options = sent.at(0).at(0).value<SaveDialogOptions>();
        EXPECT_EQ(options.saveType, 2);
        EXPECT_EQ(options.overwriteMode, 1);
        EXPECT_TRUE(options.lmvSaveSettings.bResize);
        // Custom width maps to mode 11 and fills only the width: 800 goes to iCustomW while
        // iCustomH stays 0.
        EXPECT_EQ(options.lmvSaveSettings.iResizeMode, 11);
        EXPECT_EQ(options.lmvSaveSettings.iCustomW, 800);
        EXPECT_EQ(options.lmvSaveSettings.iCustomH, 0);
        EXPECT_NEAR(options.lmvSaveSettings.fJpegQuality, 0.77f, 1e-6);
        // Compares shared pointers, so the very same documents must arrive in the same order.
        EXPECT_EQ(sent.at(0).at(1).value<QList<SharedLmvImage>>(), images);
        QSettings settings;
        // This flag follows the box, whereas the options themselves are stored in both rounds.
        EXPECT_EQ(settings.value("bShouldUsePreservedSettings").toBool(), reuse);
        EXPECT_TRUE(settings.value("bSaveSettings").toBool());
        EXPECT_EQ(settings.value("iSaveTypeOption").toInt(), 2);
        EXPECT_EQ(settings.value("iResizeMode").toInt(), 11);
    }
}

TEST_F(SaveDialog, CancelStoresAndSendsNothing) {
    SaveFileDialog dialog(save_test::documentsFor({"/p/a.jpg"}));
    QSignalSpy sent(&dialog, &SaveFileDialog::requestSaveImages);
    dialog.show();
    child<QPushButton>(dialog, "cancelButton")->click();
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(sent.count(), 0);
    // SetUp removed the key, so its presence would mean that Cancel had stored the options.
    EXPECT_FALSE(QSettings().contains("iSaveTypeOption"));
}
