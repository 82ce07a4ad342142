/*
 * Checks that the black-and-white tool preset survives a trip through XML, and which keys its
 * reader accepts. The preset text carries a value that lives in QSettings under BlackWhiteIndex,
 * not in LMVParams, so the tests share state with the application settings as well as with the
 * preset objects. The round trip writes one preset, reads the text into a second and compares the
 * two with paramsEqual.
 */
#include <gtest/gtest.h>

#include <QSettings>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "BlackWhiteToolPreset.h"
#include "QLMVParams.h"

namespace {

// The writer appends straight into text, with neither document start nor auto-formatting
// requested, so callers can compare the result from its first character.
QString write(const ToolPreset& preset) {
    QString text;
    QXmlStreamWriter writer(&text);
    preset.write(writer);
    return text;
}

}  // namespace

TEST(BlackWhiteToolPreset, MadeByTheFactoryAndRoundTrips) {
    // A type number the factory does not know gives a null pointer.
    EXPECT_TRUE(ToolPreset::create(ToolWidgetType(9)).isNull());
    const QSharedPointer<ToolPreset> preset = ToolPreset::create(ToolWidgetType::BlackWhite);
    ASSERT_TRUE(preset);
    EXPECT_EQ(preset->rootTag(), "BlackWhiteToolPreset");
    EXPECT_FALSE(preset->paramsStack()->gradFiltersEnabled());
    EXPECT_FALSE(preset->params(1)->bGroupFinishing);

    preset->setName("Mono", "user");
    LMVParams& p = *preset->params(0);
    p.bSelectiveColor2 = true;
    for (int i = 0; i < LMV_SELECTIVE_COLOR_RANGES; ++i)
        p.selectiveColor2[i] = {i, i + 10, i + 20, i + 30, -i, 2 * i, 3 * i};
    // write() takes the index from the settings at the time of the call, so it must be set before
    // the text is made.
    QSettings().setValue("BlackWhiteIndex", 5);
    const QString text = write(*preset);
    EXPECT_TRUE(
        text.startsWith("<BlackWhiteToolPreset><names><name lang=\"user\">Mono</name></names>"
                        "<params><bSelectiveColor2>true</bSelectiveColor2>"
                        "<iBlackWhiteIndex>5</iBlackWhiteIndex><BlackWhite0>"))
        << text.toStdString();

    // Reset to 0, so that the 5 expected after read() can only have come from the XML.
    QSettings().setValue("BlackWhiteIndex", 0);
    const QSharedPointer<ToolPreset> back = ToolPreset::create(ToolWidgetType::BlackWhite);
    QXmlStreamReader reader(text);
    back->read(reader);
    EXPECT_EQ(back->name(), "Mono");
    EXPECT_TRUE(back->params(0)->bSelectiveColor2);
    for (int i = 0; i < LMV_SELECTIVE_COLOR_RANGES; ++i)
        EXPECT_EQ(back->params(0)->selectiveColor2[i].L, 3 * i) << i;
    EXPECT_EQ(QSettings().value("BlackWhiteIndex").toInt(), 5);
    EXPECT_TRUE(preset->paramsEqual(back->paramsStack()));
    back->params(0)->selectiveColor2[7].r = 99;
    EXPECT_FALSE(preset->paramsEqual(back->paramsStack()));
    // Changing r from 7 to 99 broke equality above; putting 7 back restores it although TCC on
    // layer 2 now differs.
    back->params(2)->TCC = 77;  // other layers and keys take no part
    back->params(0)->selectiveColor2[7].r = 7;
    EXPECT_TRUE(preset->paramsEqual(back->paramsStack()));
}

TEST(BlackWhiteToolPreset, ReadingStopsAtTheFirstForeignKey) {
    const QSharedPointer<ToolPreset> preset = ToolPreset::create(ToolWidgetType::BlackWhite);
    QXmlStreamReader reader(
        QStringLiteral("<BlackWhiteToolPreset><names/><params><TCC>5</TCC><bSelectiveColor2>true</"
                       "bSelectiveColor2>"
                       "</params></BlackWhiteToolPreset>"));
    // TCC comes first and belongs to another tool, so the valid key after it is not applied.
    preset->read(reader);
    EXPECT_FALSE(preset->params(0)->bSelectiveColor2);

    const QSharedPointer<ToolPreset> partly = ToolPreset::create(ToolWidgetType::BlackWhite);
    QXmlStreamReader second(
        QStringLiteral("<Other><params><bSelectiveColor2>true</bSelectiveColor2><x>1</x>"
                       "<BlackWhite0>1|2|3|4|5|6|7</BlackWhite0></params></Other>"));
    // The root tag Other does not prevent reading. The key before x is applied, while BlackWhite0
    // after it is not, so r keeps the value of a fresh stack instead of 1.
    partly->read(second);
    EXPECT_TRUE(partly->params(0)->bSelectiveColor2);
    EXPECT_EQ(partly->params(0)->selectiveColor2[0].r,
              QLMVParams(4).params[0].selectiveColor2[0].r);
}
