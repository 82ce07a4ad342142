// The preset group: names, the positional and category lookups, list changes with their signals
// and relays, stack loading and deep clones.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "Environment.h"
#include "presets_support.h"

namespace {

using Names = QMap<QString, QString>;

// Flattens a list to its uids so a whole order can be compared in one expectation. Each entry is
// dereferenced, so the list must hold no null preset.
QList<int> uids(const QList<SharedPreset>& presets) {
    QList<int> result;
    for (const SharedPreset& preset : presets) result.append(preset->uid);
    return result;
}

// Turns a failed lookup, a null pointer, into -1, so expecting -1 below means "no preset found".
// This works as long as no preset in a test has the uid -1.
int uidOf(const SharedPreset& preset) {
    return preset ? preset->uid : -1;
}

}  // namespace

TEST(PresetGroup, NameLookupOrder) {
    UiLanguage language("fr");
    PresetGroup typed("Mine");
    typed.setName("Portraits", "en");
    // A name given to the constructor wins over one set later for a language, even when that very
    // language is asked for.
    EXPECT_EQ(typed.name("en"), "Mine");
    EXPECT_EQ(typed.name(), "Mine");

    PresetGroup group;
    group.setNames({{"fr", " Portraits "}, {"es", "Retratos"}});
    // There is no "de" entry, and the fallback is not the UI language "fr" but "es", which sorts
    // first among the keys of a QMap although it was written second.
    EXPECT_EQ(group.name("de"), "Retratos");
    EXPECT_EQ(group.name("fr"), " Portraits ");
    group.setName("Porträts", "de");
    // Adding "de" leaves the call without an argument on the UI language's entry, spaces included.
    EXPECT_EQ(group.name(), " Portraits ");
    EXPECT_EQ(group.name(""), "Porträts");  // empty is a language of its own, not the UI one
    group.setName("Leer", "");
    EXPECT_EQ(group.name(""), "Leer");
    EXPECT_TRUE(PresetGroup().name("en").isEmpty());
    EXPECT_TRUE(PresetGroup("").names().isEmpty());
}

TEST(PresetGroup, LookupByNameIgnoresCase) {
    PresetGroup group;
    // Uids 1 and 2 differ only in the case of their names, so the lookup has two candidates and
    // must return the earlier one in the list.
    group.appendPresets({makePreset({{"en", "Soft Skin"}}, 1), makePreset({{"en", "soft skin"}}, 2),
                         makePreset({{"de", "Weich"}}, 3)});
    EXPECT_EQ(uidOf(group.preset("SOFT SKIN", "en")), 1);
    EXPECT_EQ(uidOf(group.preset("weich", "de")), 3);
    EXPECT_EQ(uidOf(group.preset("nothing", "en")), -1);
}

TEST(PresetGroup, InsertPositionsAreLimited) {
    // Only -1 means "append". Other negative positions go to the front, so -5 gives 9, 1, 2, 3,
    // and positions past the end, such as 99, append.
    struct Case {
        int pos;
        QList<int> expected;
    } cases[] = {{-1, {1, 2, 3, 9}}, {99, {1, 2, 3, 9}}, {-5, {9, 1, 2, 3}}, {1, {1, 9, 2, 3}}};
    for (const Case& c : cases) {
        PresetGroup group;
        group.appendPresets({makePreset({}, 1), makePreset({}, 2), makePreset({}, 3)});
        QSignalSpy added(&group, &PresetGroup::presetAdded);
        group.insertPreset(makePreset({}, 9), c.pos);
        EXPECT_EQ(uids(group.presets()), c.expected) << c.pos;
        EXPECT_EQ(added.count(), 1);
    }
}

