// The correction element of layer 0: value kinds, aliases, derived switches, the doubled
// make-up keys, odd input, the version-2 form and round trips of random layers.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QLocale>
#include <QRandomGenerator>
#include <clocale>
#include <cmath>
#include <cstring>

#include "Environment.h"
#include "ParamFunctions.h"
#include "PresetValues.h"
#include "presets_support.h"

namespace {

// The text goes in unescaped, so a test can place nested elements inside a value. Both arguments
// are replaced in one pass, so a percent sign in the text is not taken for another placeholder.
QString element(const QString& key, const QString& text) {
    return QStringLiteral("<%1>%2</%1>").arg(key, text);
}

}  // namespace

// Each row is read into a fresh preset, checked in its field and written again. The rows fix the
// format's rules: a switch is on only for "true" in any case, unreadable numbers become 0, and
// percents are stored as fractions.
TEST(CorrectionBlock, ValueKindsReadAndWriteBack) {
    // A row compares the field by a function of its own, since the fields differ in type. The
    // written text often differs from the one read: 49.5 percent is stored as 0.495 and written as
    // 50, and -12.5 as -13, so halves round away from zero.
    struct Case {
        const char* key;
        const char* text;
        std::function<bool(const LMVParams&)> check;
        const char* written;  // the first text written under the key
    } cases[] = {
        {"tintOn", "TRUE", [](const LMVParams& p) { return p.tintOn; }, "true"},
        {"tintOn", "True", [](const LMVParams& p) { return p.tintOn; }, "true"},
        {"tintOn", "1", [](const LMVParams& p) { return !p.tintOn; }, "false"},
        {"tintOn", "yes", [](const LMVParams& p) { return !p.tintOn; }, "false"},
        {"tintOn", "", [](const LMVParams& p) { return !p.tintOn; }, "false"},
        {"tintScale", "53", [](const LMVParams& p) { return p.tintScale == 0.53f; }, "53"},
        {"tintScale", "49.5", [](const LMVParams& p) { return p.tintScale == 0.495f; }, "50"},
        {"contrast", "-12.5", [](const LMVParams& p) { return p.contrast == -0.125f; }, "-13"},
        {"contrast", "x", [](const LMVParams& p) { return p.contrast == 0.0f; }, "0"},
        {"shrp_scal_1", "0.7", [](const LMVParams& p) { return p.shrp_scal_1 == 0.7f; }, "0.7"},
        {"shrp_scal_1", "1.0", [](const LMVParams& p) { return p.shrp_scal_1 == 1.0f; }, "1"},
        {"skinToneScale", "0.00001", [](const LMVParams& p) { return p.skinToneScale == 0.00001f; },
         "1e-05"},
        {"fSharpenRadius", "123.4567",
         [](const LMVParams& p) { return p.fSharpenRadius == 123.4567f; }, "123.457"},
        {"TCC", "-5", [](const LMVParams& p) { return p.TCC == -5; }, "-5"},
        {"TCC", "0x7fffffff", [](const LMVParams& p) { return p.TCC == 0; }, "0"},
        {"TCC", "7.5", [](const LMVParams& p) { return p.TCC == 0; }, "0"},
        {"fbSmooth", "true", [](const LMVParams& p) { return p.fbSmooth == 1; }, "1"},
        {"fbSmooth", "40", [](const LMVParams& p) { return p.fbSmooth == 40; }, "40"},
        {"fbSmoothMode", "3", [](const LMVParams& p) { return p.fbSmoothMode == 2; }, "3"},
        {"fbSmoothMode", "x", [](const LMVParams& p) { return p.fbSmoothMode == -1; }, "0"},
        {"fbSkinToningMode", "1", [](const LMVParams& p) { return p.fbSkinToningMode == 0; }, "1"},
        {"inLUT", "zz", [](const LMVParams& p) { return isZeroGuid(p.inLUT); },
         "00000000000000000000000000000000"},
        {"outLUT", "0D767528652B0CC648F7A37A8CD24238",
         [](const LMVParams& p) { return p.outLUT.bytes[0] == 0x0d && p.outLUT.bytes[15] == 0x38; },
         "0d767528652b0cc648f7a37a8cd24238"},
        {"colorBlush", "4294799729", [](const LMVParams& p) { return p.colorBlush == 4294799729u; },
         "4294799729"},
        {"colorBlush", "-1", [](const LMVParams& p) { return p.colorBlush == 0; }, "0"},
    };
    // Choices such as fbSmoothMode count from one in the file and from zero in the field: "3" is
    // stored as 2 and written as 3. Unreadable text counts as 0, is stored as -1 and comes back as
    // "0". Decimals are written with six significant digits, so 123.4567 becomes 123.457.
    for (const Case& c : cases) {
        SharedPreset preset = readCorrection(element(c.key, c.text));
        EXPECT_TRUE(c.check(*preset->params(0))) << c.key << " " << c.text;
        // Some make-up keys are written twice, and the second text can depend on their group
        // switch. The first one is the plain row this table is about.
        const QStringList written = valuesOf(childrenOf(correctionOf(*preset)), c.key);
        ASSERT_FALSE(written.isEmpty()) << c.key;
        EXPECT_EQ(written.first(), c.written) << c.key << " " << c.text;
    }
}

