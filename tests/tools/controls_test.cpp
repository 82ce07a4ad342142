// The modifier button, the colour slider, the picture drop-down, the floating strength panel
// and the hue dialog.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTest>
#include <cmath>

#include "ColorSlider.h"
#include "Environment.h"
#include "FloatingWidget.h"
#include "HueDialog.h"
#include "ModifierButton.h"
#include "SliderWrapper.h"
#include "SpinBoxWrapper.h"
#include "StrengthWidget.h"
#include "VisualComboBox.h"

namespace {

// Hue in degrees, or -1 for a colour without one. A grey therefore cannot pass for red, whose hue
// is 0.
int hueOf(const QColor& c) {
    return c.hslHue();
}

// Delivers pending events, so that a report sent late still reaches the spies before they are
// counted, also where the expected count is zero.
void flush() {
    QCoreApplication::processEvents();
}

}  // namespace

TEST(ModifierButton, ShowsItsFormatFilledWithTheValueAndReportsModifiers) {
    ModifierButton button;
    button.setText(QStringLiteral("S: 0"));
    EXPECT_FALSE(button.value().isValid());
    // QString::arg fills the lowest marker, which turns the format into "S: %2". The remaining %2
    // is left for the button to fill with its value.
    button.setTextFormat(QStringLiteral("%1: %2").arg(QStringLiteral("S")));
    EXPECT_EQ(button.text(), QStringLiteral("S: 0")) << "the format waits for a value";
    button.setValue(12);
    EXPECT_EQ(button.text(), QStringLiteral("S: 12"));
    EXPECT_EQ(button.value().toInt(), 12);
    button.setTextFormat(QStringLiteral("%2"));
    button.setValue(-5);
    EXPECT_EQ(button.text(), QStringLiteral("-5"));

    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    QList<QPair<Qt::MouseButton, Qt::KeyboardModifiers>> modified;
    // The name clicked stands for two signals: this one with button and modifiers, and the plain
    // one inherited from QAbstractButton. qOverload picks the first, and the spy below watches the
    // second.
    QObject::connect(&button,
                     qOverload<Qt::MouseButton, Qt::KeyboardModifiers>(&ModifierButton::clicked),
                     [&](Qt::MouseButton b, Qt::KeyboardModifiers m) {
                         modified.append({b, m});
                     });
    QSignalSpy plain(&button, &QAbstractButton::clicked);
    // A plain QAbstractButton ignores the right button, so this click can only be reported by the
    // class's own mouse handling.
    QTest::mouseClick(&button, Qt::RightButton, Qt::ShiftModifier);
    ASSERT_EQ(modified.size(), 1);
    EXPECT_EQ(modified.first().first, Qt::RightButton);
    EXPECT_EQ(modified.first().second, Qt::ShiftModifier);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(modified.size(), 2);
    EXPECT_EQ(plain.count(), 0) << "the ordinary click never comes";
    EXPECT_FALSE(button.isDown());
}

