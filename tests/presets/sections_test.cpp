// Parameter sections: selective-colour blocks, the range indices in the settings store, block
// keys that name no block, the mask and layer sections.
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QSettings>
#include <cstring>

#include "presets_support.h"

namespace {

// Offers every child of `<params>` to the reader, as the tool presets and layer elements do;
// answers the names of the children no reader took.
QStringList readSection(const QString& children,
                        const std::function<bool(QXmlStreamReader&)>& read) {
    // The children are wrapped in one root because a well-formed document has a single root
    // element; consuming that root first makes each later readNextStartElement call yield a direct
    // child.
    QXmlStreamReader reader(QStringLiteral("<params>") + children + QStringLiteral("</params>"));
    reader.readNextStartElement();
    QStringList refused;
    while (reader.readNextStartElement()) {
        // A reader that answers true must have read its element through to the end tag. Left on
        // the start tag, the next readNextStartElement would meet that end tag, answer false and
        // end the loop early.
        if (read(reader)) continue;
        refused.append(reader.name().toString());
        // A reader that answers false must still stand on the start tag. Had it already passed its
        // element's end, this skip would run to the end of the root and swallow the remaining
        // children.
        reader.skipCurrentElement();
    }
    return refused;
}

// The text goes in unescaped, so it must hold no markup characters. The two-argument form of arg
// replaces both places in one pass, so a percent sign with a digit inside the text is not filled
// in again.
QString element(const QString& key, const QString& text) {
    return QStringLiteral("<%1>%2</%1>").arg(key, text);
}

// Values are compared in the order of the text form: r, a, m, p, H, S, L. The list must hold seven
// numbers, as they are read without a length check.
bool sameBlock(const LMVP_SELECTIVECOLOR& block, std::initializer_list<int> values) {
    const int* v = values.begin();
    return block.r == v[0] && block.a == v[1] && block.m == v[2] && block.p == v[3] &&
           block.H == v[4] && block.S == v[5] && block.L == v[6];
}

}  // namespace

