// The thumbnail category view over the looks model: widgets follow the model, the selection
// marks and opens, the arrow keys move through the two-column grid, and the looks view's tiles,
// menus and current look.
#include <gtest/gtest.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QXmlStreamReader>

#include "LookGroup.h"
#include "LooksModel.h"
#include "LooksThumbnailCategoryView.h"
#include "ThumbnailWidget.h"

namespace {

// Groups of 5, 0 and 2 looks; the first look of each group has a catalogue order.
struct Views {
    // The view gets the model while it is still empty, so its widgets come from the model's
    // signals when setGroups runs. Look names hold the group and the position: "L04" is the fifth
    // look of the first group.
    Views() {
        const int sizes[] = {5, 0, 2};
        const char* names[] = {"G0", "G1 & more", "G2"};
        for (int g = 0; g < 3; ++g) {
            auto* group = new LookGroup(QString::fromLatin1(names[g]));
            for (int i = 0; i < sizes[g]; ++i) {
                auto* look = new Look(QStringLiteral("Output/%1/%2.cube").arg(g).arg(i),
                                      {{"user", QStringLiteral("L%1%2").arg(g).arg(i)}});
                group->appendLook(look);
            }
            groups << group;
        }
        view.setModel(&model);
        model.setGroups(groups);
        view.resize(320, 800);
        view.show();
    }
    // The groups belong to this fixture, not to the model. This body runs before the members are
    // destroyed, and `view` then goes before `model` because it is declared after it.
    ~Views() { qDeleteAll(groups); }
    QModelIndex group(int g) const { return model.index(g, 0); }
    // Builds a new index from the present rows at every call. After a removal the same numbers can
    // therefore mean another look.
    QModelIndex look(int g, int i) const { return model.index(i, 0, group(g)); }
    QModelIndex current() const { return view.selectionModel()->currentIndex(); }
    void key(Qt::Key k) { QTest::keyClick(&view, k); }

    QList<LookGroup*> groups;
    LooksModel model;
    LooksThumbnailCategoryView view;
};

}  // namespace

TEST(ThumbnailCategoryView, WidgetsFollowTheModelAndStartInTheirGroupsState) {
    Views v;
    ASSERT_NE(v.view.groupWidget(v.group(0)), nullptr);
    EXPECT_EQ(v.view.groupWidget(v.group(0))->title(), QStringLiteral(" G0"));
    // The ampersand is doubled so that Qt draws it instead of reading it as a shortcut mark.
    EXPECT_EQ(v.view.groupWidget(v.group(1))->title(), QStringLiteral("G1 && more"));
    ASSERT_NE(v.view.tileWidget(v.look(0, 4)), nullptr);
    EXPECT_EQ(v.view.tileWidget(v.look(0, 4))->labelText(), QStringLiteral("L04"));
    // The paragraph tag makes Qt treat the tip as rich text, which wraps long names.
    EXPECT_EQ(v.view.tileWidget(v.look(0, 0))->toolTip(), QStringLiteral("<p>L00</p>"));

    // A group widget made while its group is open starts open.
    v.groups[2]->expand();
    LooksThumbnailCategoryView late;
    late.setModel(&v.model);
    // Setting the same groups again makes the model announce them once more, now with `late`
    // attached, so its widgets are made while group 2 is already open.
    v.model.setGroups(v.groups);
    EXPECT_TRUE(late.groupWidget(v.group(2))->isExpandedState());
    EXPECT_FALSE(late.groupWidget(v.group(0))->isExpandedState());
    v.groups[2]->collapse();
    EXPECT_FALSE(late.groupWidget(v.group(2))->isExpandedState());

    // A removed tile goes at once and the grid closes the gap; the current tile is deselected.
    v.view.selectAsCurrent(v.look(0, 1));
    // Taken before the removal, because afterwards the same row leads to the tile of the next
    // look.
    QPointer<ThumbnailWidget> removed = v.view.tileWidget(v.look(0, 1));
    v.groups[0]->removeLook(v.look(0, 1));
    // No events are processed in between, so the tile must be deleted directly rather than by a
    // deferred deletion.
    EXPECT_TRUE(removed.isNull());
    EXPECT_FALSE(v.view.selectionModel()->isSelected(v.current()));
    EXPECT_EQ(v.view.tileWidget(v.look(0, 1))->labelText(), QStringLiteral("L02"));

    // Only the top-left index of a change refreshes its tile.
    Look* first = v.groups[0]->looks()[0];
    first->setLoadingIndicator(true);
    emit v.model.dataChanged(v.look(0, 0), v.look(0, 1));
    EXPECT_TRUE(v.view.tileWidget(v.look(0, 0))->loadingIndicator());
}

