// SingleImageArea: the graphics view that draws one photograph: original, corrected or both
// split by a movable line; zoom by steps, fit, fill, wheel, pinch and double-click; clipping
// warnings; the editing layers; the one-shot screen eyedropper. Scene coordinates are view
// space (one unit per full-resolution pixel); the view's transform is a scale by the zoom.
#ifndef KESTRUM_SINGLEIMAGEAREA_H
#define KESTRUM_SINGLEIMAGEAREA_H

#include <QFutureWatcher>
#include <QGraphicsView>
#include <QImage>
#include <QList>
#include <QMetaObject>
#include <QVector>
#include <functional>

#include "AbstractImageArea.h"

class ImageItem;
class FDFacesLayer;
class FaceMeshLayer;
class ImagePointSelectionLayer;
class ItemClipper;
class QLMVParams;
class QGraphicsItem;
class SFBFacesLayer;
class QGraphicsScene;
class QPanGesture;
class QPinchGesture;
class QTouchEvent;
class SplitView;

class SingleImageArea : public QGraphicsView, public AbstractImageArea {
    Q_OBJECT
    Q_INTERFACES(AbstractImageArea)
public:
    explicit SingleImageArea(QWidget* parent = nullptr);
    ~SingleImageArea() override;

    QRectF shownRegion() override { return m_shownRegion; }
    float zoom() const override { return m_zoom; }
    ZoomMode zoomMode() const override { return m_zoomMode; }
    DisplayMode displayMode() const override { return m_displayMode; }
    OverlayTarget overlayTarget() const { return m_overlayTarget; }
    void setCenterOn(const QPointF& center) override;
    double sliderPosition() const override;
    void setSliderPosition(double pos) override;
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
    ImageModel* imageModel() const override { return m_model; }
    void setSFBFacesModel(SFBFacesModel* model) override;
    SFBFacesModel* sfbFacesModel() const override { return m_facesModel; }
    void centerPreviewSlider() override;
    void resetPreviewSlider() override;
    void set_SliderType(bool horizontal) override;

    void setSelectiveColorMode(bool armed) { m_eyedropperArmed = armed; }
    bool isSelectiveColorMode() const { return m_eyedropperArmed; }
    bool isSplitHorizontal() const;
    bool useFullResImage() const;
    QRectF regionToRelativeCoordinates(const QRectF& region) const;
    QRectF regionFromRelativeCoordinates(const QRectF& relative) const;
    QColor grabScreenColor(const QPoint& globalPos, int width, int height);
    QColor pickScreenColor();
    bool pinchTriggered(QPinchGesture* gesture);
    bool panTriggered(QPanGesture* gesture);

    // Read by tests and by the views built on this one.
    SharedLmvImage lmvImage() const { return m_image; }
    float fitZoom() const { return m_fitZoom; }
    float minimumZoom() const { return m_minimumZoom; }
    float maximumZoom() const { return m_maximumZoom; }
    const QVector<float>& zoomSteps() const { return m_zoomSteps; }
    double devicePixelRatioUsed() const { return m_dpr; }
    bool showsWhitesClipping() const { return m_showWhites; }
    bool showsBlacksClipping() const { return m_showBlacks; }
    QImage whitesOverlay() const { return m_whitesOverlay; }
    QImage blacksOverlay() const { return m_blacksOverlay; }
    ImageItem* originalItem() const { return m_originalItem; }
    ImageItem* editedItem() const { return m_editedItem; }
    SplitView* splitView() const { return m_splitView; }
    ItemClipper* clipper() const { return m_clipper; }
    // The layers over the original (index 0) and over the corrected picture (index 1).
    FDFacesLayer* faceDetectionLayer(int index) const;
    FaceMeshLayer* faceMeshLayer(int index) const;
    SFBFacesLayer* facesLayer(int index) const;
    ImagePointSelectionLayer* pointSelectionLayer(int index) const { return m_pointLayers[index]; }

