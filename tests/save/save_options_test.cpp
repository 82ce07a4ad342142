// The save options: suffixes, offered file types, resize entries and the stored settings.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QSettings>

#include "SaveFileDialog.h"
#include "SettingsStore.h"
#include "save_fixtures.h"

namespace {

// Empties the store that a default-constructed QSettings opens, the same one the tests below write
// to. Tests that load options call it first, because values left by an earlier test would
// otherwise pass for defaults.
void clearSettings() {
    QSettings settings;
    settings.clear();
    settings.sync();
}

}  // namespace

TEST(SaveOptions, SuffixForEachFileType) {
    struct Case {
        const char* source;
        int saveType;
        const char* expected;
    };
    // In these rows, type 5 follows the source: jpeg and png keep their format, and anything else,
    // even an empty suffix, becomes tif. Types 0, 1 and 4 give jpg, tif and png, and the unknown
    // type 7 falls back to jpg. Type 2 gives jpg for png and jpeg but tif for cr2 and heic; type 3
    // turns tif into png and bmp into tif. Case and spelling of the source do not matter: "JPEG"
    // gives "jpg" and "tiff" gives "tif".
    const Case cases[] = {
        {"JPEG", 5, "jpg"}, {"PNG", 5, "png"}, {"tiff", 5, "tif"}, {"tif", 5, "tif"},
        {"cr2", 5, "tif"},  {"cr2", 2, "tif"}, {"png", 2, "jpg"},  {"jpeg", 2, "jpg"},
        {"tif", 3, "png"},  {"bmp", 3, "tif"}, {"heic", 2, "tif"}, {"nef", 0, "jpg"},
        {"jpg", 1, "tif"},  {"jpg", 4, "png"}, {"png", 7, "jpg"},  {"", 5, "tif"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SaveFileDialog::getSuffixFor(QString::fromLatin1(c.source), c.saveType),
                  QLatin1String(c.expected))
            << c.source << " with " << c.saveType;
}

TEST(SaveOptions, FileListKindDecidesTheOfferedTypes) {
    struct Case {
        QStringList paths;
        int kind;
        QList<int> offered;
    };
    // QList equality compares order too, so the rows also fix the order of the offer: a raw-only
    // list (kind 2) puts type 1 first. Type 5 is offered for kinds 1 and 3, types 2 and 3 for the
    // kinds that mix raw files with others. Upper-case suffixes such as ".JPG" and ".CR2" count
    // like lower-case ones.
    const Case cases[] = {
        {{}, 0, {0, 1, 4}},
        {{"/a/x.JPG", "/a/y.jpeg"}, 0, {0, 1, 4}},
        {{"/a/x.png"}, 1, {0, 1, 4, 5}},
        {{"/a/x.nef"}, 2, {1, 0, 4}},
        {{"/a/x.jpg", "/a/y.tif"}, 3, {0, 1, 4, 5}},
        {{"/a/x.jpg", "/a/y.CR2"}, 4, {0, 1, 4, 2, 3}},
        {{"/a/x.jpg", "/a/y.png", "/a/z.dng"}, 5, {0, 1, 4, 2, 3}},
        {{"/a/x.bmp", "/a/z.arw"}, 6, {0, 1, 4, 2, 3}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SaveFileDialog::fileListTypeFor(c.paths), c.kind)
            << c.paths.join(",").toStdString();
        EXPECT_EQ(SaveFileDialog::saveTypeOptionsFor(c.kind), c.offered);
    }
    // A kind outside 0 to 6 gets the same offer as kind 0.
    EXPECT_EQ(SaveFileDialog::saveTypeOptionsFor(9), (QList<int>{0, 1, 4}));
}

TEST(SaveOptions, ResizeEntriesByUntranslatedText) {
    // Two texts lead to number 4, but the way back gives just "For social media", so text to
    // number and back need not return the text it began with.
    EXPECT_EQ(SaveFileDialog::ResizeModeString(4), QLatin1String("For social media"));
    EXPECT_EQ(SaveFileDialog::ResizeModeNumber(QStringLiteral("For Facebook")), 4);
    // The lookup matches texts and does not parse numbers: "8" is no entry and gives 0, although
    // mode 8 exists.
    EXPECT_EQ(SaveFileDialog::ResizeModeNumber(QStringLiteral("8")), 0);
    EXPECT_EQ(SaveFileDialog::ResizeModeNumber(QStringLiteral("for email")), 0);  // case counts
    for (int unknown : {6, 7, 15, -1})
        EXPECT_TRUE(SaveFileDialog::ResizeModeString(unknown).isEmpty()) << unknown;
    const QStringList listed = SaveFileDialog::resizeEntryTexts();
    // The numbers behind the listed entries, in the order the list shows them, which is not
    // ascending. The loop below checks both directions, so an entry added or moved in the list
    // needs the same change here.
    const QList<int> numbers{8, 9, 4, 5, 12, 13, 14, 2, 10, 11};
    ASSERT_EQ(listed.size(), numbers.size());
    for (int i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(SaveFileDialog::ResizeModeNumber(listed.at(i)), numbers.at(i));
        EXPECT_EQ(SaveFileDialog::ResizeModeString(numbers.at(i)), listed.at(i));
    }
    // Whole texts are compared, so "10 Megapixel" is not taken for "1 Megapixel". The latter still
    // maps to 3, a mode that the list above does not offer.
    EXPECT_EQ(SaveFileDialog::ResizeModeNumber(QStringLiteral("10 Megapixel")), 0);
    EXPECT_EQ(SaveFileDialog::ResizeModeNumber(QStringLiteral("1 Megapixel")), 3);
}

// Chained QString::arg calls would search text that was already inserted: the "%2" inside the base
// name "a%2b" would be taken for a placeholder and replaced. The last case guards against that.
// The unknown option 9 gives the same name as option 0.
TEST(SaveOptions, NamesFillTheirArgumentsInOnePass) {
    EXPECT_EQ(SaveFileDialog::makeFileName(0, "IMG_7", "x", 3, "p", "png"), "IMG_7_Lumora.png");
    EXPECT_EQ(SaveFileDialog::makeFileName(1, "IMG_7", "Trip", 3, "p", "jpg"), "Trip3.jpg");
    EXPECT_EQ(SaveFileDialog::makeFileName(2, "IMG_7", "-edit", 3, "p", "tif"), "IMG_7-edit.tif");
    EXPECT_EQ(SaveFileDialog::makeFileName(3, "IMG_7", "x", 3, "Warm", "jpg"), "IMG_7_Warm.jpg");
    EXPECT_EQ(SaveFileDialog::makeFileName(4, "IMG_7", "x", 3, "p", "jpg"), "IMG_7_display.jpg");
    EXPECT_EQ(SaveFileDialog::makeFileName(9, "IMG_7", "x", 3, "p", "jpg"), "IMG_7_Lumora.jpg");
    // Placeholders inside an argument stay text.
    EXPECT_EQ(SaveFileDialog::makeFileName(2, "a%2b", "%1%3", 1, "p", "jpg"), "a%2b%1%3.jpg");
}

TEST(SaveOptions, NothingStoredGivesTheDefaults) {
    clearSettings();
    const SaveDialogOptions o = SaveFileDialog::loadOptionsFromSettings();
    EXPECT_EQ(o.saveLocation, 0);
    EXPECT_FALSE(o.bSubFolder);
    EXPECT_EQ(o.fileNameOption, 0);
    EXPECT_EQ(o.overwriteMode, 0);
    EXPECT_EQ(o.saveType, 0);
    EXPECT_EQ(o.depth, 0);
    EXPECT_EQ(o.colorSpace, 0);
    EXPECT_TRUE(o.subfolder.isEmpty());
    EXPECT_FALSE(o.lmvSaveSettings.bResize);
    EXPECT_FLOAT_EQ(o.lmvSaveSettings.fJpegQuality, 0.91f);
    EXPECT_EQ(o.lmvSaveSettings.iColorSpace, 0);
    EXPECT_EQ(o.lmvSaveSettings.iDefaultDPI, 72);
    EXPECT_FALSE(o.lmvSaveSettings.bSharpen);
}

TEST(SaveOptions, CustomSizeCountsForTheCustomModesOnly) {
    struct Case {
        int mode;
        const char* size;
        int width;
        int height;
    };
    // The one stored "CustomSize" is a width for mode 11 and a height for mode 10; the other side
    // stays 0. Mode 8 ignores it, and text that is no number gives 0.
    const Case cases[] = {
        {11, "800", 800, 0}, {10, "640", 0, 640}, {8, "800", 0, 0}, {10, "abc", 0, 0}};
    for (const Case& c : cases) {
        clearSettings();
        QSettings settings;
        settings.setValue("iResizeMode", c.mode);
        settings.setValue("bResize", true);
        settings.setValue("CustomSize", QString::fromLatin1(c.size));
        settings.sync();
        const SaveDialogOptions o = SaveFileDialog::loadOptionsFromSettings();
        EXPECT_EQ(o.lmvSaveSettings.iResizeMode, c.mode);
        EXPECT_EQ(o.lmvSaveSettings.iCustomW, c.width) << c.mode << " " << c.size;
        EXPECT_EQ(o.lmvSaveSettings.iCustomH, c.height) << c.mode << " " << c.size;
    }
}

TEST(SaveOptions, OriginalFormatAlwaysAsksForTheSourceDepth) {
    // With save type 5 the depth becomes 2 whether 1 or 0 is asked for. With save type 1 the
    // requested depth 1 is kept.
    EXPECT_EQ(SaveFileDialog::makeSaveSettings(false, 0, 0, 0.9f, 3, 5, 1).depth, 2);
    EXPECT_EQ(SaveFileDialog::makeSaveSettings(false, 0, 0, 0.9f, 3, 5, 0).depth, 2);
    EXPECT_EQ(SaveFileDialog::makeSaveSettings(false, 0, 0, 0.9f, 3, 1, 1).depth, 1);
}

TEST(SaveOptions, PreservedSettingsComeBack) {
    clearSettings();
    SaveFileDialog dialog(save_test::documentsFor({"/photos/a.jpg"}));
    SaveDialogOptions o;
    o.saveLocation = 1;
    o.customSaveLocation = "/out";
    o.bSubFolder = true;
    o.subfolder = "Done";
    o.fileNameOption = 4;  // not offered by the dialog, passed on by the settings
    o.customName = "Trip";
    o.overwriteMode = 2;
    o.saveType = 5;
    o.depth = 1;
    o.colorSpace = 4;
    // Save type 5 turns the requested depth 1 into 2 here, while o.depth stays 1. The checks below
    // expect both values back, so the two depths must be stored apart or derived again on loading.
    o.lmvSaveSettings = SaveFileDialog::makeSaveSettings(true, 13, 0, 0.53f, 4, 5, 1);
    dialog.preserveSettings(o);
    EXPECT_TRUE(QSettings().value("bShouldUsePreservedSettings").toBool());

    const SaveDialogOptions back = SaveFileDialog::loadOptionsFromSettings();
    EXPECT_EQ(back.saveLocation, 1);
    EXPECT_EQ(back.customSaveLocation, "/out");
    EXPECT_TRUE(back.bSubFolder);
    EXPECT_EQ(back.subfolder, "Done");
    EXPECT_EQ(back.fileNameOption, 4);
    EXPECT_EQ(back.customName, "Trip");
    EXPECT_EQ(back.overwriteMode, 2);
    EXPECT_EQ(back.saveType, 5);
    EXPECT_EQ(back.depth, 1);
    EXPECT_EQ(back.colorSpace, 4);
    EXPECT_TRUE(back.lmvSaveSettings.bResize);
    EXPECT_EQ(back.lmvSaveSettings.iResizeMode, 13);
    // A tolerance is allowed because the quality may pass through a conversion on its way to the
    // store and back.
    EXPECT_NEAR(back.lmvSaveSettings.fJpegQuality, 0.53f, 1e-6);
    EXPECT_EQ(back.lmvSaveSettings.iColorSpace, 4);
    EXPECT_EQ(back.lmvSaveSettings.depth, 2);
}

TEST(SaveOptions, CustomFolderListKeepsItsLastTenInOrder) {
    clearSettings();
    // The store must be empty before the dialog is built, since a new dialog fills this list from
    // it, as the second dialog below shows.
    SaveFileDialog dialog(save_test::documentsFor({"/photos/a.jpg"}));
    auto* folders = dialog.findChild<QComboBox*>("customSaveLocation");
    ASSERT_NE(folders, nullptr);
    QStringList twelve;
    for (int i = 1; i <= 12; ++i) twelve << QStringLiteral("/folder%1").arg(i);
    folders->addItems(twelve);
    dialog.preserveSettings(SaveDialogOptions());
    QStringList back;
    for (const QVariant& v : SettingsStore::readLast(10, "customSaveLocations"))
        back << v.toString();
    // mid(2) drops "/folder1" and "/folder2", so "/folder3" to "/folder12" must remain, oldest
    // first.
    EXPECT_EQ(back, twelve.mid(2));

    // A dialog built after the settings were preserved must show the shortened list, in the same
    // order.
    SaveFileDialog next(save_test::documentsFor({"/photos/a.jpg"}));
    auto* nextFolders = next.findChild<QComboBox*>("customSaveLocation");
    QStringList shown;
    for (int i = 0; i < nextFolders->count(); ++i) shown << nextFolders->itemText(i);
    EXPECT_EQ(shown, twelve.mid(2));
}
