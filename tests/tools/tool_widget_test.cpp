// The tool-panel base on a sample panel: open state, shortcut and settings key, enabler
// groups, look drop-downs, accessible names.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "Environment.h"
#include "GenericToolWidget.h"
#include "LookGroup.h"
#include "ModifierButton.h"
#include "SliderWrapper.h"
#include "ToolHeaderWidget.h"
#include "WidgetEventFilter.h"

namespace {

// A panel as the forms build them: a header above a content area that follows the header's
// arrow and switch.
class SamplePanel : public GenericToolWidget {
public:
    // Without binding, the content stays enabled and sees every press.
    explicit SamplePanel(QWidget* groupSwitch = nullptr, bool bindContent = true) {
        setObjectName(QStringLiteral("sampleWidget"));
        auto* layout = new QVBoxLayout(this);
        header = new ToolHeaderWidget(this);
        layout->addWidget(header);
        content = new QWidget(this);
        content->setObjectName(QStringLiteral("content"));
        auto* inner = new QVBoxLayout(content);
        // The switch is handed in without a parent and moves under the content here, so the panel
        // owns it and a caller must not delete it. It is laid out above the member button and the
        // slider.
        if (groupSwitch) {
            groupSwitch->setParent(content);
            inner->addWidget(groupSwitch);
        }
        member = new QPushButton(QStringLiteral("member"), content);
        member->setObjectName(QStringLiteral("memberButton"));
        inner->addWidget(member);
        slider = new SliderWrapper(content);
        slider->setObjectName(QStringLiteral("sampleSlider"));
        slider->setOrientation(Qt::Horizontal);
        // Values 0 to 200 on a fixed width of 201 pixels give one pixel per value, which lets a
        // test read a click at x = 150 as a value close to 150.
        slider->setRange(0, 200);
        slider->setFixedWidth(201);
        inner->addWidget(slider);
        layout->addWidget(content);
        // Only the content is hidden when the tool closes. The header stays visible, so its arrow
        // can open the tool again.
        connect(header, &ToolHeaderWidget::showButtonToggled, content, &QWidget::setVisible);
        if (bindContent) {
            connect(header, &ToolHeaderWidget::enablerButtonToggled, content, &QWidget::setEnabled);
            // The connection above acts on later toggles only, so the content's first state has to
            // be set by hand to agree with an enabler that starts switched off.
            content->setEnabled(false);
        }
        // Without this call the base has no enabler to work with: the bare panel in
        // MissingPartsAreTolerated stays disabled even after setToolEnabled(true).
        setGroupEnabler(header->getEnablerButton());
        action = new QAction(this);
        action->setShortcut(QKeySequence(Qt::Key_T));
        // The window context limits the key to the active window, so a test must show and activate
        // the panel before it sends T.
        action->setShortcutContext(Qt::WindowShortcut);
        // The order matters: the switch goes first and the widgets it governs follow. Without a
        // switch no group is registered, and clicks on the member and the slider get no special
        // treatment.
        if (groupSwitch) addEnablerGroup({groupSwitch, member, slider});
    }
    // These pointers own nothing. Each object is a child of the panel, directly or through the
    // content, and is destroyed with it.
    ToolHeaderWidget* header;
    QWidget* content;
    QPushButton* member;
    SliderWrapper* slider;
    QAction* action;
};

}  // namespace

