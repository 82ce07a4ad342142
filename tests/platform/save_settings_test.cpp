// Save settings: output sizes, JPEG quality, the settings file, resolution keys, colour
// spaces and output paths.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>

#include "OutputColorSpace.h"
#include "SaveSettings.h"

namespace {

// Settings that read a file that does not exist: the defaults.
SaveSettings fresh(const QTemporaryDir& dir) {
    return SaveSettings(dir.filePath(QStringLiteral("none.xml")));
}

// ASSERT_TRUE needs a void function and leaves only this helper, so a test goes on after a failed
// open. WriteOnly truncates, which lets a second call replace the earlier text, and the QFile
// destructor flushes and closes before the caller reads the file.
void writeText(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

}  // namespace

// One settings object serves the whole table, so each row sets the mode and both custom sizes
// again and nothing carries over from the row before.
TEST(SaveSettings, ScaledSizeByMode) {
    QTemporaryDir dir;
    SaveSettings s = fresh(dir);
    // Results are cut to whole pixels, not rounded. Mode 0 turns 5000x4000 into 3535x2828, just
    // under 10 million pixels, and leaves 3000x2000 alone; mode 5 gives 2000 * 1024 / 3000 =
    // 682.67, so 682. Smaller pictures are not enlarged, as 1000x800 shows for modes 4 and 10.
    // Modes 6 and 7 return the custom box itself, even 1000x1000 for a 4:3 picture.
    const struct {
        int mode, customW, customH, w, h, outW, outH;
    } cases[] = {
        {0, 0, 0, 5000, 4000, 3535, 2828},
        {0, 0, 0, 3000, 2000, 3000, 2000},
        {-3, 0, 0, 5000, 4000, 3535, 2828},
        {1, 0, 0, 4000, 3000, 2581, 1936},
        {2, 0, 0, 4000, 3000, 1632, 1224},
        {4, 0, 0, 3000, 2000, 2048, 1365},
        {4, 0, 0, 2000, 3000, 1365, 2048},
        {4, 0, 0, 3000, 3000, 2048, 2048},
        {4, 0, 0, 1000, 800, 1000, 800},
        {5, 0, 0, 3000, 2000, 1024, 682},
        {6, 640, 480, 4000, 3000, 640, 480},
        {7, 1000, 500, 4000, 3000, 1000, 500},
        {7, 1000, 1000, 4000, 3000, 1000, 1000},
        {8, 0, 0, 4001, 3001, 2000, 1500},
        {9, 0, 0, 4000, 3000, 1000, 750},
        {10, 0, 1080, 4000, 3000, 1440, 1080},
        {10, 0, 1080, 1000, 800, 1000, 800},
        {11, 1000, 0, 4000, 3000, 1000, 750},
        {15, 0, 0, 4000, 3000, 1632, 1224},
        {16, 0, 0, 4000, 3000, 4000, 3000},
        // A custom box without a size leaves the picture as it is instead of dividing by 0.
        {7, 0, 0, 4000, 3000, 4000, 3000},
        {6, 0, 0, 4000, 3000, 4000, 3000},
    };
    s.setBResize(true);
    for (const auto& c : cases) {
        s.setIResizeMode(c.mode);
        s.setICustomW(c.customW);
        s.setICustomH(c.customH);
        const auto size = s.getScaledSize(c.w, c.h);
        EXPECT_EQ(size.first, c.outW) << "mode " << c.mode << " on " << c.w << "x" << c.h;
        EXPECT_EQ(size.second, c.outH) << "mode " << c.mode << " on " << c.w << "x" << c.h;
    }
    // Mode 0 would cut 5000x4000 to 3535x2828, so getting the input back shows that the resize
    // switch is tested before the mode.
    s.setBResize(false);
    s.setIResizeMode(0);
    EXPECT_EQ(s.getScaledSize(5000, 4000), std::make_pair(5000, 4000));
}

// Until a quality is set, the value follows the resize mode: 0.85 for mode 4, 0.80 for mode 5,
// 0.93 for mode 2. A set quality wins over the mode, and a value out of range gives the choice
// back to the mode.
TEST(SaveSettings, JpegQuality) {
    QTemporaryDir dir;
    SaveSettings s = fresh(dir);
    EXPECT_FLOAT_EQ(s.getJPEGQuality(), 0.93f);
    s.setBResize(true);
    s.setIResizeMode(4);
    EXPECT_FLOAT_EQ(s.getJPEGQuality(), 0.85f);
    s.setIResizeMode(5);
    EXPECT_FLOAT_EQ(s.getJPEGQuality(), 0.80f);
    s.setIResizeMode(2);
    EXPECT_FLOAT_EQ(s.getJPEGQuality(), 0.93f);
    s.setIResizeMode(5);
    s.setJPEGQuality(0.7f);
    EXPECT_FLOAT_EQ(s.getJPEGQuality(), 0.7f);
    SaveSettings copy = fresh(dir);
    // Mode 5 alone would give 0.80, so 0.7 in the copy proves that the set quality is copied along
    // with the mode.
    copy.makeEqualTo(s);
    EXPECT_FLOAT_EQ(copy.getJPEGQuality(), 0.7f);
    EXPECT_EQ(copy.iResizeMode(), 5);
    s.setJPEGQuality(1.5f);
    EXPECT_FLOAT_EQ(s.getJPEGQuality(), 0.80f);
    // A valid quality is set again first, so that the 0.80 after 0.05 shows the low value clearing
    // it and not the state left by 1.5.
    s.setJPEGQuality(0.7f);
    s.setJPEGQuality(0.05f);
    EXPECT_FLOAT_EQ(s.getJPEGQuality(), 0.80f);
    // NaN compares false with both bounds, so a check that merely rejects values below or above
    // the range would let it through.
    s.setJPEGQuality(std::nanf(""));
    EXPECT_FLOAT_EQ(s.getJPEGQuality(), 0.80f);
}

TEST(SaveSettings, LoadAppliesTheFileAndItsRules) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("SaveSettings.xml"));
    // Several values break the loading rules on purpose: mode 20, overwrite mode 2, a hidden
    // dialog, a colour space that is not a number and an unknown element. The valid ones beside
    // them must still be applied.
    writeText(path,
              "<saveSettings><iResizeMode>20</iResizeMode><bResize>1</bResize>"
              "<bShowDialog>0</bShowDialog><iOverwriteMode>2</iOverwriteMode>"
              "<sSubfolder>Out</sSubfolder><sPrefix>IMG</sPrefix><iColorSpace>x</iColorSpace>"
              "<unknown>5</unknown></saveSettings>");
    SaveSettings s(path);
    // The limit of 15 belongs to loading. Through the setter, mode 16 stays distinct from 15:
    // ScaledSizeByMode gets 4000x3000 for 16 and 1632x1224 for 15.
    EXPECT_EQ(s.iResizeMode(), 15);
    EXPECT_TRUE(s.bResize());
    EXPECT_TRUE(s.bShowDialog());
    // Overwrite mode 2 from a file becomes 1, while OutputPaths sets 2 through the setter and sees
    // it act.
    EXPECT_EQ(s.iOverwriteMode(), 1);
    EXPECT_EQ(s.sSubfolder(), QStringLiteral("Out"));
    EXPECT_EQ(s.sPrefix(), QStringLiteral("IMG"));
    EXPECT_EQ(s.iColorSpace(), 0);

    // A file that is not XML, or is cut short, changes nothing.
    // A document type declaration is refused before anything is expanded.
    for (const QByteArray& bad :
         {QByteArray("not xml at all"), QByteArray("<saveSettings><iResizeMode>3</iResizeMode>"),
          QByteArray("<!DOCTYPE s [<!ENTITY e \"Out\">]><saveSettings><iOverwriteMode>1"
                     "</iOverwriteMode><sSubfolder>&e;</sSubfolder></saveSettings>")}) {
        writeText(path, bad);
        SaveSettings d(path);
        // The cut file holds a complete iResizeMode of 3 and the one with a document type a valid
        // iOverwriteMode of 1. Defaults here mean that values are applied after the whole document
        // has been accepted, not while it is read.
        EXPECT_EQ(d.iResizeMode(), 0);
        EXPECT_EQ(d.iOverwriteMode(), 0);
        EXPECT_EQ(d.sSubfolder(), QStringLiteral("Kavlo"));
    }
}

