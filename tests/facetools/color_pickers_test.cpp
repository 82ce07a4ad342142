// The makeup colour controls: the swatch pickers (what they show, what a click on a swatch
// reports, how a given row or colour shows) and the HSB colour editor.
#include <gtest/gtest.h>

#include <QImage>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <vector>

#include "BlushWidget.h"
#include "ColorSlider.h"
#include "FoundationWidget.h"
#include "HsbColorWidget.h"
#include "SpinBoxWrapper.h"
#include "ui_ColorSamplerWidget.h"
#include "ui_HsbColorWidget.h"

namespace {

// The result is compared as a whole string, so spacing and order count. Alpha is left out:
// QColor(10, 20, 30, 40) and QColor(10, 20, 30) give the same text.
QString chipStyle(const QColor& c) {
    return QStringLiteral("background-color: rgb(%1, %2, %3); border-radius:4px")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue());
}

// Shows the picker and unfolds its list with a click on the chip.
void open(ColorSamplerWidget& picker) {
    // The picker has to be shown first, because isVisible() is true for a child only when its
    // parents are visible too.
    picker.show();
    // A click on the chip toggles the list, so this helper expects a folded list; on an unfolded
    // one it would close it and the check below would fail.
    QTest::mouseClick(picker.form()->currentColorLabel, Qt::LeftButton);
    ASSERT_TRUE(picker.listView()->isVisible());
}

// The rectangle is in viewport coordinates, which is why clicks and grabbed pixels in this file go
// through the viewport and not the list itself.
QRect swatchRect(ColorSamplerWidget& picker, int row) {
    QListView* list = picker.listView();
    return list->visualRect(list->model()->index(row, 0));
}

void clickSwatch(ColorSamplerWidget& picker, int row) {
    QTest::mouseClick(picker.listView()->viewport(), Qt::LeftButton, {},
                      swatchRect(picker, row).center());
}

// On a screen with a device pixel ratio above 1 the grab has more pixels than the widget has
// logical units. Scaling back to the widget's size lets positions from swatchRect address the
// image directly.
QImage paintedList(ColorSamplerWidget& picker) {
    QWidget* viewport = picker.listView()->viewport();
    return viewport->grab().toImage().scaled(viewport->size());
}

}  // namespace

TEST(ColorPickers, FoundationShowsFiveNamedSwatchesInOneColumn) {
    FoundationWidget picker;
    // A new picker has neither a colour nor a row. This differs from an out-of-range row given
    // later, which leaves a valid black.
    EXPECT_FALSE(picker.currentColor().isValid());
    EXPECT_EQ(picker.currentRow(), -1);
    QListView* list = picker.listView();
    // isHidden() is asked because the picker is not shown yet: isVisible() would be false here
    // even if the list itself were not hidden.
    EXPECT_TRUE(list->isHidden());
    EXPECT_EQ(list->size(), QSize(153, 206));
    // The values carry no alpha byte. QColor's constructor from a QRgb ignores alpha and makes the
    // colour opaque, hence the 255 expected below.
    const std::vector<std::pair<QRgb, QString>> swatches = {{0xF6D5D3, "White"},
                                                            {0xD69B92, "Pale"},
                                                            {0xFC886E, "Warm"},
                                                            {0xB05449, "Tan"},
                                                            {0xE49070, "Foundation"}};
    ASSERT_EQ(list->model()->rowCount(), 5);
    // The swatch rectangles are read from the list once it is on screen; the model checks would
    // work without this.
    open(picker);
    for (int row = 0; row < 5; ++row) {
        const QModelIndex index = list->model()->index(row, 0);
        const QColor color = index.data(Qt::BackgroundRole).value<QBrush>().color();
        EXPECT_EQ(color, QColor(swatches[row].first)) << row;
        EXPECT_EQ(color.alpha(), 255);
        EXPECT_EQ(index.data(Qt::DisplayRole).toString(), swatches[row].second);
        const QRect r = swatchRect(picker, row);
        EXPECT_EQ(r.left(), 0) << row;
        // One column with a step of 38: row 4 starts at 152.
        EXPECT_EQ(r.top(), row * 38) << row;
        EXPECT_EQ(r.height(), 38);
    }
}

