/*
 * Exercises the writing, reading and deletion of the XML sidecar that belongs to an image, all
 * inside a temporary folder. The images are created from paths there, and the photographs
 * themselves are not put on disk. In the round trips, state set on one image object is saved and
 * then read through a second one created for the same path. The on/off switches live in QSettings
 * and outlast a manager, so SetUp clears them before a test builds its own. Background saving is
 * checked by waiting on the executor's signals before the written files are examined.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>

#include "PresetManager.h"
#include "SidecarManager.h"
#include "TaskExecutor.h"
#include "openfiles_support.h"

namespace {

// A file that cannot be opened gives an empty array, so a missing sidecar shows up as failed text
// checks in the caller.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed ASSERT leaves this helper but not the test that called it; the failure is recorded and
// the test goes on. The QFile closes on return, so the data is written out before the caller loads
// it.
void writeFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

class Sidecars : public ::testing::Test {
protected:
    void SetUp() override {
        // A stored switch wins over the default passed to the SidecarManager constructor. A value
        // left by an earlier test would therefore cancel the true that most tests pass.
        QSettings().remove("SidecarLoadingEnabled");
        QSettings().remove("SidecarSavingEnabled");
    }
    SharedLmvImage image(const QString& name) { return SharedLmvImage::create(dir.filePath(name)); }
    // The fractions are exact in binary floating point, so the crop can be compared with == after
    // its trip through text.
    CropSettings someCrop() {
        CropSettings crop;
        crop.cropRect = QRectF(0.25, 0.125, 0.5, 0.5);
        crop.flipX = true;
        return crop;
    }

    QTemporaryDir dir;
    PresetManager registry;
};

TEST_F(Sidecars, WriteAndReadBack) {
    SidecarManager manager(registry, true);
    SharedLmvImage a = image("a.tif");
    a->setCropSettings(someCrop(), NoPush);
    // The names are given out of order and one is empty. The text expected below has Blackwhite
    // before SelectiveColor and no Makeup entry, which is why two names come back instead of
    // three.
    a->setToolPresetNames({{"SelectiveColor", "Warm"}, {"Blackwhite", "Film"}, {"Makeup", ""}});
    EXPECT_EQ(manager.getSidecarFilePath(a), dir.filePath("a.tif.sidecar"));
    EXPECT_EQ(manager.getSidecarFilePath(SharedLmvImage()), "");
    ASSERT_TRUE(manager.saveSidecar(a));
    EXPECT_FALSE(QFile::exists(dir.filePath("a.tif"))) << "the photograph itself is not touched";

    const QByteArray text = readAll(dir.filePath("a.tif.sidecar"));
    EXPECT_TRUE(
        text.startsWith("<sidecar><info><group_name></group_name><preset_name></preset_name>"
                        "</info><tool_presets><tool_preset tool=\"Blackwhite\">Film"
                        "</tool_preset><tool_preset tool=\"SelectiveColor\">Warm"
                        "</tool_preset></tool_presets><profile"))
        << text.left(300).toStdString();
    EXPECT_TRUE(text.endsWith("</crop></sidecar>"));
    EXPECT_FALSE(text.contains('\n')) << "no declaration, no indentation";

    SharedLmvImage b = image("a.tif");
    // Kept so that the preset after loading can be told from the one before: loading replaces the
    // object, it does not fill the old one.
    const SharedPreset before = b->preset();
    EXPECT_TRUE(manager.loadSidecar(b));
    EXPECT_EQ(b->cropSettings(), someCrop());
    EXPECT_EQ(b->getToolPresetName("SelectiveColor"), "Warm");
    EXPECT_EQ(b->getToolPresetNames().size(), 2);
    EXPECT_NE(b->preset(), before) << "the registry makes a new preset";
    EXPECT_EQ(b->undoStack()->count(), 0) << "reading records no undo step";
}

TEST_F(Sidecars, PartialAndBrokenFiles) {
    SidecarManager manager(registry, true);
    const QString path = dir.filePath("p.jpg.sidecar");
    // One sidecar text and what is left on the image after loading it. The return value is no
    // column, because loading has to report false for all rows, including those where a part of
    // the file was applied.
    struct Row {
        const char* name;
        QByteArray text;
        bool cropApplied;
        QString selective;  // the tool name afterwards
    };
    const QByteArray crop =
        "<crop><flipX>true</flipX><cropRect>0.25|0.125|0.5|0.5</cropRect></crop>";
    // Parts that could be read stay although loading fails. The first row has no tool presets, so
    // "old" remains while the crop arrives. In the second, the entry without a tool attribute is
    // ignored and the empty entry clears "old". In the truncated and out-of-range rows the tool
    // names precede the bad profile, so "Cut" and "Wild" are kept. A document type declaration
    // rejects the whole file: not even the crop, which uses no entity, gets through.
    const std::vector<Row> rows = {
        {"info and crop only",
         "<sidecar><info><group_name>g</group_name></info>" + crop + "</sidecar>", true, "old"},
        {"tool presets without attribute or text",
         "<sidecar><tool_presets><tool_preset>x</tool_preset><tool_preset tool=\"SelectiveColor\">"
         "</tool_preset></tool_presets></sidecar>",
         false, ""},
        {"truncated inside the profile",
         "<sidecar><tool_presets><tool_preset tool=\"SelectiveColor\">Cut</tool_preset>"
         "</tool_presets><profile><names><name lang=\"en\">Bro",
         false, "Cut"},
        {"a document type declaration",
         "<!DOCTYPE sidecar [<!ENTITY e \"Mine\">]><sidecar><tool_presets>"
         "<tool_preset tool=\"SelectiveColor\">&e;</tool_preset></tool_presets>" +
             crop + "</sidecar>",
         false, "old"},
        {"a value out of range in the profile",
         "<sidecar><tool_presets><tool_preset tool=\"SelectiveColor\">Wild</tool_preset>"
         "</tool_presets><profile><names><name lang=\"en\">W</name></names><uid>1</uid>"
         "<LMVersion>6</LMVersion><correction><strength>1e308</strength></correction></profile>"
         "</sidecar>",
         false, "Wild"},
        {"not XML", "\x01\x02 garbage", false, "old"},
        {"empty", "", false, "old"},
    };
    for (const Row& row : rows) {
        SharedLmvImage p = image("p.jpg");
        // The starting name differs from those in the rows, so "old" afterwards means the file's
        // tool presets were not applied.
        p->setToolPresetNames({{"SelectiveColor", "old"}});
        SharedPreset marked = makeStatePreset();
        // 42 marks the preset. If a failed load put another preset in its place, the strength
        // checked below would give it away.
        marked->params(0)->strength = 42;
        p->setPreset(marked, QString(), NoPush);
        writeFile(path, row.text);
        EXPECT_FALSE(manager.loadSidecar(p)) << row.name;
        EXPECT_EQ(p->preset()->params(0)->strength, 42) << row.name << ": the preset stays";
        EXPECT_EQ(p->cropSettings() != CropSettings(), row.cropApplied) << row.name;
        EXPECT_EQ(p->getToolPresetName("SelectiveColor"), row.selective) << row.name;
    }
    // With the file gone, loading has nothing to read and reports false, as it does for a null
    // image.
    QFile::remove(path);
    EXPECT_FALSE(manager.loadSidecar(image("p.jpg"))) << "no sidecar";
    EXPECT_FALSE(manager.loadSidecar(SharedLmvImage()));
}

TEST_F(Sidecars, SwitchesAndDeleting) {
    {
        // An inner scope ends this manager before the next one is built, so the second can learn
        // the switches from the stored settings alone. It gets true as its default and still has
        // to report loading as off.
        SidecarManager manager(registry, false);
        EXPECT_FALSE(manager.sidecarLoadingEnabled());
        QSignalSpy all(&manager, &SidecarManager::reloadAllImages);
        manager.setSidecarLoadingEnabled(false);
        EXPECT_EQ(all.size(), 1) << "announced even when unchanged";
        manager.setSidecarSavingEnabled(true);
    }
    SidecarManager manager(registry, true);
    EXPECT_FALSE(manager.sidecarLoadingEnabled()) << "the stored switch wins over the default";
    EXPECT_TRUE(manager.sidecarSavingEnabled());

    SharedLmvImage d = image("d.jpg");
    // Deletion asks for a reload of the image while loading is enabled. The first deletion below
    // succeeds with loading off and the count stays 0; after the switch is turned on, the second
    // brings it to 1.
    QSignalSpy one(&manager, &SidecarManager::reloadImage);
    EXPECT_FALSE(manager.deleteSidecar(d)) << "no file";
    ASSERT_TRUE(manager.saveSidecar(d));
    EXPECT_TRUE(manager.deleteSidecar(d));
    EXPECT_EQ(one.size(), 0) << "reading is off";
    manager.setSidecarLoadingEnabled(true);
    ASSERT_TRUE(manager.saveSidecar(d));
    EXPECT_TRUE(manager.deleteSidecar(d));
    EXPECT_EQ(one.size(), 1);
    EXPECT_FALSE(QFile::exists(manager.getSidecarFilePath(d)));
    EXPECT_FALSE(manager.deleteSidecar(SharedLmvImage()));
}

TEST_F(Sidecars, BackgroundWritesUseTheStateOfTheCall) {
    SidecarManager manager(registry, true);
    EXPECT_FALSE(manager.saveSidecars({image("x.jpg")})) << "no executor";
    auto executor = QSharedPointer<TaskExecutor>::create();
    // The manager is handed a plain pointer; the shared pointer in this test keeps the executor
    // alive.
    manager.setTaskExecutor(executor.data());
    QSignalSpy started(executor.data(), &TaskExecutor::started);
    QSignalSpy finished(executor.data(), &TaskExecutor::finished);
    // An empty list is still a valid batch: it returns true, started carries 0 and finished
    // follows, so a caller waiting for the end is not left hanging.
    EXPECT_TRUE(manager.saveSidecars({}));
    ASSERT_TRUE(openfiles_test::waitUntil([&] { return finished.size() == 1; }));
    EXPECT_EQ(started[0][0].toInt(), 0);

    SharedLmvImage x = image("x.jpg");
    SharedLmvImage y = image("y.jpg");
    x->setCropSettings(someCrop(), NoPush);
    EXPECT_TRUE(manager.saveSidecars({x, y}));
    x->setCropSettings(CropSettings(), NoPush);  // after the call: not in the file
    // The count is 2 because the empty batch above already gave one finished signal. Reading
    // before this point could meet a file that is not written yet.
    ASSERT_TRUE(openfiles_test::waitUntil([&] { return finished.size() == 2; }));
    SharedLmvImage back = image("x.jpg");
    manager.loadSidecar(back);
    EXPECT_EQ(back->cropSettings(), someCrop());
    EXPECT_TRUE(QFile::exists(dir.filePath("y.jpg.sidecar")));
}

TEST_F(Sidecars, AFailedWriteKeepsTheOldFile) {
    SidecarManager manager(registry, true);
    SharedLmvImage f = image("f.jpg");
    // A folder where the sidecar should be: the write cannot replace it.
    ASSERT_TRUE(QDir(dir.path()).mkdir("f.jpg.sidecar"));
    EXPECT_FALSE(manager.saveSidecar(f));
    EXPECT_TRUE(QFileInfo(dir.filePath("f.jpg.sidecar")).isDir());

    // The folder "missing" is not created here, and saving does not create it either.
    SharedLmvImage g = image("missing/g.jpg");
    EXPECT_FALSE(manager.saveSidecar(g)) << "no folder";
}

}  // namespace
