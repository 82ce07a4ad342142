/*
 * Turns the inherited swatch list into a wrapping grid of fixed width and fills it with a fixed
 * palette.
 */
#include "BlushWidget.h"

#include <QListView>

BlushWidget::BlushWidget(QWidget* parent) : ColorSamplerWidget(parent) {
    QListView* list = listView();
    list->setFlow(QListView::LeftToRight);
    list->setWrapping(true);
    list->setResizeMode(QListView::Adjust);
    list->setSpacing(0);
    list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // 153 pixels hold four 38-pixel swatches a row.
    list->setFixedWidth(153);
    QList<QColor> colors;
    // The values carry no alpha byte; QColor ignores alpha when built from a QRgb, so the swatches
    // are opaque.
    for (QRgb rgb : {0xE3815C, 0xDF8F76, 0xE88774, 0xCB8878, 0xBD6966, 0xD17E76, 0xCF7F83, 0xE57EBD,
                     0x996955, 0xAC3869, 0xF97783, 0xE4789A})
        colors << QColor(rgb);
    setColors(colors);
}