TEST(GenericToolWidget, TheOpenStateFollowsTheKeyTheArrowAndTheShortcut) {
    // Settings outlive a test run, so a value left behind would open the panel in setup and break
    // the check for a missing key.
    QSettings().remove("ShowSampleTool");
    SamplePanel panel;
    // The spy has to exist before the setup call, because setting up the button already announces
    // the first state once.
    QSignalSpy open(&panel, &GenericToolWidget::toolOpenChanged);
    panel.setupShowButton("ShowSampleTool", panel.action, panel.header->getShowButton(), true);
    ASSERT_EQ(open.count(), 1);
    EXPECT_FALSE(open.last().at(0).toBool()) << "a missing key opens closed";
    EXPECT_FALSE(panel.isToolOpen());
    EXPECT_EQ(panel.header->getShowButton()->arrowType(), Qt::RightArrow);
    EXPECT_TRUE(panel.actions().contains(panel.action));

    panel.header->getShowButton()->click();
    EXPECT_TRUE(QSettings().value("ShowSampleTool").toBool()) << "written at once";
    EXPECT_TRUE(panel.isToolOpen());
    EXPECT_TRUE(panel.action->isChecked());
    EXPECT_EQ(panel.header->getShowButton()->arrowType(), Qt::DownArrow);
    ASSERT_EQ(open.count(), 2);

    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    panel.activateWindow();
    QTest::keyClick(&panel, Qt::Key_T);
    EXPECT_FALSE(panel.header->getShowButton()->isChecked()) << "the shortcut toggles it";
    EXPECT_FALSE(QSettings().value("ShowSampleTool").toBool());
    EXPECT_FALSE(panel.content->isVisible());
    panel.setToolOpen(true);
    EXPECT_TRUE(panel.isToolOpen());
    // The four reports are the setup, the click on the arrow, the shortcut and setToolOpen(true),
    // one for each step.
    EXPECT_EQ(open.count(), 4);

    // With the last argument false, a click on the arrow neither announces a change nor makes the
    // panel count as open.
    SamplePanel untracked;
    QSignalSpy silent(&untracked, &GenericToolWidget::toolOpenChanged);
    untracked.setupShowButton("ShowSampleTool", untracked.action, untracked.header->getShowButton(),
                              false);
    untracked.header->getShowButton()->click();
    EXPECT_EQ(silent.count(), 0);
    EXPECT_FALSE(untracked.isToolOpen());
    QSettings().remove("ShowSampleTool");
}

TEST(GenericToolWidget, MissingPartsAreTolerated) {
    // A plain base object has neither a show button nor an enabler. Both setters must return
    // quietly, and the state getters must answer false rather than repeat what was asked for.
    GenericToolWidget bare;
    bare.setToolOpen(true);
    bare.setToolEnabled(true);
    EXPECT_FALSE(bare.isToolEnabled());
    EXPECT_FALSE(bare.enableGroup());

    SamplePanel panel;
    QSignalSpy enabled(&panel, &GenericToolWidget::toolEnabledChanged);
    panel.setToolEnabled(true);
    EXPECT_TRUE(panel.isToolEnabled());
    ASSERT_EQ(enabled.count(), 1);
    // The content was disabled by the constructor and is enabled only through the header's signal,
    // so this shows that setToolEnabled works the real enabler button and does not just store a
    // flag.
    EXPECT_TRUE(panel.content->isEnabled());
}

