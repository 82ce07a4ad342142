// The preset: localized names and descriptions, the lazy default stack, copies and equality.
#include <gtest/gtest.h>

#include "presets_support.h"

namespace {

using Names = QMap<QString, QString>;

// One lookup: the names a preset has, the chosen interface language, the language asked for and
// the name expected. The text in what appears only when the case fails.
struct NameCase {
    const char* what;
    Names names;
    QString uiLanguage;
    QString lang;  // null: ask with no language
    QString expected;
};

}  // namespace

// The order is the user's name, then the asked language, or the interface language when none is
// asked, then English, then the smallest key. The names sit in a sorted map, so with it and de
// present and fr wanted, de is taken. A null language means none was asked, while an empty one is
// looked up as a key.
TEST(Preset, NameLookupOrder) {
    const NameCase cases[] = {
        {"user wins even when empty", {{"en", "Portrait"}, {"user", ""}}, "de", QString(), ""},
        {"user wins over the asked language",
         {{"de", "Porträt"}, {"user", " Mine "}},
         "en",
         "de",
         "Mine"},
        {"UI language, trimmed",
         {{"de", "  Porträt "}, {"en", "Portrait"}},
         "de",
         QString(),
         "Porträt"},
        {"English when the language is missing",
         {{"de", "Porträt"}, {"en", "Portrait"}},
         "fr",
         QString(),
         "Portrait"},
        {"smallest key without English",
         {{"it", "Ritratto"}, {"de", "Porträt"}},
         "fr",
         QString(),
         "Porträt"},
        {"an empty language is a language", {{"", "Leer"}, {"en", "Portrait"}}, "de", "", "Leer"},
        {"no names", {}, "en", QString(), QString()},
    };
    for (const NameCase& c : cases) {
        UiLanguage language(c.uiLanguage);
        Preset preset;
        preset.names = c.names;
        EXPECT_EQ(preset.name(c.lang), c.expected) << c.what;
    }
    // Checked apart from the table because QString compares a null string equal to an empty one;
    // only isNull tells them apart.
    Preset none;
    EXPECT_TRUE(none.name().isNull());
}

// The setting pt-BR is stored under the key pt. Setting a name again for the same language
// replaces it.
TEST(Preset, SetNameUsesTheInterfaceLanguageForNoLanguage) {
    UiLanguage language("pt-BR");
    Preset preset;
    preset.setName("Retrato");
    preset.setName("Portrait", "en");
    preset.setName("Portrait 2", "en");
    EXPECT_EQ(preset.names, (Names{{"pt", "Retrato"}, {"en", "Portrait 2"}}));
}

// The order differs from that of names: the interface language beats the user's text, which in
// turn beats English, even when it is empty. Descriptions also keep their outer blanks.
TEST(Preset, DescriptionLookupOrderAndRichText) {
    Preset preset;
    preset.descriptions = {{"en", " Bright faces "}, {"user", ""}};
    {
        UiLanguage language("en");
        EXPECT_EQ(preset.description(), " Bright faces ");
    }
    {
        UiLanguage language("fr");
        EXPECT_EQ(preset.description(), "");
        EXPECT_TRUE(preset.descriptionHTML().isNull());
    }
    preset.descriptions = {{"it", "uno\r\ndue\nnove\r<b>"}, {"zz", "last"}};
    EXPECT_EQ(preset.description("de"), "uno\r\ndue\nnove\r<b>");
    // Each line-end character becomes a break of its own, so a carriage return plus line feed
    // gives two. Tags already in the text pass through unchanged.
    EXPECT_EQ(preset.descriptionHTML("de"), "uno<br><br>due<br>nove<br><b>");
    preset.descriptions.clear();
    EXPECT_TRUE(preset.description("de").isNull());
}

// Asking for the stack creates it, so areParamsInitialized has to be checked before the first
// paramsStack or params call.
TEST(Preset, DefaultStackIsMadeOnFirstUse) {
    Preset preset;
    EXPECT_FALSE(preset.areParamsInitialized());
    const QLMVParams* stack = preset.paramsStack();
    ASSERT_TRUE(preset.areParamsInitialized());
    EXPECT_EQ(stack->count(), 4);
    EXPECT_FALSE(stack->gradFiltersEnabled());
    EXPECT_FALSE(stack->params[1].bGroupFinishing);
    EXPECT_FALSE(stack->params[2].bGroupFinishing);
    // params hands out a pointer into the stack, not a copy, so writing through it changes the
    // preset.
    EXPECT_EQ(preset.params(2), &stack->params[2]);
    EXPECT_EQ(preset.version, 6);
    EXPECT_EQ(preset.mapto, -1);
}

// The stack is fetched through the file opener by preset name. Both presets in the file are called
// Soft, and the first one, with 77, must win over the one with 88.
TEST(Preset, LazyStackComesFromTheFirstPresetOfThatNameInTheGroupFile) {
    FakePresetFiles files;
    SharedPreset first = makePreset({{"en", "Soft"}});
    // This preset has no group yet, so touching its layers makes a default stack and does not
    // count as an opened file.
    first->params(0)->TCC = 77;
    SharedPreset second = makePreset({{"en", "Soft"}});
    second->params(0)->TCC = 88;
    files.files["/presets/a.preset"] = {first, second};

    PresetGroup group("A");
    group.setFileName("/presets/a.preset");
    SharedPreset readA = makePreset({{"en", "Soft"}});
    SharedPreset readB = makePreset({{"en", "Soft"}});
    group.appendPresets({readA, readB});
    EXPECT_EQ(readB->params(0)->TCC, 77);
    EXPECT_EQ(readA->params(0)->TCC, 77);
    // Each preset opens the group file for itself on first use, so two presets make two openings.
    EXPECT_EQ(files.opened, 2);

    // No group, or a file without that name: the default stack, nothing reported.
    SharedPreset loose = makePreset({{"en", "Soft"}});
    EXPECT_NE(loose->params(0)->TCC, 77);
    SharedPreset missing = makePreset({{"en", "Other"}});
    group.appendPreset(missing);
    EXPECT_FALSE(missing->paramsStack()->gradFiltersEnabled());
    EXPECT_FALSE(missing->params(1)->bGroupFinishing);
}