TEST(SaveSettings, SaveWritesTheTwelveMembers) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("SaveSettings.xml"));
    SaveSettings s(path);
    s.setIResizeMode(9);
    // An ampersand must be escaped in XML, so this prefix tests the writing and the reading
    // together.
    s.setSPrefix(QStringLiteral("A&B"));
    s.setIColorSpace(2);
    // Depth is moved off its default of 0, otherwise the last check could not tell a stored value
    // from a skipped one.
    s.setDepth(1);
    ASSERT_TRUE(s.save());
    SaveSettings back(path);
    EXPECT_EQ(back.iResizeMode(), 9);
    EXPECT_EQ(back.sPrefix(), QStringLiteral("A&B"));
    EXPECT_EQ(back.iColorSpace(), 2);
    EXPECT_EQ(back.depth(), 0);  // not stored
}

TEST(SaveSettings, ResolutionKeys) {
    QTemporaryDir dir;
    SaveSettings s = fresh(dir);
    {
        ResolutionProperties p;
        TiffResolution t;
        t.xResolution = 118;
        t.yResolution = 118;
        t.resolutionUnit = 3;
        s.updateResolutionInDictionary(p, t);
        // Unit 3 is pixels per centimetre: 118 * 2.54 = 299.72, cut to 299. The TIFF values
        // themselves stay in centimetres.
        EXPECT_EQ(*p.dpiWidth, 299);
        EXPECT_EQ(*p.dpiHeight, 299);
        EXPECT_EQ(*t.xResolution, 118);
        EXPECT_EQ(*t.resolutionUnit, 3);
    }
    {
        ResolutionProperties p;
        TiffResolution t;
        s.updateResolutionInDictionary(p, t);
        EXPECT_EQ(*p.dpiWidth, 72);
        EXPECT_EQ(*p.dpiHeight, 72);
        EXPECT_EQ(*t.xResolution, 72);
        EXPECT_EQ(*t.yResolution, 72);
        EXPECT_EQ(*t.resolutionUnit, 2);
    }
    {
        // The default of 300 must not show up below, because the picture already has its own 150
        // and 200; these are copied to the TIFF keys with unit 2, inches.
        s.setIDefaultDPI(300);
        ResolutionProperties p;
        p.dpiWidth = 150;
        p.dpiHeight = 200;
        TiffResolution t;
        s.updateResolutionInDictionary(p, t);
        EXPECT_EQ(*p.dpiWidth, 150);
        EXPECT_EQ(*p.dpiHeight, 200);
        EXPECT_EQ(*t.xResolution, 150);
        EXPECT_EQ(*t.yResolution, 200);
        EXPECT_EQ(*t.resolutionUnit, 2);
    }
}