TEST(ColorPickers, BlushShowsTwelveUnnamedSwatchesInThreeRowsOfFour) {
    BlushWidget picker;
    QListView* list = picker.listView();
    // Four swatches of 38 take 152, so a row of four fits in 153 and a fifth swatch has to wrap.
    EXPECT_EQ(list->width(), 153);
    ASSERT_EQ(list->model()->rowCount(), 12);
    EXPECT_EQ(list->model()->index(0, 0).data(Qt::BackgroundRole).value<QBrush>().color(),
              QColor(0xE3815C));
    EXPECT_EQ(list->model()->index(11, 0).data(Qt::BackgroundRole).value<QBrush>().color(),
              QColor(0xE4789A));
    open(picker);
    for (int row = 0; row < 12; ++row) {
        EXPECT_TRUE(list->model()->index(row, 0).data(Qt::DisplayRole).toString().isEmpty());
        EXPECT_EQ(swatchRect(picker, row), QRect((row % 4) * 38, (row / 4) * 38, 38, 38)) << row;
    }
}

TEST(ColorPickers, ChipAndArrowOpenAndCloseTheList) {
    FoundationWidget picker;
    picker.show();
    QToolButton* arrow = picker.form()->showButton;
    EXPECT_EQ(arrow->arrowType(), Qt::LeftArrow);
    QTest::mouseClick(arrow, Qt::LeftButton);
    EXPECT_TRUE(picker.listView()->isVisible());
    EXPECT_EQ(arrow->arrowType(), Qt::DownArrow);
    // Opened with the arrow but closed with the chip: both controls must drive one state, so the
    // arrow has to lose its checked look without being clicked itself.
    QTest::mouseClick(picker.form()->currentColorLabel, Qt::LeftButton);
    EXPECT_FALSE(picker.listView()->isVisible());
    EXPECT_FALSE(arrow->isChecked());
    EXPECT_EQ(arrow->arrowType(), Qt::LeftArrow);
}

TEST(ColorPickers, ClickOnASwatchReportsItsColourOnceAndFramesIt) {
    FoundationWidget picker;
    // The spy is attached before the list opens, so a report caused by merely unfolding it would
    // break the count of one.
    QSignalSpy spy(&picker, &ColorSamplerWidget::currentColorChanged);
    open(picker);
    clickSwatch(picker, 3);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].value<QColor>(), QColor(0xB05449));
    EXPECT_EQ(picker.currentRow(), 3);
    EXPECT_EQ(picker.currentColor(), QColor(0xB05449));
    EXPECT_EQ(picker.form()->currentColorLabel->styleSheet(), chipStyle(QColor(0xB05449)));

    // The picked swatch has the blue frame inside the white one; the others only the white one.
    const QImage image = paintedList(picker);
    const QRect tan = swatchRect(picker, 3);
    const QRect pale = swatchRect(picker, 1);
    const QColor blue(70, 210, 242);
    // Going inwards from the left edge, the picked swatch has blue at offset 2 and its own colour
    // from offset 3. Row 3 starts at y = 114, so the check of the top edge reads y = 116.
    EXPECT_EQ(image.pixelColor(tan.left() + 2, tan.center().y()), blue);
    EXPECT_EQ(image.pixelColor(tan.center().x(), tan.top() + 2), blue);
    EXPECT_EQ(image.pixelColor(tan.left() + 3, tan.center().y()), QColor(0xB05449));
    EXPECT_EQ(image.pixelColor(pale.left() + 1, pale.center().y()), QColor(Qt::white));
    // Without the blue frame the swatch's own colour already begins at offset 2, the place where
    // the picked one is blue.
    EXPECT_EQ(image.pixelColor(pale.left() + 2, pale.center().y()), QColor(0xD69B92));
    // The name is written in white inside the swatch.
    bool text = false;
    // The scan is inset so that frame pixels cannot pass for text. Both loops must stop at the
    // first hit, since the next pixel of plain background would set the flag back to false. It
    // shows that something is drawn there, not which colour it has.
    for (int x = tan.left() + 6; x < tan.right() - 4 && !text; ++x)
        for (int y = tan.top() + 4; y < tan.bottom() - 4 && !text; ++y)
            text = image.pixelColor(x, y) != QColor(0xB05449);
    EXPECT_TRUE(text);
}

