/*
 * Checks how tool presets are created, written as XML, read back, copied and named. Most tests
 * make a preset with ToolPreset::create, set fields on its parameter stack and send it through
 * written() and readBack(). Each tool stores only its own layers and fields, so values elsewhere
 * in the stack are lost on the way. The selective colour preset also keeps one value in QSettings,
 * which both writing and reading touch.
 */
#include "ToolPresets.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "Environment.h"
#include "Preset.h"
#include "QLMVParams.h"
#include "ToolPreset.h"

namespace {

// The writer's automatic formatting is left off, so the text has no line breaks and can be
// compared exactly.
QString written(const ToolPreset& preset) {
    QString text;
    QXmlStreamWriter writer(&text);
    preset.write(writer);
    return text;
}

// Reads into a newly created preset, so what the result holds beyond its defaults must have come
// from the text. The type has to be given by the caller and is not taken from the root tag.
QSharedPointer<ToolPreset> readBack(ToolWidgetType type, const QString& text) {
    QSharedPointer<ToolPreset> preset = ToolPreset::create(type);
    QXmlStreamReader reader(text);
    preset->read(reader);
    return preset;
}

}  // namespace

TEST(ToolPresets, FactoryMakesEachToolsClass) {
    struct Case {
        ToolWidgetType type;
        const char* root;
    };
    const Case cases[] = {
        {ToolWidgetType::Makeup, "MakeupPreset"},
        {ToolWidgetType::SelectiveColor, "SelectiveColorPreset"},
        {ToolWidgetType::BlackWhite, "BlackWhiteToolPreset"},
        {ToolWidgetType::GraduatedFilter, "GraduatedFilterPreset"},
        {ToolWidgetType::FinishingTools, "FinishingToolsPreset"},
    };
    for (const Case& c : cases) {
        QSharedPointer<ToolPreset> preset = ToolPreset::create(c.type);
        ASSERT_TRUE(preset) << c.root;
        EXPECT_EQ(preset->toolType(), c.type);
        EXPECT_EQ(preset->rootTag(), c.root);
        // A preset without names still writes an empty names element, and it comes before the
        // parameters.
        EXPECT_TRUE(
            written(*preset).startsWith(QStringLiteral("<%1><names/><params>").arg(c.root)));
    }
    // A value outside the enumeration gives a null pointer, so callers with an unchecked type must
    // test the result.
    EXPECT_FALSE(ToolPreset::create(static_cast<ToolWidgetType>(9)));
}

TEST(ToolPresets, SelectiveColorFileIsByteExact) {
    // The index is written from this setting and not from the parameter stack, so it must be set
    // before written() runs for the golden text to contain 5.
    QSettings().setValue("SelectiveColorIndex", 5);
    QSharedPointer<ToolPreset> preset = ToolPreset::create(ToolWidgetType::SelectiveColor);
    preset->setName("Mine", "user");
    LMVParams* p = preset->params(0);
    p->bSelectiveColor = true;
    p->bGroupSelectiveColor = true;
    p->bSplitColor = true;
    p->iSplitColorCold = -17;
    p->iSplitColorWarm = 13;
    const QString golden = QStringLiteral(
        "<SelectiveColorPreset><names><name lang=\"user\">Mine</name></names><params>"
        "<bSelectiveColor>true</bSelectiveColor><bGroupSelectiveColor>true</bGroupSelectiveColor>"
        "<bSplitColor>true</bSplitColor><iSplitColorCold>-17</iSplitColorCold>"
        "<iSelectiveColorIndex>5</iSelectiveColorIndex><iSplitColorWarm>13</iSplitColorWarm>");
    const QString text = written(*preset);
    // The golden text covers only the beginning; the tool's remaining fields follow it before the
    // closing tags.
    EXPECT_TRUE(text.startsWith(golden)) << text.toStdString();
    EXPECT_TRUE(text.endsWith("</params></SelectiveColorPreset>"));
    EXPECT_FALSE(text.contains('\n'));

    // Reset to 0 so that the 5 found afterwards can only come from reading, which writes the index
    // back to the settings.
    QSettings().setValue("SelectiveColorIndex", 0);
    QSharedPointer<ToolPreset> back = readBack(ToolWidgetType::SelectiveColor, text);
    // The name was saved under "user", and that one answers for a language that has no name of its
    // own.
    EXPECT_EQ(back->name("de"), "Mine");
    EXPECT_EQ(QSettings().value("SelectiveColorIndex").toInt(), 5);
    EXPECT_TRUE(preset->paramsEqual(back->paramsStack()));
    EXPECT_EQ(back->params(0)->iSplitColorCold, -17);
}

