// ImagePointSelectionWidget: a push button that switches point placing on the active image area
// on and off. While placing, the area shows the point layers, the cursor is a cross and Escape
// (through the global operations manager) ends placing; a released point ends it by itself.
#ifndef KESTRUM_IMAGEPOINTSELECTIONWIDGET_H
#define KESTRUM_IMAGEPOINTSELECTIONWIDGET_H

#include <QPointer>
#include <QPushButton>
#include <memory>

#include "GlobalOperationsManager.h"

class ImageArea;
class ImagePointSelectionModel;

class ImagePointSelectionWidget : public QPushButton {
    Q_OBJECT
public:
    explicit ImagePointSelectionWidget(QWidget* parent = nullptr);
    ~ImagePointSelectionWidget() override;

    void setImageArea(ImageArea* area);
    void setGlobalOpsManager(GlobalOperationsManager* manager);
    void setSelectedPoint(const QPointF& point);
    QPointF selectedPoint() const;
    bool isPlacing() const { return m_placing; }
    ImagePointSelectionModel* model() const { return m_model; }

public slots:
    void switchLayerVisibility();

signals:
    void selectedPointChanged(QPointF point, bool moving);

private:
    void onPointSelected(QPointF point, bool moving);
    void updateCursor();
    void updateCancelOperation();
    void setupCancelOperation();

    ImageArea* m_area = nullptr;
    ImagePointSelectionModel* m_model = nullptr;
    bool m_placing = false;
    QPointer<GlobalOperationsManager> m_manager;
    std::unique_ptr<GlobalOperationsManager::GlobalOperation> m_cancelOperation;
};

#endif