TEST(ColorPickers, GivenRowsShowTheirColourWithoutReporting) {
    struct Case {
        int row;
        int currentRow;
        QColor color;
    };
    // Row 5 is one past the last of the five swatches and must end like -1: no current row and
    // opaque black.
    const std::vector<Case> cases = {{4, 4, QColor(0xE49070)},
                                     {0, 0, QColor(0xF6D5D3)},
                                     {-1, -1, QColor(Qt::black)},
                                     {5, -1, QColor(Qt::black)}};
    for (const Case& c : cases) {
        FoundationWidget picker;
        QSignalSpy spy(&picker, &ColorSamplerWidget::currentColorChanged);
        // Starting from row 2 makes each case a real change, so the out-of-range rows have to
        // clear an existing selection and colour.
        picker.setCurrentRow(2);
        picker.setCurrentRow(c.row);
        EXPECT_EQ(picker.currentRow(), c.currentRow) << c.row;
        EXPECT_EQ(picker.currentColor(), c.color) << c.row;
        EXPECT_EQ(picker.currentColor().alpha(), 255) << c.row;
        EXPECT_EQ(picker.form()->currentColorLabel->styleSheet(), chipStyle(c.color)) << c.row;
        // The view's selection must agree with the reported row: one index for a valid row, none
        // for -1.
        EXPECT_EQ(picker.listView()->selectionModel()->selectedIndexes().size(),
                  c.currentRow < 0 ? 0 : 1)
            << c.row;
        EXPECT_EQ(spy.count(), 0) << c.row;
    }
}

TEST(ColorPickers, GivenColourClearsTheRowUnlessItIsTheCurrentOne) {
    FoundationWidget picker;
    QSignalSpy spy(&picker, &ColorSamplerWidget::currentColorChanged);
    picker.setCurrentRow(3);
    // This equals the colour of row 3 in model and components, so the row survives.
    picker.setCurrentColor(QColor(0xB05449));
    EXPECT_EQ(picker.currentRow(), 3);

    // The editor's colours are HSV: the same red, green and blue is still another colour.
    const QColor hsv = QColor(0xB05449).toHsv();
    // QColor's equality compares the colour model as well as the components. Making sure that the
    // conversion kept the RGB value means that the cleared row below can only come from the change
    // of model.
    ASSERT_EQ(hsv.rgb(), QColor(0xB05449).rgb());
    picker.setCurrentColor(hsv);
    EXPECT_EQ(picker.currentRow(), -1);
    EXPECT_TRUE(picker.listView()->selectionModel()->selectedIndexes().isEmpty());
    // The colour is kept as given, not converted to RGB.
    EXPECT_EQ(picker.currentColor().spec(), QColor::Hsv);

    // A colour with transparency shows opaque on the chip.
    picker.setCurrentColor(QColor(10, 20, 30, 40));
    EXPECT_EQ(picker.currentColor(), QColor(10, 20, 30, 40));
    EXPECT_EQ(picker.form()->currentColorLabel->styleSheet(), chipStyle(QColor(10, 20, 30)));
    EXPECT_EQ(spy.count(), 0);
}

TEST(ColorPickers, NewColoursClearTheRowAndKeepTheCurrentColour) {
    FoundationWidget picker;
    picker.setCurrentRow(1);
    // Three colours with four names: the colours set the number of rows and the surplus name is
    // dropped.
    picker.setColors({Qt::red, Qt::green, Qt::blue}, {"one", "two", "three", "four"});
    EXPECT_EQ(picker.currentRow(), -1);
    // The colour of the old row 1 stays current although no swatch shows it any more.
    EXPECT_EQ(picker.currentColor(), QColor(0xD69B92));
    EXPECT_EQ(picker.form()->currentColorLabel->styleSheet(), chipStyle(QColor(0xD69B92)));
    ASSERT_EQ(picker.listView()->model()->rowCount(), 3);

    // With fewer names than colours the remaining swatches get an empty name.
    picker.setColors({Qt::red, Qt::green, Qt::blue}, {"one"});
    QAbstractItemModel* model = picker.listView()->model();
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->index(0, 0).data(Qt::DisplayRole).toString(), "one");
    EXPECT_TRUE(model->index(2, 0).data(Qt::DisplayRole).toString().isEmpty());
    EXPECT_EQ(model->index(2, 0).data(Qt::SizeHintRole).toSize(), QSize(38, 38));

    // A click on a new swatch picks it.
    QSignalSpy spy(&picker, &ColorSamplerWidget::currentColorChanged);
    open(picker);
    clickSwatch(picker, 2);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].value<QColor>(), QColor(Qt::blue));
    EXPECT_EQ(picker.currentRow(), 2);
}

