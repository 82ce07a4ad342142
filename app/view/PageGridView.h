// PageGridView: the cells of the current page, each showing one open image original, corrected
// or both side by side, fitted to the cell or zoomed. The first cell exists from construction on;
// a page of n images uses the first n cells of a columns x rows grid.
#ifndef KESTRUM_PAGEGRIDVIEW_H
#define KESTRUM_PAGEGRIDVIEW_H

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QSharedPointer>
#include <QWidget>

class ImageArea;
class LmvImage;
class PresetManager;
class QGridLayout;
using SharedLmvImage = QSharedPointer<LmvImage>;

// One cell's picture: an ImageArea showing the image original, corrected or split, with the
// cell's own names for the area's modes (the same values).
class PageImageArea : public QWidget {
    Q_OBJECT
public:
    enum ZoomMode { ZoomFree = 0, ZoomFit = 1, ZoomFill = 2 };
    enum DisplayMode { DisplayOriginal = 0, DisplayCorrected = 1, DisplaySplit = 2 };
    enum ViewMode { SingleArea = 0, DoubleArea = 1 };

    explicit PageImageArea(QWidget* parent = nullptr);
    ~PageImageArea() override;

    void setLmvImage(const SharedLmvImage& image);
    SharedLmvImage lmvImage() const { return m_image; }

    ZoomMode zoomMode() const;
    void setZoomMode(ZoomMode mode);
    // Logical pixels per full-resolution pixel.
    float zoom() const;
    void setZoom(float zoom, QPoint viewAnchor);
    void zoomIn(QPoint viewAnchor);
    void zoomOut(QPoint viewAnchor);
    DisplayMode displayMode() const;
    void setDisplayMode(DisplayMode mode);
    ViewMode viewMode() const;
    void setViewMode(ViewMode mode);
    void setWhitesBlacksClipping(bool whites, bool blacks);
    bool whitesClipping() const { return m_whites; }
    bool blacksClipping() const { return m_blacks; }
    void resetPreviewSlider();
    void centerPreviewSlider();
    // The image area that draws the cell.
    ImageArea* imageArea() const { return m_area; }
    // The colour the empty parts of the area are painted with.
    static QColor backgroundColor();

signals:
    void zoomChanged(float zoom);
    void pressed();

private:
    // A press on any of the inner single areas selects the cell.
    void connectPresses();

    ImageArea* m_area;
    SharedLmvImage m_image;
    QList<QMetaObject::Connection> m_pressConnections;
    bool m_whites = false;
    bool m_blacks = false;
};

class PageGridView : public QWidget {
    Q_OBJECT
public:
    using Area = PageImageArea;

    explicit PageGridView(QWidget* parent = nullptr);

    void setPresetManager(PresetManager* manager) { m_presetManager = manager; }
    void displayImages(QList<SharedLmvImage> images, int columns, int rows,
                       PageImageArea::ViewMode viewMode);
    void unloadPage();
    void setCurrentImage(SharedLmvImage image);
    void setZoomMode(PageImageArea::ZoomMode mode);
    void setActiveViewMode(PageImageArea::ViewMode mode) { m_viewMode = mode; }
    PageImageArea::ViewMode activeViewMode() const { return m_viewMode; }
    void toggleZoomLock(bool on) { m_zoomLock = on; }
    bool zoomLock() const { return m_zoomLock; }
    void hideFaceMeshLayers() {}
    void setupFaceLayers() {}
    void setupFaceMeshLayers() {}
    void setVisibleAllQuickCorrectButtons(bool, bool) {}
    void setVisibleActiveItemQuickCorrectButtons(bool, bool) {}

    // The area of the first cell, kept from construction on.
    PageImageArea* firstArea() const { return m_areas.first(); }
    // The area of the active cell; the first cell's while none is active.
    PageImageArea* activeArea() const;
    // The single area of the active cell, or null when no cell is active.
    PageImageArea* activeSingleArea() const;
    int activeIndex() const { return m_activeIndex; }
    // The areas of the cells in use.
    QList<PageImageArea*> imageAreas() const;
    QList<SharedLmvImage> shownImages() const { return m_images; }

signals:
    void requestCurrentImageChange(int indexOnPage, QSharedPointer<LmvImage> image);
    void activeImageAreaChanged(int idxOnPage, PageImageArea* newArea, PageImageArea* oldArea);
    void changed(bool moving);

private:
    void setActiveIndex(int index);

    QGridLayout* m_layout;
    QList<PageImageArea*> m_areas;
    QList<SharedLmvImage> m_images;
    int m_activeIndex = -1;
    PageImageArea::ViewMode m_viewMode = PageImageArea::SingleArea;
    bool m_zoomLock = false;
    PresetManager* m_presetManager = nullptr;
};

#endif
