// The tree drop-down: the pop-up shows every group, presses beside an item keep it open, and
// the closed box shows the picked look.
#include <gtest/gtest.h>

#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

#include "TreeComboBox.h"

namespace {

// Three groups of three looks each, as the preprocessing panel fills its input-look list:
// groups only enabled, looks with their guid text under Qt::UserRole.
struct Picker {
    // Fills the model completely before handing it to the box, then shows the box, because several
    // tests read the visibility of its tree. The default member `box` already exists when this
    // body runs, so it can serve as the model's parent and deletes the model with itself.
    Picker() {
        auto* model = new QStandardItemModel(&box);
        for (const char* groupName : {"Sky", "Foliage", "Film"}) {
            auto* group = new QStandardItem(QString::fromLatin1(groupName));
            // Replaces the default flags, so a group can be opened but not selected; the looks
            // below keep the defaults and stay selectable.
            group->setFlags(Qt::ItemIsEnabled);
            for (int i = 0; i < 3; ++i) {
                auto* look = new QStandardItem(QStringLiteral("%1 %2").arg(groupName).arg(i));
                look->setData(QStringLiteral("%1-%2").arg(groupName).arg(i), Qt::UserRole);
                group->appendRow(look);
            }
            model->appendRow(group);
        }
        box.setModel(model);
        box.resize(240, 28);
        box.show();
    }
    // The cast holds because the constructor is the one place that sets this box's model.
    QStandardItemModel* model() const { return static_cast<QStandardItemModel*>(box.model()); }
    QTreeView* tree() const { return box.treeView(); }
    TreeComboBox box;
};

}  // namespace

TEST(TreeComboBox, FindsALookInAnyGroupAndShowsItClosed) {
    Picker p;
    // Without Qt::MatchRecursive the search compares just the top-level rows, which are the groups
    // and carry no guid text.
    EXPECT_FALSE(p.box.findIndex("Film-2", Qt::UserRole).isValid()) << "a flat search stays on top";
    const QModelIndex found = p.box.findIndex("Film-2", Qt::UserRole, Qt::MatchRecursive);
    ASSERT_TRUE(found.isValid());
    EXPECT_EQ(found.parent().row(), 2);
    p.box.selectIndex(found);
    EXPECT_EQ(p.box.currentText(), QStringLiteral("Film 2"));
    EXPECT_EQ(p.box.currentData(Qt::UserRole).toString(), QStringLiteral("Film-2"));
    EXPECT_FALSE(p.tree()->isVisible()) << "selecting opens nothing";
    EXPECT_FALSE(p.box.findIndex("none", Qt::UserRole, Qt::MatchRecursive).isValid());

    // Now two looks answer to "Film-2": the first of Foliage (group row 1) and the last of Film
    // (group row 2). The search goes down the rows, so Foliage wins.
    p.model()->item(1)->child(0)->setData("Film-2", Qt::UserRole);
    EXPECT_EQ(p.box.findIndex("Film-2", Qt::UserRole, Qt::MatchRecursive).parent().row(), 1)
        << "the first hit in search order";

    p.box.showPopup();
    EXPECT_FALSE(p.box.rootModelIndex().isValid()) << "the pop-up shows all groups again";
    EXPECT_EQ(p.box.currentText(), QStringLiteral("Film 2"));
    p.box.hidePopup();
}

TEST(TreeComboBox, OpeningExpandsTheFirstGroupOnlyWhenNoneIsOpen) {
    Picker p;
    p.box.showPopup();
    EXPECT_TRUE(p.tree()->isExpanded(p.model()->index(0, 0)));
    p.box.hidePopup();
    // Leaves the third group as the single open one, so the next opening has no reason to touch
    // the first.
    p.tree()->collapse(p.model()->index(0, 0));
    p.tree()->expand(p.model()->index(2, 0));
    p.box.showPopup();
    EXPECT_FALSE(p.tree()->isExpanded(p.model()->index(0, 0)));
    EXPECT_TRUE(p.tree()->isExpanded(p.model()->index(2, 0)));
    p.box.hidePopup();

    TreeComboBox empty;
    // With no rows there is no first group to expand; opening and closing must still work and
    // leave the root invalid.
    empty.setModel(new QStandardItemModel(&empty));
    empty.show();
    empty.showPopup();
    empty.hidePopup();
    EXPECT_FALSE(empty.rootModelIndex().isValid());
}

TEST(TreeComboBox, APressBesideTheItemsKeepsThePopupOpenAndAPressOnALookClosesIt) {
    Picker p;
    p.box.showPopup();
    ASSERT_TRUE(p.tree()->isVisible());
    const QModelIndex group = p.model()->index(1, 0);
    const QRect groupRect = p.tree()->visualRect(group);
    // The press below lands at half of this left edge, so the edge must leave room for a point
    // that is inside the viewport and still outside the item.
    ASSERT_GT(groupRect.left(), 2) << "the expand arrow lies in the indentation";
    QTest::mousePress(p.tree()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(groupRect.left() / 2, groupRect.center().y()));
    // The test sends the hide request itself. The press beside the item makes the box swallow
    // exactly one such request; the second call then closes the pop-up.
    p.box.hidePopup();
    EXPECT_TRUE(p.tree()->isVisible()) << "a press on an arrow keeps the pop-up open";
    p.box.hidePopup();
    EXPECT_FALSE(p.tree()->isVisible()) << "the flag holds for one hide request";

    p.box.showPopup();
    const QModelIndex look = p.model()->index(1, 0, p.model()->index(0, 0));
    // Sky is open since the first showPopup, so its look has a visible rectangle to press. Row 1
    // under group 0 is "Sky 1", and closing turns this current index into the picked one.
    p.tree()->setCurrentIndex(look);
    QTest::mousePress(p.tree()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      p.tree()->visualRect(look).center());
    p.box.hidePopup();
    EXPECT_FALSE(p.tree()->isVisible());
    EXPECT_EQ(p.box.currentText(), QStringLiteral("Sky 1"));
    // The closed box is rooted at the group of the picked look, which is why showPopup has to
    // reset the root to show all groups.
    EXPECT_EQ(p.box.rootModelIndex(), p.model()->index(0, 0));

    p.box.selectIndex(p.model()->index(2, 0, p.model()->index(2, 0)));
    p.box.hidePopup();
    EXPECT_EQ(p.box.currentText(), QStringLiteral("Film 2")) << "a hidden pop-up changes nothing";
}