TEST(ColorSlider, ColoursAlongTheTrack) {
    ColorSlider slider;
    EXPECT_FALSE(slider.getColor(0.5).isValid()) << "no colour model yet";
    const QColor red = QColor::fromHsl(0, 255, 128);
    slider.setColorSpec(QColor::Hsl);
    // Equal end hues would leave nothing to vary, so they stand for a full turn: the fraction 0.5
    // gives 180 and 0.25 gives 90.
    slider.setColorRange(red, red);
    slider.setVariableComponent(ColorSlider::Hue);
    EXPECT_EQ(hueOf(slider.getColor(0)), 0);
    EXPECT_NEAR(hueOf(slider.getColor(0.5)), 180, 1) << "equal hues: the whole circle";
    EXPECT_NEAR(hueOf(slider.getColor(0.25)), 90, 1);
    // Fractions outside 0 to 1 are held at the nearer end, and one that is not a number counts as
    // the start.
    EXPECT_EQ(slider.getColor(std::nan("")), slider.getColor(0));
    EXPECT_EQ(slider.getColor(-3), slider.getColor(0));
    EXPECT_EQ(slider.getColor(7), slider.getColor(1));

    // When the end hue is lower than the start, the way leads up through 360. From 300 to 60 is
    // 120 degrees, so 0.25 gives 330, 0.5 gives 360, read as 0, and 0.75 gives 390, read as 30.
    slider.setColorRange(QColor::fromHsl(300, 200, 100), QColor::fromHsl(60, 200, 100));
    EXPECT_EQ(hueOf(slider.getColor(0.5)), 0) << "across red without a jump";
    EXPECT_NEAR(hueOf(slider.getColor(0.25)), 330, 1);
    EXPECT_NEAR(hueOf(slider.getColor(0.75)), 30, 1);
    EXPECT_EQ(slider.getColor(0.75).hslSaturation(), 200);

    slider.setVariableComponent(ColorSlider::Saturation);
    slider.setColorRange(QColor::fromHsl(120, 0, 128), QColor::fromHsl(120, 255, 128));
    // Half of 255 is 127.5, so the tolerance of one allows rounding either way.
    EXPECT_NEAR(slider.getColor(0.5).hslSaturation(), 128, 1);
    EXPECT_EQ(hueOf(slider.getColor(0.5)), 120);
    slider.setVariableComponent(ColorSlider::Lightness);
    slider.setColorRange(QColor::fromHsl(120, 255, 0), QColor::fromHsl(120, 255, 255));
    EXPECT_NEAR(slider.getColor(0.5).lightness(), 128, 1);
    // A component outside the known ones gives black, a valid colour, unlike an unsupported colour
    // model, which gives an invalid one.
    slider.setVariableComponent(7);
    // Compared through rgb() because QColor's own comparison also takes the colour model into
    // account.
    EXPECT_EQ(slider.getColor(0.5).rgb(), QColor(Qt::black).rgb());

    slider.setColorSpec(QColor::Hsv);
    // Under HSV the same Lightness setting varies the value component instead.
    slider.setVariableComponent(ColorSlider::Lightness);
    slider.setColorRange(QColor::fromHsv(240, 255, 0), QColor::fromHsv(240, 255, 255));
    EXPECT_NEAR(slider.getColor(1).value(), 255, 1);
    for (QColor::Spec spec : {QColor::Rgb, QColor::Cmyk, QColor::Invalid}) {
        slider.setColorSpec(spec);
        EXPECT_FALSE(slider.getColor(0.3).isValid()) << int(spec);
    }
}

TEST(ColorSlider, PaintsTheGradientAndTheHandleInTheValuesColour) {
    ColorSlider slider;
    slider.setOrientation(Qt::Horizontal);
    slider.setRange(0, 360);
    slider.setColorSpec(QColor::Hsl);
    const QColor red = QColor::fromHsl(0, 255, 128);
    slider.setColorRange(red, red);
    slider.setVariableComponent(ColorSlider::Hue);
    slider.resize(300, 24);
    // At the minimum the handle stands at the start of the track, which leaves the middle column,
    // sampled below, showing the bare gradient.
    slider.setValue(0);
    slider.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider));
    const QImage painted = slider.grab().toImage();
    // Along the middle row: a hue that rises from red past the handle.
    const int y = painted.height() / 2;
    const QColor middle = painted.pixelColor(painted.width() / 2, y);
    EXPECT_NEAR(middle.hslHue(), 180, 20) << "cyan half way";
    // Near grey a hue means little, so the pixel must also be clearly coloured.
    EXPECT_GT(middle.hslSaturation(), 150);

    // 180 is half of the range, so the handle now covers the sampled column. Handle and gradient
    // share hue 180 there, and disabling the slider must not grey it out.
    slider.setValue(180);
    slider.setEnabled(false);
    const QImage disabled = slider.grab().toImage();
    EXPECT_NEAR(disabled.pixelColor(disabled.width() / 2, y).hslHue(), 180, 20)
        << "the gradient stays";

    ColorSlider flat;
    // With equal ends the value's place on the track works out as 0 / 0, the case getColor answers
    // with the start colour.
    flat.setRange(5, 5);
    flat.setColorSpec(QColor::Hsl);
    flat.setColorRange(QColor::fromHsl(100, 255, 128), QColor::fromHsl(200, 255, 128));
    flat.setOrientation(Qt::Horizontal);
    flat.resize(200, 24);
    flat.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&flat));
    flat.grab();  // the fraction is not a number: the start colour, no crash
    SUCCEED();
}

