/*
 * Builds a RAWAdjustmentsWidget in each test and drives it through its child controls, its menu,
 * the R key and its record calls, then reads the outcome from widgets, signals and stored
 * settings. Controls are looked up by object name, so those names are part of what the panel must
 * keep. Signal spies separate edits by the user, which must be reported, from values set by the
 * program, which must stay silent. AlwaysOpenRawEditor and ShowRawTool live in QSettings and
 * outlast a panel, so a test that depends on one stores or removes it before it builds the panel.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "QLMVPlatform.h"
#include "RAWAdjustmentsWidget.h"
#include "RawPanelParts.h"
#include "event_waits.h"

namespace {

// A wrong name or type is recorded as a failure without ending the test, and null is returned.
// Where a test needs a derived type it casts the result with dynamic_cast, which passes a null on,
// and asserts before using it.
template <typename T>
T* child(QWidget* w, const char* name) {
    T* found = w->findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Gives the texts in menu order and skips rows that cannot be checked. Comparing the whole list
// also shows that the choices exclude each other, since a second checked entry would lengthen it.
QStringList checkedEntries(RAWAdjustmentsWidget& panel) {
    QStringList out;
    for (QAction* a : panel.rawMenu()->actions())
        if (a->isCheckable() && a->isChecked()) out << a->text();
    return out;
}

}  // namespace

TEST(RawAdjustments, TheOpenActionMenuFollowsItsSetting) {
    // An invalid QVariant stands for an absent key, which differs from a stored 0: absent checks
    // the asking entry, 0 the Raw Editor entry. The value 7 belongs to no entry, so nothing is
    // checked.
    const struct {
        QVariant stored;
        QStringList checked;
    } cases[] = {
        {QVariant(), {"Ask when I open Raw files"}},
        {1, {"Open in Lumora"}},
        {0, {"Open in Raw Editor"}},
        {7, {}},
    };
    for (const auto& c : cases) {
        QSettings settings;
        if (c.stored.isValid())
            settings.setValue("AlwaysOpenRawEditor", c.stored);
        else
            settings.remove("AlwaysOpenRawEditor");
        RAWAdjustmentsWidget panel;
        EXPECT_EQ(checkedEntries(panel), c.checked) << c.stored.toString().toStdString();
        EXPECT_EQ(panel.rawMenu()->objectName(), "rawMenu");
    }
    // The last case left 7 in the settings, so this panel starts with no entry checked. Triggering
    // the first choice must therefore both store 0 and move the check mark.
    RAWAdjustmentsWidget panel;
    panel.rawMenu()->actions().at(1)->trigger();  // after the caption row
    EXPECT_EQ(QSettings().value("AlwaysOpenRawEditor").toInt(), 0);
    EXPECT_EQ(checkedEntries(panel), QStringList{"Open in Raw Editor"});
}

TEST(RawAdjustments, SupportShowsCameraAndLensWithoutSignals) {
    RAWAdjustmentsWidget panel;
    panel.show();
    // The spy is in place before the first support or record call, so the zero count at the end
    // covers all of them, including the switches they turn on and off.
    QSignalSpy changed(&panel, &RAWAdjustmentsWidget::changed);
    auto* radio = child<QRadioButton>(&panel, "RawRadioButton");
    auto* body = child<QFrame>(&panel, "groupBox");
    auto* lens = child<QCheckBox>(&panel, "RawLensCheckBox");
    auto* notSupported = child<QLabel>(&panel, "RawNotSupportedLabel");
    auto* reprocess = child<QPushButton>(&panel, "reprocessButton");
    EXPECT_FALSE(radio->isChecked());
    EXPECT_FALSE(body->isEnabled());
    // isHidden tells whether the widget itself was hidden, whatever its parents do. The checks
    // hold even while the panel's body is closed, where isVisible would be false for its children.
    EXPECT_FALSE(notSupported->isHidden());

    panel.setRawProperties(true, "Kestrum Test Camera", "Wide 24mm");
    EXPECT_TRUE(radio->isChecked());
    EXPECT_TRUE(body->isEnabled());
    EXPECT_TRUE(notSupported->isHidden());
    EXPECT_FALSE(lens->isHidden());
    EXPECT_FALSE(reprocess->isHidden());
    EXPECT_EQ(child<QLabel>(&panel, "RawCameraLabel")->text(), "Kestrum Test Camera");
    // A lens the lens database has no profile for says so; a known one is shown as it is.
    EXPECT_EQ(child<QLabel>(&panel, "RawLensLabel")->text(), "Wide 24mm\nnot in the lens database");
    panel.setRawProperties(true, "Canon EOS 40D", "Canon EF-S 10-22mm f/3.5-4.5 USM");
    EXPECT_EQ(child<QLabel>(&panel, "RawLensLabel")->text(), "Canon EF-S 10-22mm f/3.5-4.5 USM");
    panel.setRawProperties(true, "Kestrum Test Camera", QString());
    EXPECT_EQ(child<QLabel>(&panel, "RawLensLabel")->text(), "");
    auto* lensLabel = dynamic_cast<ElidedLabel*>(child<QLabel>(&panel, "RawLensLabel"));
    ASSERT_NE(lensLabel, nullptr);
    EXPECT_FALSE(lensLabel->isElided());

    // A record with the switch off still shows it on for a supported image.
    auto record = QLMVPlatform::defaultRawParams();
    record->bEnabled = false;
    record->bLensCorrection = true;
    panel.readParamsRaw(record);
    EXPECT_TRUE(radio->isChecked());
    EXPECT_TRUE(lens->isChecked());
    EXPECT_TRUE(body->isEnabled());

    panel.setRawProperties(false, QString(), QString());
    EXPECT_FALSE(radio->isChecked());
    EXPECT_FALSE(body->isEnabled());
    EXPECT_FALSE(notSupported->isHidden());
    EXPECT_TRUE(lens->isHidden());
    EXPECT_TRUE(reprocess->isHidden());
    EXPECT_EQ(changed.count(), 0);
}

TEST(RawAdjustments, ALongCameraNameIsShortenedBesideTheLensSwitch) {
    // Stored before the panel is built so that it starts open; the geometry checks need a body
    // that is laid out.
    QSettings().setValue("ShowRawTool", true);
    RAWAdjustmentsWidget panel;
    panel.show();
    auto* lens = child<QCheckBox>(&panel, "RawLensCheckBox");
    auto* camera = dynamic_cast<ElidedLabel*>(child<QLabel>(&panel, "RawCameraLabel"));
    ASSERT_NE(camera, nullptr);
    for (const char* name : {"Kestrum Test Camera", "Kestrum Professional Test Camera Mark IV"}) {
        SCOPED_TRACE(name);
        panel.setRawProperties(true, QString::fromLatin1(name), "Wide 24mm");
        QCoreApplication::processEvents();
        EXPECT_GE(lens->width(), lens->sizeHint().width()) << "the switch's text is whole";
        EXPECT_FALSE(lens->geometry().intersects(camera->geometry()));
        EXPECT_LE(camera->geometry().right(), camera->parentWidget()->contentsRect().right());
        EXPECT_EQ(camera->text(), QString::fromLatin1(name));
        // Works out independently of the label whether the text fits, so the elision check holds
        // for both names whatever font the machine has.
        const bool fits = camera->fontMetrics().horizontalAdvance(camera->text()) <=
                          camera->contentsRect().width();
        EXPECT_EQ(camera->isElided(), !fits);
    }
    EXPECT_TRUE(camera->isElided()) << "the long name does not fit in the panel";
    QSettings().remove("ShowRawTool");
}

TEST(RawAdjustments, TheLensNameIsShownWholeUnderTheLensSwitch) {
    // In the row under the switch, on as many lines as it takes, also with the note under it;
    // the tooltip gives the name. The panel stands in a column that scrolls, as in the window.
    QSettings().setValue("ShowRawTool", true);
    QScrollArea column;
    column.setWidgetResizable(true);
    auto* contents = new QWidget;
    auto* layout = new QVBoxLayout(contents);
    // Neither the panel nor the contents widget is deleted here: the layout gives the panel to the
    // contents widget, and setWidget gives that to the scroll area, which destroys both.
    auto* owned = new RAWAdjustmentsWidget;
    RAWAdjustmentsWidget& panel = *owned;
    layout->addWidget(owned);
    layout->addStretch();
    column.setWidget(contents);
    column.resize(340, 400);
    column.show();
    auto* lens = child<QCheckBox>(&panel, "RawLensCheckBox");
    auto* label = dynamic_cast<ElidedLabel*>(child<QLabel>(&panel, "RawLensLabel"));
    ASSERT_NE(label, nullptr);
    for (const char* name :
         {"Canon EF-S 10-22mm f/3.5-4.5 USM", "Wide 24mm",
          "Sigma 18-35mm F1.8 DC HSM Art 013 with Mount Converter MC-11 and Extension Tube"}) {
        SCOPED_TRACE(name);
        // The names go from long to short to longest in one panel, so the label has to give up
        // lines as well as gain them.
        panel.setRawProperties(true, "Kestrum Test Camera", QString::fromLatin1(name));
        // Once the column has laid out the new height.
        test_support::waitUntil(
            [&] { return label->height() >= label->heightForWidth(label->width()); }, 2000);
        EXPECT_TRUE(label->text().startsWith(QString::fromLatin1(name)));
        EXPECT_FALSE(label->isElided()) << label->shownText().toStdString();
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        EXPECT_FALSE(label->geometry().intersects(lens->geometry()));
        EXPECT_LE(label->geometry().right(), label->parentWidget()->contentsRect().right());
        EXPECT_EQ(label->toolTip(), QString::fromLatin1(name));
    }
    QSettings().remove("ShowRawTool");
}

TEST(RawAdjustments, WithoutAnEditorTheReprocessButtonsStayHidden) {
    RAWAdjustmentsWidget panel;
    panel.show();
    auto* reprocess = child<QPushButton>(&panel, "reprocessButton");
    auto* reprocessAll = child<QPushButton>(&panel, "reprocessAllButton");
    panel.setRawProperties(true, "Kestrum Test Camera", "Wide 24mm");
    // The buttons need both a supported image and an editor. The second setRawProperties call must
    // not bring them back, while setEditorAvailable(true) alone must, without the image being
    // announced again.
    panel.setEditorAvailable(false);
    EXPECT_TRUE(reprocess->isHidden());
    EXPECT_TRUE(reprocessAll->isHidden());
    EXPECT_FALSE(child<QCheckBox>(&panel, "RawLensCheckBox")->isHidden());
    panel.setRawProperties(true, "Kestrum Test Camera", "Wide 24mm");
    EXPECT_TRUE(reprocess->isHidden());
    panel.setEditorAvailable(true);
    EXPECT_FALSE(reprocess->isHidden());
    EXPECT_FALSE(reprocessAll->isHidden());
}

TEST(RawAdjustments, EditsAndRequests) {
    RAWAdjustmentsWidget panel;
    panel.show();
    panel.setRawProperties(true, "c", "l");
    QSignalSpy changed(&panel, &RAWAdjustmentsWidget::changed);
    // The spy stores signal arguments as QVariant, so the enum has to be a registered metatype
    // before the spy on requestEditor is created.
    qRegisterMetaType<RAWAdjustmentsWidget::EditorMode>();
    QSignalSpy editor(&panel, &RAWAdjustmentsWidget::requestEditor);
    auto* lens = child<QCheckBox>(&panel, "RawLensCheckBox");
    lens->toggle();
    EXPECT_EQ(changed.count(), 1);
    child<QPushButton>(&panel, "reprocessButton")->click();
    child<QPushButton>(&panel, "reprocessAllButton")->click();
    ASSERT_EQ(editor.count(), 2);
    EXPECT_EQ(editor.at(0).at(0).toInt(), 0);
    EXPECT_EQ(editor.at(1).at(0).toInt(), 1);

    auto record = QLMVPlatform::defaultRawParams();
    record->bEnabled = false;
    // The record starts out opposite to the panel in both switches, so the checks pass only if
    // fillParamsRaw really writes them. The copy taken next shows that the exposure, which this
    // panel does not edit, stays as it was.
    record->bLensCorrection = !lens->isChecked();
    const LMVRAWParams before = *record;
    panel.fillParamsRaw(record);
    EXPECT_TRUE(record->bEnabled);
    EXPECT_EQ(record->bLensCorrection, lens->isChecked());
    EXPECT_EQ(record->fExposure, before.fExposure);
    // A null record is left alone on both roads.
    panel.fillParamsRaw({});
    panel.readParamsRaw({});
}

TEST(RawAdjustments, TheRKeyOpensAndClosesThePanel) {
    // With no stored value the panel starts closed, which makes the first key press an opening
    // one.
    QSettings().remove("ShowRawTool");
    RAWAdjustmentsWidget panel;
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    auto* show = child<QToolButton>(&panel, "showButton");
    auto* body = child<QFrame>(&panel, "groupBox");
    EXPECT_FALSE(show->isChecked());
    EXPECT_TRUE(body->isHidden());
    QTest::keyClick(&panel, Qt::Key_R);
    EXPECT_TRUE(show->isChecked());
    EXPECT_EQ(show->arrowType(), Qt::DownArrow);
    EXPECT_FALSE(body->isHidden());
    EXPECT_TRUE(QSettings().value("ShowRawTool").toBool());
    QTest::keyClick(&panel, Qt::Key_R);
    EXPECT_EQ(show->arrowType(), Qt::RightArrow);
    EXPECT_TRUE(body->isHidden());
    EXPECT_FALSE(QSettings().value("ShowRawTool").toBool());
}
