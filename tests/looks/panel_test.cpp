// The looks panel: parameters written and read, reset, thumbnails started when the view shows,
// and renaming and deleting the user's looks in a temporary looks folder.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>

#include "Environment.h"
#include "LookDirectoryLoader.h"
#include "LookFile.h"
#include "LookGroup.h"
#include "LooksModel.h"
#include "LooksThumbnailCategoryView.h"
#include "LooksViewWidget.h"
#include "ParamFunctions.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "SliderWrapper.h"
#include "SpinBoxWrapper.h"
#include "StrengthWidget.h"
#include "ThumbnailProcessor.h"
#include "ThumbnailWidget.h"
#include "ToolHeaderWidget.h"
#include "ToolResources.h"
#include "looks_support.h"

using looks_test::read;
using looks_test::write;

namespace {

// The panel with scripted answers in place of its dialogs.
class Panel : public LooksViewWidget {
public:
    // An empty answer stands for a cancelled dialog.
    QString nameAnswer;
    // Answers are used up from the front, one for each question; once the list is empty every
    // question gets 0, which skips the rename. 2 means go on with a new name.
    QList<int> collisionAnswers;
    // When set, it is written back through askCollision's reference parameter as the new name. It
    // is not cleared after use.
    QString collisionName;
    // Gathers the messages that would be shown to the user, so a test can count the refusals.
    QStringList refusals;

protected:
    QString askNewName(Look*) override { return nameAnswer; }
    int askCollision(Look*, LookGroup*, QString& name) override {
        if (!collisionName.isEmpty()) name = collisionName;
        return collisionAnswers.isEmpty() ? 0 : collisionAnswers.takeFirst();
    }
    void refuse(const QString& text) override { refusals << text; }
};

// Starts from the default layer, so a test's layer differs from it only in the table, the group
// switch and the strength.
LMVParams layerWith(const QString& guid, bool groupOn, int strength = 100) {
    LMVParams layer = LMV::DEFAULT_PARAMS;
    layer.outLUT = guidFromString(guid.toStdString());
    layer.bGroupLooks = groupOn;
    layer.iOutLUTstrength = strength;
    return layer;
}

// G0 holds L00 and L01. G1 holds L10, L11, Twin in row 2 and a look without a guid in row 3. No
// files are written for these paths. Tests declare this before their Panel, so the panel is
// destroyed first and never shows deleted looks.
struct Groups {
    Groups() {
        for (int g = 0; g < 2; ++g) {
            auto* group = new LookGroup(QStringLiteral("G%1").arg(g));
            for (int i = 0; i < 2; ++i)
                group->appendLook(new Look(QStringLiteral("Output/G%1/%2.cube").arg(g).arg(i),
                                           {{"user", QStringLiteral("L%1%2").arg(g).arg(i)}}));
            list << group;
        }
        // The same table in both groups.
        list[1]->appendLook(new Look("Output/G0/0.cube", {{"user", "Twin"}}));
        // Row 3 of G1, a look with no path and so no guid.
        list[1]->appendLook(new Look);
    }
    ~Groups() { qDeleteAll(list); }
    QString guid(int g, int i) const { return list[g]->looks()[i]->guid(); }
    QList<LookGroup*> list;
};

// Gives an empty string for an invalid index, so a comparison fails with a readable value and does
// not crash.
QString guidOf(const QModelIndex& index) {
    Look* look = index.data(Qt::UserRole + 1).value<Look*>();
    return look ? look->guid() : QString();
}

}  // namespace