TEST(ToolPresets, FinishingAndGraduatedFilterKeepTheirLayers) {
    QSharedPointer<ToolPreset> finishing = ToolPreset::create(ToolWidgetType::FinishingTools);
    // Finishing values live on layer 3. The same flag on layer 0 below must come back false.
    finishing->params(3)->bFinishBlacks = true;
    finishing->params(3)->iFinishBlacks = -7;
    finishing->params(0)->bFinishBlacks = true;  // not the tool's layer: not written
    QSharedPointer<ToolPreset> back = readBack(ToolWidgetType::FinishingTools, written(*finishing));
    EXPECT_TRUE(back->params(3)->bFinishBlacks);
    EXPECT_EQ(back->params(3)->iFinishBlacks, -7);
    EXPECT_FALSE(back->params(0)->bFinishBlacks);

    QSharedPointer<ToolPreset> filter = ToolPreset::create(ToolWidgetType::GraduatedFilter);
    filter->paramsStack()->masks[1].type = 2;  // radial
    // The exposure on layer 1 is set without its flag and must still survive, so values are
    // written whether or not they are switched on.
    filter->params(1)->iFinishExposure = 20;
    filter->params(2)->iFinishExposure = -50;
    filter->params(2)->bFinishExposure = true;
    const QString text = written(*filter);
    // Each correction layer is an element of its own, opening with its mask: masks[1] belongs to
    // correctionLayer1, whose values sit in params(1).
    EXPECT_TRUE(text.contains("<params><correctionLayer1><mask.type>")) << text.toStdString();
    back = readBack(ToolWidgetType::GraduatedFilter, text);
    EXPECT_EQ(back->paramsStack()->masks[1].type, 2);
    EXPECT_EQ(back->params(1)->iFinishExposure, 20);
    EXPECT_EQ(back->params(2)->iFinishExposure, -50);
    EXPECT_TRUE(back->params(2)->bFinishExposure);
    EXPECT_TRUE(filter->paramsEqual(back->paramsStack()));
    // A single step in one value of the second layer is enough to make the stacks unequal, so
    // paramsEqual looks beyond the first layer.
    back->params(2)->iFinishExposure = -49;
    EXPECT_FALSE(filter->paramsEqual(back->paramsStack()));
}

TEST(ToolPresets, CopyValuesTakesNamesAndStackCopyParamsOnlyTheStack) {
    QSharedPointer<ToolPreset> from = ToolPreset::create(ToolWidgetType::Makeup);
    from->setName("Soft", "user");
    from->params(0)->bGroupMakeup = true;
    QSharedPointer<ToolPreset> params = ToolPreset::create(ToolWidgetType::Makeup);
    // copyParams leaves the names of the target alone, here empty, while copyValues further down
    // brings them along.
    params->copyParams(from);
    EXPECT_TRUE(params->getNames().isEmpty());
    EXPECT_TRUE(params->params(0)->bGroupMakeup);
    QSharedPointer<ToolPreset> values = ToolPreset::create(ToolWidgetType::Makeup);
    values->copyValues(from);
    EXPECT_EQ(values->name(), "Soft");
    // Changing the source after copying shows whether the two presets share a stack.
    from->params(0)->bGroupMakeup = false;
    EXPECT_TRUE(values->params(0)->bGroupMakeup);  // a copy, not shared
}