// The preset's link to its group clears itself when the group is destroyed. The stack asked for
// afterwards is then made without any file, which the count of 0 confirms.
TEST(Preset, OwnerMayGoFirst) {
    FakePresetFiles files;
    SharedPreset preset = makePreset({{"en", "Kept"}});
    {
        PresetGroup group("Gone");
        group.setFileName("/presets/gone.preset");
        group.appendPreset(preset);
        EXPECT_EQ(preset->group, &group);
    }
    EXPECT_TRUE(preset->group.isNull());
    EXPECT_TRUE(preset->paramsStack() != nullptr);
    EXPECT_EQ(files.opened, 0);
}

// b gets a new value in each ignored field at once and must still equal a.
TEST(Preset, EqualityIgnoresMarksReferencesAndOwner) {
    SharedPreset a = makePreset({{"en", "Same"}}, 3);
    SharedPreset b = makePreset({{"en", "Same"}}, 3);
    EXPECT_TRUE(*a == *b);
    b->mapto = 4;
    b->readonly4 = true;
    b->readonly5 = true;
    b->system = true;
    b->setSubCategory(2);
    b->defaultPreset = {PresetType::system, "Group", "Name"};
    PresetGroup group;
    b->group = &group;
    EXPECT_TRUE(*a == *b);

    // Each entry changes one compared field of a fresh copy, so a field dropped from the
    // comparison fails under its own index. The new values have to differ from the start: uid is 3
    // and version is 6 beforehand.
    const std::function<void(Preset&)> differences[] = {
        [](Preset& p) { p.names["de"] = "Gleich"; },
        [](Preset& p) { p.descriptions["en"] = "text"; },
        [](Preset& p) { p.uid = 4; },
        [](Preset& p) { p.version = 5; },
        [](Preset& p) { p.current = true; },
        [](Preset& p) { p.readonly = true; },
        [](Preset& p) {
            p.iconRepresentations.append(IconRepresentation{"svg", "<svg/>"});
        },
        [](Preset& p) { p.params(0)->TCC += 1; },
        [](Preset& p) { p.paramsStack()->masks[1].type = MASK_TOP; },
        [](Preset& p) { p.paramsStack()->setGradFiltersEnabled(true); },
    };
    for (size_t i = 0; i < std::size(differences); ++i) {
        SharedPreset c = makePreset({{"en", "Same"}}, 3);
        differences[i](*c);
        EXPECT_TRUE(*a != *c) << "difference " << i;
    }
}

// With two svg entries the first is returned. A format that is absent gives a representation with
// null format and null data.
TEST(Preset, IconRepresentations) {
    Preset preset;
    preset.iconRepresentations = {{"png", "x"}, {"svg", "<svg/>"}, {"svg", "second"}};
    EXPECT_EQ(preset.representationFor("svg").data, QByteArray("<svg/>"));
    const IconRepresentation none = preset.representationFor("builtIn");
    EXPECT_TRUE(none.format.isNull());
    EXPECT_TRUE(none.data.isNull());
    EXPECT_TRUE((IconRepresentation{"svg", "a"} != IconRepresentation{"svg", "ab"}));
}

// Equality alone would miss the fields it ignores, such as mapto, system and subcategory, so those
// are checked one by one after the comparison.
TEST(Preset, CopyValuesCopiesEveryFieldAndADeepStack) {
    PresetGroup group("Owner");
    SharedPreset source = makePreset({{"en", "Source"}}, 1005);
    source->descriptions = {{"en", "d"}};
    source->mapto = 2;
    source->version = 4;
    source->current = source->readonly = source->readonly4 = source->readonly5 = true;
    source->system = true;
    source->group = &group;
    source->defaultPreset = {PresetType::custom, "G", "P"};
    source->iconRepresentations = {{"svg", "<svg/>"}};
    source->setAutoGenerateIcon(false);
    source->setSubCategory(1);
    source->params(0)->strength = 42;
    source->paramsStack()->masks[2].type = MASK_RADIAL;

    SharedPreset copy = makePreset();
    copy->copyValues(source);
    EXPECT_TRUE(*copy == *source);
    EXPECT_EQ(copy->mapto, 2);
    EXPECT_TRUE(copy->readonly4 && copy->readonly5 && copy->system);
    EXPECT_EQ(copy->group, &group);
    EXPECT_EQ(copy->defaultPreset.type, PresetType::custom);
    EXPECT_EQ(copy->defaultPreset.presetName, "P");
    EXPECT_FALSE(copy->autoGenerateIcon());
    EXPECT_EQ(copy->subCategory(), 1);
    // Separate stacks are required for the next step: strength in the source goes from 42 to 1,
    // and the copy must still read 42.
    ASSERT_NE(copy->paramsStack(), source->paramsStack());
    source->params(0)->strength = 1;
    EXPECT_EQ(copy->params(0)->strength, 42);
    EXPECT_EQ(copy->paramsStack()->masks[2].type, MASK_RADIAL);
}