TEST(SaveSettings, OutputColorSpace) {
    QTemporaryDir dir;
    SaveSettings s = fresh(dir);
    const QString proPhoto = dir.filePath(QStringLiteral("ProPhotoRGB.icm"));
    const ColorSpaceRef source = OutputColorSpace::adobeRGB1998();

    s.setIColorSpace(4);
    EXPECT_EQ(s.createOutputColorSpace(source, proPhoto), source);
    s.disableOriginalColorSpace();
    // Switching off the original colour space moves option 4 to its plain counterpart 1, which is
    // 4 - 3.
    EXPECT_EQ(s.iColorSpace(), 1);
    // No profile file: sRGB.
    EXPECT_EQ(s.createOutputColorSpace(source, proPhoto)->kind(), OutputColorSpace::Kind::SRGB);
    ASSERT_TRUE(writeProPhotoProfile(proPhoto.toStdString()));
    const ColorSpaceRef read = s.createOutputColorSpace(source, proPhoto);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->sameAs(*OutputColorSpace::proPhoto()));
    // A file that is not a profile gives none.
    writeText(proPhoto, "garbage");
    // A missing profile and a damaged one differ: the first gives sRGB, the second a null
    // reference, and a write with such a profile fails in FailuresWriteNothing.
    EXPECT_FALSE(s.createOutputColorSpace(source, proPhoto));

    // Options 3 and 5 without a source fall back to sRGB and Adobe RGB, and an unknown 9 to sRGB.
    // The profile file still holds garbage here, so a row with option 1, or 4 without a source,
    // would get null.
    const struct {
        int option;
        bool withSource;
        OutputColorSpace::Kind kind;
    } cases[] = {{0, true, OutputColorSpace::Kind::SRGB},
                 {2, true, OutputColorSpace::Kind::AdobeRGB},
                 {5, false, OutputColorSpace::Kind::AdobeRGB},
                 {3, false, OutputColorSpace::Kind::SRGB},
                 {9, false, OutputColorSpace::Kind::SRGB}};
    for (const auto& c : cases) {
        s.setIColorSpace(c.option);
        const ColorSpaceRef space = s.createOutputColorSpace(
            c.withSource ? OutputColorSpace::proPhoto() : nullptr, proPhoto);
        ASSERT_TRUE(space) << c.option;
        EXPECT_EQ(space->kind(), c.kind) << c.option;
    }
}