// Preset files are exchanged between computers, so a decimal point must be read and written
// whatever the user's settings are. German is used because it swaps the roles of point and comma.
TEST(CorrectionBlock, NumbersIgnoreTheUserLocale) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Copied into a string, because the buffer behind the returned pointer may be overwritten by
    // the next setlocale() call.
    const std::string savedC = std::setlocale(LC_ALL, nullptr);
    // Covers number functions of the C library, as the line above covers Qt's. Where this locale
    // is not installed the call changes nothing and Qt's default alone is tested.
    std::setlocale(LC_ALL, "de_DE.UTF-8");

    SharedPreset preset =
        readCorrection(element("shrp_scal_1", "0.7") + element("tintScale", "49.5") +
                       element("dp2_fGamma", "1,5"));
    EXPECT_EQ(preset->params(0)->shrp_scal_1, 0.7f);
    EXPECT_EQ(preset->params(0)->tintScale, 0.495f);
    // "1,5" is no number in the file format, so it reads as 0 and not as 1.5, even under German
    // settings.
    EXPECT_EQ(preset->params(0)->dp2_fGamma, 0.0f);
    preset->params(0)->fSharpenRadius = 1.25f;
    // Large enough for a thousands separator: a writer following the locale would give "12.345".
    preset->params(0)->TCC = 12345;
    const Children written = childrenOf(correctionOf(*preset));
    EXPECT_EQ(valuesOf(written, "shrp_scal_1"), QStringList{"0.7"});
    EXPECT_EQ(valuesOf(written, "fSharpenRadius"), QStringList{"1.25"});
    EXPECT_EQ(valuesOf(written, "TCC"), QStringList{"12345"});

    // Both locales belong to the whole process, so later tests depend on this. The checks above
    // are EXPECTs, which let the function run on to this point after a failure.
    std::setlocale(LC_ALL, savedC.c_str());
    QLocale::setDefault(saved);
}

// Two fields can be filled under an older key as well: noiseDetail by "noiseDetails" and
// tintMethod by "whiteBalanceType". The alias counts only when the written name is absent. With 30
// under the alias and 40 under the name the result is 40, whichever comes last.
TEST(CorrectionBlock, WrittenNameBeatsItsAliasInEitherOrder) {
    struct Case {
        QString children;
        int noiseDetail;
        int tintMethod;
    } cases[] = {
        {element("noiseDetails", "30") + element("noiseDetail", "40"), 40, -7},
        {element("noiseDetail", "40") + element("noiseDetails", "30"), 40, -7},
        {element("noiseDetails", "30"), 30, -7},
        {element("whiteBalanceType", "3") + element("tintMethod", "2"), -7, 2},
        {element("tintMethod", "2") + element("whiteBalanceType", "3"), -7, 2},
        {element("whiteBalanceType", "3"), -7, 3},
    };
    for (const Case& c : cases) {
        SharedPreset preset = makePreset();
        // The value -7 marks a field nobody has touched. Each row fills just one of the two
        // fields, so the other must still show the mark afterwards.
        preset->params(0)->noiseDetail = -7;
        preset->params(0)->tintMethod = -7;
        readCorrection(c.children, preset);
        EXPECT_EQ(preset->params(0)->noiseDetail, c.noiseDetail) << c.children.toStdString();
        EXPECT_EQ(preset->params(0)->tintMethod, c.tintMethod) << c.children.toStdString();
    }
}

