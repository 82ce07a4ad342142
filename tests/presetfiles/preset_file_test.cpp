/*
 * Checks PresetFile, which reads groups, their presets and ungrouped presets from XML and writes
 * them back. Most tests write the sample fixture, often with one piece of text replaced, to a
 * temporary folder and read it through ReadFile. Presets can be read without their params, which
 * are then loaded from the file when first asked for. When reading breaks off, the groups
 * completed before that point are kept but become read-only, so a partial result cannot replace
 * the file. Saving must leave the old file whole if it fails.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <csignal>

#include "Environment.h"
#include "Preset.h"
#include "PresetFile.h"
#include "PresetGroup.h"
#include "QLMVParams.h"
#include "presetfiles_support.h"

namespace {

// Replaces every occurrence of the text. If it does not occur, the sample comes back unchanged and
// without an error, so it must match the fixture exactly, line breaks included.
QByteArray sampleWith(const char* from, const char* to) {
    QByteArray text = fixture("sample.preset");
    text.replace(from, to);
    return text;
}

// In a death-test child: the process may write only `bytes` bytes to any file. Exits 0 when
// the save answered false.
void saveWithFileSizeLimit(const PresetFile& file, const QString& path, rlim_t bytes) {
    // Without this the signal would kill the child at the limit; ignored, it lets the write fail
    // with an error that save can report.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    // The limit holds for the whole process and every file it writes, which is why this must run
    // in a child.
    setrlimit(RLIMIT_FSIZE, &limit);
    // Leaves at once, without running exit handlers or static destructors on state copied from the
    // parent. A save that succeeds gives 1 and so fails the test.
    std::_Exit(file.save(path, true) ? 1 : 0);
}

}  // namespace

TEST(PresetFile, SampleReadsAsDescribed) {
    QTemporaryDir dir;
    const QString path = writeFile(dir, "sample.preset", fixture("sample.preset"));
    ReadFile read(path, false);
    ASSERT_FALSE(read.file.hasError()) << read.file.errorString().toStdString();
    EXPECT_EQ(read.file.loadedPath(), path);
    ASSERT_EQ(read.file.groups().size(), 1);
    PresetGroup* group = read.group(0);
    EXPECT_EQ(group->name("en"), "Samples");
    EXPECT_EQ(group->name("de"), "Beispiele");
    EXPECT_FALSE(group->isReadOnly());
    EXPECT_EQ(group->defaultUid(), 7);
    EXPECT_EQ(group->fileName(), path);
    // Two labels lead to one preset: 1007 is a second way to reach uid 7, not a preset of its own.
    EXPECT_EQ(group->m_labelsToUid, (QMap<int, int>{{7, 7}, {1007, 7}}));
    ASSERT_EQ(group->presets().size(), 1);

    const SharedPreset warm = group->presets().first();
    EXPECT_EQ(warm->name(), "Warm Portrait");
    EXPECT_EQ(warm->uid, 7);
    EXPECT_EQ(warm->version, 6);
    EXPECT_FALSE(warm->readonly);
    const LMVParams& p = *warm->params(0);
    EXPECT_TRUE(p.tintOn);
    // The file holds 53 and the field 0.53, so this value is divided by 100 on reading. The noise
    // detail of 30 and the feather of 0.25 are taken as they stand.
    EXPECT_FLOAT_EQ(p.tintScale, 0.53f);
    EXPECT_EQ(p.noiseDetail, 30);
    EXPECT_EQ(p.tintMethod, 1);
    EXPECT_EQ(warm->paramsStack()->masks[1].type, MASK_RADIAL);
    EXPECT_FLOAT_EQ(warm->paramsStack()->masks[1].feather, 0.25f);
    // Index 1 is the second layer, the same one the mask checks above look at.
    EXPECT_TRUE(warm->params(1)->bGroupFinishing);

    ASSERT_EQ(read.file.ungroupedPresets().size(), 1);
    const SharedPreset legacy = read.file.ungroupedPresets().first();
    EXPECT_EQ(legacy->names.value("user"), "Legacy Preset");
    EXPECT_EQ(legacy->version, 2);
    EXPECT_TRUE(legacy->readonly);
    // The old preset is compared with freshly made params instead of fixed numbers, so the test
    // follows the defaults if they change.
    QLMVParams defaults(4);
    EXPECT_EQ(legacy->params(0)->iFidelity, defaults.params[0].iFidelity);
    EXPECT_EQ(legacy->params(0)->bFAE, defaults.params[0].bFAE);
    // A lookup by name also finds presets outside any group.
    EXPECT_EQ(read.file.preset("Legacy Preset"), legacy);
}

TEST(PresetFile, SampleRoundTripsToEqualObjects) {
    QTemporaryDir dir;
    ReadFile first(writeFile(dir, "sample.preset", fixture("sample.preset")), false);
    const QString copy = dir.filePath("copy.preset");
    ASSERT_TRUE(first.file.save(copy, true));
    ReadFile second(copy, false);
    ASSERT_FALSE(second.file.hasError());
    ASSERT_EQ(second.file.groups().size(), 1);
    EXPECT_TRUE(*first.group(0) == *second.group(0));
    // Labels, default uid and names are compared on their own, so the test does not depend on what
    // the group's == covers.
    EXPECT_EQ(first.group(0)->m_labelsToUid, second.group(0)->m_labelsToUid);
    EXPECT_EQ(second.group(0)->defaultUid(), 7);
    EXPECT_EQ(second.group(0)->names(), first.group(0)->names());
    ASSERT_EQ(second.file.ungroupedPresets().size(), 1);
    EXPECT_TRUE(*first.file.ungroupedPresets()[0] == *second.file.ungroupedPresets()[0]);

    // Writing again gives the same bytes: the version-2 preset keeps its form.
    const QString again = dir.filePath("again.preset");
    ASSERT_TRUE(second.file.save(again, true));
    // Two written files are compared, not a written file with the fixture: the fixture has line
    // breaks and the writer puts out none.
    EXPECT_EQ(readFile(copy), readFile(again));
    const QByteArray text = readFile(copy);
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><profiles><group>"));
    EXPECT_FALSE(text.contains('\n'));
    // The label map is written as short profiles with only uid and mapto, in rising order of uid,
    // followed by the group's three marks.
    EXPECT_TRUE(
        text.contains("<profile><uid>7</uid><mapto>7</mapto></profile><profile><uid>1007</uid>"
                      "<mapto>7</mapto></profile><readonly>false</readonly>"
                      "<readonly4>false</readonly4><readonly5>false</readonly5></group>"));
    EXPECT_TRUE(text.contains("<name>Legacy Preset</name>"));
    EXPECT_TRUE(text.contains("<LMVersion>2</LMVersion>"));
    EXPECT_EQ(text.count("<correctionLayer"), 1);  // only the layer with a mask
    EXPECT_TRUE(text.contains("<icons/>"));
}

// Read, write, read again: a version-6 preset keeps its read-only mark, and so its group's
// marks, through every rewrite (the fixture lost them after two), and a name or description
// without a language goes back as it was.
TEST(PresetFile, RewritesKeepMarksAndNamesWithoutLanguage) {
    QTemporaryDir dir;
    const QByteArray fixtureBytes =
        readFile(LMV_TEST_DATA_DIR "/malformed/readonly-version6.preset");
    ASSERT_FALSE(fixtureBytes.isEmpty());
    QString path = writeFile(dir, "0.preset", fixtureBytes);
    QByteArray previous;
    // Each pass reads what the pass before wrote: 0.preset gives 1.preset, which gives 2.preset
    // and then 3.preset. One pass would not be enough, since a mark can be lost at a later
    // rewrite.
    for (int rewrite = 1; rewrite <= 3; ++rewrite) {
        SCOPED_TRACE(rewrite);
        ReadFile read(path, false);
        ASSERT_EQ(read.file.groups().size(), 1);
        ASSERT_EQ(read.group(0)->presets().size(), 1);
        const SharedPreset preset = read.group(0)->presets()[0];
        EXPECT_EQ(preset->version, 6);
        EXPECT_TRUE(preset->readonly);
        EXPECT_EQ(preset->name("en"), QStringLiteral("Product white"));
        // From here on path names the new file, which the next pass reads.
        path = dir.filePath(QStringLiteral("%1.preset").arg(rewrite));
        ASSERT_TRUE(read.file.save(path, true));
        const QByteArray written = readFile(path);
        EXPECT_TRUE(
            written.endsWith("<readonly>true</readonly><readonly4>true</readonly4>"
                             "<readonly5>false</readonly5></group></profiles>"))
            << written.constData();
        // The first pass has nothing to compare with. From the second on the bytes must be the
        // same, so a rewrite changes nothing more.
        if (!previous.isEmpty()) EXPECT_EQ(written, previous);
        previous = written;
    }

    // Puts a name without a lang attribute before the English one. It must neither replace the
    // English name nor gain a language when written.
    const QString plain =
        writeFile(dir, "plain.preset",
                  sampleWith("<names><name lang=\"en\">Warm Portrait</name>",
                             "<names><name>Untitled</name><name lang=\"en\">Warm Portrait</name>"));
    ReadFile read(plain, false);
    ASSERT_EQ(read.file.groups().size(), 1);
    const SharedPreset warm = read.group(0)->presets().value(0);
    ASSERT_TRUE(warm);
    EXPECT_EQ(warm->names.value(QString()), QStringLiteral("Untitled"));
    EXPECT_EQ(warm->name("en"), QStringLiteral("Warm Portrait"));
    ASSERT_TRUE(read.file.save(dir.filePath("plain2.preset"), true));
    EXPECT_TRUE(
        readFile(dir.filePath("plain2.preset"))
            .contains("<names><name>Untitled</name><name lang=\"en\">Warm Portrait</name>"));
}

TEST(PresetFile, FixtureVariants) {
    // A group with a uuid is read only while the AI engine is set, so the first half of this test
    // needs an engine that really loaded.
    SceneEngine engine;
    ASSERT_TRUE(engine.loaded()) << "the scene engine of the AI engine library did not load";
    QTemporaryDir dir;
    {
        const QString path =
            writeFile(dir, "uuid.preset", sampleWith("<group>", "<group uuid=\"20211221\">"));
        ReadFile withEngine(path, true);
        ASSERT_EQ(withEngine.file.groups().size(), 1);
        EXPECT_EQ(withEngine.group(0)->uuid(), "20211221");
        // The same file is read again without the engine: the uuid group is dropped without an
        // error. The later blocks do without it, as their groups carry no uuid.
        Environment::setAiEngine(nullptr);
        ReadFile withoutEngine(path, true);
        EXPECT_TRUE(withoutEngine.file.groups().isEmpty());
        EXPECT_EQ(withoutEngine.file.ungroupedPresets().size(), 1);  // reading goes on
        EXPECT_FALSE(withoutEngine.file.hasError());
    }
    {
        // A second group whose second profile is too new: it and everything after it go.
        QByteArray text = fixture("sample.preset");
        // Version 7 is one above the newest that can be read. The new group goes between "Samples"
        // and the ungrouped preset, which shows that what stands before the break stays and what
        // follows is lost.
        text.replace(
            "<profile><name>Legacy",
            "<group><names><name lang=\"en\">New</name></names>"
            "<profile><uid>1</uid></profile><profile><uid>2</uid><LMVersion>7</LMVersion></profile>"
            "</group><profile><name>Legacy");
        ReadFile read(writeFile(dir, "new.preset", text), true);
        ASSERT_EQ(read.file.groups().size(), 1);
        EXPECT_EQ(read.group(0)->name("en"), "Samples");
        EXPECT_TRUE(read.file.ungroupedPresets().isEmpty());
        EXPECT_TRUE(read.file.hasError());
        EXPECT_TRUE(read.file.errorString().contains("Skipping Too New Preset"));
        EXPECT_TRUE(read.file.errorString().contains("new.preset"));
        EXPECT_EQ(read.file.skippedGroupName(), "New");
        // What was read before the break is never written back over the file.
        EXPECT_TRUE(read.group(0)->isReadOnly());
        EXPECT_FALSE(read.group(0)->isErasable());
    }
    {
        // Lowers the preset to version 5 and turns skin correction on while its group is off.
        // Reading migrates it: the correction goes off and the skin tone group stays off. The same
        // preset is not read-only at version 6, but it is here.
        ReadFile read(
            writeFile(
                dir, "v5.preset",
                sampleWith("<LMVersion>6</LMVersion>\n  <correction>",
                           "<LMVersion>5</LMVersion>\n  <correction><skinToneCorrectionOn>true"
                           "</skinToneCorrectionOn><bGroupSkin>false</bGroupSkin>")),
            false);
        ASSERT_EQ(read.file.groups().size(), 1);
        const SharedPreset preset = read.group(0)->presets().first();
        EXPECT_TRUE(preset->readonly);
        EXPECT_FALSE(preset->params(0)->skinToneCorrectionOn);
        EXPECT_FALSE(preset->params(0)->bGroupSkintone);
    }
}

TEST(PresetFile, CaseAndValueRules) {
    QTemporaryDir dir;
    QByteArray text = fixture("sample.preset");
    // The upper-case tag of the default uid is still understood, hence the 9, whereas the
    // upper-case UID tag of a preset is not.
    text.replace("<default_uid>7</default_uid>", "<DEFAULT_UID>9</DEFAULT_UID>");
    text.replace("<uid>7</uid><LMVersion>6</LMVersion>",
                 "<UID>8</UID><current>True</current><LMVersion>6</LMVersion>");
    text.replace("<readonly5>false</readonly5>", "<readonly5>TRUE</readonly5>");
    // Swaps the second label for one that leads to 1, and adds a profile whose uid is not a
    // number.
    text.replace(
        "<profile><uid>1007</uid><mapto>7</mapto></profile>",
        "<profile><uid>1005</uid><mapto>1</mapto></profile><profile><uid>x</uid></profile>");
    const QString path = writeFile(dir, "case.preset", text);
    ReadFile user(path, true, false);
    ASSERT_EQ(user.file.groups().size(), 1);
    PresetGroup* group = user.group(0);
    EXPECT_EQ(group->defaultUid(), 9);
    EXPECT_FALSE(group->isReadOnly());  // only built-in groups keep the mark
    // "UID" is skipped, "True" is no "true"; a uid that is no number reads 0.
    ASSERT_EQ(group->presets().size(), 2);
    EXPECT_EQ(group->presets()[0]->uid, 0);
    EXPECT_FALSE(group->presets()[0]->current);
    EXPECT_EQ(group->presets()[1]->uid, 0);
    // The labels need no matching preset: 7 and 1005 stay although both presets have uid 0. The
    // two zeros share a single entry.
    EXPECT_EQ(group->m_labelsToUid, (QMap<int, int>{{0, 0}, {7, 7}, {1005, 1}}));

    // The last argument marks the file as built in. The same bytes now give a read-only group and
    // system presets.
    ReadFile system(path, true, true);
    EXPECT_TRUE(system.group(0)->isReadOnly());
    EXPECT_TRUE(system.group(0)->presets()[0]->system);
}

TEST(PresetFile, DamagedAndMissingFilesKeepWhatWasRead) {
    QTemporaryDir dir;
    const QByteArray sample = fixture("sample.preset");
    // The opening tags take 15 characters and "Legacy Preset" 13, so 30 characters end right after
    // the "</" of the closing name tag. The group before it is complete, the ungrouped preset is
    // not.
    const int cut = sample.indexOf("<profile><name>Legacy") + 30;
    ReadFile truncated(writeFile(dir, "cut.preset", sample.left(cut)), true);
    EXPECT_EQ(truncated.file.groups().size(), 1);
    EXPECT_TRUE(truncated.file.hasError());
    EXPECT_TRUE(truncated.file.errorString().contains("cut.preset, line 11"))
        << truncated.file.errorString().toStdString();
    // The group itself was read in full, but the error in the file still makes it read-only.
    EXPECT_TRUE(truncated.group(0)->isReadOnly());

    // The names element is closed by the wrong tag, so the only group is never completed and
    // nothing is kept.
    ReadFile malformed(writeFile(dir, "bad.preset", "<profiles><group><names></group></profiles>"),
                       true);
    EXPECT_TRUE(malformed.file.groups().isEmpty());
    EXPECT_TRUE(malformed.file.hasError());

    // A file that cannot be opened leaves loadedPath empty. The next case, a readable file with
    // another root element, sets the path but gives no groups.
    ReadFile missing(dir.filePath("none.preset"), true);
    EXPECT_TRUE(missing.file.groups().isEmpty());
    EXPECT_TRUE(missing.file.loadedPath().isEmpty());
    EXPECT_TRUE(missing.file.hasError());
    EXPECT_TRUE(missing.file.errorString().contains("none.preset"));

    ReadFile other(writeFile(dir, "other.preset", "<sorvelProfiles><group/></sorvelProfiles>"),
                   true);
    EXPECT_TRUE(other.file.groups().isEmpty());
    EXPECT_FALSE(other.file.loadedPath().isEmpty());
}

TEST(PresetFile, ADocumentTypeDeclarationRefusesTheFile) {
    // One entity of 3,600 characters used 100 times; the danger is the expansion, so a declaration
    // that declares nothing is refused as well.
    QTemporaryDir dir;
    const QString entities = LMV_TEST_DATA_DIR "/malformed/entity-expansion.preset";
    const QString bare =
        writeFile(dir, "bare.preset", sampleWith("<profiles>", "<!DOCTYPE profiles>\n<profiles>"));
    for (const QString& path : {entities, bare}) {
        SCOPED_TRACE(path.toStdString());
        // Kept to show that refusing a file also leaves it untouched on disk.
        const QByteArray before = readFile(path);
        // Reading with and without params must both refuse the file, so that putting the params
        // off cannot let it through.
        for (bool withoutParams : {true, false}) {
            ReadFile read(path, withoutParams);
            EXPECT_TRUE(read.file.groups().isEmpty());
            EXPECT_TRUE(read.file.ungroupedPresets().isEmpty());
            ASSERT_TRUE(read.file.hasError());
            EXPECT_TRUE(read.file.errorString().startsWith(path + ", line "))
                << read.file.errorString().toStdString();
            EXPECT_TRUE(read.file.errorString().contains("document type declaration"));
        }
        EXPECT_EQ(readFile(path), before);
    }
}

TEST(PresetFile, AValueOutOfRangeRefusesThePresetAndNamesIt) {
    QTemporaryDir dir;
    {
        // strength 2147483647 first, then inf, 1e308, NaN and hexadecimal values.
        const QString path = LMV_TEST_DATA_DIR "/malformed/out-of-range-values.preset";
        ReadFile read(path, false);
        EXPECT_TRUE(read.file.groups().isEmpty());
        ASSERT_TRUE(read.file.hasError());
        // Reading stops at the first bad value, so the message gives its place and the later ones
        // are not named.
        EXPECT_TRUE(read.file.errorString().startsWith(path + ", line 4, column "))
            << read.file.errorString().toStdString();
        EXPECT_TRUE(
            read.file.errorString().endsWith("the value 2147483647 of strength is out of "
                                             "its range"));
        EXPECT_EQ(read.file.skippedGroupName(), "Out of range");
    }
    // Each row replaces one value of the sample. Infinite, huge and NaN values refuse the preset
    // and with it the only group, as does an enum number outside its range. Hexadecimal text is
    // different: 0x35 would be 53, but it is not taken as a number and reads as 0 without an
    // error.
    struct Case {
        const char* from;
        const char* to;
        bool refused;
    } cases[] = {
        {"<tintScale>53</tintScale>", "<tintScale>inf</tintScale>", true},
        {"<tintScale>53</tintScale>", "<tintScale>1e308</tintScale>", true},
        {"<noiseDetails>30</noiseDetails>", "<noiseDetails>NaN</noiseDetails>", true},
        {"<mask.feather>0.25</mask.feather>", "<mask.feather>-inf</mask.feather>", true},
        {"<mask.type>2</mask.type>", "<mask.type>2147483647</mask.type>", true},
        {"<tintScale>53</tintScale>", "<tintScale>0x35</tintScale>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        ReadFile read(writeFile(dir, "values.preset", sampleWith(c.from, c.to)), false);
        EXPECT_EQ(read.file.hasError(), c.refused) << read.file.errorString().toStdString();
        EXPECT_EQ(read.file.groups().isEmpty(), c.refused);
        if (!c.refused) EXPECT_EQ(read.group(0)->presets().first()->params(0)->tintScale, 0.0f);
    }
}

TEST(PresetFile, FailedSaveLeavesTheOldFile) {
    QTemporaryDir dir;
    const QString path = writeFile(dir, "sample.preset", fixture("sample.preset"));
    ReadFile read(path, false);
    // The parent folder is missing, so no file can be created there.
    EXPECT_FALSE(read.file.save(dir.filePath("missing/folder/x.preset"), true));

    // A full disk: the child may write only a few bytes.
    const QString target = writeFile(dir, "target.preset", "old content");
    // The limit of 512 bytes must stay below the size of the saved file, or the save would succeed
    // and the child would exit with 1. The parent keeps its own limit.
    EXPECT_EXIT(saveWithFileSizeLimit(read.file, target, 512), ::testing::ExitedWithCode(0), "");
    // The old text survives only if the new content goes elsewhere first and replaces the target
    // once it is complete.
    EXPECT_EQ(readFile(target), "old content");
}

TEST(PresetFile, SameNamedPresetsLoadTheirOwnStacks) {
    QTemporaryDir dir;
    // Both presets are called "Twin" and differ only in uid and TCC, so params looked up by name
    // alone would give both presets the same stack.
    const QByteArray text =
        "<profiles><group><names><name lang=\"en\">G</name></names>"
        "<profile><names><name lang=\"en\">Twin</name></names><uid>1</uid>"
        "<correction><TCC>11</TCC></correction></profile>"
        "<profile><names><name lang=\"en\">Twin</name></names><uid>2</uid>"
        "<correction><TCC>22</TCC></correction></profile></group></profiles>";
    const QString path = writeFile(dir, "twins.preset", text);
    {
        ReadFile read(path, true);
        const QList<SharedPreset> presets = read.group(0)->presets();
        ASSERT_EQ(presets.size(), 2);
        EXPECT_FALSE(presets[1]->areParamsInitialized());
        // The second preset is asked first: a search by name would stop at the first "Twin" and
        // give 11 instead of 22.
        EXPECT_EQ(presets[1]->params(0)->TCC, 22);
        EXPECT_EQ(presets[0]->params(0)->TCC, 11);
    }
    {
        ReadFile read(path, true);
        // Loads the params of the whole group in one call, the other way to reach them besides
        // asking each preset.
        read.group(0)->ensureParamsAreInitialized();
        EXPECT_EQ(read.group(0)->presets()[0]->params(0)->TCC, 11);
        EXPECT_EQ(read.group(0)->presets()[1]->params(0)->TCC, 22);
        // Saving keeps both.
        ASSERT_TRUE(read.file.save(path, true));
    }
    ReadFile saved(path, false);
    EXPECT_EQ(saved.group(0)->presets()[1]->params(0)->TCC, 22);
}

TEST(PresetFile, IconsAndMarks) {
    QTemporaryDir dir;
    SharedPreset preset(new Preset, &QObject::deleteLater);
    preset->initializeParams();
    preset->setName("Iconic", "en");
    // The length is given because the data starts with a zero byte, where a plain string
    // constructor would stop.
    preset->iconRepresentations = {{"svg", "<svg/>"}, {"png", QByteArray("\x00\x01", 2)}};
    preset->readonly5 = true;
    preset->version = 5;
    auto* group = new PresetGroup("Marks");
    group->appendPreset(preset);
    PresetFile file;
    file.setGroups({group});
    const QString kept = dir.filePath("kept.preset");
    const QString exported = dir.filePath("export.preset");
    // The second argument says whether this is an export. Both files come from the same preset, so
    // any difference between them is due to that flag: readonly5 stays true in the first and
    // becomes false in the second.
    ASSERT_TRUE(file.save(kept, false));
    ASSERT_TRUE(file.save(exported, true));
    EXPECT_TRUE(
        readFile(kept).contains("<readonly>true</readonly><readonly4>true</readonly4>"
                                "<readonly5>true</readonly5><LMVersion>5</LMVersion>"));
    EXPECT_TRUE(
        readFile(exported).contains("<readonly5>false</readonly5><LMVersion>5</LMVersion>"));
    // A version-5 preset marks the group read-only even for export.
    EXPECT_TRUE(
        readFile(exported).endsWith("<readonly>true</readonly><readonly4>true</readonly4>"
                                    "<readonly5>false</readonly5></group></profiles>"));

    ReadFile withIcons(kept, true);
    EXPECT_EQ(withIcons.group(0)->presets()[0]->iconRepresentations, preset->iconRepresentations);
    // The last argument leaves the icons out, although the file holds them.
    ReadFile withoutIcons(kept, true, false, false);
    EXPECT_TRUE(withoutIcons.group(0)->presets()[0]->iconRepresentations.isEmpty());
    // setGroups does not take the group over, so the test deletes it.
    delete group;
}

TEST(PresetFile, VersionTwoRedEyeAndContentOperations) {
    QTemporaryDir dir;
    ReadFile read(writeFile(dir, "sample.preset", fixture("sample.preset")), false);
    const SharedPreset legacy = read.file.ungroupedPresets().first();
    // In a version 2 file this switch is written as the number in redeye, so false must come out
    // as 0.
    legacy->params(0)->bGroupEyes = false;
    const QString path = dir.filePath("eyes.preset");
    ASSERT_TRUE(read.file.save(path, true));
    EXPECT_TRUE(readFile(path).contains(
        "<redeye>0</redeye><readonly>false</readonly><LMVersion>2</LMVersion>"));

    // Makes a new group that the caller deletes. It shares the presets with the file, so deleting
    // it leaves the file's own list as it was.
    PresetGroup* ungrouped = read.file.ungroupedAsGroup("Loose");
    EXPECT_EQ(ungrouped->name(QString()), "Loose");
    EXPECT_EQ(ungrouped->presets(), read.file.ungroupedPresets());
    delete ungrouped;

    // The two remove calls work on separate lists: this one empties the group and leaves the
    // ungrouped preset, which only the second call takes out.
    read.file.removePreset("Warm Portrait");  // only a grouped preset has that name
    EXPECT_TRUE(read.group(0)->presets().isEmpty());
    EXPECT_EQ(read.file.ungroupedPresets().size(), 1);
    read.file.removeUngroupedPreset("Legacy Preset");
    EXPECT_TRUE(read.file.ungroupedPresets().isEmpty());
}