TEST(ThumbnailCategoryView, ArrowKeysMoveThroughTheGridAndAcrossGroups) {
    Views v;
    v.groups[0]->expand();
    // Look i sits in grid row i / 2 and column i % 2, so Down adds 2 and Up subtracts 2. From look
    // 3 Down would reach 5, past the last of five looks, but a further grid row exists, so it
    // lands on look 4. From look 4, in the last grid row, it goes on to the next group. Up from
    // the first grid row leads to the group itself, and where nothing follows the current index
    // stays.
    struct Move {
        QModelIndex from;
        Qt::Key key;
        QModelIndex to;
    } moves[] = {
        {v.look(0, 1), Qt::Key_Down, v.look(0, 3)},  {v.look(0, 2), Qt::Key_Down, v.look(0, 4)},
        {v.look(0, 3), Qt::Key_Down, v.look(0, 4)},  {v.look(0, 4), Qt::Key_Down, v.group(1)},
        {v.look(0, 4), Qt::Key_Up, v.look(0, 2)},    {v.look(0, 1), Qt::Key_Up, v.group(0)},
        {v.look(0, 4), Qt::Key_Right, v.group(1)},   {v.look(0, 0), Qt::Key_Left, v.group(0)},
        {v.look(0, 3), Qt::Key_Left, v.look(0, 2)},  {v.group(0), Qt::Key_Down, v.look(0, 0)},
        {v.group(0), Qt::Key_Right, v.look(0, 0)},   {v.group(2), Qt::Key_Down, v.group(2)},
        {v.group(0), Qt::Key_Up, v.group(0)},        {v.look(2, 1), Qt::Key_Down, v.look(2, 1)},
        {v.look(2, 1), Qt::Key_Right, v.look(2, 1)}, {v.look(2, 0), Qt::Key_Down, v.look(2, 0)},
    };
    for (const Move& m : moves) {
        v.view.selectAsCurrent(m.from);
        // Selecting a look in group 2 opens that group and closes group 0. Opening group 0 again
        // gives every move the same starting state.
        v.groups[0]->expand();
        v.key(m.key);
        EXPECT_EQ(v.current(), m.to)
            << m.from.row() << "/" << m.from.parent().row() << " key " << m.key;
    }
    // Up onto an open group without children: the row does not exist, nothing moves.
    v.groups[1]->expand();
    // Up from group 2 aims at the last child of the open group above. That group has no looks, so
    // the target row would be 0 - 1 = -1.
    v.view.selectAsCurrent(v.group(2));
    v.key(Qt::Key_Up);
    EXPECT_EQ(v.current(), v.group(2));
    // Left closes a group, Right opens it.
    v.view.selectAsCurrent(v.group(1));
    v.key(Qt::Key_Left);
    EXPECT_FALSE(v.groups[1]->isExpanded());
    v.key(Qt::Key_Right);
    EXPECT_TRUE(v.groups[1]->isExpanded());
    EXPECT_EQ(v.current(), v.group(1));
}

TEST(ThumbnailCategoryView, SelectingATileOpensItsGroupAndTheBaseMarkStaysWhenCleared) {
    Views v;
    v.groups[0]->expand();
    v.view.selectAsCurrent(v.look(2, 1));
    EXPECT_TRUE(v.groups[2]->isExpanded());
    EXPECT_FALSE(v.groups[0]->isExpanded()) << "the looks model keeps one group open";
    ThumbnailWidget* tile = v.view.tileWidget(v.look(2, 1));
    EXPECT_TRUE(tile->property("itemSelected").toBool());
    EXPECT_TRUE(tile->isBase());
    // An invalid index clears the selection. The base mark moves when another look is selected, as
    // the next step shows.
    v.view.selectAsCurrent(QModelIndex());
    EXPECT_FALSE(tile->property("itemSelected").toBool());
    EXPECT_TRUE(tile->isBase()) << "clearing leaves the base mark";
    v.view.selectAsCurrent(v.look(2, 0));
    EXPECT_FALSE(tile->isBase());
}