TEST(CorrectionBlock, GroupSwitchesAndDarkSkinWhenAbsent) {
    // No group switch at all: the eleven come from what is on; the graduated filters stay.
    SharedPreset preset = makePreset();
    // A reference into the live preset: values set through it are what the read starts from, and
    // the checks below see its result.
    LMVParams& p = *preset->params(0);
    // Both start on, with nothing below to justify them. They can end up off only if the read
    // really derives them and does not just keep what was there.
    p.bGroupTone = true;
    p.bGroupLooks = true;
    p.bGroupSelectiveColor = true;
    p.bSkintoneAuto = true;
    preset->paramsStack()->setGradFiltersEnabled(true);
    // The tone items are all stated off, while tintOn and a non-zero iDeltaG leave something on
    // for the colour and quick-correction groups.
    readCorrection(
        element("exposureOn", "false") + element("contrastOn", "false") +
            element("lightDiffusionOn", "false") + element("bFinishPositiveContrast", "false") +
            element("bHighlightPreservation", "false") + element("bLocalContrast", "false") +
            element("tintOn", "true") + element("iDeltaG", "3") + element("boutLUT", "false") +
            element("iDarkSkin", "5"),
        preset);
    EXPECT_FALSE(p.bGroupTone);
    EXPECT_TRUE(p.bGroupColor);
    EXPECT_TRUE(p.bGroupQuickCorrect);
    EXPECT_FALSE(p.bGroupLooks);
    EXPECT_TRUE(p.bGroupSelectiveColor);  // not one of the eleven
    EXPECT_TRUE(preset->paramsStack()->gradFiltersEnabled());
    // No "bDarkSkin" was read, so it follows from iDarkSkin: 5 is above zero and gives true. The
    // next case has -2, which gives false.
    EXPECT_TRUE(p.bDarkSkin);

    // Only the graduated-filter switch: it counts as a group switch read.
    SharedPreset only = makePreset();
    // On while contrast and exposure are off: deriving would clear it. A single group switch in
    // the block is enough to keep all of them from being derived.
    only->params(0)->bGroupTone = true;
    only->params(0)->contrastOn = false;
    only->params(0)->exposureOn = false;
    readCorrection(element("bGroupGradfilter", "true") + element("iDarkSkin", "-2"), only);
    EXPECT_TRUE(only->params(0)->bGroupTone);
    EXPECT_TRUE(only->paramsStack()->gradFiltersEnabled());
    // Dark skin is decided apart from the groups. A group switch was read here, yet the value
    // still comes from iDarkSkin.
    EXPECT_FALSE(only->params(0)->bDarkSkin);

    // An empty element still derives both.
    SharedPreset empty = makePreset();
    empty->params(0)->iDarkSkin = 1;
    empty->params(0)->bDarkSkin = false;
    // A copy from before the read, so that the expected switch can be worked out from values the
    // read has not touched.
    const LMVParams before = *empty->params(0);
    readCorrection(QString(), empty);
    EXPECT_TRUE(empty->params(0)->bDarkSkin);
    EXPECT_EQ(empty->params(0)->bGroupColor, groupIsOn("Color", &before));
    // Fields without an element keep the value the preset had; reading does not reset the layer
    // first.
    EXPECT_EQ(empty->params(0)->TCC, before.TCC);

    // A "bDarkSkin" that is there wins, even when "iDarkSkin" says otherwise.
    SharedPreset stated = readCorrection(element("bDarkSkin", "false") + element("iDarkSkin", "9"));
    EXPECT_FALSE(stated->params(0)->bDarkSkin);
}

// The make-up values are written twice, first as plain rows and again in a section at the end. In
// that section the switches are combined with the group switch. A reader takes the later text, so
// switches that were on inside a disabled group come back off.
TEST(CorrectionBlock, MakeUpSwitchesOfADisabledGroupComeBackOff) {
    SharedPreset preset = makePreset();
    LMVParams& p = *preset->params(0);
    p.fbSkinToningOn = true;
    p.fbBlushOn = true;
    p.bGroupMakeup = false;
    p.fbEyeCircles = 37;
    const Children written = childrenOf(correctionOf(*preset));
    // The row gives the field itself, true, and the section gives true and group off, which is
    // false.
    EXPECT_EQ(valuesOf(written, "fbSkinToningOn"), (QStringList{"true", "false"}));
    EXPECT_EQ(valuesOf(written, "fbBlushOn"), (QStringList{"true", "false"}));
    // Only the switches are masked. An amount such as this 37 is repeated unchanged, so it is
    // still there when the group is turned on again.
    EXPECT_EQ(valuesOf(written, "fbEyeCircles"), (QStringList{"37", "37"}));
    // This key belongs to the black-and-white section, which is not written for the default
    // product.
    EXPECT_TRUE(valuesOf(written, "bSelectiveColor2").isEmpty());

    SharedPreset back = makePreset();
    QXmlStreamReader reader(correctionOf(*preset));
    // Moves the reader onto the opening tag of the block, which is where readCorrection() expects
    // it to stand.
    reader.readNextStartElement();
    back->readCorrection(reader);
    EXPECT_FALSE(back->params(0)->fbSkinToningOn);
    EXPECT_FALSE(back->params(0)->fbBlushOn);

    // 146 rows, then 14 selective-colour and 9 make-up elements; the graduated-filter switch
    // stands between the preprocessing and quick-correction groups.
    ASSERT_EQ(written.size(), 146 + 14 + 9);
    EXPECT_EQ(written.at(0).first, "tintOn");
    EXPECT_EQ(written.at(136).first, "bGroupPreprocess");
    EXPECT_EQ(written.at(137).first, "bGroupGradfilter");
    EXPECT_EQ(written.at(138).first, "bGroupQuickCorrect");
    EXPECT_EQ(written.at(145).first, "bSkintoneAuto");
    EXPECT_EQ(written.at(146).first, "bSelectiveColor");
    EXPECT_EQ(written.at(160).first, "bGroupMakeup");
    EXPECT_EQ(written.last().first, "colorBlush");
}