TEST(LooksViewWidget, ReadingAStackMakesItsLookCurrentAndFillingWritesItBack) {
    Groups groups;
    Panel panel;
    panel.setOutputLooks(groups.list);
    LooksModel* model = panel.model();
    QAbstractButton* enabler = panel.toolHeaderWidget->getEnablerButton();
    QSignalSpy changed(&panel, &LooksViewWidget::changed);

    // No current look and a known table: its first row becomes current, the enabler goes on.
    QLMVParams stack(4);
    // The group switch is off and the strength is 70, so the checks below can tell what is taken
    // from the layer and what follows from the matching look.
    stack.params[0] = layerWith(groups.guid(0, 0), false, 70);
    panel.readParams(&stack);
    ASSERT_TRUE(model->currentLook().isValid());
    // L00's table also belongs to Twin in G1; with no current look the first match, in G0, is
    // taken.
    EXPECT_EQ(model->currentLook().parent().row(), 0);
    EXPECT_TRUE(enabler->isChecked()) << "whatever the stack's group switch says";
    EXPECT_EQ(panel.strength(), 70);
    EXPECT_TRUE(panel.lookStrength->isEnabled());
    EXPECT_EQ(changed.count(), 0) << "reading emits nothing";

    // The cases run in order on one panel, and each starts from the current look the one before
    // left behind. L00 is current at first, stays through the unknown table, gives way to L11 in
    // the third case, and L11 then stays current in the fourth while the strength control is
    // disabled.
    struct Case {
        const char* what;
        QString outLUT;
        int currentGroup;  // row of the current look's group afterwards
        QString currentGuid;
        bool enabled;
    } cases[] = {
        {"the current look is among the matches", groups.guid(0, 0), 0, groups.guid(0, 0), true},
        {"an unknown table leaves the look", QString(32, 'a'), 0, groups.guid(0, 0), true},
        {"another table: its last match", groups.guid(1, 1), 1, groups.guid(1, 1), true},
        {"no table leaves the look", QString(), 1, groups.guid(1, 1), false},
    };
    for (const Case& c : cases) {
        stack.params[0] = layerWith(c.outLUT, true);
        panel.readParams(&stack);
        EXPECT_EQ(model->currentLook().parent().row(), c.currentGroup) << c.what;
        EXPECT_EQ(guidOf(model->currentLook()), c.currentGuid) << c.what;
        EXPECT_EQ(panel.lookStrength->isEnabled(), c.enabled) << c.what;
    }
    // Two rows carry the same table: reading it while another look is current takes the last.
    stack.params[0] = layerWith(groups.guid(0, 0), true);
    panel.readParams(&stack);
    // L11 was current and does not use this table, so the last match wins: Twin, row 2 of G1. The
    // same table picked G0's row at the start, when no look was current.
    EXPECT_EQ(model->currentLook(), model->index(2, 0, model->index(1, 0)));

    // With the zero table read, checking the enabler writes the current look again.
    stack.params[0] = layerWith(QString(), false);
    panel.readParams(&stack);
    EXPECT_FALSE(enabler->isChecked());
    EXPECT_FALSE(panel.lookStrength->isEnabled());
    enabler->setChecked(true);
    // Exactly one signal, although reading the stack just before had switched the enabler off
    // without any.
    EXPECT_EQ(changed.count(), 1);
    QLMVParams out(4);
    panel.fillParams(&out);
    EXPECT_TRUE(out.params[0].bGroupLooks && out.params[0].boutLUT);
    EXPECT_EQ(QString::fromStdString(stringFromGuid(out.params[0].outLUT)), groups.guid(0, 0));

    // A current look without a guid is written as the zero table, still switched on.
    model->setCurrentLook(model->index(3, 0, model->index(1, 0)));
    panel.fillParams(&out);
    EXPECT_TRUE(isZeroGuid(out.params[0].outLUT));
    EXPECT_TRUE(out.params[0].boutLUT);
    QLMVParams empty(4);
    // Both directions must cope with a stack that has no layers. The array is freed by hand first,
    // because clearing the pointer would leak it.
    delete[] empty.params;
    empty.params = nullptr;
    panel.fillParams(&empty);
    panel.readParams(&empty);
    EXPECT_FALSE(panel.lookStrength->isEnabled());
    // The stack gets an array of its original length back before it is destroyed.
    empty.params = new LMVParams[4];
}