TEST(PresetGroup, CategoryLookups) {
    // The visibility expectations below depend on this global flag, so the test stops here if it
    // is off.
    ASSERT_TRUE(Environment::m_hideSubcategoryPresets);
    PresetGroup group;
    // The uid encodes the category: the thousands are the sub-category and the rest is the root's
    // uid. So 2005 is sub-category 2 of root 5, and 1000 is sub-category 1 of root 0.
    SharedPreset root = makePreset({}, 5);
    SharedPreset sub1 = makePreset({}, 1005);
    SharedPreset sub2 = makePreset({}, 2005);
    SharedPreset zero = makePreset({}, 0);
    SharedPreset zeroSub = makePreset({}, 1000);
    group.appendPresets({root, sub1, sub2, zero, zeroSub});

    // Not a category group: every preset is visible and is its own root.
    EXPECT_EQ(group.visiblePresets().size(), 5);
    EXPECT_EQ(uidOf(group.preset(1)), 1005);
    EXPECT_TRUE(group.isRootCategoryPreset(sub1));
    EXPECT_EQ(group.rootCategoryPreset(sub2), sub2);
    EXPECT_EQ(group.subCategoryPreset(root, 2), root);
    EXPECT_TRUE(group.presetSubcategories(root).isEmpty());

    // Switching the flag on numbers the presets already in the list, so it has to follow the
    // append.
    group.setCategoryGroup(true);
    EXPECT_EQ(sub2->subCategory(), 2);
    EXPECT_EQ(root->subCategory(), 0);
    EXPECT_EQ(uids(group.visiblePresets()), (QList<int>{5, 0}));
    EXPECT_EQ(uidOf(group.preset(0)), 5);
    // Positions now count visible presets only: index 1 gave 1005 before the switch and gives uid
    // 0 now, while presets() still returns all five.
    EXPECT_EQ(uidOf(group.preset(1)), 0);
    EXPECT_EQ(uidOf(group.preset(2)), -1);
    EXPECT_EQ(uidOf(group.preset(-1)), -1);
    EXPECT_EQ(group.presets().size(), 5);
    EXPECT_EQ(group.presetSubcategories(root), (QList<int>{1, 2}));
    EXPECT_EQ(group.presetSubcategories(zero), (QList<int>{1}));
    EXPECT_TRUE(group.presetSubcategories(sub1).isEmpty());
    EXPECT_EQ(uidOf(group.subCategoryPreset(root, 2)), 2005);
    // Starting from a sub-category preset goes by its root: 1005 belongs to 5, whose sub-category
    // 2 is 2005.
    EXPECT_EQ(uidOf(group.subCategoryPreset(sub1, 2)), 2005);
    // A sub-category that does not exist falls back to the root instead of null.
    EXPECT_EQ(uidOf(group.subCategoryPreset(root, 3)), 5);
    EXPECT_EQ(uidOf(group.rootCategoryPreset(sub2)), 5);
    // Zero is a valid root uid and must not be taken for "no root".
    EXPECT_EQ(uidOf(group.rootCategoryPreset(zeroSub)), 0);
    EXPECT_FALSE(group.isRootCategoryPreset(sub1));
    EXPECT_TRUE(group.isRootCategoryPreset(root));
    // The positional index of a sub-category preset is that of no visible entry.
    EXPECT_EQ(group.indexOf(sub1), -1);
    // The full list has this preset at 3, the visible one at 1.
    EXPECT_EQ(group.indexOf(zero), 1);

    // Presets added later keep their number.
    SharedPreset late = makePreset({}, 3005);
    group.appendPreset(late);
    // By its uid 3005 this would be sub-category 3, but appending to a category group does not
    // derive the number.
    EXPECT_EQ(late->subCategory(), 0);
}

TEST(PresetGroup, PresetByLabel) {
    PresetGroup group;
    group.appendPresets({makePreset({}, 1), makePreset({}, 60)});
    group.m_labelsToUid = {{3, 1}};
    group.setDefaultUid(60);
    EXPECT_EQ(uidOf(group.presetByGuid(3)), 1);
    // A label missing from the map falls back to the default uid.
    EXPECT_EQ(uidOf(group.presetByGuid(77)), 60);
    group.m_labelsToUid.insert(4, 12);
    // A label that is mapped, but to a uid no preset has, gives null; the default uid does not
    // step in here.
    EXPECT_EQ(uidOf(group.presetByGuid(4)), -1);
    group.resetMap(4);
    EXPECT_EQ(group.m_labelsToUid.value(4), 4);
}

TEST(PresetGroup, IndexByValueRemovalByIdentity) {
    PresetGroup group;
    SharedPreset held = makePreset({{"en", "A"}}, 1);
    group.appendPresets({makePreset({{"en", "Z"}}, 0), held});
    // Equal to the held preset in value but a different object: indexOf finds it, while both
    // removal calls leave the list alone.
    SharedPreset twin = makePreset({{"en", "A"}}, 1);
    EXPECT_EQ(group.indexOf(twin), 1);
    group.removePreset(twin);
    group.takePreset(twin);
    EXPECT_EQ(group.presets().size(), 2);
    group.removePreset(held);
    EXPECT_EQ(group.presets().size(), 1);
}

