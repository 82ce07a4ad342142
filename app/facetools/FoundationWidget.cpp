/*
 * Lays the swatches out as one unwrapped column and gives the base picker five colours and five
 * names paired by position, so row 4 is the one MakeupWidget treats as custom.
 */
#include "FoundationWidget.h"

#include <QListView>

FoundationWidget::FoundationWidget(QWidget* parent) : ColorSamplerWidget(parent) {
    QListView* list = listView();
    list->setFlow(QListView::TopToBottom);
    list->setWrapping(false);
    list->setResizeMode(QListView::Adjust);
    list->setSpacing(0);
    list->setFixedSize(153, 206);
    setColors({QColor(0xF6, 0xD5, 0xD3), QColor(0xD6, 0x9B, 0x92), QColor(0xFC, 0x88, 0x6E),
               QColor(0xB0, 0x54, 0x49), QColor(0xE4, 0x90, 0x70)},
              {tr("White"), tr("Pale"), tr("Warm"), tr("Tan"), tr("Foundation")});
}