TEST(VisualComboBox, ItemsCarryTwoPicturesAndTheListIsAsWideAsTheBox) {
    VisualComboBox combo;
    // The highlighted picture comes first and the plain one second; the last argument of
    // pictureFile chooses between them.
    combo.addVisualItem(QStringLiteral("Default"),
                        VisualComboBox::pictureFile("NOISE", "Default", true),
                        VisualComboBox::pictureFile("NOISE", "Default", false));
    // Files that do not exist still give a row with its caption, only without a picture.
    combo.addVisualItem(QStringLiteral("Missing"), QStringLiteral(":/nowhere__Active.png"),
                        QStringLiteral(":/nowhere.png"));
    ASSERT_EQ(combo.count(), 2);
    EXPECT_TRUE(combo.itemIcon(0).isNull()) << "the closed box shows the caption only";
    EXPECT_EQ(combo.currentText(), QStringLiteral("Default"));
    const QIcon icon = combo.itemData(0, Qt::UserRole).value<QIcon>();
    EXPECT_FALSE(icon.pixmap(QSize(160, 50), QIcon::Normal).isNull());
    EXPECT_FALSE(icon.pixmap(QSize(160, 50), QIcon::Active).isNull());
    EXPECT_NE(icon.pixmap(QSize(160, 50), QIcon::Normal).toImage(),
              icon.pixmap(QSize(160, 50), QIcon::Active).toImage())
        << "the highlighted picture differs";
    EXPECT_TRUE(combo.itemData(1, Qt::UserRole).value<QIcon>().pixmap(QSize(160, 50)).isNull());

    auto* delegate = qobject_cast<VisualComboBoxDelegate*>(combo.itemDelegate());
    ASSERT_NE(delegate, nullptr);
    const double ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    // The hint needs neither a real option nor a valid index, so it is the same for each row. Only
    // the width follows the screen's pixel ratio: 300 by 50 at a ratio of 2.
    EXPECT_EQ(delegate->sizeHint(QStyleOptionViewItem(), QModelIndex()),
              QSize(int(150 * ratio), 50));

    // Narrower than the 150 the delegate asks for, so the popup has to be held to the box's width
    // and not grow to fit its rows.
    combo.resize(120, 30);
    combo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&combo));
    combo.showPopup();
    // The view's window is the popup frame around the list, which is what has to line up with the
    // box.
    QWidget* container = combo.view()->window();
    EXPECT_EQ(container->width(), combo.width());
    EXPECT_EQ(container->x(), combo.mapToGlobal(QPoint(0, 0)).x());
    combo.hidePopup();
}