// Elements are matched by exact name wherever they stand, and unknown ones are skipped together
// with everything inside them.
TEST(CorrectionBlock, OrderAndUnknownElementsDoNotMatter) {
    // The first colour is above 2147483647, so it also needs an unsigned read.
    const QString colours = element("colorSkinToning", "4278190335") + element("colorBlush", "17");
    SharedPreset moved =
        readCorrection(element("lightDiffusionOn", "true") + colours + element("TCC", "4"));
    SharedPreset inOrder =
        readCorrection(element("lightDiffusionOn", "true") + element("TCC", "4") + colours);
    EXPECT_EQ(moved->params(0)->colorSkinToning, 4278190335u);
    // Compares the whole layer as bytes, so a difference in a field this test never mentions is
    // caught as well.
    EXPECT_EQ(std::memcmp(moved->params(0), inOrder->params(0), sizeof(LMVParams)), 0);

    // The TCC inside the unknown element must not be taken for the layer's own, and "tcc" is
    // another key because case counts. DCF stands last to show that reading goes on after both.
    SharedPreset odd = readCorrection(element("future", "<deep><TCC>9</TCC></deep>") +
                                      element("tcc", "8") + element("DCF", "3"));
    EXPECT_NE(odd->params(0)->TCC, 9);
    EXPECT_NE(odd->params(0)->TCC, 8);
    EXPECT_EQ(odd->params(0)->DCF, 3);

    // A block written with the other product line's black-and-white section still reads.
    SharedPreset bw =
        readCorrection(element("bSelectiveColor2", "true") + element("bGroupBlackWhite", "true") +
                       element("BlackWhite2", "1|2|3|4|5|6|7"));
    EXPECT_TRUE(bw->params(0)->bSelectiveColor2);
    EXPECT_TRUE(bw->params(0)->bGroupBlackWhite);
    // The seven numbers are split at the bars and the last one goes to L. The digit at the end of
    // the key is the index, so BlackWhite2 fills entry 2.
    EXPECT_EQ(bw->params(0)->selectiveColor2[2].L, 7);
}

// A value may hold text only. A child element inside it raises the stream's error: what was read
// before it stays, the rest of the block is not read.
TEST(CorrectionBlock, AValueHoldingAnElementEndsTheBlockWithTheStreamError) {
    SharedPreset preset = makePreset();
    // Dark skin is set to contradict its amount, so that the last check can tell whether the
    // derivation still ran after the error.
    preset->params(0)->iDarkSkin = 3;
    preset->params(0)->bDarkSkin = false;
    const int tcc = preset->params(0)->TCC;
    // DCF stands before the broken value and TCC after it, one for each side of the point where
    // reading ends.
    QXmlStreamReader reader(
        QStringLiteral("<correction><DCF>2</DCF><iFidelity>5<x/></iFidelity>"
                       "<TCC>99</TCC></correction>"));
    reader.readNextStartElement();
    preset->readCorrection(reader);
    EXPECT_TRUE(reader.hasError());
    EXPECT_EQ(reader.error(), QXmlStreamReader::UnexpectedElementError);
    EXPECT_EQ(preset->params(0)->DCF, 2);
    EXPECT_EQ(preset->params(0)->TCC, tcc);
    EXPECT_TRUE(preset->params(0)->bDarkSkin);  // the closing steps still ran
}

