/*
 * Shows one image with a row of quick-correct buttons, and serves as a cell of a page. Setting an
 * image fills both the image area and the buttons; a click travels the other way as
 * quickCorrectChanged and changes no value here. The buttons themselves hold the numbers, which
 * quickCorrectValue() reads back. Which inner areas exist depends on the view mode of the image
 * area, so they are looked up at each call.
 */
#include "PageItemWidget.h"

#include <QSizePolicy>
#include <algorithm>

#include "DoubleImageArea.h"
#include "Environment.h"
#include "ImageArea.h"
#include "LmvImage.h"
#include "ModifierButton.h"
#include "PagesResources.h"
#include "Preset.h"
#include "SingleImageArea.h"
#include "ui_PageItemWidget.h"

PageItemWidget::PageItemWidget(QWidget* parent) : QWidget(parent), ui(new Ui::PageItemWidgetForm) {
    initPagesResources();
    ui->setupUi(this);
    ui->exposureButton->setVisible(Environment::aiEngine() == nullptr);
    setStyleSheet(pagesStyleSheet());
    ui->imageArea->setDisplayMode(AbstractImageArea::SHOW_SPLIT);
    connectButtons();
}

PageItemWidget::~PageItemWidget() {
    // Frees the form object only; the widgets it set up are children of this one and go with it.
    delete ui;
}

ImageArea* PageItemWidget::imageArea() const {
    return ui->imageArea;
}

// Gives one area, or the original and the corrected one in that order. The pointers hold only
// until the view mode changes, so callers should ask again rather than keep them.
QList<SingleImageArea*> PageItemWidget::singleAreas() const {
    QWidget* inner = ui->imageArea->imageArea();
    if (auto* single = qobject_cast<SingleImageArea*>(inner)) return {single};
    if (auto* twin = qobject_cast<DoubleImageArea*>(inner))
        return {twin->originalArea(), twin->correctedArea()};
    return {};
}

// Null when the view has two areas, so callers must test the result.
SingleImageArea* PageItemWidget::singleArea() const {
    return qobject_cast<SingleImageArea*>(ui->imageArea->imageArea());
}

ModifierButton* PageItemWidget::button(QuickCorrectAction action) const {
    switch (action) {
        case QuickCorrectStrength:
            return ui->strengthButton;
        case QuickCorrectExposure:
            return ui->exposureButton;
        case QuickCorrectRed:
            return ui->redChannelButton;
        case QuickCorrectGreen:
            return ui->greenChannelButton;
        case QuickCorrectBlue:
            return ui->blueChannelButton;
    }
    // Reached only by a value outside the enumeration's cases; the callers that take an action
    // from outside test for null.
    return nullptr;
}

void PageItemWidget::connectButtons() {
    // arg() fills only the lowest marker, so the format becomes "S: %2" and the second marker
    // stays for the value.
    ui->strengthButton->setTextFormat(tr("%1: %2").arg(tr("S")));
    ui->exposureButton->setTextFormat(tr("%1: %2").arg(tr("E")));
    for (ModifierButton* colour :
         {ui->redChannelButton, ui->greenChannelButton, ui->blueChannelButton})
        colour->setTextFormat(QStringLiteral("%2"));
    for (QuickCorrectAction action : {QuickCorrectStrength, QuickCorrectExposure, QuickCorrectRed,
                                      QuickCorrectGreen, QuickCorrectBlue}) {
        ModifierButton* b = button(action);
        connect(b, &ModifierButton::clicked, b,
                [this, action](Qt::MouseButton mouse, Qt::KeyboardModifiers modifiers) {
                    emit quickCorrectChanged(action, mouse, modifiers);
                });
    }
}

void PageItemWidget::setLmvImage(SharedLmvImage image) {
    m_image = image;
    ui->imageArea->setLmvImage(image);
    setQuickCorrectValues(image);
}

void PageItemWidget::setQuickCorrectValues(SharedLmvImage image) {
    // A photograph without a preset (not yet given one, or just unloaded) shows nothing new.
    if (!image || !image->preset()) return;
    const LMVParams* layer = image->preset()->params(0);
    // The strength counts only while its switch is on: a stored 40 with bDynamic off shows 0. The
    // exposure comes from the image rather than from the layer.
    setQuickCorrectValue(QuickCorrectStrength, layer->bDynamic ? layer->iDynamic : 0);
    setQuickCorrectValue(QuickCorrectExposure, image->exposureStrength());
    setQuickCorrectValue(QuickCorrectRed, layer->iDeltaR);
    setQuickCorrectValue(QuickCorrectGreen, layer->iDeltaG);
    setQuickCorrectValue(QuickCorrectBlue, layer->iDeltaB);
}

void PageItemWidget::setQuickCorrectValue(QuickCorrectAction action, int value) {
    ModifierButton* b = button(action);
    if (!b) return;
    // Only exposure is capped, and only upwards: 180 is stored as 150, and quickCorrectValue()
    // then returns 150. The other values pass unchanged.
    b->setValue(action == QuickCorrectExposure ? std::min(value, 150) : value);
}

int PageItemWidget::quickCorrectValue(QuickCorrectAction action) const {
    ModifierButton* b = button(action);
    return b ? b->value().toInt() : 0;
}

void PageItemWidget::setVisibleQuickCorrectButtons(bool visible, bool retainSize) {
    QSizePolicy policy = ui->quickCorrectButtons->sizePolicy();
    // With `retainSize` the hidden row keeps its space, so the image area need not be laid out
    // anew when the buttons come and go.
    policy.setRetainSizeWhenHidden(retainSize);
    ui->quickCorrectButtons->setSizePolicy(policy);
    ui->quickCorrectButtons->setVisible(visible);
}

bool PageItemWidget::quickCorrectButtonsVisible() const {
    // isHidden() tells whether the row itself was hidden; isVisible() would also be false whenever
    // the cell or its window is not on screen.
    return !ui->quickCorrectButtons->isHidden();
}

void PageItemWidget::unloadItem() {
    // Empties the display only. m_image and the numbers on the buttons stay until the next
    // setLmvImage().
    ui->imageArea->setLmvImage(SharedLmvImage());
}