TEST(SaveSettings, OutputPaths) {
    QTemporaryDir dir;
    SaveSettings s = fresh(dir);
    const QString source = dir.filePath(QStringLiteral("photo.tif"));
    s.setINameTemplate(1);
    s.setSPrefix(QStringLiteral("IMG"));
    s.setIFileType(1);
    const QString first = s.getOutPath(source, 7);
    EXPECT_EQ(first, dir.filePath(QStringLiteral("IMG_007.jpg")));
    // The overwrite mode matters once the target exists: 1 adds a counter, 2 gives an empty path
    // and 0 returns the same path again.
    writeText(first, "x");
    s.setIOverwriteMode(1);
    EXPECT_EQ(s.getOutPath(source, 7), dir.filePath(QStringLiteral("IMG_007 [001].jpg")));
    s.setIOverwriteMode(2);
    EXPECT_TRUE(s.getOutPath(source, 7).isEmpty());
    s.setIOverwriteMode(0);
    EXPECT_EQ(s.getOutPath(source, 7), first);

    s.setINameTemplate(0);
    s.setIFileType(0);
    EXPECT_EQ(s.getOutPath(source, 1), dir.filePath(QStringLiteral("photo_Kavlo.tif")));
    EXPECT_EQ(s.getExampleString(source), QStringLiteral("photo_Kavlo.tif"));
    s.setBSubfolder(true);
    s.setSSubfolder(QStringLiteral("out"));
    EXPECT_EQ(s.getOutPath(source, 1), dir.filePath(QStringLiteral("out/photo_Kavlo.tif")));
    // Asking for the path creates the subfolder, so getOutPath has an effect on disk.
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("out"))).exists());

    // The subfolder and the prefix from the settings file name one component only.
    for (const char* bad : {"../escape", "a/b", "..", "."}) {
        s.setSSubfolder(QString::fromLatin1(bad));
        EXPECT_TRUE(s.getOutPath(source, 1).isEmpty()) << bad;
    }
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("../escape"))).exists());
    // With the subfolder off, the refusal below can come from the prefix alone. Template 2 puts
    // the prefix after the name, so this one would climb out of the folder.
    s.setBSubfolder(false);
    s.setINameTemplate(2);
    s.setSPrefix(QStringLiteral("/../../etc/x"));
    EXPECT_TRUE(s.getOutPath(source, 1).isEmpty());

    s.setIWhereMode(1);
    // The prefix is valid again before the next call, so the empty path there is due to the
    // missing location.
    s.setSPrefix(QStringLiteral("_v2"));
    EXPECT_TRUE(s.getOutPath(source, 1).isEmpty());  // no saved location
    s.setSavedLocations({dir.path(), QStringLiteral("/elsewhere")});
    EXPECT_EQ(s.getSavedLocations().size(), 2);
    EXPECT_EQ(s.saveLocation(), dir.path());
    EXPECT_EQ(s.getOutPath(source, 1), dir.filePath(QStringLiteral("photo_v2.tif")));
}
