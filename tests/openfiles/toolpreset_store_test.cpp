/*
 * Tests the store behind the tool presets: finding built-in and user files, reading and writing
 * their XML, applying them to a panel and reporting changes made on disk. Built-in presets come
 * from resources, user presets from a folder below Home, and a name is turned into a path before a
 * preset is read. Reading starts from the panel's current values and lays the file's over them;
 * activation then passes the result to the panel, while saving goes from the panel to a file.
 * Activation accepts a file that breaks off, whereas import refuses it, and both refuse document
 * type declarations and values out of range.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>

#include "Preset.h"
#include "ToolPresetManager.h"
#include "ToolPresets.h"
#include "documents_support.h"
#include "toolpreset_support.h"

using toolpreset_test::Home;
using toolpreset_test::Panel;

namespace {

// Missing parent folders are created, so a test can name a path below Home directly. The file is
// closed on return, before the store reads it.
void writeFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(data);
}

// %1 is the preset's name and %2 the cold split. The second marker sits in plain text, so a test
// can also put something there that is no integer.
const char kSelectiveColorDoc[] =
    "<SelectiveColorPreset><names><name lang=\"user\">%1</name></names><params>"
    "<bSelectiveColor>true</bSelectiveColor><iSplitColorCold>%2</iSplitColorCold>"
    "</params></SelectiveColorPreset>";

// QString::arg fills the lowest-numbered marker that is left, so the name has to be given before
// the number.
QByteArray selectiveDoc(const QString& name, int cold) {
    return QString::fromLatin1(kSelectiveColorDoc).arg(name).arg(cold).toUtf8();
}

class ToolPresetStore : public ::testing::Test {
protected:
    ToolPresetManager* store(ToolWidgetType type, const QString& word, const QString& ext) {
        auto* s = new ToolPresetManager(type, word, ext, panel, &panel);
        return s;
    }
    ToolPresetManager* selective() {
        return store(ToolWidgetType::SelectiveColor, "SelectiveColor", "selectivecolor");
    }
    // Gives a path without checking it or creating anything, and the extension is part of the
    // argument.
    QString userFile(const QString& file) { return home.presets() + "SelectiveColor/" + file; }

    Home home;
    Panel panel;
};

TEST_F(ToolPresetStore, BuiltInPresetsInTheirGroups) {
    // The outer list holds the groups and the inner lists the names in display order, which is not
    // alphabetical. The names appear without the number that starts the file name, as in "2_Deep
    // Blues.selectivecolor".
    const QList<QStringList> graduated =
        store(ToolWidgetType::GraduatedFilter, "GraduatedFilter", "graduatedfilter")
            ->getBuiltInPresetFileNames();
    ASSERT_EQ(graduated.size(), 2);
    EXPECT_EQ(graduated[0], QStringList({"Heavy Portrait Vignette", "Light Portrait Vignette",
                                         "Brighten Edges Vignette", "Edge Depth Vignette",
                                         "Center Boost Vignette", "Reset Vignette"}));
    EXPECT_EQ(graduated[1], QStringList({"Blue Sky Field Gradient", "Desert Landscape Gradient",
                                         "Amber Field Gradient", "Waterfront Gradient",
                                         "Shadow Floor Gradient", "Reset Linear Gradient"}));
    EXPECT_EQ(selective()->getBuiltInPresetFileNames(),
              QList<QStringList>({{"Clear White Background", "Deep Blues", "Desaturated Greens",
                                   "Desaturated Reds", "Teal & Orange"}}));
    EXPECT_EQ(store(ToolWidgetType::FinishingTools, "FinishingTools", "finishingtools")
                  ->getBuiltInPresetFileNames(),
              QList<QStringList>({{"Finishing Tools"}}));
    // A tool without built-in presets yields no groups at all, not one empty group.
    EXPECT_TRUE(
        store(ToolWidgetType::Makeup, "Makeup", "makeup")->getBuiltInPresetFileNames().isEmpty());
}

TEST_F(ToolPresetStore, BuiltInFilesHoldTheGivenValues) {
    ToolPresetManager* s = selective();
    // Set to another value first, so that the 5 found below must have been stored by reading the
    // preset.
    QSettings().setValue("SelectiveColorIndex", 0);
    QSharedPointer<ToolPreset> teal = s->getPreset(s->getPresetPath("Teal & Orange"));
    ASSERT_TRUE(teal);
    const LMVParams* t = teal->params(0);
    EXPECT_TRUE(t->bSelectiveColor && t->bGroupSelectiveColor && t->bSplitColor);
    EXPECT_EQ(t->iSplitColorCold, -17);
    EXPECT_EQ(t->iSplitColorWarm, 13);
    EXPECT_EQ(QSettings().value("SelectiveColorIndex").toInt(), 5);
    // One string per colour block, with its seven numbers joined by bars. Comparing the written
    // form checks all seven at once, and the index printed on failure tells which block differs.
    const char* blocks[] = {"337|352|7|22|8|0|0",        "354|9|24|39|0|10|12",
                            "33|48|63|78|-7|0|0",        "95|110|125|140|25|0|0",
                            "152|167|182|197|0|-15|-10", "213|228|243|258|-15|0|0",
                            "257|272|287|302|0|0|0",     "297|312|327|342|0|0|0"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Preset::writeSelectiveColorBlock(&t->selectiveColor[i]), blocks[i]) << i;
    for (const char* lang : {"de", "en", "es", "fr", "pt", "ru", "zh"})
        EXPECT_FALSE(teal->getNames().value(lang).isEmpty()) << lang;
    EXPECT_EQ(teal->name("en"), "Teal & Orange");

    ToolPresetManager* f =
        store(ToolWidgetType::FinishingTools, "FinishingTools", "finishingtools");
    QSharedPointer<ToolPreset> finishing = f->getPreset(f->getPresetPath("Finishing Tools"));
    ASSERT_TRUE(finishing);
    // The tools keep their values in different layers: the selective colours above are read from
    // layer 0, the finishing tools here from layer 3, and the vignette below from layers 1 and 2.
    const LMVParams* l3 = finishing->params(3);
    EXPECT_TRUE(l3->bFinishBlacks && l3->bFinishShadows && l3->bFinishHighlights &&
                l3->bFinishContrast);
    EXPECT_EQ(l3->iFinishBlacks, -7);
    EXPECT_EQ(l3->iFinishShadows, 5);
    EXPECT_EQ(l3->iFinishHighlights, 7);
    EXPECT_EQ(l3->iFinishContrast, 4);
    // Sliders the preset does not use must be switched off as well as left at zero, since a flag
    // and its value are stored separately.
    EXPECT_FALSE(l3->bFinishTemp || l3->bFinishTint || l3->bFinishExposure || l3->bFinishWhites ||
                 l3->bFinishSaturation || l3->bFinishVibrancy);
    EXPECT_EQ(l3->iFinishTemp + l3->iFinishExposure + l3->iFinishSaturation, 0);

    ToolPresetManager* g =
        store(ToolWidgetType::GraduatedFilter, "GraduatedFilter", "graduatedfilter");
    QSharedPointer<ToolPreset> heavy = g->getPreset(g->getPresetPath("Heavy Portrait Vignette"));
    ASSERT_TRUE(heavy);
    const QLMVParams* stack = heavy->paramsStack();
    // Both masks have the same shape, centre, size and feather and differ in invert, which is set
    // on layer 2. That layer also carries the corrections, while exposure stays off in layer 1.
    for (int layer : {1, 2}) {
        EXPECT_EQ(stack->masks[layer].type, MASK_RADIAL) << layer;
        EXPECT_FLOAT_EQ(stack->masks[layer].centerX, 0.5f);
        EXPECT_FLOAT_EQ(stack->masks[layer].width, 1.1791f);
        EXPECT_FLOAT_EQ(stack->masks[layer].height, 1.1791f);
        EXPECT_FLOAT_EQ(stack->masks[layer].feather, 0.8f);
    }
    EXPECT_FALSE(stack->masks[1].invert);
    EXPECT_TRUE(stack->masks[2].invert);
    EXPECT_FALSE(stack->params[1].bFinishExposure);
    const LMVParams& l2 = stack->params[2];
    EXPECT_TRUE(l2.bFinishExposure && l2.bFinishShadows && l2.bFinishHighlights &&
                l2.bFinishSaturation && l2.bFinishContrast);
    EXPECT_EQ(l2.iFinishExposure, -50);
    EXPECT_EQ(l2.iFinishShadows, -50);
    EXPECT_EQ(l2.iFinishHighlights, 25);
    EXPECT_EQ(l2.iFinishSaturation, -40);
    EXPECT_EQ(l2.iFinishContrast, -50);
    QSharedPointer<ToolPreset> sky = g->getPreset(g->getPresetPath("Blue Sky Field Gradient"));
    ASSERT_TRUE(sky);
    // A linear gradient uses the same two layers, but with masks from opposite edges in place of a
    // radial pair.
    EXPECT_EQ(sky->paramsStack()->masks[1].type, MASK_TOP);
    EXPECT_EQ(sky->paramsStack()->masks[2].type, MASK_BOTTOM);
}

TEST_F(ToolPresetStore, UserFilesNamesAndPaths) {
    ToolPresetManager* s = selective();
    EXPECT_TRUE(QFileInfo(home.presets() + "SelectiveColor").isDir())
        << "the user folder is made before it is watched";
    // Two dots in the file name: the last extension alone is dropped, so the preset is called
    // "my.best".
    writeFile(userFile("my.best.selectivecolor"), selectiveDoc("Best", 3));
    // Listing does not filter by extension, so this file appears as "notes". Its path is then
    // built as notes.selectivecolor, which does not exist, and getPreset returns null.
    writeFile(userFile("notes.txt"), "x");
    writeFile(userFile("Deep Blues.selectivecolor"), selectiveDoc("Mine", 9));
    QStringList names = s->getUserDefinedPresetFileNames();
    names.sort();
    EXPECT_EQ(names, QStringList({"Deep Blues", "my.best", "notes"}));
    EXPECT_TRUE(s->getPreset(s->getPresetPath("my.best")));
    EXPECT_FALSE(s->getPreset(s->getPresetPath("notes"))) << "the path ends in the extension";
    EXPECT_TRUE(s->getPresetPath("Deep Blues").startsWith(":")) << "built-in shadows the user's";
    EXPECT_EQ(s->getPresetName("Deep Blues"), "Deep Blues");
    // Naming the type reaches the user's file, which the lookup without a type leaves hidden
    // behind the built-in preset of the same name.
    EXPECT_EQ(s->getPresetPath("Deep Blues", ToolPresetType::UserDefined),
              QDir::cleanPath(userFile("Deep Blues.selectivecolor")));

    // Names that could leave the folder or match other files are refused.
    for (const char* bad : {"../evil", "a/b", "", " padded", ".hidden"})
        EXPECT_TRUE(s->userDefinedPresetPath(bad).isEmpty()) << bad;
    EXPECT_TRUE(s->getPresetPath("*", ToolPresetType::BuiltIn).isEmpty())
        << "wildcards in a name are literal";
    // Built-in files carry a number before the name, so the lookup matches the end of the file
    // name. As a consequence "Blues" finds "2_Deep Blues.selectivecolor".
    EXPECT_TRUE(
        s->getPresetPath("Blues", ToolPresetType::BuiltIn).endsWith("2_Deep Blues.selectivecolor"))
        << "the lookup keeps its leading wildcard";
    // Placed one folder above the user presets, exactly where "../outside" would lead if the name
    // were joined to the folder unchecked.
    writeFile(home.presets() + "outside.selectivecolor", "keep");
    s->deletePreset("../outside");
    EXPECT_TRUE(QFile::exists(home.presets() + "outside.selectivecolor"));
}

TEST_F(ToolPresetStore, ReadingFillsOnlyWhatTheFileHolds) {
    ToolPresetManager* s = selective();
    // Reading takes the panel's values as its base, so this 33 has to come through a file that has
    // no params element.
    panel.controls.params[0].iSplitColorWarm = 33;
    writeFile(
        userFile("names only.selectivecolor"),
        "<SelectiveColorPreset><names><name lang=\"en\">N</name></names></SelectiveColorPreset>");
    QSharedPointer<ToolPreset> p = s->getPreset(userFile("names only.selectivecolor"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->params(0)->iSplitColorWarm, 33) << "keys the file lacks keep the panel's values";

    // With no name in the XML, the file's base name takes its place.
    writeFile(userFile("nameless.selectivecolor"),
              "<SelectiveColorPreset><params/></SelectiveColorPreset>");
    EXPECT_EQ(s->getPreset(userFile("nameless.selectivecolor"))->name(), "nameless");
    EXPECT_FALSE(s->getPreset(userFile("absent.selectivecolor")));
}

TEST_F(ToolPresetStore, ActivationReachesThePanel) {
    ToolPresetManager* s = selective();
    // The signal's first argument is a bool, and activation sends false in it.
    QSignalSpy changed(&panel, &Panel::changed);
    EXPECT_TRUE(s->activatePreset("Teal & Orange", ToolPresetType::BuiltIn));
    EXPECT_EQ(panel.reads, 1);
    EXPECT_EQ(panel.controls.params[0].iSplitColorCold, -17);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_FALSE(changed[0][0].toBool());
    // A preset that cannot be found leaves the panel alone: the return value is false and no
    // second signal is sent.
    EXPECT_FALSE(s->activatePreset("Nothing", ToolPresetType::UserDefined));
    EXPECT_EQ(changed.size(), 1) << "nothing read, nothing reported";
    EXPECT_TRUE(s->paramsEqual("Teal & Orange", &panel.controls));
    panel.controls.params[1].iFinishTemp = 50;  // another layer takes no part
    EXPECT_TRUE(s->paramsEqual("Teal & Orange", &panel.controls));
    // This value lies in layer 0, which belongs to the tool, so 0 against the preset's -17 ends
    // the match. The change in layer 1 before it did not.
    panel.controls.params[0].iSplitColorCold = 0;
    EXPECT_FALSE(s->paramsEqual("Teal & Orange", &panel.controls));
    // An unknown name counts as not equal, so a caller needs no separate check that the preset
    // exists.
    EXPECT_FALSE(s->paramsEqual("Nothing", &panel.controls));
}

TEST_F(ToolPresetStore, SavingWritesOneLineUnderTheCleanedName) {
    ToolPresetManager* s = selective();
    panel.controls.params[0].iSplitColorCold = 21;
    // The slash is removed, not replaced, and the cleaned name is used both for the file and
    // inside the XML.
    ASSERT_TRUE(s->savePreset("Warm/Cold"));
    const QString path = userFile("WarmCold.selectivecolor");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(
        text.startsWith("<SelectiveColorPreset><names><name lang=\"user\">WarmCold</name>"
                        "</names><params>"))
        << text.toStdString();
    EXPECT_FALSE(text.contains('\n'));
    // Reset so that the 21 seen after activation can come from the saved file alone.
    panel.controls.params[0].iSplitColorCold = 0;
    EXPECT_TRUE(s->activatePreset("WarmCold", ToolPresetType::UserDefined));
    EXPECT_EQ(panel.controls.params[0].iSplitColorCold, 21);
    s->deletePreset("WarmCold");
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(ToolPresetStore, BrokenFilesCrashNothingAndImportRefusesThem) {
    ToolPresetManager* s = selective();
    // Breaks off inside a tag, after one complete value. Activation applies the 12 that was read
    // before the break; import insists on a complete document and refuses the same file.
    writeFile(userFile("cut.selectivecolor"),
              "<SelectiveColorPreset><names><name lang=\"user\">Cut</name></names><params>"
              "<iSplitColorCold>12</iSplitColorCold><iSplitCol");
    writeFile(userFile("junk.selectivecolor"), "\x89PNG not xml at all");
    writeFile(userFile("good.selectivecolor"), selectiveDoc("Good", 4));
    // The list goes by file names and does not open the contents for a verdict, so the cut and the
    // junk file are counted too.
    EXPECT_EQ(s->getUserDefinedPresetFileNames().size(), 3);
    EXPECT_TRUE(s->activatePreset("cut", ToolPresetType::UserDefined)) << "read as far as it goes";
    EXPECT_EQ(panel.controls.params[0].iSplitColorCold, 12);
    EXPECT_FALSE(s->importPreset(userFile("cut.selectivecolor")));
    EXPECT_FALSE(s->importPreset(userFile("junk.selectivecolor")));
    EXPECT_TRUE(s->importPreset(userFile("good.selectivecolor")));
    EXPECT_EQ(panel.controls.params[0].iSplitColorCold, 4);
}

TEST_F(ToolPresetStore, ADocumentTypeDeclarationIsNeverExpandedNorApplied) {
    // One entity of 3,600 characters used 100 times in the name, and a cold split of 12.
    QFile fixture(LMV_TEST_DATA_DIR "/malformed/entity-expansion.selectivecolor");
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray bytes = fixture.readAll();
    ToolPresetManager* s = selective();
    // Copied into the user folder under a simple name, so that it can be reached by name as well
    // as by path.
    writeFile(userFile("entities.selectivecolor"), bytes);
    EXPECT_FALSE(s->getPreset(userFile("entities.selectivecolor")));
    EXPECT_EQ(s->getPresetName("entities"), QString()) << "the list shows the file's name";
    EXPECT_FALSE(s->activatePreset("entities", ToolPresetType::UserDefined));
    EXPECT_FALSE(s->importPreset(userFile("entities.selectivecolor")));
    EXPECT_EQ(panel.reads, 0);
    QFile kept(userFile("entities.selectivecolor"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // A refused file is left as it was, byte for byte; it is neither deleted nor rewritten.
    EXPECT_EQ(kept.readAll(), bytes);
}

TEST_F(ToolPresetStore, AValueOutOfRangeRefusesThePreset) {
    ToolPresetManager* s = selective();
    // The largest 32-bit integer, an infinity, a huge negative number and a non-number. All are
    // refused outright, not clamped to the nearest permitted value.
    for (const char* cold : {"2147483647", "inf", "-1e308", "nan"}) {
        SCOPED_TRACE(cold);
        writeFile(userFile("wild.selectivecolor"),
                  QByteArray(kSelectiveColorDoc).replace("%2", cold).replace("%1", "Wild"));
        EXPECT_FALSE(s->getPreset(userFile("wild.selectivecolor")));
        // Activation goes by the file name "wild", not by the name "Wild" inside the XML.
        EXPECT_FALSE(s->activatePreset("wild", ToolPresetType::UserDefined));
        EXPECT_FALSE(s->importPreset(userFile("wild.selectivecolor")));
    }
    EXPECT_EQ(panel.reads, 0);
    // The counterpart to the loop: -1000 is accepted and arrives unchanged, so the refusal does
    // not hit large values in general.
    writeFile(userFile("wild.selectivecolor"), selectiveDoc("Wild", -1000));
    EXPECT_TRUE(s->activatePreset("wild", ToolPresetType::UserDefined));
    EXPECT_EQ(panel.controls.params[0].iSplitColorCold, -1000);
}

TEST_F(ToolPresetStore, AFailedWriteKeepsWhatWasThere) {
    ToolPresetManager* s = selective();
    // A folder where the file should go: the replacing rename fails.
    const QString blocked = userFile("Blocked.selectivecolor");
    // The inner folder makes the blocking one non-empty, so it cannot be swept aside as an empty
    // directory, and its survival shows that nothing was removed.
    ASSERT_TRUE(QDir().mkpath(blocked + "/inside"));
    EXPECT_FALSE(s->savePreset("Blocked"));
    EXPECT_TRUE(QFileInfo(blocked + "/inside").isDir());
    // Export does not create missing folders; it reports failure.
    EXPECT_FALSE(s->exportPreset(home.presets() + "no/such/folder/x.selectivecolor"));
}

TEST_F(ToolPresetStore, TheWatcherAnnouncesOutsideChanges) {
    ToolPresetManager* s = selective();
    QSignalSpy added(s, &ToolPresetManager::presetAdded);
    QSignalSpy updated(s, &ToolPresetManager::presetUpdated);
    QSignalSpy removed(s, &ToolPresetManager::presetRemoved);
    // Written after the store was built, so it has to be noticed by watching the folder. The test
    // waits for the matching signal after each step, because changes made in quick succession
    // could be reported together.
    writeFile(userFile("Outside.selectivecolor"), selectiveDoc("Outside", 1));
    // At least one signal is asked for, not exactly one, since a single write may be noticed more
    // than once.
    ASSERT_TRUE(docs_test::waitUntil([&] { return added.size() >= 1; }, 5000));
    EXPECT_EQ(added[0][0].toString(), "Outside");
    {
        QFile file(userFile("Outside.selectivecolor"));
        ASSERT_TRUE(file.open(QIODevice::Append));
        // The added blank changes the file's size, while white space after the root element keeps
        // the XML well formed.
        file.write(" ");
    }
    ASSERT_TRUE(docs_test::waitUntil([&] { return updated.size() >= 1; }, 5000));
    EXPECT_EQ(updated[0][0].toString(), "Outside");
    // Removal is reported by the preset's name, although the file can no longer be read at that
    // point.
    QFile::remove(userFile("Outside.selectivecolor"));
    ASSERT_TRUE(docs_test::waitUntil([&] { return removed.size() >= 1; }, 5000));
    EXPECT_EQ(removed[0][0].toString(), "Outside");
}

}  // namespace