TEST(CorrectionBlock, NumbersBeyondTenTimesTheFieldLimitEndTheBlockUnstored) {
    // A value read is stored as it is up to ten times its field's limit, either sign; beyond
    // that, or not finite, it raises the stream's error and the field keeps what it had.
    struct Case {
        const char* key;
        const char* text;
        bool refused;
    } cases[] = {
        {"tintScale", "inf", true},
        {"tintScale", "nan", true},
        {"tintScale", "1e308", true},
        {"tintScale", "1500", false},
        {"tintScale", "1501", true},
        {"contrast", "-1e5", true},
        {"shrp_scal_1", "NaN", true},
        {"shrp_scal_1", "-inf", true},
        {"shrp_scal_1", "1e39", true},
        {"shrp_scal_1", "20", false},
        {"strength", "2147483647", true},
        {"strength", "1500", false},
        {"TCC", "2147483648", true},
        {"TCC", "-2000", false},
        {"TCC", "-2001", true},
        {"noiseStrength", "-300", false},
        {"noiseDetails", "2147483647", true},
        {"whiteBalanceType", "-2147483648", true},
        {"fbSmooth", "1e9", true},
        {"fbSmoothMode", "99999", true},
        {"iOutLUTstrength", "200", false},
        {"iOutLUTstrength", "1e3", false},
        {"iOutLUTstrength", "1001", true},
        {"dp2_fGamma", "inf", true},
        {"iFinishPositiveContrast", " 2147483647 ", true},
    };
    // Integer fields are checked against exponent forms too, so "1e9" is refused for fbSmooth.
    // Spaces around a number do not hide it from the check, and the aliases noiseDetails and
    // whiteBalanceType are bounded like the names they stand for.
    for (const Case& c : cases) {
        // Names the row in each failure of this round, as the checks below are the same for every
        // row.
        SCOPED_TRACE(std::string(c.key) + " " + c.text);
        SharedPreset fresh = makePreset();
        const LMVParams before = *fresh->params(0);
        // The DCF after the tested value shows whether reading went on: it arrives behind an
        // accepted value and is missing behind a refused one.
        QXmlStreamReader reader(QStringLiteral("<correction>") + element(c.key, c.text) +
                                QStringLiteral("<DCF>2</DCF></correction>"));
        reader.readNextStartElement();
        fresh->readCorrection(reader);
        EXPECT_EQ(reader.hasError(), c.refused) << reader.errorString().toStdString();
        // For accepted rows it is enough that the block was read to its end. The stored values
        // themselves are covered by the table of value kinds.
        if (!c.refused) {
            EXPECT_EQ(fresh->params(0)->DCF, 2);
            continue;
        }
        // The XML is well formed, so the error is one raised by the reading code and not by the
        // parser. Callers can tell the two apart by this kind.
        EXPECT_EQ(reader.error(), QXmlStreamReader::CustomError);
        EXPECT_TRUE(reader.errorString().contains("out of its range"));
        const LMVParams& after = *fresh->params(0);
        EXPECT_EQ(after.DCF, before.DCF) << "the block ends at the value";
        // Aliases are checked through the field they fill: noiseDetails through noiseDetail,
        // whiteBalanceType through tintMethod. Comparing with the copy shows that the refused
        // number was not stored, not even in a clipped form.
        EXPECT_TRUE(after.tintScale == before.tintScale &&
                    after.shrp_scal_1 == before.shrp_scal_1 && after.strength == before.strength &&
                    after.TCC == before.TCC && after.noiseDetail == before.noiseDetail &&
                    after.tintMethod == before.tintMethod && after.fbSmooth == before.fbSmooth &&
                    after.fbSmoothMode == before.fbSmoothMode &&
                    after.iOutLUTstrength == before.iOutLUTstrength &&
                    after.dp2_fGamma == before.dp2_fGamma &&
                    after.iFinishPositiveContrast == before.iFinishPositiveContrast);
    }
}

// The same layer gives more elements under this product id, because the black-and-white section is
// written as well.
TEST(CorrectionBlock, TheOtherProductLineWritesBlackAndWhite) {
    Environment::setProductId("Sorvel Photo 2");
    SharedPreset preset = makePreset();
    preset->params(0)->bGroupBlackWhite = true;
    const Children written = childrenOf(correctionOf(*preset));
    // The id is shared by the whole process. It is cleared before the checks, so that later tests
    // count the elements of the default product again.
    Environment::setProductId(nullptr);
    EXPECT_EQ(valuesOf(written, "bGroupBlackWhite"), QStringList{"true"});
    EXPECT_EQ(valuesOf(written, "BlackWhite7").size(), 1);
    // Eleven elements more than the default product writes: 180 instead of 169.
    EXPECT_EQ(written.size(), 146 + 14 + 11 + 9);
}

// Version 2 has no group switches, so each group is folded into the switches of its members: a
// member is written as on only if its group is on too. Some values go out under older keys that
// the reader does not take back.
TEST(CorrectionBlockVersion2, FoldsGroupsAndDropsLegacyKeysOnReading) {
    SharedPreset preset = makePreset();
    LMVParams& p = *preset->params(0);
    // Above the full scale of version 2: 150 percent is cut to 100 when written.
    p.tintScale = 1.5f;
    p.sharpenOn = true;
    // The group is off while its member is on, so the folded switch must be written as false. The
    // tint pair below is the opposite case, with both on.
    p.bGroupDetails = false;
    p.tintOn = true;
    p.bGroupColor = true;
    // This and the next amount go out as fractions under their older keys, 50 as 0.5 and 20 as
    // 0.2, while the black amount keeps its number.
    p.iFidelity = 50;
    p.iLightDiffusion = 20;
    p.iBlackEnhance = 7;
    p.bFAE = true;
    p.fbSmoothMode = 2;
    p.MinStrength = 33;
    const QByteArray xml =
        writeXml([&](QXmlStreamWriter& writer) { preset->writeCorrectionVersion2(writer); });
    const Children written = childrenOf(xml);
    // The number of elements is part of the form. A key added to the current format must not slip
    // into this one.
    ASSERT_EQ(written.size(), 60);
    EXPECT_EQ(valuesOf(written, "tintScale"), QStringList{"100"});
    EXPECT_EQ(valuesOf(written, "sharpenOn"), QStringList{"false"});
    EXPECT_EQ(valuesOf(written, "tintOn"), QStringList{"true"});
    EXPECT_EQ(valuesOf(written, "DCFLevel"), QStringList{"0.5"});
    EXPECT_EQ(valuesOf(written, "lightDiffusionLevel"), QStringList{"0.2"});
    EXPECT_EQ(valuesOf(written, "blackEnhance"), QStringList{"7"});
    EXPECT_EQ(valuesOf(written, "FAEOn"), QStringList{"true"});
    EXPECT_EQ(valuesOf(written, "fbSmoothMode"), QStringList{"3"});
    // Neither this amount nor the group switches have a place in version 2.
    EXPECT_TRUE(valuesOf(written, "MinStrength").isEmpty());
    EXPECT_TRUE(valuesOf(written, "bGroupTone").isEmpty());
    EXPECT_EQ(written.last().first, "FAEOn");

    // Below the cap the percent goes out as it is. The text in xml was written earlier and still
    // holds 100, which is what the read below starts from.
    p.tintScale = 0.49f;
    EXPECT_EQ(valuesOf(childrenOf(writeXml([&](QXmlStreamWriter& writer) {
                           preset->writeCorrectionVersion2(writer);
                       })),
                       "tintScale"),
              QStringList{"49"});

    SharedPreset back = makePreset();
    LMVParams& b = *back->params(0);
    // These four differ from what was written, so they show whether the older keys are read. They
    // keep 1, 2, 3 and false, which means the keys were skipped without an error.
    b.iFidelity = 1;
    b.iLightDiffusion = 2;
    b.iBlackEnhance = 3;
    b.bFAE = false;
    QXmlStreamReader reader(xml);
    reader.readNextStartElement();
    back->readCorrection(reader);
    EXPECT_FALSE(reader.hasError());
    // The 150 percent of the original is lost for good: the capped 100 comes back as 1.0.
    EXPECT_EQ(b.tintScale, 1.0f);
    EXPECT_FALSE(b.sharpenOn);
    EXPECT_TRUE(b.tintOn);
    EXPECT_EQ(b.fbSmoothMode, 2);
    EXPECT_EQ(b.iFidelity, 1);
    EXPECT_EQ(b.iLightDiffusion, 2);
    EXPECT_EQ(b.iBlackEnhance, 3);
    EXPECT_FALSE(b.bFAE);
    EXPECT_TRUE(b.bGroupColor);  // derived: tint is on
    // The text has no group switches, so this one is derived from the values just read, by the
    // same function that is called here.
    EXPECT_EQ(b.bGroupDetails, groupIsOn("Details", &b));
}

