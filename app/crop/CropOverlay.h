// CropOverlay: the interactive crop frame, a transparent widget over the widget that shows the
// photograph. The photograph is taken to fill that widget's size minus 5 pixels, centred. The
// user draws, moves, resizes (freely or at a fixed ratio), wheel-scales and arrow-nudges the
// frame, which never leaves the photograph (turned by the straightening angle); the frame is
// read back in fractions of the photograph. It keeps covering that widget when the widget
// scrolls or resizes.
#ifndef KESTRUM_CROPOVERLAY_H
#define KESTRUM_CROPOVERLAY_H

#include <QImage>
#include <QPolygon>
#include <QWidget>

#include "RectFrame.h"
#include "TransformModel.h"

class CropOverlay : public QWidget {
    Q_OBJECT
public:
    enum FrameStyle { GridFrame = 0, ThirdsFrame = 1, GoldenRatioFrame = 2, GoldenSpiralFrame = 3 };
    Q_ENUM(FrameStyle)

    // With drawImage the overlay paints the photograph itself (setImage).
    CropOverlay(QWidget* parent, bool drawImage);

    void setFreeResizeMode();
    bool isFreeResizeMode() const { return !m_aspectMode; }
    bool isAspectResizeMode() const { return m_aspectMode; }
    // Keeps width / height at ratio; a frame of another ratio becomes the largest centred one.
    void setAspectRatioMode(double ratio);
    void setFrameStyle(FrameStyle style);
    FrameStyle frameStyle() const { return m_frameStyle; }

    // The crop rectangle in fractions of the photograph.
    RectFrame getCropRect();

    void setTransformModel(const TransformModel& model);
    void setAngle45(double angle);
    void setImage(const QImage& image);

    // Where the photograph and the frame lie in the overlay's pixels.
    QRectF imageRect() const { return m_imageRect; }
    QRectF cropRectInPixels() const { return m_cropRect; }
    double aspectRatio() const { return m_aspectRatio; }

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void resetCrop();
    void setMaxCropSize(QSizeF maxSize);
    void setCropRect(RectFrame newCropRect);

signals:
    void resizeFinished();

protected:
    bool event(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    float angle() const { return m_transformModel.rotationAngle45(); }
    void resetRule();
    void layoutRule();
    void adjustCropFrameToImageRotation();
    void updateImageRect();
    QPolygon straightenedImage() const;
    QPointF getLineAndImageIntersectionPoint(QPointF p1, QPointF p2) const;
    QRectF getBoundedCropRect(QRectF from, QRectF to) const;
    void setFrame(const QRectF& frame);

    void startFreeResize(QPointF p);
    void startCornerResize(QPointF p);
    void startSideResize(QPointF p);
    void giveEmptyFrameASize();
    void panTo(QPointF p);
    void freeResizeTo(QPointF p);
    void cornerResizeTo(QPointF p);
    void sideResizeTo(QPointF p);

    void paintImage();
    void paintDimming();
    void paintGuides();
    void paintOutline();
    void paintHandles();

    bool m_drawImage;
    QImage m_image;
    TransformModel m_transformModel;
    QSizeF m_maxCropSize{1, 1};
    QRectF m_area{0, 0, 1, 1};
    RectFrame m_imageRect{QRectF(0, 0, 1, 1)};
    RectFrame m_cropRect{QRectF(0, 0, 1, 1)};
    QRectF m_referenceFrame{0, 0, 1, 1};
    FrameStyle m_frameStyle = ThirdsFrame;
    bool m_pressed = false;
    bool m_panning = false;
    bool m_freeResizing = false;
    bool m_leftEdge = false, m_rightEdge = false, m_topEdge = false, m_bottomEdge = false;
    bool m_aspectMode = false;
    bool m_sideResizing = false;
    double m_aspectRatio = 1.0;
    bool m_horizontalSide = false;
    bool m_cornerResizing = false;
    QPointF m_dragStart;
    QRectF m_rectAtDragStart{0, 0, 0, 0};
    QPointF m_anchor;
    QPointF m_rotationCentre;
};

#endif