TEST(VisualComboBox, TheDelegateDrawsPictureCaptionAndTheSelectionFrame) {
    VisualComboBox combo;
    combo.addVisualItem(QStringLiteral("Face"), VisualComboBox::pictureFile("NOISE", "Face", true),
                        VisualComboBox::pictureFile("NOISE", "Face", false));
    combo.addVisualItem(QStringLiteral("Gone"), QStringLiteral(":/no.png"),
                        QStringLiteral(":/no.png"));
    auto* delegate = combo.itemDelegate();
    // Paints one row on a white image of its own, without a view, so that the mouse and selection
    // states can be set by hand and anything left undrawn stays white.
    const auto draw = [&](int row, QStyle::State state) {
        QImage out(150, 50, QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::white);
        QPainter painter(&out);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 150, 50);
        option.state = state;
        delegate->paint(&painter, option, combo.model()->index(row, 0));
        return out;
    };
    const QImage normal = draw(0, QStyle::State_None);
    const QImage hover = draw(0, QStyle::State_MouseOver);
    EXPECT_NE(normal, hover) << "the highlighted picture under the mouse";
    const QImage selected = draw(0, QStyle::State_Selected);
    // A point at the left edge, half way down. The unselected row is checked at the same point,
    // which shows that the colour belongs to the frame and not to the picture.
    EXPECT_EQ(selected.pixelColor(3, 25), QColor(80, 192, 235)) << "the blue frame";
    EXPECT_NE(normal.pixelColor(3, 25), QColor(80, 192, 235));
    const QImage missing = draw(1, QStyle::State_None);
    EXPECT_EQ(missing.pixelColor(75, 5), QColor(Qt::white)) << "no picture above the band";
    bool caption = false;
    // Looks for caption pixels in the lower band. The lower limit of 150 excludes the dark band
    // itself, and the upper one of 250 excludes untouched white, so a band that was never painted
    // would not count as text.
    for (int x = 6; x < 60; ++x)
        for (int y = 28; y < 48; ++y)
            caption |= qGray(missing.pixel(x, y)) > 150 && qGray(missing.pixel(x, y)) < 250;
    EXPECT_TRUE(caption) << "the caption is still drawn on the dark band";
}

TEST(FloatingWidget, TwoRowsWithTheirCaptionsAndHeights) {
    FloatingWidget panel;
    EXPECT_EQ(panel.objectName(), QStringLiteral("FloatingWidget"));
    EXPECT_EQ(panel.accessibleName(), QStringLiteral("floatingWidget"));
    EXPECT_EQ(panel.looksRow()->label(), QStringLiteral("LOOKS"));
    EXPECT_EQ(panel.uberRow()->label(), QStringLiteral("Strength"));
    panel.resize(312, 88);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    // The looks row starts hidden even though the panel was given the height of both.
    EXPECT_FALSE(panel.looksRow()->isVisible());
    panel.setLooksVisible(true);
    EXPECT_TRUE(panel.looksRow()->isVisible());
    EXPECT_EQ(panel.height(), 88);
    panel.setLooksVisible(false);
    // Each row is 44 high: both together make 88, and hiding one takes its 44 away while the width
    // stays.
    EXPECT_EQ(panel.size(), QSize(312, 44));

    // The product id is read while the widget is built: it is changed again before the captions
    // are checked, and they keep the wording of the first id. It is shared by the whole process,
    // so leaving it set would reach the tests that follow.
    Environment::setProductId("Sorvel Photo");
    FloatingWidget other;
    Environment::setProductId("unsupported");
    EXPECT_EQ(other.looksRow()->label(), QStringLiteral("Color Grade"));
    EXPECT_EQ(other.uberRow()->label(), QStringLiteral("Develop"));
}

