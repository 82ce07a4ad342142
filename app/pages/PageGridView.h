// PageGridView: the current page of open photographs as a grid of cells (PageItemWidget). One
// cell is active: it shows the current photograph, is outlined on a page of several cells and is
// the one whose image area the main window follows. The page keeps the shown region and the
// split divider of every cell in step with the active cell while its zoom lock is on, relays
// the cells' quick-correct clicks (making the clicked cell current first) and shows the colour
// balance of the active cell as a parameter panel.
#ifndef KESTRUM_PAGEGRIDVIEW_H
#define KESTRUM_PAGEGRIDVIEW_H

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QSharedPointer>
#include <QTimer>
#include <QWidget>

#include "AbstractImageArea.h"
#include "ImageArea.h"
#include "LMVParamsFill.h"
#include "QuickCorrectAction.h"

class LmvImage;
class PageItemWidget;
class PresetManager;
class QGridLayout;
class SingleImageArea;
using SharedLmvImage = QSharedPointer<LmvImage>;

class PageGridView : public QWidget, public LMVParamsFill {
    Q_OBJECT
public:
    explicit PageGridView(QWidget* parent = nullptr);
    ~PageGridView() override;

    void constructPageItems(int nrColumns, int nrRows, ImageArea::ViewMode viewMode);
    void setActivePageItem(int idxOnPage, bool firstCall);

    QList<PageItemWidget*> pageItems() const { return m_items; }
    PageItemWidget* activePageItem() const { return m_activeItem; }
    int activeIndex() const { return m_items.indexOf(m_activeItem); }
    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    QList<SharedLmvImage> shownImages() const { return m_images; }
    SingleImageArea* activeSingleArea() const;
    QList<ImageArea*> imageAreas() const;

    void setZoomMode(AbstractImageArea::ZoomMode mode);
    void toggleZoomLock(bool on) { m_zoomLock = on; }
    bool zoomLock() const { return m_zoomLock; }
    void setActiveViewMode(ImageArea::ViewMode mode);
    void setQuickCorrectValue(QuickCorrectAction action, int value);

    void fillParams(QLMVParams* stack) override;
    void readParams(const QLMVParams* stack) override;
    void postApply(QLMVParams* stack, LMVDetector* detector) override;

    void setPresetManager(PresetManager* manager);
    void setVisibleAllQuickCorrectButtons(bool visible, bool retainSize);
    void setVisibleActiveItemQuickCorrectButtons(bool visible, bool retainSize);
    void unloadPage();
    void appendWidgetToGrid(QWidget* widget, int nrColumns);
    void drawSelectionRectangle(const PageItemWidget* item);

    // How long a quick correction clicked on another cell waits for that cell to become
    // active.
    static constexpr int kPendingQuickCorrectMs = 3000;

signals:
    void changed(bool moving);
    void quickCorrectChanged(QuickCorrectAction action, Qt::MouseButton buttonClicked,
                             Qt::KeyboardModifiers modifiersHeld);
    void requestCurrentImageChange(int idxOnPage, SharedLmvImage image);
    void activeImageAreaChanged(int idxOnPage, ImageArea* newArea, ImageArea* oldArea);

public slots:
    void displayImages(QList<SharedLmvImage> images, int nrColumns, int nrRows,
                       ImageArea::ViewMode viewMode);
    void displayImages(QList<SharedLmvImage> images, int nrColumns, int nrRows);
    void setCurrentImage(SharedLmvImage image);
    void imageAreaSelected(SingleImageArea* selection);
    void currentFileIndexChanged(int index, int pageNumber, int idxOnPage);
    void setupFaceLayers();
    void hideFaceMeshLayers();
    void setupFaceMeshLayers();
    void synchronizeShownRegion(QRectF shownRegion);
    void synchronizeSliderPosition(double pos);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The connections from a cell's single areas to the page; made again when the cell's image
    // area changes its view mode (the inner areas are then new objects).
    void connectItemAreas(PageItemWidget* item);
    void relayQuickCorrect(PageItemWidget* item, QuickCorrectAction action, Qt::MouseButton button,
                           Qt::KeyboardModifiers modifiers);
    void dropPendingQuickCorrect();

    QGridLayout* m_layout;
    QList<PageItemWidget*> m_items;
    PageItemWidget* m_activeItem = nullptr;
    int m_columns = 0;
    int m_rows = 0;
    int m_detectedExposure = 0;
    bool m_detectedExposureValid = false;
    bool m_zoomLock = false;
    QList<SharedLmvImage> m_images;
    PresetManager* m_presetManager = nullptr;
    QMetaObject::Connection m_pendingQuickCorrect;
    QTimer m_pendingTimer;
    QList<QMetaObject::Connection> m_activeConnections;
    QMetaObject::Connection m_activeSliderConnection;
    // The shown face mesh is drawn again when the active photograph's mesh is found.
    QMetaObject::Connection m_facemeshConnection;
    QHash<PageItemWidget*, QList<QMetaObject::Connection>> m_areaConnections;
};

#endif