namespace {

// One reading of the editor's three controls, in the order hue, saturation, brightness. Brightness
// is the value of QColor's HSV model, so it runs to 255 like saturation, not to 100.
struct HsbValues {
    int h, s, b;
};

HsbValues sliders(const HsbColorWidget& editor) {
    return {editor.form()->hSlider->value(), editor.form()->sSlider->value(),
            editor.form()->bSlider->value()};
}

// Read apart from the sliders, so that a test can show that both sets of controls agree.
HsbValues spins(const HsbColorWidget& editor) {
    return {editor.form()->hSpinBox->value(), editor.form()->sSpinBox->value(),
            editor.form()->bSpinBox->value()};
}

bool operator==(const HsbValues& a, const HsbValues& b) {
    return a.h == b.h && a.s == b.s && a.b == b.b;
}

// GoogleTest uses this to print readable values when a comparison fails.
std::ostream& operator<<(std::ostream& out, const HsbValues& v) {
    return out << "(" << v.h << ", " << v.s << ", " << v.b << ")";
}

}  // namespace

TEST(HsbEditor, GivenColoursShowAsHueSaturationAndValueWithoutReporting) {
    struct Case {
        QColor color;
        HsbValues shown;
    };
    // For 0xB05449 the channels are 176, 84 and 73. The value is the largest, 176; the saturation
    // is (176 - 73) * 255 / 176, about 149; the hue is 60 * (84 - 73) / 103, about 6.
    const std::vector<Case> cases = {
        {QColor(0xB05449), {6, 149, 176}},
        {QColor(Qt::red), {0, 255, 255}},
        {QColor::fromHsv(300, 40, 90), {300, 40, 90}},
        {QColor(128, 128, 128), {0, 0, 128}},  // a grey's hue shows as 0
        {QColor(40, 200, 120, 10), {150, 204, 200}},
    };
    for (const Case& c : cases) {
        HsbColorWidget editor;
        QSignalSpy spy(&editor, &HsbColorWidget::currentColorChanged);
        editor.setCurrentColor(c.color);
        // Reports from the editor can be queued, so the event loop must turn before the count of
        // zero means anything.
        QCoreApplication::processEvents();
        EXPECT_EQ(sliders(editor), c.shown) << c.color.name().toStdString();
        EXPECT_EQ(spins(editor), c.shown) << c.color.name().toStdString();
        // The controls have no place for alpha, but the current colour keeps it, as the last case
        // with alpha 10 shows.
        EXPECT_EQ(editor.currentColor(), c.color);
        EXPECT_EQ(spy.count(), 0);
    }
}

TEST(HsbEditor, SameRedGreenAndBlueLeavesTheControls) {
    HsbColorWidget editor;
    editor.setCurrentColor(QColor(0xB05449));
    // The 10 serves as a marker: if the next call set the controls from the colour again,
    // saturation would return to 149.
    editor.form()->sSlider->setValue(10);
    editor.form()->sSpinBox->setValue(10);
    // Another model, another alpha: still the same colour to the editor.
    QColor same = QColor(0xB05449).toHsl();
    same.setAlpha(7);
    editor.setCurrentColor(same);
    EXPECT_EQ(sliders(editor), (HsbValues{6, 10, 176}));
    // Still RGB, so the HSL colour was not stored either.
    EXPECT_EQ(editor.currentColor().spec(), QColor::Rgb);
    // One step less of blue is a different colour and refreshes the controls: (176 - 72) * 255 /
    // 176 is about 151, which replaces the marker.
    editor.setCurrentColor(QColor(0xB05448));
    EXPECT_EQ(sliders(editor).s, 151);
}