    // The mask preview's request: cancelled (new area, after a hide), finished (armed, no job)
    // or in flight.
    enum class MaskRequest { Cancelled, Finished, InFlight };
    MaskRequest maskRequest() const { return m_maskRequest; }
    bool maskRequestedAgain() const { return m_maskRequestedAgain; }
    // Renders the masks of the two graduated-filter layers of a parameter stack for a document
    // on a pool thread: [layer 1, layer 2], null images when the document has no platform or
    // the platform fails. Tests replace it; an empty function restores the platform's.
    using MaskRenderer =
        std::function<QVector<QImage>(const SharedLmvImage& image, QLMVParams* stack)>;
    static void setMaskRenderer(MaskRenderer renderer);

signals:
    void sceneRegionChanged(QRectF sceneRegion);
    void shownRegionChanged(const QRectF& imageRegion);
    void zoomChanged(float zoom);
    void zoomModeChanged(AbstractImageArea::ZoomMode mode);
    void sliderPositionChanged(double pos);
    void imageAreaSelected(SingleImageArea* selection);
    void editedLowResUpdated(SharedLmvImage image);
    void originalImageChanged(QImage image);
    void colorSelected(int hue, int saturation, int lightness);

public slots:
    void setShownRegion(const QRectF& imageRegion) override;
    void setShownRegionParams(const QRectF& sceneRegion);
    void setZoom(float zoom, QPoint viewAnchor) override;
    void setZoom(float zoom) { setZoom(zoom, QPoint()); }
    void enableWheelEvents(bool enabled) override { m_wheelEnabled = enabled; }
    void enableWheelEvents() { enableWheelEvents(true); }
    bool handleTouchEvent(QTouchEvent* event);
    void zoomIn(QPoint viewAnchor) override;
    void zoomIn() { zoomIn(QPoint()); }
    void zoomOut(QPoint viewAnchor) override;
    void zoomOut() { zoomOut(QPoint()); }
    void setZoomMode(AbstractImageArea::ZoomMode mode) override;
    void setLmvImage(SharedLmvImage image) override;
    void setDisplayMode(AbstractImageArea::DisplayMode mode) override;
    void setOverlayTarget(AbstractImageArea::OverlayTarget target) override;
    void setWhitesBlacksClipping(bool bShowWhitesClipping, bool bShowBlacksClipping) override;
    void cropChange();
    void imageTransformChange();
    void updateImages(LmvImage::ImageTypes changes);
    void hideImageMask();
    void showImageMask();

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Gestures, touches and double-clicks, whether they reach the view or its viewport.
    bool handleViewEvent(QEvent* event, bool* handled);
    // Takes the pictures, the split view and the clipper out of the scene and apart.
    void detachItems();
    void applyDisplayMode();
    void calculateMinimumZoom();
    void updateScale();
    void updateRegionShown();
    void applyZoomToItems();
    void updateSize();
    void updateOriginalImage(LmvImage::ImageTypes changes);
    void updateEditedImage(LmvImage::ImageTypes changes);
    // Until the corrected preview exists, the corrected picture's place shows the original.
    void showOriginalUntilCorrected();
    void rebuildOverlays();
    void applyOverlays();
    void toggleVisibility(bool visible);
    void pinchZoom(QPinchGesture* gesture);
    void removeLayers(QGraphicsItem* (&layers)[2]);
    QList<ImageItem*> selectedPictures() const;
    // Calls make for each picture the display mode selects: index 0 the original, 1 the
    // corrected picture.
    void forSelectedPictures(const std::function<void(int index, ImageItem* picture)>& make) const;
    QSizeF fullResSize() const;

    ImageModel* m_model = nullptr;
    QRectF m_shownRegion{0, 0, 0, 0};
    float m_zoom = 1.0f;
    float m_rememberedZoom = 1.0f;
    bool m_wheelEnabled = true;
    SharedLmvImage m_image;
    SFBFacesModel* m_facesModel = nullptr;
    QImage m_whitesOverlay;
    QImage m_blacksOverlay;
    ZoomMode m_zoomMode = ZOOM_FIT;
    DisplayMode m_displayMode = SHOW_SPLIT;
    float m_fitZoom = 0;
    bool m_leftButtonHeld = false;
    QGraphicsScene* m_scene;
    SplitView* m_splitView;
    ItemClipper* m_clipper;
    ImageItem* m_originalItem;
    ImageItem* m_editedItem;
    OverlayTarget m_overlayTarget = OVERLAY_EDITED;
    bool m_showWhites = false;
    bool m_showBlacks = false;
    double m_dpr = 1.0;
    // Face layers (detection rectangles, mesh, editable faces) and point pickers, over the
    // original and over the corrected picture.
    QGraphicsItem* m_fdLayers[2] = {nullptr, nullptr};
    QGraphicsItem* m_meshLayers[2] = {nullptr, nullptr};
    QGraphicsItem* m_sfbLayers[2] = {nullptr, nullptr};
    ImagePointSelectionLayer* m_pointLayers[2] = {nullptr, nullptr};
    bool m_eyedropperArmed = false;
    QVector<float> m_zoomSteps;
    float m_minimumZoom = 0.04f;
    float m_maximumZoom = 8.0f;

    QList<QMetaObject::Connection> m_imageConnections;
    QList<QMetaObject::Connection> m_modelConnections;
    // The mask preview.
    void maskJobFinished(QFutureWatcher<QVector<QImage>>* watcher);
    MaskRequest m_maskRequest = MaskRequest::Cancelled;
    bool m_maskRequestedAgain = false;
    QFutureWatcher<QVector<QImage>>* m_maskWatcher = nullptr;
    QMetaObject::Connection m_splitConnection;
};

#endif
