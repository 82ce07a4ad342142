/*
 * Runs point placing as a toggle: a click, the cancel operation and a final point all go through
 * switchLayerVisibility(). That method adds or removes the layer on the image area, flips
 * m_placing, and then brings the cursor and the cancel operation in line with the flag. Without an
 * image area it changes nothing.
 */
#include "ImagePointSelectionWidget.h"

#include <QApplication>
#include <QCursor>

#include "ImageArea.h"
#include "ImagePointSelectionModel.h"

ImagePointSelectionWidget::ImagePointSelectionWidget(QWidget* parent) : QPushButton(parent) {
    m_model = new ImagePointSelectionModel(this);
    m_model->setPoint(QPointF(0.5, 0.5), true);
    connect(this, &QPushButton::clicked, this, &ImagePointSelectionWidget::switchLayerVisibility);
    connect(m_model, &ImagePointSelectionModel::pointSelected, this,
            &ImagePointSelectionWidget::onPointSelected);
    setupCancelOperation();
}

ImagePointSelectionWidget::~ImagePointSelectionWidget() {
    // The manager was given a raw pointer, so it has to let go before the unique_ptr frees the
    // operation.
    if (m_manager) m_manager->removeOperation(m_cancelOperation.get());
    // Override cursors form one application-wide stack; the shape check avoids popping a cursor
    // that is not a cross.
    if (m_placing && QApplication::overrideCursor() &&
        QApplication::overrideCursor()->shape() == Qt::CrossCursor)
        QApplication::restoreOverrideCursor();
}

void ImagePointSelectionWidget::setImageArea(ImageArea* area) {
    m_area = area;
}

void ImagePointSelectionWidget::setGlobalOpsManager(GlobalOperationsManager* manager) {
    m_manager = manager;
}

void ImagePointSelectionWidget::setSelectedPoint(const QPointF& point) {
    m_model->setPoint(point, true);
}

QPointF ImagePointSelectionWidget::selectedPoint() const {
    return m_model->selectedPoint();
}

void ImagePointSelectionWidget::onPointSelected(QPointF point, bool moving) {
    // Toggling first means that when a final point ends placing, listeners already see isPlacing()
    // as false.
    if (!moving) switchLayerVisibility();
    emit selectedPointChanged(point, moving);
}

void ImagePointSelectionWidget::switchLayerVisibility() {
    if (!m_area) return;
    if (m_placing)
        m_area->removeImagePointSelectionLayer();
    else
        m_area->addImagePointSelectionLayer(m_model);
    // Flipped before the two updates below, since both read it.
    m_placing = !m_placing;
    updateCursor();
    updateCancelOperation();
}

void ImagePointSelectionWidget::updateCursor() {
    const QCursor* current = QApplication::overrideCursor();
    const bool isCross = current && current->shape() == Qt::CrossCursor;
    if (m_placing) {
        if (!isCross) QApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
    } else if (isCross) {
        QApplication::restoreOverrideCursor();
    }
}

void ImagePointSelectionWidget::updateCancelOperation() {
    if (!m_manager) return;
    if (m_placing)
        m_manager->addOperation(m_cancelOperation.get());
    else
        m_manager->removeOperation(m_cancelOperation.get());
}

void ImagePointSelectionWidget::setupCancelOperation() {
    auto operation = std::make_unique<GlobalOperationsManager::GlobalOperation>();
    operation->accept = [] {};
    // Cancelling removes the operation from the manager during its own callback; the object
    // survives because m_cancelOperation still owns it.
    operation->cancel = [this] { switchLayerVisibility(); };
    operation->suspend = [] {};
    operation->resume = [] {};
    m_cancelOperation = std::move(operation);
}