TEST(GenericToolWidget, EnablerGroupsActByTheKindOfTheGroupsSwitch) {
    enum Kind { Check, Modifier, Button, Other };
    struct Case {
        const char* name;
        Kind kind;
        bool enablerOn;
        bool switchChecked;  // checkbox only
        // True when the click must not reach the member button, which then emits no clicked
        // signal.
        bool swallowed;
        int switchClicks;  // other buttons only
    };
    // An unchecked box uses up the click to check itself, whether the panel is on or off, while a
    // checked box lets it through. A modifier button never holds a click back. Any other button is
    // clicked once in the member's place. A widget that is no button, here a label, costs the
    // click only while the panel is off, when switching the panel on is all that happens.
    const Case cases[] = {
        {"unchecked box, panel off", Check, false, false, true, 0},
        {"checked box, panel off", Check, false, true, false, 0},
        {"unchecked box, panel on", Check, true, false, true, 0},
        {"checked box, panel on", Check, true, true, false, 0},
        {"modifier button, panel off", Modifier, false, false, false, 0},
        {"modifier button, panel on", Modifier, true, false, false, 0},
        {"other button, panel off", Button, false, false, true, 1},
        {"other button, panel on", Button, true, false, true, 1},
        {"other widget, panel off", Other, false, false, true, 0},
        {"other widget, panel on", Other, true, false, false, 0},
    };
    for (const Case& c : cases) {
        QWidget* groupSwitch = nullptr;
        // Both stay null for the kinds they do not fit, and the checks further down use that to
        // skip what does not apply.
        QCheckBox* box = nullptr;
        QPushButton* button = nullptr;
        switch (c.kind) {
            case Check:
                groupSwitch = box = new QCheckBox;
                box->setChecked(c.switchChecked);
                break;
            case Modifier:
                groupSwitch = new ModifierButton;
                break;
            case Button:
                groupSwitch = button = new QPushButton;
                break;
            case Other:
                groupSwitch = new QLabel(QStringLiteral("switch"));
                break;
        }
        // The content is left unbound so that the member is enabled in the panel-off rows too. If
        // it started disabled, a missing click could not be put down to the group's switch alone.
        SamplePanel panel(groupSwitch, false);
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
        panel.setToolEnabled(c.enablerOn);
        // Counting starts after the panel has been put into its starting state, so only the
        // effects of the one click on the member are measured.
        QSignalSpy memberClicked(panel.member, &QPushButton::clicked);
        int switchClicks = 0;
        if (button) QObject::connect(button, &QPushButton::clicked, [&] { ++switchClicks; });
        QTest::mouseClick(panel.member, Qt::LeftButton);
        EXPECT_TRUE(panel.isToolEnabled()) << c.name << ": the panel is switched on";
        if (box) EXPECT_TRUE(box->isChecked()) << c.name;
        // Comparing two booleans tests both directions: a swallowed click must not arrive, and a
        // click that is let through must.
        EXPECT_EQ(memberClicked.count() == 0, c.swallowed) << c.name;
        EXPECT_EQ(switchClicks, c.switchClicks) << c.name;
    }
}

TEST(GenericToolWidget, OneClickOnASwitchedOffGroupSwitchesItOnAndMovesTheSlider) {
    auto* box = new QCheckBox;
    SamplePanel panel(box);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    panel.slider->setValue(20);
    // The slider itself was never disabled; it is off because its parent, the content, is. The
    // test needs this start, or the click below would be an ordinary one.
    ASSERT_FALSE(panel.slider->isEnabled());
    QSignalSpy moved(panel.slider, qOverload<int, bool>(&SliderWrapper::valueChanged));
    // The press meets a slider that is still disabled. Switching the panel on enables the content
    // and the slider with it, and the slider then takes the pressed position, about 150. The user
    // does not have to click a second time.
    QTest::mouseClick(panel.slider, Qt::LeftButton, Qt::NoModifier, QPoint(150, 5));
    EXPECT_TRUE(panel.isToolEnabled());
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(panel.slider->isEnabled());
    EXPECT_NEAR(panel.slider->value(), 150, 1);
    // The number of reports is left open. What counts is that the first one is already a finished
    // change.
    ASSERT_GE(moved.count(), 1);
    EXPECT_FALSE(moved.first().at(1).toBool()) << "a finished change";
}

