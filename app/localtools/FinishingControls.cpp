/*
 * Builds the widgets a local tool panel is made of and ties the ten finishing adjustments to their
 * parameters. Everything about an adjustment is looked up by its finishing index: names, text,
 * widgets, flag and value. Only the place in the grid follows a separate row order.
 * FinishingRows::build creates the widgets and stores their pointers, and FinishingRows::bind then
 * hands them to the bindings, so build has to run first.
 */
#include "FinishingControls.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "ParamBindings.h"
#include "SliderWrapper.h"
#include "SpinBoxWrapper.h"
#include "ToolHeaderWidget.h"

namespace LocalControls {

namespace {
// The first three strings become object names. The text is the untranslated source and is null for
// index 8, where build takes the caller's wording instead.
struct RowNames {
    const char* check;
    const char* slider;
    const char* spinBox;
    const char* text;
};
// By finishing index.
const RowNames kRows[kFinishingCount] = {
    {"colorTempCheckbox", "colorTempSlider", "colorTempSpinBox", QT_TR_NOOP("Color Temp")},
    {"tintCheckbox", "tintSlider", "tintSpinBox", QT_TR_NOOP("Tint")},
    {"exposureCheckbox", "exposureSlider", "exposureSpinBox", QT_TR_NOOP("Exposure")},
    {"blacksCheckbox", "blacksSlider", "blacksSpinBox", QT_TR_NOOP("Blacks")},
    {"shadowsCheckbox", "shadowsSlider", "shadowsSpinBox", QT_TR_NOOP("Shadows")},
    {"highlightsCheckbox", "highlightsSlider", "highlightsSpinBox", QT_TR_NOOP("Highlights")},
    {"whitesCheckbox", "whitesSlider", "whitesSpinBox", QT_TR_NOOP("Whites")},
    {"saturationCheckbox", "saturationSlider", "saturationSpinBox", QT_TR_NOOP("Saturation")},
    {"colorVibranceCheckbox", "colorVibranceSlider", "colorVibranceSpinBox", nullptr},
    {"contrastCheckbox", "contrastSlider", "contrastSpinBox", QT_TR_NOOP("Contrast")},
};
// Finishing indexes in the form's row order.
const int kFormOrder[kFinishingCount] = {0, 1, 2, 9, 5, 4, 6, 3, 8, 7};
// Indexed by form row, unlike kRows. Row 3 shows index 9, so the Contrast label is named "label_8"
// but is kept in label[9].
const char* const kLabelNames[kFinishingCount] = {"label_3",  "label_4",  "label_6",  "label_8",
                                                  "label_9",  "label_10", "label_11", "label_12",
                                                  "label_13", "label_14"};
}  // namespace

// The panel must not have a layout yet, since the outer one installs itself on it. All widgets end
// up as children of the panel, which deletes them; the returned pointers own nothing.
PanelFrame buildPanelFrame(QWidget* panel, int contentBottomMargin, const QString& lineStyle) {
    auto* outer = new QVBoxLayout(panel);
    outer->setContentsMargins(12, 16, 0, 0);
    outer->setSpacing(0);
    auto* content = named(new QGroupBox(panel), "content");
    content->setFlat(true);
    outer->addWidget(content);
    auto* line = named(new QFrame(panel), "line");
    line->setFixedSize(288, 2);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet(lineStyle);
    outer->addWidget(line);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setSpacing(0);
    contentLayout->setContentsMargins(0, 0, 0, contentBottomMargin);
    PanelFrame frame;
    frame.header = named(new ToolHeaderWidget(content), "toolHeaderWidget");
    contentLayout->addWidget(frame.header);
    frame.body = named(new QFrame(content), "groupBox");
    frame.body->setFrameShape(QFrame::NoFrame);
    frame.body->setLineWidth(0);
    // A disabled body disables everything inside it, whatever the state of the single rows. The
    // panel has to enable it, as FinishingToolsWidget does from its enabler button.
    frame.body->setEnabled(false);
    contentLayout->addWidget(frame.body);
    return frame;
}

SliderWrapper* slider(QWidget* parent, const char* name, int min, int max, int value) {
    auto* s = named(new SliderWrapper(parent), name);
    s->setOrientation(Qt::Horizontal);
    // The range comes before the value because a value is clamped to the range in force: under
    // Qt's default of 0 to 99, a starting value of 100 would end up as 99.
    s->setRange(min, max);
    s->setFixedWidth(136);
    s->setValue(value);
    return s;
}

SpinBoxWrapper* spinBox(QWidget* parent, const char* name, int min, int max, int value) {
    auto* box = named(new SpinBoxWrapper(parent), name);
    box->setRange(min, max);
    box->setValue(value);
    // Measures the limits, so the range must be set by now. A later change of range, suffix or
    // font needs another call.
    fitValues(box);
    box->setFrame(false);
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setAccelerated(true);
    box->setSpecialValueText(QString());
    return box;
}

void fitValues(SpinBoxWrapper* box) {
    const QFontMetrics metrics(box->font());
    int text = 0;
    for (int v : {box->minimum(), box->maximum()})
        text = std::max(text, metrics.horizontalAdvance(QString::number(v) + box->suffix()));
    // Three pixels of room on each side of the text, but at least 30 in all: a text 27 px wide
    // gives 33, one 20 px wide gives 30.
    box->setFixedWidth(std::max(30, text + 6));
}

// Links the two both ways, so each change is answered by a setValue on the other. This comes to
// rest only because setting a value that is already held emits nothing. The lambdas drop the
// signal's bool and pass on the value alone.
void mirror(SliderWrapper* slider, SpinBoxWrapper* box) {
    QObject::connect(slider, qOverload<int, bool>(&SliderWrapper::valueChanged), box,
                     [box](int value) { box->setValue(value); });
    QObject::connect(box, qOverload<int, bool>(&SpinBoxWrapper::valueChanged), slider,
                     [slider](int value) { slider->setValue(value); });
}

void FinishingRows::build(QWidget* parent, QGridLayout* grid, int firstRow, bool labels,
                          const char* context, const char* vibranceText) {
    for (int row = 0; row < kFinishingCount; ++row) {
        // The widgets are stored under the finishing index while the grid uses the row: with
        // firstRow 2, the fourth pass puts Contrast, index 9, in grid row 5.
        const int i = kFormOrder[row];
        // Translated here and not in the table, so that each panel gets the wording of its own
        // context.
        const QString text =
            QCoreApplication::translate(context, kRows[i].text ? kRows[i].text : vibranceText);
        check[i] = named(new QCheckBox(parent), kRows[i].check);
        check[i]->setFocusPolicy(Qt::NoFocus);
        slider[i] = LocalControls::slider(parent, kRows[i].slider, -100, 100, 0);
        spinBox[i] = LocalControls::spinBox(parent, kRows[i].spinBox, -100, 100, 0);
        // Matches the unchecked check box. The toggled signal comes only with a change, so the
        // starting state has to be set by hand.
        slider[i]->setEnabled(false);
        spinBox[i]->setEnabled(false);
        mirror(slider[i], spinBox[i]);
        SliderWrapper* s = slider[i];
        SpinBoxWrapper* b = spinBox[i];
        QObject::connect(check[i], &QCheckBox::toggled, s, [s, b](bool on) {
            s->setEnabled(on);
            b->setEnabled(on);
        });
        int column = 0;
        grid->addWidget(check[i], firstRow + row, column++);
        // With labels a row takes four columns, without them three. The lower minimum width undoes
        // half of the fixed width set by slider(): the slider may now shrink to 60 px but still
        // not grow past 136.
        if (labels) {
            check[i]->setFixedSize(16, 16);
            label[i] = named(new QLabel(text, parent), kLabelNames[row]);
            // The name is shown whole on one line; the slider gives way.
            slider[i]->setMinimumWidth(60);
            grid->addWidget(label[i], firstRow + row, column++);
        } else {
            check[i]->setText(text);
        }
        grid->addWidget(slider[i], firstRow + row, column++);
        grid->addWidget(spinBox[i], firstRow + row, column);
    }
}

// Both tables must keep the order of kRows. Index 3, for example, is Blacks in all three; an entry
// out of place would let one row's switch or slider write another adjustment's field.
void FinishingRows::bind(ParamBindings& bindings) const {
    // By finishing index.
    static bool LMVParams::*const kFlags[kFinishingCount] = {
        &LMVParams::bFinishTemp,    &LMVParams::bFinishTint,       &LMVParams::bFinishExposure,
        &LMVParams::bFinishBlacks,  &LMVParams::bFinishShadows,    &LMVParams::bFinishHighlights,
        &LMVParams::bFinishWhites,  &LMVParams::bFinishSaturation, &LMVParams::bFinishVibrancy,
        &LMVParams::bFinishContrast};
    static int32_t LMVParams::*const kValues[kFinishingCount] = {
        &LMVParams::iFinishTemp,    &LMVParams::iFinishTint,       &LMVParams::iFinishExposure,
        &LMVParams::iFinishBlacks,  &LMVParams::iFinishShadows,    &LMVParams::iFinishHighlights,
        &LMVParams::iFinishWhites,  &LMVParams::iFinishSaturation, &LMVParams::iFinishVibrancy,
        &LMVParams::iFinishContrast};
    for (int i = 0; i < kFinishingCount; ++i)
        bindings.bind(check[i], kFlags[i])
            .bind(spinBox[i], slider[i], kValues[i])
            .storedFromSlider()
            .sliderDefault(0);
}

}  // namespace LocalControls