TEST(HsbEditor, GradientsFollowTheColour) {
    HsbColorWidget editor;
    editor.setCurrentColor(QColor::fromHsv(120, 200, 150));
    const auto* f = editor.form();
    // Hue: the whole circle at the colour's saturation and lightness 178.
    EXPECT_EQ(f->hSlider->getColor(0).hslHue(), 0);
    // The tolerance of 1 leaves room for rounding between gradient stops.
    EXPECT_NEAR(f->hSlider->getColor(0.5).hslHue(), 180, 1);
    // The 200 is the colour's HSV saturation used directly as an HSL one; converting the colour to
    // HSL would give about 165.
    EXPECT_EQ(f->hSlider->getColor(0.5).hslSaturation(), 200);
    EXPECT_EQ(f->hSlider->getColor(0.5).lightness(), 178);
    // Saturation: grey to full at the colour's hue.
    EXPECT_EQ(f->sSlider->getColor(0).hslSaturation(), 0);
    EXPECT_EQ(f->sSlider->getColor(1).hslSaturation(), 255);
    // The hue is checked at the full end only, because a grey has none.
    EXPECT_EQ(f->sSlider->getColor(1).hslHue(), 120);
    // Brightness: black through the pure hue to white.
    EXPECT_EQ(f->bSlider->getColor(0).rgb(), QColor(Qt::black).rgb());
    EXPECT_EQ(f->bSlider->getColor(0.5).toRgb().green(), 255);
    // The ends are compared through rgb(), as a gradient colour held in another model would not
    // equal an RGB one.
    EXPECT_EQ(f->bSlider->getColor(1).rgb(), QColor(Qt::white).rgb());
}

TEST(HsbEditor, DraggingASliderReportsEachStepAsMoving) {
    HsbColorWidget editor;
    editor.setCurrentColor(QColor::fromHsv(200, 50, 100));
    QSignalSpy spy(&editor, &HsbColorWidget::currentColorChanged);
    ColorSlider* s = editor.form()->sSlider;
    // Qt treats position changes as a drag only while the slider is down.
    s->setSliderDown(true);
    for (int value : {60, 70, 80}) s->setSliderPosition(value);
    // The event loop has not run yet, so a drag reports directly, unlike typed values.
    ASSERT_EQ(spy.count(), 3);
    for (int i = 0; i < 3; ++i) {
        const QColor color = spy[i][0].value<QColor>();
        EXPECT_EQ(color, QColor::fromHsv(200, 60 + 10 * i, 100)) << i;
        EXPECT_EQ(color.alpha(), 255);
        EXPECT_TRUE(spy[i][1].toBool()) << i;
    }
    EXPECT_EQ(editor.form()->sSpinBox->value(), 80);
    EXPECT_EQ(editor.currentColor(), QColor::fromHsv(200, 80, 100));
    s->setSliderDown(false);
    // Gives queued reports a chance to arrive: neither the release nor the spin box that followed
    // the slider may add a fourth.
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 3);
}

TEST(HsbEditor, TypedValuesReportAfterTheSliderTookThem) {
    HsbColorWidget editor;
    editor.show();
    editor.setCurrentColor(QColor::fromHsv(30, 100, 50));
    QSignalSpy spy(&editor, &HsbColorWidget::currentColorChanged);
    SpinBoxWrapper* b = editor.form()->bSpinBox;
    // Selecting the old text makes the typed digits replace the 50 instead of being added to it.
    b->selectAll();
    QTest::keyClicks(b, "120");
    EXPECT_EQ(editor.form()->bSlider->value(), 120);
    EXPECT_EQ(spy.count(), 0);  // queued: one turn of the event loop later
    QCoreApplication::processEvents();
    // Typing may pass through 1 and 12 before 120, so the number of reports is left open and just
    // the last one is checked.
    ASSERT_FALSE(spy.isEmpty());
    EXPECT_EQ(spy.last()[0].value<QColor>(), QColor::fromHsv(30, 100, 120));
    // A typed value is flagged in the same way as a step of a drag.
    EXPECT_TRUE(spy.last()[1].toBool());
    EXPECT_EQ(editor.currentColor(), QColor::fromHsv(30, 100, 120));
}
