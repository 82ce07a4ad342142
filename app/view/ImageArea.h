// ImageArea: the widget placed in the page layouts. It forwards the image area interface to an
// inner SingleImageArea or DoubleImageArea, remembers what must survive a change of view mode,
// and shows a busy spinner while its document loads, or the file's name and the reason when its
// file cannot be read.
#ifndef KESTRUM_IMAGEAREA_H
#define KESTRUM_IMAGEAREA_H

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include "AbstractImageArea.h"
#include "ImagePointSelectionModel.h"

// Callers hold on to one ImageArea while setViewMode swaps the area inside it, so connections
// belong on this widget and not on the inner one. The members below fall into two groups: state
// that is applied again to each new inner area, and pointers to child widgets that are replaced
// with it. Setting a document ties the spinner and the failure label to its signals until the next
// document is set.
class QLabel;
class WaitingSpinnerWidget;

class ImageArea : public QWidget, public AbstractImageArea {
    Q_OBJECT
    Q_INTERFACES(AbstractImageArea)
public:
    enum ViewMode : qint32 { VIEW_SINGLE = 0, VIEW_DOUBLE = 1 };
    Q_ENUM(ViewMode)

    explicit ImageArea(QWidget* parent = nullptr);

    QRectF shownRegion() override;
    float zoom() const override;
    void enableWheelEvents(bool enabled = true) override;
    ZoomMode zoomMode() const override;
    DisplayMode displayMode() const override;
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
    ImageModel* imageModel() const override;
    void setSFBFacesModel(SFBFacesModel* model) override;
    SFBFacesModel* sfbFacesModel() const override;

    // The inner area; in the double view this is the double view itself.
    QWidget* imageArea() const;
    // Valid only until the next rebuild by setViewMode, which deletes the area; the same goes for
    // the spinner and failure label returned below.
    AbstractImageArea* innerArea() const { return m_inner; }
    ViewMode viewMode() const { return m_viewMode; }
    QImage image(LmvImage::ImageType type) const;
    // Runs or stops the spinner by hand, whatever the load status of the document.
    void showLoading(bool show);
    WaitingSpinnerWidget* spinner() const { return m_spinner; }
    // Names the file and why it cannot be read; hidden while the document is readable.
    QLabel* failureLabel() const { return m_failureLabel; }
    SharedLmvImage lmvImage() const { return m_image; }

signals:
    // Region and zoom signals are relayed from the inner area by connectSignals.
    void shownRegionChanged(const QRectF& imageRegion);
    void zoomChanged(float zoom);
    void zoomModeChanged(AbstractImageArea::ZoomMode mode);
    void viewModeChanged(ImageArea::ViewMode mode);
    void sliderPositionChanged(double pos);
    void originalImageChanged(QImage image);
    // Carries true when the spinner is about to start and false when it is about to stop.
    void spinerChangedStatus(bool status);

public slots:
    void setShownRegion(const QRectF& imageRegion) override;
    void setZoom(float zoom, QPoint viewAnchor) override;
    // Serves calls without an anchor, since the override above declares no default; zoomIn and
    // zoomOut are paired in the same way.
    void setZoom(float zoom) { setZoom(zoom, QPoint()); }
    void zoomIn(QPoint viewAnchor) override;
    void zoomIn() { zoomIn(QPoint()); }
    void zoomOut(QPoint viewAnchor) override;
    void zoomOut() { zoomOut(QPoint()); }
    void setZoomMode(AbstractImageArea::ZoomMode mode) override;
    void setLmvImage(SharedLmvImage image) override;
    void setWhitesBlacksClipping(bool bShowWhitesClipping, bool bShowBlacksClipping) override;
    // Asking for VIEW_DOUBLE again is not a no-op: the view is rebuilt and may change its
    // orientation.
    void setViewMode(ImageArea::ViewMode mode);
    void setDisplayMode(AbstractImageArea::DisplayMode mode) override;
    void setOverlayTarget(AbstractImageArea::OverlayTarget target) override;
    void resetPreviewSlider() override;
    void centerPreviewSlider() override;
    void set_SliderType(bool horizontal) override;

protected:
    // Keeps the failure label, which no layout manages, fitted to the widget.
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void onImageLoadStatusChanged(LmvImage::LoadStatus status);

private:
    void connectSignals();
    void initSpinner();
    void initFailureLabel();
    void updateFailure();
    void setSpinnerRunning(bool running);
    QWidget* innerWidget() const;

    // Shared with the inner area; null until a document is set.
    SharedLmvImage m_image;
    ViewMode m_viewMode = VIEW_SINGLE;
    // Handed to the first inner area in the constructor and to each later one in setViewMode.
    OverlayTarget m_overlayTarget = OVERLAY_EDITED;
    // The same object as the child widget in the layout, seen through its interface. Qt's parent
    // ownership deletes it, so this pointer must be cleared or replaced with it.
    AbstractImageArea* m_inner = nullptr;
    bool m_showWhites = false;
    bool m_showBlacks = false;
    // The layer flags record what was added through this widget and not yet removed.
    bool m_sfbLayerShown = false;
    bool m_fdLayerShown = false;
    bool m_pointLayerShown = false;
    // Not owned; becomes null by itself if the model is destroyed before the next change of view
    // mode.
    QPointer<ImagePointSelectionModel> m_pointModel;
    WaitingSpinnerWidget* m_spinner = nullptr;
    // Handles to the three connections with m_image, kept so that exactly these can be cut when
    // the document changes.
    QMetaObject::Connection m_statusConnection;
    QMetaObject::Connection m_errorConnection;
    QMetaObject::Connection m_correctionErrorConnection;
    QLabel* m_failureLabel = nullptr;
};

#endif