TEST(GenericToolWidget, LooksFillOneModelWithNoneOnceFirst) {
    QComboBox combo;
    GenericToolWidget panel;
    LookGroup empty("empty", QMap<QString, QString>{{"en", "Empty"}});
    // The result tells whether the groups held any look, not whether the list is empty: here it is
    // false although the combo box still receives its None row.
    EXPECT_FALSE(panel.setBuiltinLooks({&empty}, &combo, true));
    ASSERT_EQ(combo.count(), 1);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("None"));
    EXPECT_EQ(combo.itemData(0, Qt::UserRole + 1).toString(), QString(32, QLatin1Char('0')));

    LookGroup sky("sky", QMap<QString, QString>{{"en", "Sky"}});
    sky.appendLook(std::make_unique<Look>("sky/Blue.cube", QMap<QString, QString>{{"en", "Blue"}}));
    LookGroup foliage("foliage", QMap<QString, QString>{{"en", "Foliage"}});
    foliage.appendLook(
        std::make_unique<Look>("foliage/Green.cube", QMap<QString, QString>{{"en", "Green"}}));
    foliage.appendLook(
        std::make_unique<Look>("foliage/Brown.cube", QMap<QString, QString>{{"en", "Brown"}}));
    EXPECT_TRUE(panel.setBuiltinLooks({&sky, &foliage}, &combo, true));
    ASSERT_EQ(combo.count(), 4) << "every group's looks, None once";
    EXPECT_EQ(combo.itemText(0), QStringLiteral("None"));
    EXPECT_EQ(combo.itemText(1), QStringLiteral("Blue"));
    EXPECT_EQ(combo.itemText(3), QStringLiteral("Brown"));
    // Row 0 is None and row 1 is the only look of the first group, so row 2 is the first look of
    // the second group. The role after Qt::UserRole carries the look's guid.
    EXPECT_EQ(combo.itemData(2, Qt::UserRole + 1).toString(), foliage.looks()[0]->guid());
    EXPECT_EQ(combo.itemData(2, Qt::ToolTipRole).toString(), QStringLiteral("Green"));
    // A QComboBox deletes a model that it is the parent of when another one replaces it, so
    // filling the same box repeatedly does not pile up models.
    EXPECT_EQ(combo.model()->parent(), &combo) << "owned by the combo box";
    EXPECT_TRUE(panel.setBuiltinLooks({&sky}, &combo, false));
    // The call replaces the four earlier rows instead of adding to them. The group has one look,
    // so a list that also held None would count 2.
    EXPECT_EQ(combo.count(), 1);
}

TEST(GenericToolWidget, AccessibleNamesAreRenewedOnEveryShow) {
    SamplePanel panel;
    panel.setObjectName(QStringLiteral("detailsWidget"));
    panel.slider->setObjectName(QStringLiteral("sharpeningSlider"));
    panel.show();
    EXPECT_EQ(panel.accessibleName(), QStringLiteral("detailsWidget"));
    // The name joins the panel's object name and the widget's own with a slash. The content widget
    // between them leaves no trace in it.
    EXPECT_EQ(panel.slider->accessibleName(), QStringLiteral("detailsWidget/sharpeningSlider"));
    panel.hide();
    // The label is added while the panel is hidden, after the first round of naming, so only a
    // second round on the next show can give it a name.
    auto* late = new QLabel(panel.content);
    late->setObjectName(QStringLiteral("lateLabel"));
    panel.show();
    EXPECT_EQ(late->accessibleName(), QStringLiteral("detailsWidget/lateLabel"));
}

TEST(WidgetEventFilter, HandsTheGroupsFirstWidgetToTheFilter) {
    QLabel first;
    QLabel second;
    WidgetEventFilter filter({QEvent::MouseButtonRelease});
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    EXPECT_FALSE(filter.eventFilter(&second, &release)) << "no filter function";
    filter.setParameters({&first, &second});
    QWidget* given = nullptr;
    // The function always answers true, so each false result after this point must come from the
    // filter's own checks of event type and watched widget.
    filter.setFilter([&](QWidget* w) {
        given = w;
        return true;
    });
    EXPECT_TRUE(filter.eventFilter(&second, &release));
    // The event went to the second widget, yet the function receives the first one of the group.
    // That is how a click on a member leads to the switch that governs it.
    EXPECT_EQ(given, &first);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    EXPECT_FALSE(filter.eventFilter(&second, &press)) << "not one of its types";
    QLabel stranger;
    EXPECT_FALSE(filter.eventFilter(&stranger, &release)) << "not watched";
    QObject plain;
    EXPECT_FALSE(filter.eventFilter(&plain, &release)) << "not a widget";
}

TEST(GenericToolWidget, HelpAddressesArePagesOfTheHelpSite) {
    const QUrl url = GenericToolWidget::helpUrl(QStringLiteral("details"));
    EXPECT_TRUE(url.toString().endsWith("/assets/redirect/v4-help-details.html"));
    // The expected start is read from the environment rather than written out, so the test holds
    // for whichever help site is set there.
    EXPECT_TRUE(url.toString().startsWith(Environment::helpSite()));
}