TEST(LooksViewWidget, ValueControlsReportLaterAndTheResetRestoresTheDefaults) {
    Groups groups;
    Panel panel;
    panel.setOutputLooks(groups.list);
    QSignalSpy changed(&panel, &LooksViewWidget::changed);
    QSignalSpy strength(&panel, &LooksViewWidget::strengthChanged);
    // The signal is emitted directly, so only the panel's wiring is tested and not the control's
    // own handling of input.
    emit panel.lookStrength->valueChanged(150, true);
    EXPECT_EQ(strength.count(), 1) << "the strength is relayed at once";
    EXPECT_EQ(changed.count(), 0) << "the change arrives from the event loop";
    // The deferred change is delivered here, when the queued events run.
    looks_test::processQueued();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_TRUE(changed[0][0].toBool());
    emit panel.outLUTSaturationSpinBox->valueChanged(30, false);
    looks_test::processQueued();
    // The spin box and the slider show one value, so a change in the first has to move the second.
    EXPECT_EQ(panel.outLUTSaturationSlider->value(), 30);

    changed.clear();
    // Choosing a look through the model alone must switch the enabler on and select the tile in
    // the view. The number of signals is left open, so only a lower bound is checked.
    panel.model()->setCurrentLook(panel.model()->index(1, 0, panel.model()->index(0, 0)));
    ASSERT_GE(changed.count(), 1);
    QAbstractButton* enabler = panel.toolHeaderWidget->getEnablerButton();
    EXPECT_TRUE(enabler->isChecked());
    EXPECT_TRUE(
        panel.thumbnailCategoryView->selectionModel()->isSelected(panel.model()->currentLook()));
    // Moved away from 100 first, so that finding 100 after the reset proves it was restored. The
    // spy is cleared next to leave out this change.
    panel.lookStrength->setValue(40);
    changed.clear();
    panel.on_resetParamsButton_clicked();
    EXPECT_FALSE(panel.model()->currentLook().isValid());
    EXPECT_TRUE(panel.thumbnailCategoryView->selectionModel()->selectedIndexes().isEmpty());
    EXPECT_EQ(panel.strength(), 100);
    EXPECT_TRUE(enabler->isChecked()) << "the enabler keeps its state";
    EXPECT_GE(changed.count(), 1);
    // Unlike the change that came from a value control above, the reset's last signal carries
    // false.
    EXPECT_FALSE(changed.last()[0].toBool());
    // A reset without a look only reads the defaults again.
    enabler->setChecked(false);
    changed.clear();
    panel.on_resetParamsButton_clicked();
    EXPECT_FALSE(enabler->isChecked());
    EXPECT_EQ(changed.count(), 1);
}

TEST(LooksViewWidget, TheLastOpenedGroupOpensAgainElseTheLastGroup) {
    Groups groups;
    {
        // The same key the model writes when a group opens, so a group opened in one session is
        // opened again in the next.
        QSettings().setValue("expandedLookGroup", "G0");
        Panel panel;
        panel.setOutputLooks(groups.list);
        EXPECT_TRUE(groups.list[0]->isExpanded());
        EXPECT_FALSE(groups.list[1]->isExpanded());
    }
    // The first panel is gone by now, so it cannot write the setting again. No group has this
    // name, which forces the fallback to the last one.
    QSettings().setValue("expandedLookGroup", "none of them");
    Panel panel;
    panel.setOutputLooks(groups.list);
    EXPECT_TRUE(groups.list[1]->isExpanded());
    // The open state lives in the group objects, which both panels share, so this also checks that
    // G0, opened by the first panel, is closed again.
    EXPECT_FALSE(groups.list[0]->isExpanded());
    // Without groups there is no last one to fall back on, and the panel has to accept that.
    Panel empty;
    empty.setOutputLooks({});
    EXPECT_EQ(empty.model()->rowCount(), 0);
}

TEST(LooksViewWidget, ThumbnailsWaitUntilTheViewShowsAndOnlyTheLatestRequestRuns) {
    Groups groups;
    Panel panel;
    panel.setOutputLooks(groups.list);
    // The panel is not shown yet, so both requests are only remembered, the second replacing the
    // first. No photograph is needed at these paths, since only the path reaching the processor is
    // compared.
    panel.startThumbnailsProcessing("/photos/first.jpg", nullptr);
    panel.startThumbnailsProcessing("/photos/second.jpg", nullptr);
    EXPECT_EQ(panel.model()->thumbnailProcessor()->thumbnailFilePath(), QString());
    panel.show();
    // Showing the panel is not enough by itself to rely on; its contents must be open too for the
    // thumbnail view to be visible.
    panel.toolHeaderWidget->getShowButton()->setChecked(true);
    ASSERT_TRUE(panel.thumbnailCategoryView->isVisible());
    EXPECT_EQ(panel.model()->thumbnailProcessor()->thumbnailFilePath(),
              QStringLiteral("/photos/second.jpg"));
    // With the view visible, the request goes to the processor at once.
    panel.startThumbnailsProcessing("/photos/third.jpg", nullptr);
    EXPECT_EQ(panel.model()->thumbnailProcessor()->thumbnailFilePath(),
              QStringLiteral("/photos/third.jpg"));
    // Rendering is stopped, the pool drained and queued results delivered while the panel and its
    // groups still exist.
    panel.model()->thumbnailProcessor()->stop(true);
    QThreadPool::globalInstance()->waitForDone();
    looks_test::processQueued();
}