TEST(PresetGroup, SignalsAndRelays) {
    PresetGroup group;
    QSignalSpy many(&group, &PresetGroup::presetsAdded);
    QSignalSpy aboutToRemove(&group, &PresetGroup::presetAboutToBeRemoved);
    QSignalSpy removed(&group, &PresetGroup::presetRemoved);
    QSignalSpy changed(&group, &PresetGroup::presetChanged);

    group.appendPresets({});
    // Even an empty append emits once, which is why the next append brings the count to 2.
    ASSERT_EQ(many.count(), 1);
    EXPECT_TRUE(many.at(0).at(0).value<QList<SharedPreset>>().isEmpty());

    SharedPreset a = makePreset({}, 1);
    SharedPreset b = makePreset({}, 2);
    SharedPreset c = makePreset({}, 3);
    group.appendPresets({a, b, c});
    EXPECT_EQ(many.count(), 2);
    EXPECT_EQ(a->group, &group);

    emit b->changed();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<SharedPreset>(), b);

    // A position past the three entries is ignored without a signal.
    group.removePresetAt(7);
    EXPECT_EQ(removed.count(), 0);
    group.removePresetAt(0);
    EXPECT_EQ(aboutToRemove.count(), 1);
    EXPECT_EQ(removed.at(0).at(0).value<SharedPreset>(), a);
    // Removal keeps both the owner and the connection, unlike takePreset below, which clears the
    // owner, cuts the relay and emits no presetRemoved.
    EXPECT_EQ(a->group, &group);
    emit a->changed();
    EXPECT_EQ(changed.count(), 2);  // a removed preset still relays

    group.takePreset(b);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_TRUE(b->group.isNull());
    emit b->changed();
    EXPECT_EQ(changed.count(), 2);  // a taken one does not
    EXPECT_EQ(uids(group.presets()), (QList<int>{3}));

    // A second group does not take over the owner; setPresets does, silently.
    PresetGroup other;
    other.appendPreset(c);
    EXPECT_EQ(c->group, &group);
    // The spies start after the append, so they count only what setPresets emits.
    QSignalSpy otherAdded(&other, &PresetGroup::presetAdded);
    QSignalSpy otherMany(&other, &PresetGroup::presetsAdded);
    other.setPresets({c});
    EXPECT_EQ(c->group, &other);
    EXPECT_EQ(otherAdded.count() + otherMany.count(), 0);
}

TEST(PresetGroup, RelayOfADeletedPresetIsQuiet) {
    PresetGroup group;
    QSignalSpy changed(&group, &PresetGroup::presetChanged);
    Preset* raw = nullptr;
    {
        SharedPreset preset(new Preset);  // deleted at once with its last reference
        raw = preset.data();
        group.appendPreset(preset);
        // Taking cuts the relay and appending sets it up again. The final removal leaves it
        // connected, so the preset goes away while still tied to the group, and that must not be
        // reported as a change.
        group.takePreset(preset);
        group.appendPreset(preset);
        group.removePreset(preset);
    }
    EXPECT_NE(raw, nullptr);
    EXPECT_EQ(changed.count(), 0);
}

TEST(PresetGroup, StacksLoadWithOneReading) {
    FakePresetFiles files;
    SharedPreset storedA = makePreset({{"en", "A"}});
    // The values 11 and 22 differ so that each expectation shows which stored stack was loaded.
    storedA->params(0)->fbSmooth = 11;
    SharedPreset storedB = makePreset({{"en", "B"}});
    storedB->params(0)->fbSmooth = 22;
    files.files["/p/g.preset"] = {storedA, storedB};

    PresetGroup group;
    group.setFileName("/p/g.preset");
    SharedPreset a = makePreset({{"en", "A"}});
    SharedPreset b = makePreset({{"en", "B"}});
    SharedPreset c = makePreset({{"en", "C"}});
    group.appendPresets({a, b, c});
    // The first access to the parameters triggers the load, which opens the file once.
    EXPECT_EQ(a->params(0)->fbSmooth, 11);  // loads a alone
    EXPECT_EQ(files.opened, 1);
    a->params(0)->fbSmooth = 5;

    group.ensureParamsAreInitialized();
    // One further opening serves all stacks still missing, b and c together.
    EXPECT_EQ(files.opened, 2);
    EXPECT_EQ(a->params(0)->fbSmooth, 5);  // a loaded stack keeps its unsaved edits
    EXPECT_EQ(b->params(0)->fbSmooth, 22);
    EXPECT_FALSE(c->areParamsInitialized());  // not in the file: left as it was
    c->paramsStack();
    // Taken after c's stack was requested on its own, so an opening caused by that request is not
    // counted against the group call.
    const int before = files.opened;
    group.ensureParamsAreInitialized();
    EXPECT_EQ(files.opened, before);  // everything loaded: no reading
}

