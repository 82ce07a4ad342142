// DoubleImageArea: the original and the corrected picture of one document in two single areas,
// side by side or one above the other, kept showing the same region at the same zoom.
#ifndef KESTRUM_DOUBLEIMAGEAREA_H
#define KESTRUM_DOUBLEIMAGEAREA_H

#include <QWidget>

#include "AbstractImageArea.h"

// Two picture halves act as one image area: callers use the AbstractImageArea interface, the
// original half answers for the pair, and keepInStep carries its region and zoom over to the
// corrected half. A region change in the corrected half travels back the same way.
class SingleImageArea;

class DoubleImageArea : public QWidget, public AbstractImageArea {
    Q_OBJECT
    Q_INTERFACES(AbstractImageArea)
public:
    explicit DoubleImageArea(QWidget* parent = nullptr);

    QRectF shownRegion() override;
    float zoom() const override;
    ZoomMode zoomMode() const override;
    // Reported as split although there is no split line: sliderPosition is not overridden and
    // keeps the interface's -1.
    DisplayMode displayMode() const override { return SHOW_SPLIT; }
    void setCenterOn(const QPointF& center) override;
    void addSFBLayer() override;
    void removeSFBLayer() override;
    void addFDLayer() override;
    void removeFDLayer() override;
    void addFaceMeshLayer() override;
    void removeFaceMeshLayer() override;
    QRect regionLimitedToMaxZoom(const QRect& region) override;
    void addImagePointSelectionLayer(ImagePointSelectionModel* model) override;
    void removeImagePointSelectionLayer() override;
    void setImageModel(ImageModel* model) override;
    ImageModel* imageModel() const override;
    void setSFBFacesModel(SFBFacesModel* model) override;
    SFBFacesModel* sfbFacesModel() const override;

    SingleImageArea* originalArea() const { return m_original; }
    SingleImageArea* correctedArea() const { return m_corrected; }
    bool isStacked() const { return m_stacked; }

signals:
    // The bodies moc generates for these signals implement the interface's pure virtual functions,
    // so the signatures must match those in AbstractImageArea.
    void shownRegionChanged(const QRectF& imageRegion);
    void zoomChanged(float zoom);
    void zoomModeChanged(AbstractImageArea::ZoomMode mode);
    void sliderPositionChanged(double pos);
    void originalImageChanged(QImage image);

public slots:
    void setShownRegion(const QRectF& imageRegion) override;
    void setZoom(float zoom, QPoint viewAnchor) override;
    // The override above has no default anchor, so this overload serves calls without one and
    // passes a null point.
    void setZoom(float zoom) { setZoom(zoom, QPoint()); }
    void zoomIn(QPoint viewAnchor) override;
    void zoomIn() { zoomIn(QPoint()); }
    void zoomOut(QPoint viewAnchor) override;
    void zoomOut() { zoomOut(QPoint()); }
    void setZoomMode(AbstractImageArea::ZoomMode mode) override;
    // Ignored, because the constructor fixes one half to SHOW_ORIGINAL and the other to
    // SHOW_EDITED.
    void setDisplayMode(AbstractImageArea::DisplayMode) override {}
    void setOverlayTarget(AbstractImageArea::OverlayTarget target) override;
    void setLmvImage(SharedLmvImage image) override;
    void setWhitesBlacksClipping(bool bShowWhitesClipping, bool bShowBlacksClipping) override;
    void enableWheelEvents(bool enabled) override;

private:
    void keepInStep(SingleImageArea* from, SingleImageArea* to);

    // Both halves have this widget as parent, so Qt deletes them with it.
    SingleImageArea* m_original;
    SingleImageArea* m_corrected;
    // True while one half is set from the other or both receive a document or model; keepInStep
    // then does nothing.
    bool m_synchronising = false;
    // Settled in the constructor; another orientation takes a new DoubleImageArea.
    bool m_stacked = false;
};

#endif
