// The preset catalogue items and model: rows, marks, group opening, drag and drop.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QBrush>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <functional>
#include <memory>

#include "CategoryBroadcaster.h"
#include "Environment.h"
#include "NameCollisionDialogs.h"
#include "Preset.h"
#include "PresetCatalogItems.h"
#include "PresetGroup.h"
#include "PresetManager.h"
#include "PresetModel.h"
#include "QLMVParams.h"
#include "StyledInputs.h"
#include "presetfiles_support.h"
#include "presetlibrary_support.h"

namespace {

// Runs on bare items without a model, so the rules checked here hold before any index, signal or
// view is involved.
TEST(PresetCatalogItems, TreeLinksLookupsAndFlags) {
    // Locals are destroyed in reverse order, so these groups, declared before the root, outlive
    // the root and are still there while it is torn down.
    std::unique_ptr<PresetGroup> editable(makeGroup("Mine", {"One"}));
    std::unique_ptr<PresetGroup> locked(makeGroup("Locked", {"Two"}));
    locked->setReadOnly(true);
    PresetRootItem root;
    auto* group = new PresetGroupItem(editable.get());
    root.appendChild(group);
    // Both ways of adding a child ignore null, so the count checked below is 2: the editable group
    // and the locked one.
    root.appendChild(nullptr);
    root.insertChild(0, nullptr);
    auto* item = new PresetItem(editable->presets()[0]);
    group->appendChild(item);
    auto* lockedGroup = new PresetGroupItem(locked.get());
    // Index 5 lies past the end of a list that holds one child. The item is not refused but lands
    // at the end, as row 1.
    root.insertChild(5, lockedGroup);
    lockedGroup->appendChild(new PresetItem(locked->presets()[0]));

    EXPECT_EQ(root.childCount(), 2);
    // child() answers null on both sides of the range, here for -1 and for 2 with two children.
    // The root has no parent to be counted in and gives row 0.
    EXPECT_EQ(root.child(-1), nullptr);
    EXPECT_EQ(root.child(2), nullptr);
    EXPECT_EQ(root.row(), 0);
    EXPECT_EQ(lockedGroup->row(), 1);
    // The lookup goes by the address of the preset or group. The second argument decides the
    // depth: with true the root finds a preset two levels down, with false it looks at its direct
    // children alone, which are groups.
    EXPECT_EQ(root.findChild(editable->presets()[0].data(), true), item);
    EXPECT_EQ(root.findChild(editable->presets()[0].data(), false), nullptr);
    EXPECT_EQ(root.findChild(locked.get(), false), lockedGroup);

    // Sums of Qt::ItemFlag values: 37 is selectable 1 + drag enabled 4 + enabled 32. A read-only
    // group takes the 4 from its presets, which leaves 33, and the drop flag 8 from its own row,
    // which leaves 1.
    EXPECT_EQ(int(item->flags()), 37);
    EXPECT_EQ(int(lockedGroup->child(0)->flags()), 33);
    EXPECT_EQ(int(lockedGroup->flags()), 1);
    // Group rows are not edited in place.
    EXPECT_EQ(int(group->flags()), int(Qt::ItemIsSelectable | Qt::ItemIsDropEnabled));

    PresetRootItem stranger;
    group->deleteChild(lockedGroup);  // not a child: nothing
    EXPECT_EQ(lockedGroup->parentItem(), &root);
    // deleteChild detaches the item without freeing it: it stays alive with a null parent, and the
    // test has to delete it at the end.
    group->deleteChild(item);
    EXPECT_EQ(item->parentItem(), nullptr);
    EXPECT_EQ(group->childCount(), 0);
    delete item;
}

TEST(PresetCatalogItems, TooltipsRenamesAndThumbnails) {
    std::unique_ptr<PresetGroup> group(makeGroup("Mine", {"One"}));
    SharedPreset preset = group->presets()[0];
    PresetItem item(preset);
    // Without a description the answer is an invalid variant, not an empty string. With one, the
    // markup characters are escaped and the line break becomes a break tag, so the user's text
    // cannot act as markup in the tooltip.
    EXPECT_FALSE(item.toolTipData().isValid());
    preset->descriptions.insert(QStringLiteral("user"), QStringLiteral("First <b>\nSecond"));
    EXPECT_EQ(item.toolTipData().toString(), QStringLiteral("<p>First &lt;b&gt;<br>Second</p>"));

    PresetGroupItem created(group.get());
    // A group made from a plain name takes the new one. The group below got its name through
    // setNames under a language key; there the rename returns false and the name stays as it was.
    EXPECT_TRUE(created.setDisplayData(QStringLiteral("Renamed")));
    EXPECT_EQ(group->name(QString()), QStringLiteral("Renamed"));
    PresetGroup fromFile;
    fromFile.setNames({{QStringLiteral("en"), QStringLiteral("English")}});
    PresetGroupItem read(&fromFile);
    EXPECT_FALSE(read.setDisplayData(QStringLiteral("Other")));
    EXPECT_EQ(fromFile.name(QString()), QStringLiteral("English"));

    PresetItem carried(preset);
    // The variant can also carry a whole item. The return value then tells whether something
    // changed: the untouched copy gives false, a new thumbnail or loading state gives true, and
    // the same state sent a second time gives false again.
    EXPECT_FALSE(item.setDisplayData(QVariant::fromValue(carried)));
    QImage picture(4, 4, QImage::Format_RGB32);
    carried.setThumbnail(picture);
    EXPECT_TRUE(item.setDisplayData(QVariant::fromValue(carried)));
    // Equal cache keys mean that the item shares the image data it was given; a deep copy would
    // have a key of its own.
    EXPECT_EQ(item.thumbnail().cacheKey(), picture.cacheKey());
    carried.setLoadingIndicator(true);
    EXPECT_TRUE(item.setDisplayData(QVariant::fromValue(carried)));
    EXPECT_FALSE(item.setDisplayData(QVariant::fromValue(carried)));
}

// A registry shown by a model, with the model removing rows as the panel has it do.
struct Catalogue {
    // Declared before the model and the tester, so it is destroyed after them: the model holds a
    // pointer to it.
    PresetManager registry;
    PresetModel model;
    // Plain pointers to the groups the constructor hands to the registry. The fixture never
    // deletes them.
    PresetGroup* scenes;
    PresetGroup* mine;
    PresetGroup* other;
    PresetGroup* system;
    std::unique_ptr<QAbstractItemModelTester> tester;