TEST(PresetGroup, CloneIsDeepAndEqual) {
    PresetGroup group;
    group.setNames({{"en", "Scenes"}});
    group.setReadOnly(true);
    group.setUuid("20211221");
    group.setDefaultUid(60);
    group.m_labelsToUid = {{1, 5}};
    // These settings are chosen to differ from what a clone starts with, so the checks below can
    // tell a copied value from a reset one.
    group.setErasable(false);
    group.setAppendable(false);
    group.setSavedAsReadOnly(true);
    group.setFileName("/x.preset");
    group.system = true;
    group.expand();
    group.appendPresets({makePreset({{"en", "Root"}}, 5), makePreset({{"en", "Sub"}}, 1005)});
    group.presets().at(0)->params(0)->TCC = 123;
    group.setCategoryGroup(true);

    std::unique_ptr<PresetGroup> copy(group.clone());
    // Equality holds although the category flag, the file name and the other settings checked
    // below differ, so it does not cover them.
    EXPECT_TRUE(*copy == group);
    EXPECT_FALSE(copy->isCategoryGroup());
    EXPECT_EQ(copy->presets().size(), 2);  // the whole list, hidden presets too
    EXPECT_EQ(copy->uuid(), "20211221");
    EXPECT_EQ(copy->defaultUid(), 60);
    EXPECT_EQ(copy->m_labelsToUid, group.m_labelsToUid);
    EXPECT_TRUE(copy->isReadOnly());
    EXPECT_TRUE(copy->isErasable() && copy->isAppendable());
    EXPECT_FALSE(copy->isSavedAsReadOnly() || copy->system || copy->isExpanded());
    EXPECT_TRUE(copy->fileName().isEmpty());
    for (int i = 0; i < 2; ++i) {
        // Shared pointers compare by address, so this proves separate objects, not different
        // contents.
        EXPECT_NE(copy->presets().at(i), group.presets().at(i));
        EXPECT_EQ(copy->presets().at(i)->group, copy.get());
    }
    // The clone must have its own relay, connected to its own presets.
    QSignalSpy changed(copy.get(), &PresetGroup::presetChanged);
    emit copy->presets().at(1)->changed();
    EXPECT_EQ(changed.count(), 1);

    copy->presets().at(0)->params(0)->TCC = 1;
    EXPECT_EQ(group.presets().at(0)->params(0)->TCC, 123);
    // Parameters do count for equality: one changed value, 1 against 123, is enough to make the
    // groups differ.
    EXPECT_TRUE(*copy != group);
}

TEST(PresetGroup, MatchingUuids) {
    PresetGroup a;
    PresetGroup b;
    a.setUuid("1");
    b.setUuid("2");
    EXPECT_FALSE(a.matchesUUIDs(b));
    b.setUuid("1");
    b.appendPresets({makePreset({}, 7), makePreset({}, 3)});
    // The keys of the label map are matched against the other group's uids, in any order; the
    // mapped values, all 0 here, play no part.
    a.m_labelsToUid = {{3, 0}, {7, 0}};
    EXPECT_TRUE(a.matchesUUIDs(b));
    a.m_labelsToUid = {{3, 0}, {8, 0}};
    EXPECT_FALSE(a.matchesUUIDs(b));
    // With a default uid of 0, uid 7 no longer needs a label of its own; setting -1 below brings
    // the requirement back.
    a.setDefaultUid(0);
    EXPECT_TRUE(a.matchesUUIDs(b));
    a.setDefaultUid(-1);
    a.m_labelsToUid = {{3, 0}};
    EXPECT_FALSE(a.matchesUUIDs(b));
}

TEST(ExpandableGroup, SignalsOnlyOnChange) {
    PresetGroup group;
    QSignalSpy status(&group, &ExpandableGroup::statusChanged);
    EXPECT_FALSE(group.isExpanded());
    group.collapse();
    group.expand();
    group.setExpanded(true);
    group.collapse();
    // Four calls give two signals: collapsing a collapsed group and expanding an expanded one are
    // silent.
    ASSERT_EQ(status.count(), 2);
    EXPECT_TRUE(status.at(0).at(0).toBool());
    EXPECT_FALSE(status.at(1).at(0).toBool());
}