// Each row: a document, what the selective-colour preset holds after reading it over a stack
// whose cold and warm values are 1 and 2.
TEST(ToolPresets, ReadingRules) {
    struct Row {
        const char* name;
        const char* doc;
        int cold, warm;
        bool selective;
        QString english;
    };
    // Expected values of 1 and 2 mean that the key was never reached. In the row with the note,
    // cold becomes 5, then the text ends the reading and warm stays 2. In the group row the inner
    // key is read, giving 7, but reading ends with the group, so the 9 is lost. A name without a
    // language stops even the parameters, leaving both values as they were.
    const Row rows[] = {
        {"another root name is read",
         "<Other><names><name lang=\"en\">A</name></names><params>"
         "<iSplitColorCold>5</iSplitColorCold></params></Other>",
         5, 2, false, "A"},
        {"a later key wins",
         "<R><params><iSplitColorCold>5</iSplitColorCold>"
         "<iSplitColorCold>6</iSplitColorCold></params></R>",
         6, 2, false, ""},
        {"a switch in capitals", "<R><params><bSelectiveColor>TRUE</bSelectiveColor></params></R>",
         1, 2, true, ""},
        {"a word other than true", "<R><params><bSelectiveColor>yes</bSelectiveColor></params></R>",
         1, 2, false, ""},
        {"text that is no key ends the reading",
         "<R><params><iSplitColorCold>5</iSplitColorCold><note>x</note>"
         "<iSplitColorWarm>9</iSplitColorWarm></params></R>",
         5, 2, false, ""},
        {"children of an unknown element stand in its place",
         "<R><params><group><iSplitColorCold>7</iSplitColorCold></group>"
         "<iSplitColorWarm>9</iSplitColorWarm></params></R>",
         7, 2, false, ""},
        {"a name without a language stops everything",
         "<R><names><name>x</name><name lang=\"en\">B</name></names><params>"
         "<iSplitColorCold>5</iSplitColorCold></params></R>",
         1, 2, false, ""},
    };
    for (const Row& row : rows) {
        QSharedPointer<ToolPreset> preset = ToolPreset::create(ToolWidgetType::SelectiveColor);
        // Starting values other than the default make an untouched field distinguishable from one
        // that was reset.
        preset->params(0)->iSplitColorCold = 1;
        preset->params(0)->iSplitColorWarm = 2;
        QXmlStreamReader reader(QString::fromUtf8(row.doc));
        preset->read(reader);
        EXPECT_EQ(preset->params(0)->iSplitColorCold, row.cold) << row.name;
        EXPECT_EQ(preset->params(0)->iSplitColorWarm, row.warm) << row.name;
        EXPECT_EQ(preset->params(0)->bSelectiveColor, row.selective) << row.name;
        // value() returns an empty string when no English name was read, which is what most rows
        // expect.
        EXPECT_EQ(preset->getNames().value("en"), row.english) << row.name;
    }
}

TEST(ToolPresets, GraduatedFilterReadingSkipsAnUnknownElement) {
    QSharedPointer<ToolPreset> preset = ToolPreset::create(ToolWidgetType::GraduatedFilter);
    // The unknown element stands between two known ones, so the checks tell apart skipping it,
    // reading into it and stopping at it. The selective colour preset does read the children of an
    // unknown element.
    QXmlStreamReader reader(QStringLiteral(
        "<GraduatedFilterPreset><params><correctionLayer1><iFinishExposure>10</iFinishExposure>"
        "<extra><iFinishShadows>4</iFinishShadows></extra><iFinishContrast>8</iFinishContrast>"
        "</correctionLayer1><correctionLayer2><iFinishExposure>-3</iFinishExposure>"
        "</correctionLayer2></params></GraduatedFilterPreset>"));
    preset->read(reader);
    EXPECT_EQ(preset->params(1)->iFinishExposure, 10);
    EXPECT_EQ(preset->params(1)->iFinishShadows, 0) << "skipped with its content";
    EXPECT_EQ(preset->params(1)->iFinishContrast, 8) << "reading goes on after it";
    EXPECT_EQ(preset->params(2)->iFinishExposure, -3);
}

TEST(ToolPresets, MalformedBlocksAndDisplayNames) {
    QSharedPointer<ToolPreset> preset = ToolPreset::create(ToolWidgetType::SelectiveColor);
    QXmlStreamReader reader(QStringLiteral(
        "<R><params><SelectiveColor3>1|2|3</SelectiveColor3><SelectiveColor9>1|2|3|4|5|6|7"
        "</SelectiveColor9></params></R>"));
    // The 77 is there to be cleared: a block with three numbers instead of seven must leave zeros,
    // not the earlier colour. The other block has all seven but a different index, and it must not
    // reach block 3.
    preset->params(0)->selectiveColor[3].r = 77;
    preset->read(reader);
    EXPECT_EQ(Preset::writeSelectiveColorBlock(&preset->params(0)->selectiveColor[3]),
              "0|0|0|0|0|0|0");

    QSharedPointer<ToolPreset> named = ToolPreset::create(ToolWidgetType::Makeup);
    named->setName("  Sanft ", "de");
    named->setName("Doux", "fr");
    // "es" has no name, so the lookup falls back. With only "de" and "fr" stored it returns the
    // German one, without its outer blanks; once "en" exists, English is preferred.
    EXPECT_EQ(named->name("es"), "Sanft");
    named->setName("Soft", "en");
    EXPECT_EQ(named->name("es"), "Soft");
    named->setName("Mine", "user");
    // A "user" name beats even an exact match: "fr" has "Doux" stored, yet "Mine" is returned.
    EXPECT_EQ(named->name("fr"), "Mine");
    // Without a language argument the name is stored under the current language of the
    // environment.
    named->setName("Lokal");
    EXPECT_EQ(named->getNames().value(Environment::languageIsoCode()), "Lokal");
}
