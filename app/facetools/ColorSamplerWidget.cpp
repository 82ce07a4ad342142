/*
 * Keeps the list's current row, the chip and the stored colour in step. A user's click goes
 * through pick, which announces the colour, while setCurrentRow and setCurrentColor change the
 * same state silently. setColors builds the model whose background role holds each colour, and
 * both the delegate and swatchColor read it from there.
 */
#include "ColorSamplerWidget.h"

#include <QStandardItemModel>

#include "ColorSamplerDelegate.h"
#include "ui_ColorSamplerWidget.h"

namespace {

QColor swatchColor(const QModelIndex& index) {
    return index.data(Qt::BackgroundRole).value<QBrush>().color();
}

}  // namespace

ColorSamplerWidget::ColorSamplerWidget(QWidget* parent)
    : QWidget(parent),
      m_ui(std::make_unique<Ui::ColorSamplerWidget>()),
      m_delegate(std::make_unique<ColorSamplerDelegate>(nullptr)) {
    m_ui->setupUi(this);
    m_ui->showButton->setArrowType(Qt::LeftArrow);
    m_ui->colorList->hide();
    m_ui->colorList->setItemDelegate(m_delegate.get());
    m_ui->colorList->setEditTriggers(QAbstractItemView::NoEditTriggers);

    connect(m_ui->showButton, &QToolButton::clicked, this, [this](bool on) {
        m_ui->colorList->setVisible(on);
        m_ui->showButton->setArrowType(on ? Qt::DownArrow : Qt::LeftArrow);
    });
    // The chip passes its click on to the arrow button, so both share one open or closed state.
    connect(m_ui->currentColorLabel, &QPushButton::clicked, m_ui->showButton, &QToolButton::click);
    connect(m_ui->colorList, &QListView::clicked, this, &ColorSamplerWidget::pick);
}

ColorSamplerWidget::~ColorSamplerWidget() = default;

void ColorSamplerWidget::pick(const QModelIndex& index) {
    const QColor color = swatchColor(index);
    setButtonColor(m_ui->showButton, color);
    // Stored before the signal so that slots read the new colour. Selecting the row comes last, so
    // the clicked swatch ends up current even if a slot called setCurrentColor.
    m_currentColor = color;
    emit currentColorChanged(color);
    setCurrentRow(index.row());
}

void ColorSamplerWidget::setColors(const QList<QColor>& colors, const QStringList& names) {
    auto* model = new QStandardItemModel(this);
    for (int i = 0; i < colors.size(); ++i) {
        auto* item = new QStandardItem;
        item->setData(QBrush(colors[i]), Qt::BackgroundRole);
        // Colours beyond the end of the names get an empty text, for which the delegate draws
        // nothing; surplus names are not shown.
        item->setData(i < names.size() ? names[i] : QString(), Qt::DisplayRole);
        item->setData(QSize(38, 38), Qt::SizeHintRole);
        model->appendRow(item);
    }
    // setModel deletes neither the old model nor the old selection model, so both are fetched
    // first and deleted after the switch. The parent check limits this to models made here.
    QAbstractItemModel* oldModel = m_ui->colorList->model();
    QItemSelectionModel* oldSelection = m_ui->colorList->selectionModel();
    m_ui->colorList->setModel(model);
    delete oldSelection;
    if (oldModel && oldModel->parent() == this) delete oldModel;
    m_colors = colors;
    m_names = names;
}

int ColorSamplerWidget::currentRow() const {
    return m_ui->colorList->currentIndex().row();
}

QListView* ColorSamplerWidget::listView() const {
    return m_ui->colorList;
}

void ColorSamplerWidget::setButtonColor(QToolButton* button, const QColor& color) {
    m_ui->currentColorLabel->setStyleSheet(
        QStringLiteral("background-color: rgb(%1, %2, %3); border-radius:4px")
            .arg(color.red())
            .arg(color.green())
            .arg(color.blue()));
    m_ui->currentColorLabel->update();
    if (button) button->update();
}

void ColorSamplerWidget::setCurrentColor(QColor color) {
    // QColor equality includes the colour model: an HSV colour never equals an RGB swatch.
    if (color == m_currentColor) return;
    // No swatch is searched for, so the row is cleared even when the new colour equals one in the
    // list.
    m_ui->colorList->setCurrentIndex(QModelIndex());
    setButtonColor(m_ui->showButton, color);
    m_currentColor = color;
}

void ColorSamplerWidget::setCurrentRow(int index) {
    const QAbstractItemModel* model = m_ui->colorList->model();
    // Before the first setColors there is no model; the invalid index then clears the selection,
    // just as a row out of range does.
    const QModelIndex item = model ? model->index(index, 0) : QModelIndex();
    m_ui->colorList->setCurrentIndex(item);
    const QColor color = item.isValid() ? swatchColor(item) : QBrush().color();
    setButtonColor(m_ui->showButton, color);
    m_currentColor = color;
}