TEST(LooksThumbnailCategoryView, PressesToggleTheCurrentLookAndOnlyUserLooksHaveAMenu) {
    Views v;
    v.groups[0]->expand();
    ThumbnailWidget* tile = v.view.tileWidget(v.look(0, 2));
    // The point lies in the picture, clear of the menu button in the upper right corner. A press
    // alone is enough; no release is needed.
    QTest::mousePress(tile, Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
    EXPECT_EQ(v.model.currentLook(), v.look(0, 2));
    QTest::mousePress(tile, Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
    EXPECT_FALSE(v.current().isValid()) << "a press on the current tile clears the selection";
    EXPECT_EQ(v.model.currentLook(), v.look(0, 2)) << "the model keeps its look";
    // A press on a group title selects the group; the model's look stays.
    ThumbnailGroup* group = v.view.groupWidget(v.group(2));
    // y = 5 is inside the title strip, so this reaches the group's title and not a tile.
    QTest::mousePress(group, Qt::LeftButton, Qt::NoModifier, QPoint(30, 5));
    EXPECT_EQ(v.current(), v.group(2));
    EXPECT_EQ(v.model.currentLook(), v.look(0, 2));

    // Every look made from a folder has the menu; here all have order -1.
    EXPECT_NE(tile->customButton(), nullptr);
    EXPECT_EQ(tile->customButton()->geometry(), QRect(94, 0, 45, 40));
    QSignalSpy rename(&v.view, &LooksThumbnailCategoryView::requestRenameLooks);
    QSignalSpy remove(&v.view, &LooksThumbnailCategoryView::requestDeleteLook);
    QSignalSpy reveal(&v.view, &LooksThumbnailCategoryView::requestFindLook);
    Look* look = v.groups[0]->looks()[2];
    // Builds the menu without opening it, so the test is not held up by a pop-up waiting for
    // input. The persistent index follows its look when rows move, which matters because a menu
    // can stay open while the model changes.
    QMenu* menu = v.view.buildTileMenu(&v.view, look, QPersistentModelIndex(v.look(0, 2)));
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->objectName(), QStringLiteral("presetMenu"));
    EXPECT_EQ(menu->actions()[2]->text(), QStringLiteral("Show in File Manager"));
    // Triggers all three actions in turn; each of the three spies must then have seen exactly one
    // signal.
    for (QAction* action : menu->actions()) action->trigger();
    delete menu;
    ASSERT_EQ(rename.count(), 1);
    EXPECT_EQ(rename[0][0].value<Look*>(), look);
    EXPECT_EQ(rename[0][1].value<QPersistentModelIndex>(), QPersistentModelIndex(v.look(0, 2)));
    EXPECT_EQ(remove.count(), 1);
    EXPECT_EQ(reveal.count(), 1);
    EXPECT_EQ(tile->labelText(), QStringLiteral("L02")) << "the name changes when the panel says";
    // Renaming the look leaves the tile as it was. renameThumbnailWidget is the step that brings
    // its text and tool tip up to date.
    look->setName("New", "user");
    v.view.renameThumbnailWidget("New", look, QPersistentModelIndex(v.look(0, 2)));
    EXPECT_EQ(tile->labelText(), QStringLiteral("New"));
    EXPECT_EQ(tile->toolTip(), QStringLiteral("<p>New</p>"));
    // An invalid index leads to no tile; the call must simply return.
    v.view.renameThumbnailWidget("x", look, QPersistentModelIndex());
}

TEST(LooksThumbnailCategoryView, CatalogueLooksWithAnOrderHaveNoMenu) {
    // Declared before the model and the view, so it outlives both, which use it through a plain
    // pointer.
    LookGroup group("Film");
    auto* ordered = new Look;
    QXmlStreamReader xml(QByteArray("<look><order>4</order></look>"));
    // Moves the reader onto the opening tag of the look element, where fromXml starts reading.
    xml.readNextStartElement();
    // The unique pointer owns the look while the order is checked, so a failed assertion, which
    // returns early, does not leak it. release then passes it to the group.
    std::unique_ptr<Look> read(Look::fromXml(xml, QString(), "Output/Film", QString()));
    ASSERT_EQ(read->order(), 4);
    delete ordered;
    group.appendLook(read.release());
    LooksModel model;
    LooksThumbnailCategoryView view;
    view.setModel(&model);
    model.setGroups({&group});
    ThumbnailWidget* tile = view.tileWidget(model.index(0, 0, model.index(0, 0)));
    ASSERT_NE(tile, nullptr);
    // Order 4 marks a catalogue look, unlike the -1 of looks made from a folder, so no menu button
    // is created for its tile.
    EXPECT_EQ(tile->customButton(), nullptr);
}