TEST(FloatingWidget, SetsSilentlyAndReportsTheUsersChanges) {
    FloatingWidget panel;
    panel.show();
    panel.setLooksVisible(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QSignalSpy uber(&panel, &FloatingWidget::uberChanged);
    QSignalSpy looks(&panel, &FloatingWidget::looksChanged);
    // Values set by the program must not come back as reports, or a caller that answers reports by
    // setting values would go in circles.
    panel.setUber(150);
    panel.setLooks(30);
    flush();
    EXPECT_EQ(panel.uberRow()->value(), 150);
    EXPECT_EQ(panel.uberRow()->spinBox()->value(), 150);
    EXPECT_EQ(uber.count() + looks.count(), 0);

    SliderWrapper* slider = panel.uberRow()->slider();
    // A quarter of the way along the track, 12 pixels down, to land on a place other than the
    // handle's.
    QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(slider->width() / 4, 12));
    flush();
    ASSERT_GE(uber.count(), 1);
    EXPECT_FALSE(uber.first().at(1).toBool()) << "a click is a finished change";

    panel.setLooksDefault(80);
    looks.clear();
    SliderWrapper* looksSlider = panel.looksRow()->slider();
    // Only the double click itself is sent. QTest::mouseDClick would add presses and releases,
    // which could move the slider and report on their own.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(10, 12), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(looksSlider, &dbl);
    flush();
    EXPECT_EQ(panel.looksRow()->value(), 80);
    ASSERT_GE(looks.count(), 1);
    EXPECT_EQ(looks.first().at(0).toInt(), 80);
    EXPECT_FALSE(looks.first().at(1).toBool());

    uber.clear();
    const int before = panel.uberRow()->value();
    // sendEvent takes no ownership, so the same event on the stack can be sent again, now to the
    // slider without a default.
    QCoreApplication::sendEvent(slider, &dbl);
    flush();
    EXPECT_EQ(panel.uberRow()->value(), before) << "the global row has no default";
    EXPECT_EQ(uber.count(), 0);
}

TEST(HueDialog, OneHueInTwoControlsThatFollowEachOther) {
    // 360 is a valid position at the end of the track, so the controls keep it. Only hue() folds
    // it back, since 360 and 0 are the same red.
    HueDialog dialog(360, nullptr);
    EXPECT_EQ(dialog.objectName(), QStringLiteral("HueDialog"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select Hue"));
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    EXPECT_EQ(dialog.slider()->value(), 360);
    EXPECT_EQ(dialog.spinBox()->value(), 360);
    EXPECT_EQ(dialog.hue(), 0) << "360 reads as 0";
    EXPECT_EQ(dialog.spinBox()->suffix(), QStringLiteral("°"));
    EXPECT_EQ(dialog.findChild<QPushButton*>("okButton")->property("buttonType").toString(),
              QStringLiteral("secondary"));
    EXPECT_FALSE(dialog.styleSheet().isEmpty()) << "the dialog style sheet is built in";
    EXPECT_EQ(hueOf(dialog.slider()->getColor(0.5)), 180) << "the whole hue circle";

    // Both spies watch the two-argument signal, the one that would carry an echo from one control
    // to the other.
    QSignalSpy sliderMoved(dialog.slider(), qOverload<int, bool>(&SliderWrapper::valueChanged));
    QSignalSpy spinMoved(dialog.spinBox(), qOverload<int, bool>(&SpinBoxWrapper::valueChanged));
    // The qualified call goes past the wrapper's own setValue straight to Qt's, so the change is
    // announced. The slider must follow it without announcing anything itself, or the two would
    // keep setting each other.
    dialog.spinBox()->QSpinBox::setValue(200);  // as typing does
    EXPECT_EQ(dialog.slider()->value(), 200);
    EXPECT_EQ(sliderMoved.count(), 0) << "no echo";
    dialog.slider()->QAbstractSlider::setValue(90);
    EXPECT_EQ(dialog.spinBox()->value(), 90);
    // This one report stems from setting 200 above; following the slider to 90 added none.
    EXPECT_EQ(spinMoved.count(), 1) << "only the first change";
    EXPECT_EQ(dialog.hue(), 90);
}

TEST(HueDialog, EscapeRejectsAndReturnAccepts) {
    {
        HueDialog dialog(10, nullptr);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        // A QDialog's result is Rejected from the start, so it is the closed window that shows
        // Escape had an effect.
        EXPECT_FALSE(dialog.isVisible());
    }
    {
        HueDialog dialog(10, nullptr);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // QDialog answers Return by clicking its default button, so acceptance also shows that
        // Cancel does not get the key.
        QTest::keyClick(&dialog, Qt::Key_Return);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    {
        HueDialog dialog(10, nullptr);
        dialog.show();
        QTest::mouseClick(dialog.findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
}
