// AbstractImageArea: the interface through which the program drives a view of one photograph.
// It is not a QObject: every implementation derives from a Qt widget first and from this class
// second, declares the signals below as Qt signals and answers qt_metacast("AbstractImageArea").
#ifndef KESTRUM_ABSTRACTIMAGEAREA_H
#define KESTRUM_ABSTRACTIMAGEAREA_H

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>

#include "LmvImage.h"

class ImageModel;
class ImagePointSelectionModel;
class SFBFacesModel;

class AbstractImageArea {
public:
    enum ZoomMode : qint32 { ZOOM_FREE = 0, ZOOM_FIT = 1, ZOOM_FILL = 2 };
    enum DisplayMode : qint32 { SHOW_ORIGINAL = 0, SHOW_EDITED = 1, SHOW_SPLIT = 2 };
    enum OverlayTarget : qint32 { OVERLAY_ORIGINAL = 0, OVERLAY_EDITED = 1 };

    virtual ~AbstractImageArea() = default;

    // Visible part of the crop rectangle, view space.
    virtual QRectF shownRegion() = 0;
    virtual float zoom() const = 0;
    virtual void enableWheelEvents(bool enabled = true) = 0;
    virtual ZoomMode zoomMode() const = 0;
    virtual DisplayMode displayMode() const = 0;
    // `center` is in image space.
    virtual void setCenterOn(const QPointF& center) = 0;
    // -1 when there is no split line.
    virtual double sliderPosition() const { return -1; }
    virtual void setSliderPosition(double pos) { Q_UNUSED(pos); }
    virtual void addSFBLayer() = 0;
    virtual void removeSFBLayer() = 0;
    virtual void addFDLayer() = 0;
    virtual void removeFDLayer() = 0;
    virtual void addFaceMeshLayer() = 0;
    virtual void removeFaceMeshLayer() = 0;
    // Image space in and out.
    virtual QRect regionLimitedToMaxZoom(const QRect& region) = 0;
    virtual void addImagePointSelectionLayer(ImagePointSelectionModel* model) = 0;
    virtual void removeImagePointSelectionLayer() = 0;
    virtual void setImageModel(ImageModel* model) = 0;
    virtual ImageModel* imageModel() const = 0;
    virtual void setSFBFacesModel(SFBFacesModel* model) = 0;
    virtual SFBFacesModel* sfbFacesModel() const = 0;

    // Signals of every implementation.
    virtual void shownRegionChanged(const QRectF& imageRegion) = 0;
    virtual void zoomChanged(float zoom) = 0;
    virtual void zoomModeChanged(AbstractImageArea::ZoomMode mode) = 0;
    virtual void sliderPositionChanged(double pos) = 0;
    virtual void originalImageChanged(QImage image) = 0;

    virtual void setShownRegion(const QRectF& imageRegion) = 0;
    virtual void setZoom(float zoom, QPoint viewAnchor = QPoint()) = 0;
    virtual void zoomIn(QPoint viewAnchor = QPoint()) = 0;
    virtual void zoomOut(QPoint viewAnchor = QPoint()) = 0;
    virtual void setZoomMode(AbstractImageArea::ZoomMode mode) = 0;
    virtual void setDisplayMode(AbstractImageArea::DisplayMode mode) = 0;
    virtual void setOverlayTarget(AbstractImageArea::OverlayTarget target) = 0;
    virtual void setLmvImage(SharedLmvImage image) = 0;
    virtual void centerPreviewSlider() {}
    virtual void resetPreviewSlider() {}
    virtual void set_SliderType(bool horizontal) { Q_UNUSED(horizontal); }
    virtual void setWhitesBlacksClipping(bool bShowWhitesClipping, bool bShowBlacksClipping) = 0;
};

#define AbstractImageArea_iid "AbstractImageArea"
Q_DECLARE_INTERFACE(AbstractImageArea, AbstractImageArea_iid)
Q_DECLARE_METATYPE(AbstractImageArea::ZoomMode)
Q_DECLARE_METATYPE(AbstractImageArea::DisplayMode)
Q_DECLARE_METATYPE(AbstractImageArea::OverlayTarget)

#endif