// Reading is all or nothing: either seven numbers are found or the whole block becomes zero.
// Blanks and a sign before a number are accepted and whatever follows the seventh is ignored, but
// a blank before a bar, a missing or non-numeric field, or a number too large for an int clears
// the block.
TEST(SelectiveColorBlock, TextForms) {
    struct Case {
        const char* text;
        // Aggregate initialisation keeps the array behind each list alive as long as the table
        // itself, so the loop below can take the cases by reference.
        std::initializer_list<int> values;
    } cases[] = {
        {"337|352|7|22|8|0|0", {337, 352, 7, 22, 8, 0, 0}},
        {" 1| -2|3|+4|5|6|7 and more", {1, -2, 3, 4, 5, 6, 7}},
        {"1|2|3|4|5|6|7|8", {1, 2, 3, 4, 5, 6, 7}},
        {"1|2|3", {0, 0, 0, 0, 0, 0, 0}},
        {"1 |2|3|4|5|6|7", {0, 0, 0, 0, 0, 0, 0}},
        {"1|2|3|4|5|6|x", {0, 0, 0, 0, 0, 0, 0}},
        {"1|2|3|4|5|6|99999999999", {0, 0, 0, 0, 0, 0, 0}},
        {"", {0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Starting from nines tells a cleared block from an untouched or half-filled one: "1|2|3"
        // has to end as seven zeros, neither 9s nor 1, 2, 3 followed by 9s.
        LMVP_SELECTIVECOLOR block{9, 9, 9, 9, 9, 9, 9};
        Preset::readSelectiveColorBlock(&block, c.text);
        EXPECT_TRUE(sameBlock(block, c.values)) << c.text;
    }
    // Writing uses plain decimal numbers with bars between them and none at the end; the negative
    // fifth value keeps its sign.
    const LMVP_SELECTIVECOLOR block{337, 352, 7, 22, -8, 0, 0};
    EXPECT_EQ(Preset::writeSelectiveColorBlock(&block), "337|352|7|22|-8|0|0");
}

// Block values belong to the parameter stack while the range index lives in QSettings, so both
// places are checked after each read. Writing then joins them again in one section.
TEST(SelectiveColorSection, BlockKeysAndTheRangeIndex) {
    // A known value is stored first, so that an index that is turned down can be seen to leave it
    // alone.
    QSettings().setValue("SelectiveColorIndex", 2);
    QLMVParams stack(4);
    const LMVParams before = stack.params[0];
    const QStringList refused =
        readSection(element("SelectiveColor3", "337|352|7|22|8|0|0") +
                        element("SelectiveColor8", "1|1|1|1|1|1|1") +
                        element("SelectiveColor9", "1|1|1|1|1|1|1") +
                        element("SelectiveColorX", "1|1|1|1|1|1|1") +
                        element("iSelectiveColorIndex", "12") + element("bSelectiveColor2", "true"),
                    [&](QXmlStreamReader& r) { return Preset::readSelectiveColor(&stack, r); });
    // Being taken is not the same as being stored: SelectiveColor8 and SelectiveColor9 are absent
    // from this list, so the reader consumed them, yet the byte comparison below shows that they
    // changed nothing. A suffix that is no digit is refused, and so is the switch
    // bSelectiveColor2, which readBlackWhite takes.
    EXPECT_EQ(refused, (QStringList{"SelectiveColorX", "bSelectiveColor2"}));
    EXPECT_TRUE(sameBlock(stack.params[0].selectiveColor[3], {337, 352, 7, 22, 8, 0, 0}));
    LMVParams expected = before;
    // Block 3 was checked above and is carried over, so the comparison of raw bytes fails on a
    // change to anything else in the layer, without naming the fields.
    expected.selectiveColor[3] = stack.params[0].selectiveColor[3];
    EXPECT_EQ(std::memcmp(&expected, &stack.params[0], sizeof expected), 0);
    EXPECT_EQ(QSettings().value("SelectiveColorIndex").toInt(), 2);  // 12 names no range

    // An index that does name a range replaces the stored 2, and the layer's bytes stay as they
    // were.
    readSection(element("iSelectiveColorIndex", "5"),
                [&](QXmlStreamReader& r) { return Preset::readSelectiveColor(&stack, r); });
    EXPECT_EQ(QSettings().value("SelectiveColorIndex").toInt(), 5);
    EXPECT_EQ(std::memcmp(&expected, &stack.params[0], sizeof expected), 0);
    const Children written = childrenOf(writeXml([&](QXmlStreamWriter& w) {
        w.writeStartElement("params");
        Preset::writeSelectiveColor(&stack, w);
        w.writeEndElement();
    }));
    // The positions read below need the full length, hence an assertion that ends the test.
    // SelectiveColor3 at position 9 puts block 0 at 6, and 14 children leave room for the eight
    // blocks 0 to 7.
    ASSERT_EQ(written.size(), 14);
    EXPECT_EQ(written.at(4), (QPair<QString, QString>{"iSelectiveColorIndex", "5"}));
    EXPECT_EQ(written.at(5).first, "iSplitColorWarm");
    EXPECT_EQ(written.at(9), (QPair<QString, QString>{"SelectiveColor3", "337|352|7|22|8|0|0"}));
    // The settings store outlives this test, so the key is taken out again for the tests that
    // follow.
    QSettings().remove("SelectiveColorIndex");
}

// The same split between stack and settings holds here, with blocks going to selectiveColor2 and
// the index to its own key.
TEST(BlackWhiteSection, ReadsEverythingWritesTheGroupOnlyInTheOtherLine) {
    QSettings().remove("BlackWhiteIndex");
    QLMVParams stack(4);
    const QStringList refused = readSection(
        element("bSelectiveColor2", "TRUE") + element("bGroupBlackWhite", "true") +
            element("BlackWhite0", "1|2|3|4|5|6|7") + element("BlackWhite9", "9|9|9|9|9|9|9") +
            element("iBlackWhiteIndex", "7") + element("SelectiveColor1", "1|2|3|4|5|6|7"),
        [&](QXmlStreamReader& r) { return Preset::readBlackWhite(&stack, r); });
    // BlackWhite9 is consumed although the blocks written below end at 7. The key of the
    // neighbouring section is left for that section's reader.
    EXPECT_EQ(refused, QStringList{"SelectiveColor1"});
    // The switch was given as "TRUE", so the reader accepts the word in capitals as well.
    EXPECT_TRUE(stack.params[0].bSelectiveColor2);
    EXPECT_TRUE(stack.params[0].bGroupBlackWhite);
    EXPECT_TRUE(sameBlock(stack.params[0].selectiveColor2[0], {1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(QSettings().value("BlackWhiteIndex").toInt(), 7);

    const Children written = childrenOf(writeXml([&](QXmlStreamWriter& w) {
        w.writeStartElement("params");
        Preset::writeBlackWhite(&stack, w);
        w.writeEndElement();
    }));
    // Ten children are one element before the index, the index itself and the eight blocks from
    // position 2 on. Two switches were read above, and position 0 has room for just one of them.
    ASSERT_EQ(written.size(), 10);
    EXPECT_EQ(written.at(1), (QPair<QString, QString>{"iBlackWhiteIndex", "7"}));
    EXPECT_EQ(written.at(2).first, "BlackWhite0");
    QSettings().remove("BlackWhiteIndex");
}

TEST(MaskSection, TypeZeroAndOutsideLayersWriteNothing) {
    QLMVParams stack(4);
    stack.masks[1].type = MASK_NONE;
    // The wrapping element gives the XML a root even when writeMask adds nothing, so an empty
    // answer means that the mask wrote no child.
    auto writeLayer = [&](int layer) {
        return childrenOf(writeXml([&](QXmlStreamWriter& w) {
            w.writeStartElement("layer");
            Preset::writeMask(&stack, w, layer);
            w.writeEndElement();
        }));
    };
    EXPECT_TRUE(writeLayer(1).isEmpty());
    EXPECT_TRUE(writeLayer(0).isEmpty());  // layer 0's mask belongs to no section
    // A stack made with 4 has layers 0 to 3, so 4 is the first number past its end.
    EXPECT_TRUE(writeLayer(4).isEmpty());
    // The values differ from one another so that a swapped pair of fields would show; feather and
    // angle are picked out by position below.
    stack.masks[2] =
        LMVMask{MASK_RADIAL, 0.25f, 0.75f, 0.5f, 0.125f, 0.3f, 1.1791f, -45.0f, 0.0f, true};
    const Children written = writeLayer(2);
    ASSERT_EQ(written.size(), 10);
    EXPECT_EQ(written.at(0), (QPair<QString, QString>{"mask.type", "2"}));
    EXPECT_EQ(written.at(1), (QPair<QString, QString>{"mask.invert", "true"}));
    // No float equals 1.1791 exactly, so the text must be rounded to the float's own precision;
    // widened to a double and printed in full it would show further digits. The angle of -45 is
    // likewise written without a fraction.
    EXPECT_EQ(written.at(7), (QPair<QString, QString>{"mask.feather", "1.1791"}));
    EXPECT_EQ(written.at(8), (QPair<QString, QString>{"mask.angle", "-45"}));

    // Reading keeps the same bounds as writing: for a layer outside 1 to 3 even a known key is
    // refused and left to the caller.
    for (int layer : {0, 4, -1}) {
        EXPECT_EQ(
            readSection(element("mask.type", "3"),
                        [&](QXmlStreamReader& r) { return Preset::readMask(&stack, r, layer); }),
            QStringList{"mask.type"})
            << layer;
    }
}

// With a limit of 100, iFinishTemp takes -1000 and iSplitColorCold turns down -1001. The text
// -1e39 also lies outside the range of a float, so it must be caught before it is narrowed. The
// hexadecimal mask.type raises no error.
TEST(LayerSections, NumbersBeyondTheirBoundEndTheSectionUnstored) {
    // Each section value reads up to ten times its field's limit; beyond it, or not finite, the
    // stream's error ends the reading and the value is not stored.
    struct Case {
        const char* key;
        const char* text;
        bool refused;
    } cases[] = {
        {"iFinishTemp", "-1000", false},
        {"iFinishTemp", "2147483647", true},
        {"iBuiltinInLutSky", "1e308", true},
        {"iSplitColorCold", "-1001", true},
        {"mask.centerX", "0.5", false},
        {"mask.centerX", "nan", true},
        {"mask.angle", "inf", true},
        {"mask.transparency", "-1e39", true},
        {"mask.type", "0x7fffffff", false},
        {"fbSkinToning", "99999", true},
        {"fbSkinToningType", "2147483647", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.text);
        // Two stacks built alike are expected to match byte for byte, so any difference afterwards
        // comes from the reading.
        QLMVParams stack(4), before(4);
        QXmlStreamReader reader(QStringLiteral("<params>") + element(c.key, c.text) +
                                QStringLiteral("</params>"));
        reader.readNextStartElement();
        // An error raised on the stream makes readNextStartElement answer false, which ends this
        // loop at the bad value.
        while (reader.readNextStartElement()) {
            // The first section to take the element stops the chain, so no other reader sees a
            // stream that has moved on. A refused value must still count as taken, or the failure
            // below is reported.
            if (Preset::readFinishingTools(&stack, reader, 1) ||
                Preset::readLut(&stack, reader, 1) || Preset::readMask(&stack, reader, 1) ||
                Preset::readSelectiveColor(&stack, reader) || Preset::readMakeUp(&stack, reader))
                continue;
            ADD_FAILURE() << "no section took it";
            reader.skipCurrentElement();
        }
        EXPECT_EQ(reader.hasError(), c.refused) << reader.errorString().toStdString();
        if (!c.refused) continue;
        // The message has to name the key, as it is what tells the user which value was wrong.
        EXPECT_TRUE(reader.errorString().contains(c.key));
        // The sections store in different places: make-up and split colours in layer 0, finishing
        // and LUT values in layer 1, the mask in masks[1]. All three are compared, whichever key
        // was read.
        EXPECT_EQ(std::memcmp(&stack.params[0], &before.params[0], sizeof(LMVParams)), 0);
        EXPECT_EQ(std::memcmp(&stack.params[1], &before.params[1], sizeof(LMVParams)), 0);
        EXPECT_EQ(std::memcmp(&stack.masks[1], &before.masks[1], sizeof(LMVMask)), 0);
    }
}

TEST(LayerSections, RandomLayersRoundTrip) {
    // The fixed seed gives the same sequence on every run, so the round and layer printed by a
    // failure can be reached again.
    QRandomGenerator random(7);
    for (int round = 0; round < 30; ++round) {
        QLMVParams source(4);
        for (int layer = 1; layer < 4; ++layer) {
            LMVParams& p = source.params[layer];
            bool* switches[] = {&p.bFinishTemp,     &p.bFinishTint,       &p.bFinishExposure,
                                &p.bFinishBlacks,   &p.bFinishShadows,    &p.bFinishHighlights,
                                &p.bFinishWhites,   &p.bFinishSaturation, &p.bFinishVibrancy,
                                &p.bFinishContrast, &p.bBuiltinInLutSky,  &p.bBuiltinInLutFoliage};
            for (bool* on : switches) *on = random.bounded(2);
            int32_t* values[] = {&p.iFinishTemp,
                                 &p.iFinishTint,
                                 &p.iFinishExposure,
                                 &p.iFinishBlacks,
                                 &p.iFinishShadows,
                                 &p.iFinishHighlights,
                                 &p.iFinishWhites,
                                 &p.iFinishSaturation,
                                 &p.iFinishVibrancy,
                                 &p.iFinishContrast,
                                 &p.iBuiltinInLutSky,
                                 &p.iBuiltinInLutFoliageGreen,
                                 &p.iBuiltinInLutFoliageBrown};
            // Within ten times the fields' limit of 100, as every value read must be.
            for (int32_t* value : values) *value = random.bounded(-1000, 1001);
            for (LMV_GUID* guid : {&p.guidBuiltinInlutSky, &p.guidBuiltinInlutFoliageGreen,
                                   &p.guidBuiltinInlutFoliageBrown}) {
                // Any byte may occur, so the text form of the identifier has to keep all of them
                // and their order.
                for (uint8_t& byte : guid->bytes) byte = uint8_t(random.bounded(256));
            }
            LMVMask& m = source.masks[layer];
            // About a third of the layers carry no mask; the others get a type from 1 to 6.
            m.type = random.bounded(3) == 0 ? MASK_NONE : random.bounded(1, 7);
            // Whole thousandths from -99.999 to 99.998 become the nearest float. The text must
            // carry enough digits to give back that very float, since the masks are compared by
            // bytes.
            for (float* f : {&m.centerX, &m.centerY, &m.width, &m.height, &m.radius, &m.feather,
                             &m.angle, &m.transparency})
                *f = float(random.bounded(-99999, 99999) / 1000.0);
            m.invert = random.bounded(2);
        }

        // Both begin as fresh stacks, so a field that no section writes must keep its initial
        // value in the target.
        QLMVParams target(4);
        QLMVParams expected(4);
        for (int layer = 1; layer < 4; ++layer) {
            const QByteArray xml = writeXml([&](QXmlStreamWriter& w) {
                w.writeStartElement("layer");
                Preset::writeFinishingTools(&source, w, layer);
                Preset::writeLut(&source, w, layer);
                Preset::writeMask(&source, w, layer);
                w.writeEndElement();
            });
            QXmlStreamReader reader(xml);
            reader.readNextStartElement();
            while (reader.readNextStartElement()) {
                if (!Preset::readFinishingTools(&target, reader, layer) &&
                    !Preset::readLut(&target, reader, layer) &&
                    !Preset::readMask(&target, reader, layer))
                    reader.skipCurrentElement();
            }
            // Only the section fields travel; a mask of type 0 is not written at all.
            LMVParams& e = expected.params[layer];
            const LMVParams& s = source.params[layer];
// clang-format off
#define COPY(f) e.f = s.f;
            // A field that joins a section has to be added here and to the random arrays above.
            // Missing here, its random value fails the comparison; missing there, it keeps its
            // initial value and is not really tested.
            COPY(bFinishTemp)
            COPY(iFinishTemp)
            COPY(bFinishTint)
            COPY(iFinishTint)
            COPY(bFinishExposure)
            COPY(iFinishExposure)
            COPY(bFinishBlacks)
            COPY(iFinishBlacks)
            COPY(bFinishShadows)
            COPY(iFinishShadows)
            COPY(bFinishHighlights)
            COPY(iFinishHighlights)
            COPY(bFinishWhites)
            COPY(iFinishWhites)
            COPY(bFinishSaturation)
            COPY(iFinishSaturation)
            COPY(bFinishVibrancy)
            COPY(iFinishVibrancy)
            COPY(bFinishContrast)
            COPY(iFinishContrast)
            COPY(bBuiltinInLutSky)
            COPY(iBuiltinInLutSky)
            COPY(guidBuiltinInlutSky)
            COPY(bBuiltinInLutFoliage)
            COPY(iBuiltinInLutFoliageGreen)
            COPY(guidBuiltinInlutFoliageGreen)
            COPY(iBuiltinInLutFoliageBrown)
            COPY(guidBuiltinInlutFoliageBrown)
#undef COPY
            // clang-format on
            if (source.masks[layer].type != MASK_NONE) expected.masks[layer] = source.masks[layer];
            EXPECT_EQ(std::memcmp(&target.params[layer], &e, sizeof e), 0) << round << " " << layer;
            EXPECT_EQ(std::memcmp(&target.masks[layer], &expected.masks[layer], sizeof(LMVMask)), 0)
                << round << " " << layer;
        }
    }
}

// Modes and types are stored from 0 but written from 1, so a stored 0 becomes "1" and a stored 2
// becomes "3". Reading takes the one off again.
TEST(MakeUpSection, ModesCountFromOneAndSwitchesFollowTheGroup) {
    QLMVParams stack(4);
    LMVParams& p = stack.params[0];
    // The group switch is on here, so the skin toning switch is written as it is stored.
    p.bGroupMakeup = true;
    p.fbSkinToningOn = true;
    p.fbBlushOn = false;
    p.fbSkinToningMode = 0;
    p.fbSkinToningType = 2;
    const Children written = childrenOf(writeXml([&](QXmlStreamWriter& w) {
        w.writeStartElement("params");
        Preset::writeMakeUp(&stack, w);
        w.writeEndElement();
    }));
    ASSERT_EQ(written.size(), 9);
    EXPECT_EQ(valuesOf(written, "fbSkinToningOn"), QStringList{"true"});
    EXPECT_EQ(valuesOf(written, "fbSkinToningMode"), QStringList{"1"});
    EXPECT_EQ(valuesOf(written, "fbSkinToningType"), QStringList{"3"});

    QLMVParams back(4);
    // The colour 4294294697 is above 2147483647, the largest signed 32-bit number, so it has to be
    // read as unsigned.
    EXPECT_TRUE(readSection(element("fbSkinToningMode", "1") + element("fbSkinToningType", "3") +
                                element("colorSkinToning", "4294294697"),
                            [&](QXmlStreamReader& r) { return Preset::readMakeUp(&back, r); })
                    .isEmpty());
    EXPECT_EQ(back.params[0].fbSkinToningMode, 0);
    EXPECT_EQ(back.params[0].fbSkinToningType, 2);
    EXPECT_EQ(back.params[0].colorSkinToning, 4294294697u);
}