    Catalogue() {
        scenes = makeGroup("Scenes", {"Portrait", "Portrait dark", "Portrait low", "Landscape"});
        // The uids set up the scene tree: 3 and 1 are roots, while 1003 and 2003 are
        // sub-categories of 3. makeGroup numbered the presets 1 to 4, so they are overwritten
        // before the registry and the model see the group.
        scenes->presets()[0]->uid = 3;
        scenes->presets()[1]->uid = 1003;
        scenes->presets()[2]->uid = 2003;
        scenes->presets()[3]->uid = 1;
        scenes->setUuid(QStringLiteral("20211221"));
        mine = makeGroup("Mine", {"Alpha", "Beta"});
        other = makeGroup("Other", {"Gamma"});
        system = makeGroup("System", {"Fixed"}, true);
        system->setReadOnly(true);
        registry.setPresetGroups({system, scenes, mine, other});
        scenes->setCategoryGroup(true);
        model.setPresetManager(&registry);
        // The registry does not drop rows by itself; this connection does it. It is made before
        // the first reset, so no removal a test causes can be missed.
        QObject::connect(&registry, &PresetManager::presetAboutToBeRemoved, &model,
                         &PresetModel::removePreset);
        model.setPresetGroups(registry.groups());
        // Created last, so it watches a filled model and then checks the consistency of each
        // change a test makes. In Warning mode a violation is logged and does not fail the test.
        tester = std::make_unique<QAbstractItemModelTester>(
            &model, QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    QModelIndex groupIndex(PresetGroup* group) const {
        // getGroupRow gives -1 for a group without a row, so pass a group that the model shows.
        return model.index(model.getGroupRow(group), 0);
    }
    QStringList rowNames(PresetGroup* group) const {
        QStringList names;
        const QModelIndex parent = groupIndex(group);
        for (int row = 0; row < model.rowCount(parent); ++row)
            names << model.index(row, 0, parent).data().toString();
        return names;
    }
};

TEST(PresetModel, SubCategoryPresetsHaveNoRowAndMapToTheirRoot) {
    Catalogue c;
    EXPECT_EQ(c.model.rowCount(), 4);
    EXPECT_EQ(c.rowNames(c.scenes), (QStringList{"Portrait", "Landscape"}));
    const QModelIndex root = c.model.indexFor(c.scenes->presets()[0]);
    // A sub-category has no row of its own, so its index is that of its root: Portrait dark, uid
    // 1003, answers with the row of Portrait, uid 3. Landscape follows directly as row 1, with no
    // gap for the two hidden presets.
    EXPECT_EQ(c.model.indexFor(c.scenes->presets()[1]), root);
    EXPECT_EQ(c.model.indexFor(c.scenes->presets()[3]).row(), 1);
    // A null preset and a preset that is in no group both give an invalid index.
    EXPECT_FALSE(c.model.indexFor(SharedPreset()).isValid());
    EXPECT_FALSE(c.model.indexFor(makePreset("Loose")).isValid());

    // Roles: item address, typed objects, flags.
    const QModelIndex alpha = c.model.indexFor(c.mine->presets()[0]);
    // The first user role holds the same address as the index itself. The next one holds a typed
    // pointer, so the caller has to ask for Preset on a preset row and for PresetGroup on a group
    // row.
    EXPECT_EQ(alpha.data(Qt::UserRole).value<void*>(), alpha.internalPointer());
    EXPECT_EQ(alpha.data(Qt::UserRole + 1).value<Preset*>(), c.mine->presets()[0].data());
    EXPECT_EQ(c.groupIndex(c.mine).data(Qt::UserRole + 1).value<PresetGroup*>(), c.mine);
    EXPECT_EQ(int(c.model.flags(alpha)), 37);
    EXPECT_EQ(int(c.model.flags(c.model.indexFor(c.system->presets()[0]))), 33);
    EXPECT_EQ(int(c.model.flags(QModelIndex())), 0);
}

TEST(PresetModel, GroupAndPresetAnnouncementsMakeAndDropRows) {
    Catalogue c;
    // An appended group shows what a reset would.
    PresetGroup* extra = makeGroup("Extra", {"E1", "E2"});
    // The registry gets the group first and the model is told afterwards; the two calls are
    // separate steps.
    c.registry.sortedAddGroup(extra);
    c.model.appendPresetGroup(extra);
    EXPECT_EQ(c.rowNames(extra), (QStringList{"E1", "E2"}));

    QSignalSpy inserted(&c.model, &QAbstractItemModel::rowsInserted);
    c.mine->insertPreset(makePreset("Middle"), 1);
    ASSERT_EQ(inserted.count(), 1);
    // Argument 1 of rowsInserted is the first new row. It must be the position passed to
    // insertPreset, since the row names alone would also be right after a full rebuild.
    EXPECT_EQ(inserted[0][1].toInt(), 1);
    EXPECT_EQ(c.rowNames(c.mine), (QStringList{"Alpha", "Middle", "Beta"}));
    // Uid 1001 belongs under Landscape, uid 1, so the preset joins the group but no row appears
    // and the count stays at 1.
    c.scenes->appendPreset(makePreset("Landscape dark", 1001));
    EXPECT_EQ(inserted.count(), 1);
    c.mine->appendPresets({makePreset("Tail 1"), makePreset("Tail 2")});
    EXPECT_EQ(c.rowNames(c.mine), (QStringList{"Alpha", "Middle", "Beta", "Tail 1", "Tail 2"}));

    QSignalSpy removed(&c.model, &QAbstractItemModel::rowsRemoved);
    // A preset that has no row must be ignored without a signal, because a removal announced for
    // nothing would put the views out of step with the model.
    c.model.removePreset(makePreset("Stranger"));
    EXPECT_EQ(removed.count(), 0);
    c.mine->removePreset(c.mine->presets()[1]);
    EXPECT_EQ(c.rowNames(c.mine), (QStringList{"Alpha", "Beta", "Tail 1", "Tail 2"}));
    c.model.removeGroup(c.other);
    EXPECT_EQ(c.model.getGroupRow(c.other), -1);
    // Four groups from the fixture plus Extra, less Other, makes 4.
    EXPECT_EQ(c.model.rowCount(), 4);

    // A second reset with the same groups keeps one connection per group: one row per preset.
    c.model.setPresetGroups(c.registry.groups());
    c.mine->appendPreset(makePreset("Once"));
    EXPECT_EQ(c.rowNames(c.mine).count(QStringLiteral("Once")), 1);
}

TEST(PresetModel, MarksNeedASceneEngineAndAnnounceOldThenNewRows) {
    Catalogue c;
    SharedPreset alpha = c.mine->presets()[0];
    SharedPreset beta = c.mine->presets()[1];
    // Without a scene engine both marks are stored but not shown: the roles answer with invalid
    // variants.
    c.model.setBasePreset(alpha);
    c.model.setDefaultPreset(alpha);
    EXPECT_FALSE(c.model.indexFor(alpha).data(Qt::ForegroundRole).isValid());
    EXPECT_FALSE(c.model.indexFor(alpha).data(Qt::UserRole + 2).isValid());

    // From here on the marks set above appear without being set again.
    SceneEngine engine;
    ASSERT_TRUE(engine.loaded()) << "the scene engine of the AI engine library did not load";
    EXPECT_EQ(c.model.indexFor(alpha).data(Qt::ForegroundRole).value<QBrush>().color(),
              QColor("#ffffff"));
    // The base preset is white, and the group that contains it gets the accent colour. A group
    // without a marked preset has no colour of its own.
    EXPECT_EQ(c.groupIndex(c.mine).data(Qt::ForegroundRole).value<QBrush>().color(),
              QColor("#03C7A7"));
    EXPECT_FALSE(c.groupIndex(c.other).data(Qt::ForegroundRole).isValid());
    EXPECT_TRUE(c.model.indexFor(alpha).data(Qt::UserRole + 2).toBool());
    // An unmarked row gives an invalid variant for this role, not false.
    EXPECT_FALSE(c.model.indexFor(beta).data(Qt::UserRole + 2).isValid());

    QSignalSpy changed(&c.model, &QAbstractItemModel::dataChanged);
    c.model.setBasePreset(beta);
    // One signal for the row that loses the mark, then one for the row that gains it. Without the
    // first, a view could keep painting Alpha as the base preset. Argument 2 limits the repaint to
    // the foreground role.
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed[0][0].toModelIndex(), c.model.indexFor(alpha));
    EXPECT_EQ(changed[1][0].toModelIndex(), c.model.indexFor(beta));
    EXPECT_EQ(changed[1][2].value<QVector<int>>(), QVector<int>{Qt::ForegroundRole});

    // The broadcaster: the current preset marks its group; two nulls keep the marks.
    changed.clear();
    SharedPreset gamma = c.other->presets()[0];
    // The broadcaster is a shared instance that the model follows without being handed it. The
    // first argument becomes the current preset and marks its group Other; the second is the scene
    // preset, whose group row is the one announced.
    CategoryBroadcaster::instance()->setCurrentImagePresets(gamma, c.scenes->presets()[0]);
    EXPECT_EQ(c.groupIndex(c.other).data(Qt::ForegroundRole).value<QBrush>().color(),
              QColor("#03C7A7"));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex(), c.groupIndex(c.scenes));
    CategoryBroadcaster::instance()->setCurrentImagePresets(SharedPreset(), SharedPreset());
    EXPECT_EQ(c.model.currentPreset(), gamma);
}

TEST(PresetModel, OpeningAGroupClosesOrdinaryGroupsAndQueuesJobsOnce) {
    Catalogue c;
    c.mine->expand();
    c.scenes->expand();
    // Counted after Mine and Scenes have opened, so the difference comes from Other alone: its
    // single preset Gamma gives one job.
    auto processor = c.model.thumbnailProcessor();
    const int before = processor->pendingJobs();
    c.other->expand();
    EXPECT_FALSE(c.mine->isExpanded());
    // Scenes is a category group, so it neither closes nor counts as the one open ordinary group.
    EXPECT_TRUE(c.scenes->isExpanded());
    EXPECT_TRUE(c.other->isExpanded());
    const int queued = processor->pendingJobs();
    EXPECT_EQ(queued - before, 1);
    c.other->collapse();
    c.other->expand();
    EXPECT_EQ(processor->pendingJobs(), queued);
    // Jobs skip sub-category presets.
    EXPECT_EQ(c.model.computePresetsToApply({c.scenes}).size(), 2);
}

// Drops a preset on a group; `answer` acts on a collision dialog if one shows.
bool drop(Catalogue& c, const SharedPreset& preset, PresetGroup* target, int row = -1,
          Qt::DropAction action = Qt::MoveAction,
          const std::function<void(PresetNameCollisionDialog*)>& answer = {}) {
    std::unique_ptr<QMimeData> data(c.model.mimeData({c.model.indexFor(preset)}));
    bool asked = false;
    // Armed before the drop, because a collision dialog blocks inside dropMimeData. The timer
    // fires in the dialog's own event loop, where the dialog is the active modal widget and can be
    // answered.
    if (answer)
        QTimer::singleShot(0, [&] {
            auto* dialog =
                qobject_cast<PresetNameCollisionDialog*>(QApplication::activeModalWidget());
            asked = dialog != nullptr;
            if (dialog) answer(dialog);
        });
    // Row -1 means on the group itself and not between its presets; a row of 0 or more is the
    // position to insert at.
    const bool result = c.model.dropMimeData(data.get(), action, row, 0, c.groupIndex(target));
    if (answer) {
        EXPECT_TRUE(asked);
    }
    return result;
}

TEST(PresetModel, RefusedDrops) {
    Catalogue c;
    SharedPreset alpha = c.mine->presets()[0];
    std::unique_ptr<QMimeData> data(c.model.mimeData({c.model.indexFor(alpha)}));
    // One call per reason to refuse: first an action other than a move, then a drop on empty
    // space, where there is no target group.
    EXPECT_FALSE(c.model.dropMimeData(data.get(), Qt::CopyAction, -1, 0, c.groupIndex(c.other)));
    EXPECT_FALSE(c.model.dropMimeData(data.get(), Qt::MoveAction, -1, 0, QModelIndex()));
    QMimeData foreign;
    // The known format name with the address of a living preset as decimal text is still refused,
    // so the format alone does not make a drag one of the model's own.
    foreign.setData(QStringLiteral("LMVPresetModel"), QByteArray::number(quintptr(alpha.data())));
    EXPECT_FALSE(c.model.dropMimeData(&foreign, Qt::MoveAction, -1, 0, c.groupIndex(c.other)));
    QMimeData plain;
    plain.setText(QStringLiteral("text"));
    EXPECT_FALSE(c.model.dropMimeData(&plain, Qt::MoveAction, -1, 0, c.groupIndex(c.other)));
    // The same group is refused by identity, even when another group equals it.
    EXPECT_FALSE(c.model.dropMimeData(data.get(), Qt::MoveAction, 0, 0, c.groupIndex(c.mine)));
    EXPECT_EQ(c.rowNames(c.mine), (QStringList{"Alpha", "Beta"}));
    EXPECT_EQ(c.rowNames(c.other), QStringList{"Gamma"});
}

TEST(PresetModel, DropsMoveAndSceneDefaultsFollow) {
    Catalogue c;
    SharedPreset alpha = c.mine->presets()[0];
    SharedPreset portrait = c.scenes->presets()[0];
    // Gives the scene preset a default that the moves below have to carry along.
    c.registry.setDefaultPresetForCategoryPreset(portrait, alpha);

    EXPECT_TRUE(drop(c, alpha, c.other));  // onto the group row: appended
    EXPECT_EQ(c.rowNames(c.mine), QStringList{"Beta"});
    EXPECT_EQ(c.rowNames(c.other), (QStringList{"Gamma", "Alpha"}));
    EXPECT_EQ(alpha->group.data(), c.other);
    // The scene preset stores the group of its default by name. A move has to rewrite it from Mine
    // to Other, or the lookup that follows could no longer find Alpha there.
    EXPECT_EQ(portrait->defaultPreset.groupName, QStringLiteral("Other"));
    EXPECT_EQ(c.registry.defaultPresetForCategoryPreset(portrait), alpha);

    EXPECT_TRUE(drop(c, alpha, c.mine, 0));
    EXPECT_EQ(c.rowNames(c.mine), (QStringList{"Alpha", "Beta"}));
}

TEST(PresetModel, DropCollisionsSkipOverwriteAndRename) {
    Catalogue c;
    SharedPreset gamma = c.other->presets()[0];
    // Differs from Gamma in case only, which is enough for a collision.
    SharedPreset twin = makePreset("GAMMA");
    c.mine->appendPreset(twin);
    SharedPreset portrait = c.scenes->presets()[0];
    c.registry.setDefaultPresetForCategoryPreset(portrait, gamma);

    // Skip counts as a refused drop: the result is false and the preset keeps its place in the
    // source group.
    EXPECT_FALSE(drop(c, twin, c.other, -1, Qt::MoveAction, [](PresetNameCollisionDialog* d) {
        d->findChild<QPushButton*>("skipButton")->click();
    }));
    EXPECT_EQ(c.rowNames(c.mine), (QStringList{"Alpha", "Beta", "GAMMA"}));

    // Change name: the dragged preset moves under the new name.
    EXPECT_TRUE(drop(c, twin, c.other, -1, Qt::MoveAction, [](PresetNameCollisionDialog* d) {
        d->findChild<QPushButton*>("saveAsButton")->click();
    }));
    // Nothing is typed into the dialog, so this is the name it proposes: the dragged name with a
    // number added.
    EXPECT_EQ(c.rowNames(c.other), (QStringList{"Gamma", "GAMMA 1"}));
    EXPECT_EQ(c.rowNames(c.mine), (QStringList{"Alpha", "Beta"}));

    // Overwrite: the target keeps its object and row with the dragged values; scenes follow.
    SharedPreset beta = c.mine->presets()[1];
    beta->setName(QStringLiteral("gamma"), QStringLiteral("user"));
    // A value to recognise later: it has to arrive in the scene preset whose default is the
    // overwritten Gamma.
    beta->paramsStack()->params[0].contrast = 77;
    EXPECT_TRUE(drop(c, beta, c.other, -1, Qt::MoveAction, [](PresetNameCollisionDialog* d) {
        d->findChild<QPushButton*>("overwriteButton")->click();
    }));
    EXPECT_EQ(c.rowNames(c.other), (QStringList{"gamma", "GAMMA 1"}));
    // The object has to survive, because the scene default and other holders of the pointer refer
    // to it. It takes over the name and values of Beta, while Beta leaves its own group.
    EXPECT_EQ(c.other->presets()[0], gamma);
    EXPECT_EQ(gamma->group.data(), c.other);
    EXPECT_EQ(c.rowNames(c.mine), QStringList{"Alpha"});
    EXPECT_EQ(c.registry.defaultPresetForCategoryPreset(portrait), gamma);
    EXPECT_EQ(portrait->paramsStack()->params[0].contrast, 77);
}

}  // namespace
