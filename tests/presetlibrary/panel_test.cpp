// The presets panel and its item delegate: membership, activation, open groups, keys, heights,
// the star, painting and the hot spots.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <memory>

#include "FileProblemsNotice.h"
#include "NameDialog.h"
#include "Preset.h"
#include "PresetCatalogItems.h"
#include "PresetDelegate.h"
#include "PresetGroup.h"
#include "PresetManager.h"
#include "PresetModel.h"
#include "PresetWidget.h"
#include "PresetWidgetMenu.h"
#include "SceneDetectionWidget.h"
#include "SceneDetectionWidgetMenu.h"
#include "StyledInputs.h"
#include "presetfiles_support.h"
#include "presetlibrary_support.h"

namespace {

// A panel on a filled manager, the common start of these tests. The manager is declared before the
// widget and so outlives it, as the widget keeps a pointer to it.
struct Panel {
    PresetManager manager;
    PresetGroup* system1;
    PresetGroup* system2;
    PresetGroup* model;
    PresetGroup* mine;
    PresetGroup* other;
    PresetWidget widget;
    Panel() {
        system1 = makeGroup("Landscapes", {"Vivid", "Soft"}, true);
        system2 = makeGroup("People", {"Natural"}, true);
        model = makeGroup("Universal", {"Portrait"}, true);
        model->setUuid(QStringLiteral("20211221"));
        mine = makeGroup("Mine", {"Alpha", "Beta", "Gamma"});
        other = makeGroup("Other", {"Delta"});
        manager.setPresetGroups({system1, system2, model, mine, other});
        // Marks the group as an AI model before the widget builds its trees, which leave such a
        // group out.
        model->setCategoryGroup(true);
        widget.resize(338, 600);
        widget.setPresetManager(&manager);
        widget.show();
    }
    QModelIndex row(PresetGroup* group) const {
        // Both overloads give indexes of the one model behind the two trees, so the same index can
        // be used with either tree.
        return widget.model()->index(widget.model()->getGroupRow(group), 0);
    }
    QModelIndex row(const SharedPreset& preset) const { return widget.model()->indexFor(preset); }
};

TEST(PresetWidget, EachTreeShowsItsOwnGroupsAndNoAiModel) {
    Panel p;
    QTreeView* system = p.widget.systemTree();
    QTreeView* custom = p.widget.customTree();
    struct Case {
        PresetGroup* group;
        bool inSystem;
        bool inCustom;
    };
    // Both trees show the same model and differ in the rows they hide. Built-in groups stay in the
    // System tree and user groups in the custom one; the category group is hidden in both,
    // although it is built in.
    const Case cases[] = {{p.system1, true, false},
                          {p.system2, true, false},
                          {p.model, false, false},
                          {p.mine, false, true},
                          {p.other, false, true}};
    for (const Case& c : cases) {
        const int row = p.widget.model()->getGroupRow(c.group);
        EXPECT_EQ(!system->isRowHidden(row, QModelIndex()), c.inSystem) << row;
        EXPECT_EQ(!custom->isRowHidden(row, QModelIndex()), c.inCustom) << row;
    }
    EXPECT_TRUE(qobject_cast<PresetWidgetMenu*>(
        p.widget.findChild<QToolButton*>("presetMenuButton")->menu()));
}

TEST(PresetWidget, SelectingAPresetAsksToApplyItOnlyWhenItIsNotCurrent) {
    Panel p;
    QSignalSpy activate(&p.widget, &PresetWidget::requestActivatePreset);
    const SharedPreset alpha = p.mine->presets()[0];
    // Setting the preset from code selects it but sends no request, otherwise the panel would ask
    // for what has just been applied.
    p.widget.setCurrentPreset(alpha);
    EXPECT_EQ(p.widget.currentPreset(), alpha);
    EXPECT_EQ(activate.count(), 0);

    // An equal preset in another group is another choice.
    SharedPreset twin = makePreset("Alpha");
    // The twin equals Alpha in its values, so a comparison by value would take it for the current
    // preset. Its group is cleared before appendPreset puts it into Other.
    twin->copyValues(alpha);
    twin->group = nullptr;
    p.other->appendPreset(twin);
    p.widget.customTree()->selectionModel()->setCurrentIndex(p.row(twin),
                                                             QItemSelectionModel::ClearAndSelect);
    ASSERT_EQ(activate.count(), 1);
    EXPECT_EQ(activate[0][0].value<SharedPreset>(), twin);

    // The request above only asks. Nobody answered it, so Alpha is still the current preset, and
    // selecting Alpha again sends nothing.
    p.widget.customTree()->selectionModel()->setCurrentIndex(p.row(alpha),
                                                             QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(activate.count(), 1);
    // A custom preset picked in the System tree does not count there.
    p.widget.systemTree()->selectionModel()->setCurrentIndex(p.row(p.mine->presets()[1]),
                                                             QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(activate.count(), 1);
    // A preset without a row cannot be shown as current: the panel ends up with no current preset
    // and no selection.
    p.widget.setCurrentPreset(makePreset("Unknown"));
    EXPECT_FALSE(p.widget.currentPreset());
    EXPECT_FALSE(p.widget.customTree()->selectionModel()->hasSelection());
}

TEST(PresetWidget, OneOpenGroupPerTreeAndHeightsFollowTheVisibleRows) {
    Panel p;
    QTreeView* system = p.widget.systemTree();
    QTreeView* custom = p.widget.customTree();
    const int closedCustom = custom->maximumHeight();
    // Two closed groups at 25 pixels a row give 50 for each tree.
    EXPECT_EQ(closedCustom, 2 * 25);
    EXPECT_EQ(system->maximumHeight(), 2 * 25);

    custom->expand(p.row(p.mine));
    system->expand(p.row(p.system1));
    // Opening the second System group closes the first. The custom tree keeps its own open group,
    // as each tree is handled by itself.
    system->expand(p.row(p.system2));
    EXPECT_FALSE(system->isExpanded(p.row(p.system1)));
    EXPECT_TRUE(system->isExpanded(p.row(p.system2)));
    EXPECT_TRUE(custom->isExpanded(p.row(p.mine)));
    // Two group rows plus the three presets of Mine make 5 rows, 125 pixels. Minimum and maximum
    // are equal, so a layout can neither stretch nor squeeze the tree.
    EXPECT_EQ(custom->maximumHeight(), 5 * 25);
    EXPECT_EQ(custom->minimumHeight(), custom->maximumHeight());
    custom->collapse(p.row(p.mine));
    EXPECT_EQ(custom->maximumHeight(), closedCustom);
}

TEST(PresetWidget, AReloadFindsTheCurrentPresetByName) {
    Panel p;
    p.widget.setCurrentPreset(p.mine->presets()[1]);
    // The reload brings new objects, so the current preset cannot be found by address. Beta in
    // Mine is matched to BETA in the new Mine, regardless of case.
    PresetGroup* fresh = makeGroup("Mine", {"alpha", "BETA"});
    p.manager.setPresetGroups({fresh});
    ASSERT_TRUE(p.widget.currentPreset());
    EXPECT_EQ(p.widget.currentPreset(), fresh->presets()[1]);
    EXPECT_EQ(p.widget.customTree()->selectionModel()->currentIndex(), p.row(fresh->presets()[1]));
}

TEST(PresetWidget, StarringWithABuiltInModelAsksForACopy) {
    Panel p;
    QSignalSpy defaults(&p.widget, &PresetWidget::defaultPresetChanged);
    QSignalSpy cloned(&p.widget, &PresetWidget::groupCloned);
    p.widget.onPresetStarred(p.mine->presets()[0]);  // no current model: nothing
    EXPECT_EQ(defaults.count() + cloned.count(), 0);

    // The current model is now a built-in one. A default belongs to the model, so the star first
    // leads to a dialog that asks for the name of a copy.
    p.manager.setCategoryPresetGroup(p.model);
    {
        // The dialog blocks inside onPresetStarred, so its answer is prepared beforehand. The
        // block ends the script right after the call, and its destructor reports a dialog that
        // never came.
        ModalScript script({[](QWidget* dialog) {
            EXPECT_TRUE(
                dialog->findChild<QLabel*>("infoLabel")->text().startsWith("AI Model changes"));
            dialog->findChild<CustomLineEdit*>()->setText("My model");
            clickButton(dialog, "okButton");
        }});
        p.widget.onPresetStarred(p.mine->presets()[0]);
    }
    ASSERT_EQ(cloned.count(), 1);
    auto* copy = cloned[0][0].value<PresetGroup*>();
    EXPECT_EQ(copy->name(QString()), QStringLiteral("My model"));
    EXPECT_FALSE(copy->system);
    // Making the copy does not set the star. The panel only announces the clone, and the default
    // is not reported until the copy is the current model.
    EXPECT_EQ(defaults.count(), 0);

    // With the user's own copy as the model, the same click reports the default directly, without
    // a dialog.
    p.manager.setCategoryPresetGroup(copy);
    p.widget.onPresetStarred(p.mine->presets()[0]);
    ASSERT_EQ(defaults.count(), 1);
    EXPECT_EQ(defaults[0][0].value<SharedPreset>(), p.mine->presets()[0]);
}

TEST(PresetWidget, ArrowKeysWalkTheCustomGroupsWithoutWrapping) {
    Panel p;
    QItemSelectionModel* selection = p.widget.currentSelectionModel();
    // The keys go to the panel and not to a tree, so it is the panel's own key handling that is
    // checked.
    auto key = [&](Qt::Key k) { QTest::keyClick(&p.widget, k); };
    auto current = [&] { return selection->currentIndex(); };

    selection->setCurrentIndex(p.row(p.mine), QItemSelectionModel::ClearAndSelect);
    EXPECT_TRUE(p.mine->isExpanded());  // a group row made current opens
    key(Qt::Key_Left);
    EXPECT_FALSE(p.mine->isExpanded());
    key(Qt::Key_Right);
    EXPECT_TRUE(p.mine->isExpanded());
    key(Qt::Key_Down);  // nothing on a group row
    EXPECT_EQ(current(), p.row(p.mine));

    selection->setCurrentIndex(p.row(p.mine->presets()[1]), QItemSelectionModel::ClearAndSelect);
    // Beta is the middle one of three presets. Up leads to its group row and not to Alpha, and
    // Down leads to the row of the next group and not to Gamma: from a preset the keys move by
    // group.
    key(Qt::Key_Up);
    EXPECT_EQ(current(), p.row(p.mine));
    selection->setCurrentIndex(p.row(p.mine->presets()[1]), QItemSelectionModel::ClearAndSelect);
    key(Qt::Key_Down);
    EXPECT_EQ(current(), p.row(p.other));
    selection->setCurrentIndex(p.row(p.other->presets()[0]), QItemSelectionModel::ClearAndSelect);
    key(Qt::Key_Down);  // the last group's last preset: no wrap
    EXPECT_EQ(current(), p.row(p.other->presets()[0]));
}

// Paints one row into an image the size of the view's row.
QImage paintRow(PresetDelegate& delegate, QTreeView* tree, const QModelIndex& index,
                QStyle::State state) {
    // The image spans the full tree width while the row starts at x = 10. The strip from 0 to 9 is
    // the indentation, which shows whether the delegate paints outside its rectangle.
    QImage image(tree->width(), 25, QImage::Format_ARGB32);
    // Black serves as the mark for untouched pixels; anyPixelIn counts whatever differs from it as
    // painted.
    image.fill(Qt::black);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.initFrom(tree);
    option.rect = QRect(10, 0, tree->width() - 10, 25);
    // Replaces the state that initFrom took from the tree, so the row has exactly the state the
    // caller asked for.
    option.state = state;
    delegate.paint(&painter, option, index);
    return image;
}

bool anyPixelIn(const QImage& image, const QRect& area) {
    // QRect's bottom and right still belong to the rectangle, hence the inclusive comparison.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) != QColor(Qt::black)) return true;
    return false;
}

TEST(PresetWidget, UnreadableFilesAreNamedInOneNoticeThatComesBackOnlyForNewOnes) {
    // Needs no manager: the notice depends only on the lists handed to showReadProblems.
    PresetWidget panel;
    panel.show();
    FileProblemsNotice* notice = panel.readProblemsNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->isVisible());
    const QString cut = "/p/cut.preset, line 3, column 1: Premature end of document.";
    const QString text = "/p/text.preset, line 1, column 1: Start tag expected.";
    panel.showReadProblems({cut});
    ASSERT_TRUE(notice->isVisible());
    EXPECT_TRUE(notice->text().contains("could not be read"));
    EXPECT_TRUE(notice->text().contains("/p/cut.preset, line 3, column 1"));
    // Above the trees.
    EXPECT_LT(notice->mapTo(&panel, QPoint()).y(), panel.systemTree()->mapTo(&panel, QPoint()).y());

    notice->dismissButton()->click();
    EXPECT_FALSE(notice->isVisible());
    // A dismissed problem stays dismissed when a reload reports it again. One new entry brings the
    // notice back, and then it names the old problem too.
    panel.showReadProblems({cut});
    EXPECT_FALSE(notice->isVisible()) << "the same problem after a reload";
    panel.showReadProblems({cut, text});
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(notice->text().contains("/p/cut.preset") && notice->text().contains("/p/text"));
    // An empty list means that all files could be read, so the notice goes away without being
    // dismissed.
    panel.showReadProblems({});
    EXPECT_FALSE(notice->isVisible());

    // A long list names the first ones and counts the rest; all are in the tool tip.
    QStringList many;
    // Three more than the notice lists, so the text must end in a count of 3. The last entry falls
    // into that rest and can be found in the tool tip only.
    for (int i = 0; i < FileProblemsNotice::kListed + 3; ++i)
        many << QStringLiteral("/p/%1.preset: unreadable").arg(i);
    panel.showReadProblems(many);
    EXPECT_TRUE(notice->text().contains("and 3 more"));
    EXPECT_FALSE(notice->text().contains(many.last()));
    EXPECT_TRUE(notice->toolTip().contains(many.last()));
}

TEST(PresetDelegate, PaintsOnlyWhatTheRowState) {
    Panel p;
    QTreeView* tree = p.widget.customTree();
    // A delegate of the test's own, called directly, so that the state of the row does not depend
    // on where the mouse is.
    PresetDelegate delegate(tree);
    const QModelIndex alpha = p.row(p.mine->presets()[0]);
    const QRect row(10, 0, tree->width() - 10, 25);
    const QRect more = PresetDelegate::moreRect(row);
    const QRect star = PresetDelegate::starRect(row);

    const QImage plain = paintRow(delegate, tree, alpha, QStyle::State_Enabled);
    EXPECT_FALSE(anyPixelIn(plain, more));
    EXPECT_FALSE(anyPixelIn(plain, star));
    // x = 3 lies in the indentation: a plain row leaves it alone, while hover and selection colour
    // it, so their background runs over the full width.
    EXPECT_EQ(plain.pixelColor(3, 12), QColor(Qt::black));

    const QImage hovered =
        paintRow(delegate, tree, alpha, QStyle::State_Enabled | QStyle::State_MouseOver);
    EXPECT_TRUE(anyPixelIn(hovered, more));
    EXPECT_NE(hovered.pixelColor(3, 3), QColor(Qt::black));

    const QImage selected =
        paintRow(delegate, tree, alpha, QStyle::State_Enabled | QStyle::State_Selected);
    EXPECT_EQ(selected.pixelColor(3, 3), QColor("#029F86"));

    // Created only after the plain row was painted. The star needs both a loaded engine and a
    // default preset, and then it shows without hover.
    SceneEngine engine;
    ASSERT_TRUE(engine.loaded()) << "the scene engine of the AI engine library did not load";
    p.widget.setDefaultPreset(p.mine->presets()[0]);
    const QImage starred = paintRow(delegate, tree, alpha, QStyle::State_Enabled);
    EXPECT_TRUE(anyPixelIn(starred, star));
    EXPECT_EQ(delegate.sizeHint(QStyleOptionViewItem(), alpha).height(), 25);
}

// Sends a mouse event of that type at a point of the row to the delegate.
bool mouseAt(PresetDelegate& delegate, PresetModel* model, const QModelIndex& index,
             QEvent::Type type, const QPoint& at) {
    // The same point serves as local, window and screen position; the hot spots are tested against
    // the row rectangle below.
    QMouseEvent event(type, at, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QStyleOptionViewItem option;
    // Must be the same rectangle the tests pass to moreRect and starRect, or their centres would
    // miss the hot spots.
    option.rect = QRect(10, 0, 300, 25);
    return delegate.editorEvent(&event, model, option, index);
}

TEST(PresetDelegate, HotSpotsAndGroupClicks) {
    Panel p;
    QTreeView* tree = p.widget.customTree();
    PresetDelegate delegate(tree);
    delegate.setPresetManager(&p.manager);
    PresetModel* model = p.widget.model();
    const QModelIndex alpha = p.row(p.mine->presets()[0]);
    const QModelIndex group = p.row(p.mine);
    const QRect row(10, 0, 300, 25);
    QSignalSpy clicked(&delegate, &PresetDelegate::groupClicked);
    QSignalSpy starred(&delegate, &PresetDelegate::presetStarred);

    // The press on an icon is consumed but triggers nothing yet; the action comes with the
    // release, as the star shows next.
    EXPECT_TRUE(mouseAt(delegate, model, alpha, QEvent::MouseButtonPress,
                        PresetDelegate::moreRect(row).center()));
    EXPECT_TRUE(mouseAt(delegate, model, alpha, QEvent::MouseButtonRelease,
                        PresetDelegate::starRect(row).center()));
    ASSERT_EQ(starred.count(), 1);
    EXPECT_EQ(starred[0][0].value<SharedPreset>(), p.mine->presets()[0]);

    // Moving onto the star repaints the row.
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    // Two repaints are expected: one when the pointer reaches the star and one when it leaves for
    // x = 150. Without the second the star would keep its hover look.
    mouseAt(delegate, model, alpha, QEvent::MouseMove, PresetDelegate::starRect(row).center());
    mouseAt(delegate, model, alpha, QEvent::MouseMove, QPoint(150, 12));
    EXPECT_EQ(changed.count(), 2);

    // A release on a group row away from the icon is reported as a click.
    EXPECT_TRUE(mouseAt(delegate, model, group, QEvent::MouseButtonRelease, QPoint(15, 12)));
    EXPECT_EQ(clicked.count(), 1);
    // The group's "more" icon opens its menu, not a click.
    QStringList offered;
    {
        // The menu blocks inside mouseAt until it is closed, so the step collects the texts and
        // closes it.
        ModalScript script({[&](QWidget* menu) {
            offered = actionTexts(menu);
            menu->close();
        }});
        EXPECT_TRUE(mouseAt(delegate, model, group, QEvent::MouseButtonRelease,
                            PresetDelegate::moreRect(row).center()));
    }
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(offered.first(), QStringLiteral("Export group"));

    // The preset menu of a selected row that is not the base preset cannot update.
    tree->selectionModel()->setCurrentIndex(alpha, QItemSelectionModel::ClearAndSelect);
    // Starts as true, so the check at the end also fails if the menu does not offer the action at
    // all.
    bool canUpdate = true;
    {
        ModalScript script({[&](QWidget* menu) {
            for (QAction* action : menu->actions())
                if (action->text() == "Update with current settings")
                    canUpdate = action->isEnabled();
            menu->close();
        }});
        mouseAt(delegate, model, alpha, QEvent::MouseButtonRelease,
                PresetDelegate::moreRect(row).center());
    }
    EXPECT_FALSE(canUpdate);
}

TEST(PresetDelegate, TooltipOnlyForShortenedNames) {
    Panel p;
    QTreeView* tree = p.widget.customTree();
    PresetDelegate delegate(tree);
    const QModelIndex alpha = p.row(p.mine->presets()[0]);
    QStyleOptionViewItem option;
    option.rect = QRect(10, 0, 300, 25);
    // x = 60 is within the name. Alpha fits into the 300 pixels and needs no tooltip; 200 letters
    // do not fit, and then the same event shows one.
    QHelpEvent inText(QEvent::ToolTip, QPoint(60, 12),
                      tree->viewport()->mapToGlobal(QPoint(60, 12)));
    EXPECT_FALSE(delegate.helpEvent(&inText, tree, option, alpha));
    p.mine->presets()[0]->setName(QString(200, QLatin1Char('n')), QStringLiteral("user"));
    EXPECT_TRUE(delegate.helpEvent(&inText, tree, option, alpha));
    // The name is still too long here, so it is the position over the star that suppresses the
    // tooltip.
    QHelpEvent onStar(QEvent::ToolTip, QPoint(20, 12),
                      tree->viewport()->mapToGlobal(QPoint(20, 12)));
    EXPECT_FALSE(delegate.helpEvent(&onStar, tree, option, alpha));
    EXPECT_FALSE(delegate.helpEvent(nullptr, tree, option, alpha));
}

TEST(SceneDetectionWidgetMenu, TheAiModelPanelTakesItAndSelectsAClone) {
    Panel p;
    SceneEngine engine;
    ASSERT_TRUE(engine.loaded()) << "the scene engine of the AI engine library did not load";
    // Has to come before the panel is constructed, because the panel gets its menu from the
    // installed factory.
    SceneDetectionWidgetMenu::installInSceneDetectionWidget();
    SceneDetectionWidget panel;
    panel.setPresetManager(&p.manager);
    auto* menu = qobject_cast<SceneDetectionWidgetMenu*>(panel.presetMenuButton()->menu());
    ASSERT_TRUE(menu);
    p.manager.setCategoryPresetGroup(p.model);
    PresetGroup* copy = p.manager.cloneGroup(p.model, QStringLiteral("Copy"));
    // Waits for the question that the clone signal raises; the signal returns only after it is
    // answered. The text includes the ampersand of the shortcut, as clickButton compares the raw
    // button text.
    ModalScript script({[](QWidget* box) { clickButton(box, "&Yes"); }});
    emit menu->groupCloned(copy);
    EXPECT_EQ(panel.categoryGroup(), copy);
    // The factory is static and would stay installed for panels in later tests, so it is cleared
    // here.
    SceneDetectionWidget::setMenuFactory({});
}

}  // namespace