namespace {

// The keys of the block and of its sections by kind, as the format has them.
const char* const kBooleans[] = {"tintOn",
                                 "TCCOn",
                                 "exposureOn",
                                 "ASSOn",
                                 "contrastOn",
                                 "sharpenOn",
                                 "skinToneCorrectionOn",
                                 "DCFOn",
                                 "noiseRemovalOn",
                                 "skinDepthOn",
                                 "fbSmoothOn",
                                 "fbEyeEnlargeOn",
                                 "fbEyeEnhanceOn",
                                 "fbTeethOn",
                                 "bComplexionAdjustment",
                                 "fbEyeCirclesOn",
                                 "fbCatchlightOn",
                                 "fbFaceSlimOn",
                                 "fbBlemishOn",
                                 "fbDeflashOn",
                                 "fbDepthVolumeOn",
                                 "fbSkinToningOn",
                                 "fbLipSharpOn",
                                 "fbBlushOn",
                                 "lightDiffusionOn",
                                 "bHighlightPreservation",
                                 "binLUT",
                                 "boutLUT",
                                 "bFAE",
                                 "bPreprocessEV",
                                 "bNeutralDensity",
                                 "bBuiltinOutLutVibrancy",
                                 "bBuiltinInLutSky",
                                 "bBuiltinInLutFoliage",
                                 "bFinishPositiveContrast",
                                 "bLocalContrast",
                                 "bDynamic",
                                 "bDarkSkin",
                                 "bToneWhitePoint",
                                 "bToneBlackPoint",
                                 "dp2_bEnable",
                                 "dp2_bAuto",
                                 "bPortraitLight",
                                 "bGroupTone",
                                 "bGroupColor",
                                 "bGroupDetails",
                                 "bGroupFace",
                                 "bGroupEyes",
                                 "bGroupSkin",
                                 "bGroupMakeup",
                                 "bGroupLooks",
                                 "bGroupPreprocess",
                                 "bGroupGradfilter",
                                 "bGroupQuickCorrect",
                                 "bGroupSkintone",
                                 "bSkintone",
                                 "bSkintoneAuto",
                                 "bSelectiveColor",
                                 "bGroupSelectiveColor",
                                 "bSplitColor"};
// Each name here is looked up by boundOf(), so it has to be the field's own name and not an alias.
// The position matters too, because random values are drawn in this order.
const char* const kIntegers[] = {"TCC",
                                 "aggressive",
                                 "governor",
                                 "MinStrength",
                                 "strength",
                                 "DCF",
                                 "presetNumber",
                                 "noiseStrength",
                                 "noiseDetail",
                                 "tintMethod",
                                 "contrastMode",
                                 "skinDepth",
                                 "skinDepthBias",
                                 "fbSmooth",
                                 "fbEyeEnlarge",
                                 "fbEyeEnhance",
                                 "fbTeeth",
                                 "lmOpacity",
                                 "fbEyeCircles",
                                 "fbCatchlight",
                                 "fbFaceSlim",
                                 "fbBlemish",
                                 "fbDeflash",
                                 "fbCatchlightMode",
                                 "fbDepthVolume",
                                 "iDynamicRangeMode",
                                 "fbSkinToning",
                                 "fbLipSharp",
                                 "fbBlush",
                                 "iBlackEnhance",
                                 "iHighlightPreservation",
                                 "iOutLUTstrength",
                                 "iInLUTstrength",
                                 "iPreprocessEV",
                                 "iNeutralDensity",
                                 "iBuiltinOutLutVibrancy",
                                 "iBuiltinInLutSky",
                                 "iBuiltinInLutFoliageGreen",
                                 "iBuiltinInLutFoliageBrown",
                                 "iLightDiffusion",
                                 "iFidelity",
                                 "iDeltaR",
                                 "iDeltaG",
                                 "iDeltaB",
                                 "iFinishPositiveContrast",
                                 "iLocalContrast",
                                 "iDynamic",
                                 "iDynamicWB",
                                 "iDarkSkin",
                                 "iOutLUTcontrast",
                                 "iOutLUTsaturation",
                                 "iSharpenThreshold",
                                 "iToneWhitePoint",
                                 "iToneBlackPoint",
                                 "dp2_iDensity",
                                 "dp2_iDeltaR",
                                 "dp2_iDeltaG",
                                 "dp2_iDeltaB",
                                 "dp2_iContrast",
                                 "dp2_iSaturation",
                                 "dp2_mode",
                                 "iPortraitLight",
                                 "iPortraitLightDepth",
                                 "iPortraitLightFeather",
                                 "bgm_iBG",
                                 "bgm_iFG",
                                 "bgm_iTolerance",
                                 "bgm_iExposure",
                                 "iSkintoneType",
                                 "iSkintoneStrengthLut",
                                 "iSkintoneStrengthExposure",
                                 "iSkintoneAutoStrength",
                                 "iSplitColorCold",
                                 "iSplitColorWarm"};
// Whole percents in the text, fractions in the field.
const char* const kPercents[] = {"tintScale", "contrast"};
const char* const kDecimals[] = {"shrp_scal_1", "skinToneScale", "fSharpenRadius", "dp2_fGamma"};
const char* const kGuids[] = {"inLUT", "outLUT", "guidBuiltinInlutSky",
                              "guidBuiltinInlutFoliageGreen", "guidBuiltinInlutFoliageBrown"};
// Choices counted from one in the text and from zero in the field.
const char* const kIndices[] = {"fbSmoothMode", "fbSkinToningMode", "fbSkinToningType",
                                "fbSmoothType", "fbLipSharpType"};
const char* const kColours[] = {"colorSkinToning", "colorBlush"};

// The largest magnitude a value of the field may have: ten times its limit.
int boundOf(const char* key) {
    // Takes the limit from the same field table and function as the format itself, so the random
    // values follow when a limit changes.
    for (const LMVParamField& field : kLMVParamFields)
        if (std::strcmp(field.name, key) == 0) return int(presetxml::boundFor(field.max));
    // A misspelled key shows up as a failure with its name, and the zero lets the caller carry on
    // with the other keys.
    ADD_FAILURE() << key << " is no field";
    return 0;
}

QString randomGuid(QRandomGenerator& random) {
    QString text;
    // Sixteen bytes, each as two lower-case hex digits with a leading zero, so 10 becomes "0a".
    // That is the form the writer uses, and the text can be compared directly.
    for (int i = 0; i < 16; ++i)
        text += QStringLiteral("%1").arg(random.bounded(256), 2, 16, QLatin1Char('0'));
    return text;
}

QString randomBlock(QRandomGenerator& random) {
    QStringList values;
    // Seven numbers from -400 to 399, as the upper end of bounded() is not included. This is the
    // shape of a selective-colour value.
    for (int i = 0; i < 7; ++i) values.append(QString::number(random.bounded(-400, 400)));
    return values.join('|');
}

// The element texts of a random correction block, every kind of value in its range.
QMap<QString, QString> randomCorrectionTexts(QRandomGenerator& random) {
    // A QMap gives its keys back in sorted order, so the elements joined from it stand in the same
    // order on each run.
    QMap<QString, QString> texts;
    // Each value uses up part of the random sequence. Adding, removing or moving a key shifts
    // everything drawn after it, and with it the pinned hash below.
    for (const char* key : kBooleans) texts[key] = random.bounded(2) ? "true" : "false";
    for (const char* key : kIntegers) {
        const int bound = boundOf(key);
        // The upper end is excluded, hence the added one: a bound of 1500 gives -1500 to 1500,
        // both ends being values the reader still accepts.
        texts[key] = QString::number(random.bounded(-bound, bound + 1));
    }
    for (const char* key : kPercents) texts[key] = QString::number(random.bounded(-300, 300));
    for (const char* key : kDecimals) {
        // Drawn in thousandths to stay within the bound: for a bound of 20 that is -20000 to
        // 19999, or -20.000 to 19.999.
        const int thousandths = boundOf(key) * 1000;
        // Goes through float and six significant digits, just as the field and the writer do, so
        // the text comes back unchanged after a round trip.
        texts[key] =
            QString::number(float(random.bounded(-thousandths, thousandths) / 1000.0), 'g', 6);
    }
    for (const char* key : kGuids) texts[key] = randomGuid(random);
    // Starts at 1, the first valid choice, and stays far below the bound. The fields then hold 0
    // to 10.
    for (const char* key : kIndices) texts[key] = QString::number(random.bounded(1, 12));
    // Uses the full unsigned 32-bit range, since colours have no smaller limit in the text.
    for (const char* key : kColours) texts[key] = QString::number(random.generate());
    for (int i = 0; i < LMV_SELECTIVE_COLOR_RANGES; ++i)
        texts[QStringLiteral("SelectiveColor%1").arg(i)] = randomBlock(random);
    return texts;
}

}  // namespace