TEST(LooksViewWidget, TheShowButtonAndTheLKeyOpenAndCloseThePanel) {
    Panel panel;
    panel.show();
    QToolButton* show = panel.toolHeaderWidget->getShowButton();
    // The test compares with the state it finds and not with a fixed one, so it does not depend on
    // how the panel starts.
    const bool open = show->isChecked();
    panel.pressOnKeyboard();
    EXPECT_NE(show->isChecked(), open);
    EXPECT_EQ(panel.groupBox1->isVisible(), show->isChecked());
    // An open panel takes the spare height, while a closed one keeps to its header's, so the
    // layout around it can close up.
    EXPECT_EQ(panel.sizePolicy().verticalPolicy(),
              show->isChecked() ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    EXPECT_EQ(QSettings().value("ShowLooksPanel").toBool(), show->isChecked());
    ASSERT_FALSE(panel.actions().isEmpty());
    EXPECT_EQ(panel.actions()[0]->shortcut(), QKeySequence("L"));
    // The second toggle, this time through the shortcut's action, brings back the starting state.
    panel.actions()[0]->trigger();
    EXPECT_EQ(show->isChecked(), open);
    EXPECT_FALSE(panel.outLUTSaturationSlider->isVisibleTo(&panel))
        << "this product has no saturation";
}

TEST(LooksViewWidget, APressOnTheSelectedTreeRowDeselectsIt) {
    Groups groups;
    Panel panel;
    panel.setOutputLooks(groups.list);
    DeselectableTreeView* tree = panel.looksTextView;
    // The panel keeps its tree hidden; shown on its own here, laid out before the press.
    tree->setParent(nullptr);
    tree->resize(280, 300);
    tree->show();
    tree->expandAll();
    // The row's rectangle is only meaningful once the tree has been laid out, so the click
    // position is taken after the window is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tree));
    QApplication::processEvents();
    const QModelIndex row = panel.model()->index(0, 0, panel.model()->index(0, 0));
    const QPoint at = tree->visualRect(row).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(panel.model()->currentLook(), row);
    // Only a press, with no release: the deselection must already happen here, and the panel must
    // drop its current look with it.
    QTest::mousePress(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_FALSE(tree->selectionModel()->isSelected(row));
    EXPECT_FALSE(panel.model()->currentLook().isValid());
    // Back under its old parent, the tree is deleted together with the panel.
    tree->setParent(panel.groupBox1);
}

TEST(LooksViewWidget, UniqueFileNamesAvoidEveryTakenStem) {
    QTemporaryDir dir;
    // Only the stem counts: look.3dl takes "look", so look.cube has to become look_2.cube.
    write(dir.path(), "look.3dl");
    EXPECT_EQ(LooksViewWidget::getUniqueFilename(dir.path(), "look.cube"),
              QStringLiteral("look_2.cube"));
    // A picture takes its stem as well, so the count moves on to 3.
    write(dir.path(), "look_2.png");
    EXPECT_EQ(LooksViewWidget::getUniqueFilename(dir.path(), "look.cube"),
              QStringLiteral("look_3.cube"));
    EXPECT_EQ(LooksViewWidget::getUniqueFilename(dir.path(), "free.cube"),
              QStringLiteral("free.cube"));
    write(dir.path(), "plain");
    // A name without an extension still gets the dot that separates stem and extension, hence the
    // trailing one.
    EXPECT_EQ(LooksViewWidget::getUniqueFilename(dir.path(), "plain"), QStringLiteral("plain_2."));
}

namespace {

// The user's output looks: a folder group "Mine" and a catalogue with two groups, in the looks
// location; the panel shows what the loader read.
struct UserLooks {
    UserLooks() {
        out = Environment::looksLocation() + "Output";
        // The looks location is shared by the whole test process, so what earlier tests left there
        // is cleared first. Otherwise the loader would find their groups too.
        QDir(out).removeRecursively();
        // One letter is enough as content: these tests look at names, files and rows, not at
        // rendered pictures.
        write(out, "Mine/Warm.cube", "w");
        write(out, "Mine/Cold.cube", "c");
        write(out, "Pack/a.cube", "a");
        write(out, "Pack/b.cube", "b");
        // Two groups share one catalogue, so a write made for one group can be checked for keeping
        // the other.
        write(out, "Pack/localize.xml", R"(<looks>
            <group><names><name lang="en">Pack A</name></names>
              <look><names><name lang="user">A</name></names><filename>a.cube</filename></look></group>
            <group><names><name lang="en">Pack B</name></names>
              <look><names><name lang="user">B</name></names><filename>b.cube</filename></look></group>
            </looks>)");
        loaded = std::make_unique<looks_test::LoadedLooks>(out);
        panel.setOutputLooks(loaded->loader.groups());
    }
    // Returns null when no group has the name, which look() below passes on.
    LookGroup* group(const QString& name) const {
        for (LookGroup* g : loaded->loader.groups())
            if (g->name(QString()) == name) return g;
        return nullptr;
    }
    Look* look(const QString& groupName, const QString& name) const {
        LookGroup* g = group(groupName);
        return g ? g->look(name) : nullptr;
    }
    // Persistent, because renaming and deleting change the model while the panel still holds the
    // index.
    QPersistentModelIndex index(Look* look) const {
        return QPersistentModelIndex(panel.model()->indexForLook(look));
    }
    QString out;
    // Declared before the panel and so destroyed after it; the looks outlive the rows and tiles
    // that show them.
    std::unique_ptr<looks_test::LoadedLooks> loaded;
    Panel panel;
};

}  // namespace

TEST(LooksViewWidget, RenameChangesTheDisplayNameInTheCatalogueAndKeepsFileAndGuid) {
    UserLooks u;
    Look* warm = u.look("Mine", "Warm");
    ASSERT_NE(warm, nullptr);
    // Taken before the rename, to compare with the guid afterwards and with the one read back from
    // disk.
    const QString guid = warm->guid();
    u.panel.nameAnswer = "Sunset";
    u.panel.renameLooks(warm, u.index(warm));
    EXPECT_TRUE(u.panel.refusals.isEmpty()) << u.panel.refusals.join('\n').toStdString();
    EXPECT_EQ(warm->name(), QStringLiteral("Sunset"));
    EXPECT_EQ(warm->fileName(), QStringLiteral("Warm.cube"));
    EXPECT_EQ(warm->guid(), guid);
    EXPECT_TRUE(QFileInfo::exists(u.out + "/Mine/Warm.cube"));
    EXPECT_EQ(u.panel.model()->indexForLook(warm).data().toString(), QStringLiteral("Sunset"));
    // The tile has to follow at once, without the groups being loaded again.
    EXPECT_EQ(u.panel.thumbnailCategoryView->tileWidget(u.index(warm))->labelText(),
              QStringLiteral("Sunset"));

    // The folder group now has a catalogue of its own: read again, the looks keep their guids
    // and stay user looks.
    ASSERT_TRUE(QFileInfo::exists(u.out + "/Mine/localize.xml"));
    // A second loader reads the folder from disk, so what is checked is what was saved and not
    // what the first loader holds in memory.
    looks_test::LoadedLooks again(u.out);
    LookGroup* mine = nullptr;
    for (LookGroup* g : again.loader.groups())
        if (g->name(QString()) == QLatin1String("Mine")) mine = g;
    ASSERT_NE(mine, nullptr);
    ASSERT_EQ(mine->looks().size(), 2);
    Look* back = mine->look("Sunset");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->guid(), guid);
    EXPECT_EQ(back->order(), -1);

    // A change of letter case only is a rename too.
    u.panel.nameAnswer = "SUNSET";
    // The look's own old name must not count as a collision. No answers are scripted, so a
    // question would get 0 and the name would stay "Sunset".
    u.panel.renameLooks(warm, u.index(warm));
    EXPECT_EQ(warm->name(), QStringLiteral("SUNSET"));

    // A catalogue group's rename writes its whole catalogue, every group.
    Look* a = u.look("Pack A", "A");
    u.panel.nameAnswer = "Alpha";
    u.panel.renameLooks(a, u.index(a));
    const QByteArray pack = read(u.out + "/Pack/localize.xml");
    EXPECT_TRUE(pack.contains("Alpha"));
    EXPECT_TRUE(pack.contains("Pack B")) << pack.constData();
    EXPECT_TRUE(pack.contains("b.cube"));
}

TEST(LooksViewWidget, RefusedAndCancelledRenamesChangeNothing) {
    UserLooks u;
    Look* warm = u.look("Mine", "Warm");
    // The whole map is kept, not just the shown name, so a change under any language key would be
    // noticed.
    const QMap<QString, QString> names = warm->names();
    // Names with a slash or backslash, the parent folder and a leading dot: each must be refused
    // with exactly one message.
    const char* refused[] = {"a/b", "..", ".hidden", "back\\slash"};
    for (const char* name : refused) {
        u.panel.refusals.clear();
        u.panel.nameAnswer = QString::fromLatin1(name);
        u.panel.renameLooks(warm, u.index(warm));
        EXPECT_EQ(u.panel.refusals.size(), 1) << name;
        EXPECT_EQ(warm->names(), names) << name;
    }
    // An empty answer is a cancel and the unchanged name is nothing to do; both leave the names as
    // they are.
    for (const char* name : {"", "Warm"}) {
        u.panel.nameAnswer = QString::fromLatin1(name);
        u.panel.renameLooks(warm, u.index(warm));
        EXPECT_EQ(warm->names(), names);
    }
    // A collision: skipping keeps everything; a new free name goes through.
    u.panel.nameAnswer = "Cold";
    u.panel.collisionAnswers = {0};
    u.panel.renameLooks(warm, u.index(warm));
    EXPECT_EQ(warm->names(), names);
    // 2 takes the replacement name from collisionName. "Cold 2" is free, so no second question
    // comes up; it would be answered 0 and the rename skipped.
    u.panel.collisionAnswers = {2};
    u.panel.collisionName = "Cold 2";
    u.panel.renameLooks(warm, u.index(warm));
    EXPECT_EQ(warm->name(), QStringLiteral("Cold 2"));
    // No temporary copy of the catalogue may stay behind after the renames.
    EXPECT_FALSE(QFileInfo::exists(u.out + "/Mine/localize.xml.tmp"));

    // A catalogue that cannot be written: the rename is refused and undone.
    Look* b = u.look("Pack B", "B");
    const QByteArray before = read(u.out + "/Pack/localize.xml");
    // A folder in the file's place makes writing fail whatever the user's rights are, which
    // removing write permission would not do for an administrator.
    QFile::remove(u.out + "/Pack/localize.xml");
    QDir().mkpath(u.out + "/Pack/localize.xml");
    u.panel.refusals.clear();
    u.panel.nameAnswer = "Beta";
    u.panel.renameLooks(b, u.index(b));
    EXPECT_EQ(u.panel.refusals.size(), 1);
    // The name in memory is back to what the catalogue held, so the panel and the disk do not
    // drift apart.
    EXPECT_EQ(b->name(), QStringLiteral("B"));
    QDir(u.out + "/Pack/localize.xml").removeRecursively();
    write(u.out, "Pack/localize.xml", before);
}

TEST(LooksViewWidget, DeleteRemovesTheFileTheEntryAndTheRowAndRefusesOutsideTheUsersLooks) {
    UserLooks u;
    Look* cold = u.look("Mine", "Cold");
    LookGroup* mine = u.group("Mine");
    u.panel.removeLooks(cold, u.index(cold));
    EXPECT_TRUE(u.panel.refusals.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(u.out + "/Mine/Cold.cube"));
    EXPECT_EQ(mine->looks().size(), 1);
    // The group's row is reached through the look that remains, so this also shows that its index
    // is still found after the removal.
    EXPECT_EQ(u.panel.model()->rowCount(u.panel.model()->indexForLook(mine->looks()[0]).parent()),
              1);

    Look* a = u.look("Pack A", "A");
    u.panel.removeLooks(a, u.index(a));
    EXPECT_FALSE(QFileInfo::exists(u.out + "/Pack/a.cube"));
    // Pack A has lost its only look, yet Pack B's entry must survive the write.
    const QByteArray pack = read(u.out + "/Pack/localize.xml");
    EXPECT_FALSE(pack.contains("a.cube"));
    EXPECT_TRUE(pack.contains("b.cube")) << "the whole catalogue is written";

    // A catalogue that cannot be written: the file stays and the look too.
    Look* b = u.look("Pack B", "B");
    QFile::remove(u.out + "/Pack/localize.xml");
    // Again a folder stands where the catalogue should be written. The look's file must not be
    // lost when its entry cannot be taken out.
    QDir().mkpath(u.out + "/Pack/localize.xml");
    u.panel.removeLooks(b, u.index(b));
    EXPECT_EQ(u.panel.refusals.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(u.out + "/Pack/b.cube"));
    EXPECT_EQ(u.group("Pack B")->looks().size(), 1);

    // A look whose file lies outside the user's output looks is refused.
    QTemporaryDir elsewhere;
    write(elsewhere.path(), "Lib/x.cube", "x");
    looks_test::LoadedLooks foreign(elsewhere.path() + "/Lib");
    ASSERT_EQ(foreign.loader.groups().size(), 1);
    Look* x = foreign.loader.groups()[0]->looks()[0];
    u.panel.refusals.clear();
    // This look has no row in the panel, so an invalid index is passed; the refusal has to come
    // from the file's place alone.
    u.panel.removeLooks(x, QPersistentModelIndex());
    EXPECT_EQ(u.panel.refusals.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(elsewhere.path() + "/Lib/x.cube"));
    // So is a look reached through a link that leaves them.
    ASSERT_TRUE(QFile::link(elsewhere.path() + "/Lib", u.out + "/Linked"));
    looks_test::LoadedLooks linked(u.out + "/Linked");
    ASSERT_EQ(linked.loader.groups().size(), 1);
    u.panel.refusals.clear();
    u.panel.removeLooks(linked.loader.groups()[0]->looks()[0], QPersistentModelIndex());
    EXPECT_EQ(u.panel.refusals.size(), 1);
    // The file behind the link is checked at its real place, since deleting through the link would
    // remove it there.
    EXPECT_TRUE(QFileInfo::exists(elsewhere.path() + "/Lib/x.cube"));
}

TEST(LooksViewWidget, ATileWaitingForItsPictureShowsTheAnimationOverTheOriginal) {
    Groups groups;
    Panel panel;
    panel.setOutputLooks(groups.list);
    panel.show();
    panel.toolHeaderWidget->getShowButton()->setChecked(true);
    const QModelIndex look = panel.model()->index(0, 0, panel.model()->index(0, 0));
    // As at the start of rendering: every look waits, its group still closed.
    groups.list[1]->expand();
    panel.model()->clearThumbnails();
    QApplication::processEvents();
    groups.list[0]->expand();
    QApplication::processEvents();
    QImage original(200, 120, QImage::Format_RGB32);
    // Black, so that bright pixels in the middle of the tile can only come from the animation
    // drawn over it.
    original.fill(Qt::black);
    // The last argument keeps the look waiting: the original is shown and the animation goes on.
    panel.model()->setThumbnail(look, original, true);
    ThumbnailWidget* tile = panel.thumbnailCategoryView->tileWidget(look);
    ASSERT_TRUE(tile->isVisible());
    ASSERT_TRUE(tile->loadingLabel()->isVisible());
    const QImage shot = tile->grab().toImage();
    // Counts pixels with a gray above 128 in a square of 40 x 40, 1600 in all. More than 10 are
    // enough, as the animation may be caught at any frame.
    int bright = 0;
    for (int y = 46; y < 86; ++y)
        for (int x = 46; x < 86; ++x) bright += qGray(shot.pixel(x, y)) > 128;
    EXPECT_GT(bright, 10);
    // The same picture without the waiting flag: only the flag decides whether the animation goes
    // away.
    panel.model()->setThumbnail(look, original, false);
    EXPECT_FALSE(tile->loadingLabel()->isVisible());
}

TEST(LooksViewWidget, InTheOtherProductLineTheGroupSwitchEnablesSaturationAndContrast) {
    // The id is copied, since the pointer may not outlast the change below, and a null id is kept
    // as an empty array.
    const QByteArray previous =
        Environment::productId() ? QByteArray(Environment::productId()) : QByteArray();
    Environment::setProductId("Sorvel Photo");
    Groups groups;
    {
        // The panel is built after the id is set and destroyed before it is put back, so it sees
        // one product for its whole life.
        Panel panel;
        panel.setOutputLooks(groups.list);
        EXPECT_EQ(panel.toolHeaderWidget->title(), QStringLiteral("Color Grading"));
        // The slider also counts as hidden while the panel's contents are closed, so that state is
        // allowed for.
        EXPECT_TRUE(panel.outLUTSaturationSlider->isVisibleTo(&panel) ||
                    !panel.groupBox1->isVisibleTo(&panel));
        QLMVParams stack(4);
        stack.params[0] = layerWith(QString(), true);
        // The two values differ in size and sign, so a mix-up between saturation and contrast
        // would show, both in the controls and in the stack written back.
        stack.params[0].iOutLUTsaturation = 25;
        stack.params[0].iOutLUTcontrast = -10;
        panel.readParams(&stack);
        EXPECT_TRUE(panel.outLUTSaturationSpinBox->isEnabled())
            << "no look needed, the switch counts";
        EXPECT_EQ(panel.outLUTSaturationSlider->value(), 25);
        EXPECT_EQ(panel.outLUTContrastSpinBox->value(), -10);
        QLMVParams out(4);
        panel.fillParams(&out);
        EXPECT_EQ(out.params[0].iOutLUTsaturation, 25);
        EXPECT_EQ(out.params[0].iOutLUTcontrast, -10);
        EXPECT_FALSE(out.params[0].boutLUT) << "no look is current";
        // Only the switch changes between the two reads, so it alone accounts for the controls
        // being disabled.
        stack.params[0].bGroupLooks = false;
        panel.readParams(&stack);
        EXPECT_FALSE(panel.outLUTSaturationSpinBox->isEnabled());
    }
    // An empty copy stands for no id, so null is passed back and not an empty string.
    Environment::setProductId(previous.isEmpty() ? nullptr : previous.constData());
}

TEST(LooksViewWidget, TheStrengthShowsItsLargestValueWhole) {
    // In the program's font and style sheet, at its default of 100 and at its largest value.
    Environment::installFontFallbacks();
    // The style sheet belongs to the application, not the panel; it is saved here and put back at
    // the end so later tests keep their look.
    const QString sheet = qApp->styleSheet();
    qApp->setStyleSheet(toolStyleSheet(QStringLiteral(":/Style/stylesheet.css")));
    QFont font(QStringLiteral("SF Pro Text"), 12);
    font.setStyleName(QStringLiteral("normal"));
    Groups groups;
    Panel panel;
    panel.setFont(font);
    panel.setOutputLooks(groups.list);
    panel.show();
    // Widths are only real once the window has been laid out on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    auto* box = panel.lookStrength->findChild<QAbstractSpinBox*>();
    ASSERT_TRUE(box);
    // The largest value is read from the spin box itself, which needs the QSpinBox type, so the
    // test follows if the range changes.
    auto* spin = qobject_cast<QSpinBox*>(box);
    ASSERT_TRUE(spin);
    for (int value : {100, spin->maximum()}) {
        panel.lookStrength->setValue(value);
        // Lets the layout settle after the new value before the field is measured.
        QApplication::processEvents();
        auto* edit = box->findChild<QLineEdit*>();
        ASSERT_TRUE(edit);
        // The text as shown, with any prefix or suffix, must fit inside the edit field's contents;
        // a narrower field would cut off a digit.
        EXPECT_GE(edit->contentsRect().width(), edit->fontMetrics().horizontalAdvance(edit->text()))
            << edit->text().toStdString();
    }
    qApp->setStyleSheet(sheet);
}