// The version-2 block of random layers, as it has always been written: its hash over 40 layers.
TEST(CorrectionBlockVersion2, RandomLayersWriteThePinnedBlock) {
    // A fixed seed gives the same sequence on each run, without which no hash could be pinned.
    QRandomGenerator random(20261230);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int round = 0; round < 40; ++round) {
        const QMap<QString, QString> texts = randomCorrectionTexts(random);
        QString children;
        for (auto it = texts.begin(); it != texts.end(); ++it) children += element(it.key(), *it);
        SharedPreset read = readCorrection(children);
        // All forty blocks go into one hash. A mismatch tells that the written bytes have changed
        // but not in which layer or key.
        hash.addData(
            writeXml([&](QXmlStreamWriter& writer) { read->writeCorrectionVersion2(writer); }));
    }
    // Depends on the writer and also on the key lists, the ranges and the order of the draws.
    // After a change to the random helpers alone, a different value here says nothing about the
    // format.
    EXPECT_EQ(hash.result().toHex().toStdString(), "b619cdde4203102c382164526b397dcd0555708a");
}

TEST(CorrectionBlock, RandomLayersRoundTrip) {
    // A seed of its own, so the layers differ from those behind the pinned hash.
    QRandomGenerator random(20261219);
    for (int round = 0; round < 40; ++round) {
        const QMap<QString, QString> texts = randomCorrectionTexts(random);
        QStringList keys = texts.keys();
        // Shuffled, because the order of the elements must not matter when reading. It draws from
        // the same seeded generator and so is repeatable too.
        std::shuffle(keys.begin(), keys.end(), random);
        QString children;
        for (const QString& key : keys) children += element(key, texts[key]);

        SharedPreset read = readCorrection(children);
        const Children written = childrenOf(correctionOf(*read));
        // Taken from the text and not from the layer that was read, so the expectation does not
        // rest on the code under test.
        const bool makeup = texts["bGroupMakeup"] == "true";
        for (const QString& key : keys) {
            // Most keys are written once. The exceptions that follow are the make-up keys, which
            // come a second time in their section.
            QStringList expected{texts[key]};
            if (key == "fbEyeCircles") expected = QStringList{texts[key], texts[key]};
            if (key == "bGroupMakeup" || key == "fbSkinToning" || key == "fbSkinToningMode" ||
                key == "fbSkinToningType" || key == "fbBlush")
                expected = QStringList{texts[key], texts[key]};
            // The row repeats the text, while the section has the switch combined with its group.
            // With the group off, "true" becomes "true" followed by "false".
            if (key == "fbSkinToningOn" || key == "fbBlushOn")
                expected = QStringList{texts[key], makeup ? texts[key] : QString("false")};
            // Compares the full list for the key, so a value written too often or not at all fails
            // as well as a wrong one.
            EXPECT_EQ(valuesOf(written, key), expected) << key.toStdString();
        }
        // The total catches keys that the writer puts out but the random texts do not contain,
        // which the loop above cannot see.
        EXPECT_EQ(written.size(), 146 + 14 + 9);

        // Reading what was written gives the same layer, but for the masked make-up switches.
        SharedPreset again = makePreset();
        QXmlStreamReader reader(correctionOf(*read));
        reader.readNextStartElement();
        again->readCorrection(reader);
        // Works on a copy, so that the masking below changes the expectation and leaves the layer
        // that was read alone.
        LMVParams expected = *read->params(0);
        expected.fbSkinToningOn = expected.fbSkinToningOn && expected.bGroupMakeup;
        expected.fbBlushOn = expected.fbBlushOn && expected.bGroupMakeup;
        // Byte equality is possible because the texts carry no more digits than the writer keeps:
        // nothing is lost by rounding on the way out and back.
        EXPECT_EQ(std::memcmp(again->params(0), &expected, sizeof expected), 0) << round;
        // This switch is kept in the stack and not in the layer's parameters, so the byte
        // comparison does not cover it.
        EXPECT_EQ(again->paramsStack()->gradFiltersEnabled(),
                  read->paramsStack()->gradFiltersEnabled());
    }
}
