/*
 * Shows up to six images in a grid of cells that are made once and reused. displayImages places
 * the cells a page needs and empties the others. A press travels from an inner single area through
 * PageImageArea to PageGridView, which only requests another current image; the active cell
 * changes in setCurrentImage. m_areas and m_images share their indices, and m_activeIndex is such
 * an index or -1 for none.
 */
#include "PageGridView.h"

#include <QGridLayout>
#include <QHBoxLayout>

#include <algorithm>

#include "DoubleImageArea.h"
#include "ImageArea.h"
#include "LmvImage.h"
#include "SingleImageArea.h"

namespace {
constexpr int kCells = 6;
}  // namespace

PageImageArea::PageImageArea(QWidget* parent) : QWidget(parent), m_area(new ImageArea(this)) {
    setMinimumSize(40, 40);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_area);
    connect(m_area, &ImageArea::zoomChanged, this, &PageImageArea::zoomChanged);
    connectPresses();
}

PageImageArea::~PageImageArea() {
    // The inner areas are deleted as children by QWidget's destructor, after the members here are
    // gone, so their signals are cut off first.
    for (const QMetaObject::Connection& c : m_pressConnections)
        disconnect(c);
}

QColor PageImageArea::backgroundColor() { return QColor(QStringLiteral("#201D22")); }

void PageImageArea::connectPresses() {
    // Runs again after a change of view mode, when the inner area may be another one. Without
    // dropping the old connections first, an area that stayed would report one press twice.
    for (const QMetaObject::Connection& c : m_pressConnections)
        disconnect(c);
    m_pressConnections.clear();
    QList<SingleImageArea*> singles;
    if (auto* single = qobject_cast<SingleImageArea*>(m_area->imageArea()))
        singles << single;
    else if (auto* twin = qobject_cast<DoubleImageArea*>(m_area->imageArea()))
        singles << twin->originalArea() << twin->correctedArea();
    for (SingleImageArea* single : singles)
        m_pressConnections << connect(single, &SingleImageArea::imageAreaSelected, this,
                                      &PageImageArea::pressed);
}

void PageImageArea::setLmvImage(const SharedLmvImage& image) {
    if (m_image == image)
        return;
    m_image = image;
    m_area->setLmvImage(image);
    if (!image)
        m_area->showLoading(false);
}

// The casts in the mode methods hold only while both enums keep equal numbers.
PageImageArea::ZoomMode PageImageArea::zoomMode() const { return ZoomMode(m_area->zoomMode()); }

void PageImageArea::setZoomMode(ZoomMode mode) {
    m_area->setZoomMode(AbstractImageArea::ZoomMode(mode));
}

float PageImageArea::zoom() const { return m_area->zoom(); }
void PageImageArea::setZoom(float zoom, QPoint viewAnchor) { m_area->setZoom(zoom, viewAnchor); }
void PageImageArea::zoomIn(QPoint viewAnchor) { m_area->zoomIn(viewAnchor); }
void PageImageArea::zoomOut(QPoint viewAnchor) { m_area->zoomOut(viewAnchor); }

PageImageArea::DisplayMode PageImageArea::displayMode() const {
    return DisplayMode(m_area->displayMode());
}

void PageImageArea::setDisplayMode(DisplayMode mode) {
    m_area->setDisplayMode(AbstractImageArea::DisplayMode(mode));
}

PageImageArea::ViewMode PageImageArea::viewMode() const { return ViewMode(m_area->viewMode()); }

void PageImageArea::setViewMode(ViewMode mode) {
    if (ViewMode(m_area->viewMode()) == mode)
        return;
    m_area->setViewMode(ImageArea::ViewMode(mode));
    connectPresses();
}

void PageImageArea::setWhitesBlacksClipping(bool whites, bool blacks) {
    m_whites = whites;
    m_blacks = blacks;
    m_area->setWhitesBlacksClipping(whites, blacks);
}

void PageImageArea::resetPreviewSlider() { m_area->resetPreviewSlider(); }
void PageImageArea::centerPreviewSlider() { m_area->centerPreviewSlider(); }

PageGridView::PageGridView(QWidget* parent) : QWidget(parent), m_layout(new QGridLayout(this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(6);
    for (int i = 0; i < kCells; ++i) {
        auto* area = new PageImageArea(this);
        area->setObjectName(QStringLiteral("pageImageArea%1").arg(i));
        area->setVisible(i == 0);
        connect(area, &PageImageArea::pressed, this, [this, i] {
            // Cells without an image and the cell that is already active request nothing.
            if (i < m_images.size() && i != m_activeIndex) {
                emit requestCurrentImageChange(i, m_images.at(i));
            }
        });
        m_areas.append(area);
    }
    m_layout->addWidget(m_areas.first(), 0, 0);
}

void PageGridView::displayImages(QList<SharedLmvImage> images, int columns, int rows,
                                 PageImageArea::ViewMode viewMode) {
    m_viewMode = viewMode;
    columns = std::max(1, columns);
    rows = std::max(1, rows);
    const int cells = std::min<int>(kCells, columns * rows);
    // Cells leave the layout first because the same cell may get another row and column in the new
    // grid.
    for (PageImageArea* area : m_areas)
        m_layout->removeWidget(area);
    for (int i = 0; i < kCells; ++i) {
        PageImageArea* area = m_areas.at(i);
        if (i < cells && i < images.size()) {
            // With 3 columns, cell 4 goes to row 4 / 3 = 1 and column 4 % 3 = 1.
            m_layout->addWidget(area, i / columns, i % columns);
            area->setViewMode(viewMode);
            area->setLmvImage(images.at(i));
            area->setVisible(true);
        } else {
            // An unused cell also gives up its reference to the image it showed before.
            area->setLmvImage(SharedLmvImage());
            // An empty page keeps the first cell on screen, without an image.
            area->setVisible(i == 0 && images.isEmpty());
            if (i == 0 && images.isEmpty())
                m_layout->addWidget(area, 0, 0);
        }
    }
    m_images = images.mid(0, cells);
    // An index past the new page would name a cell without an image. This reset sends no signal.
    if (m_activeIndex >= m_images.size())
        m_activeIndex = -1;
}

void PageGridView::unloadPage() {
    displayImages({}, 1, 1, m_viewMode);
    setActiveIndex(-1);
}

void PageGridView::setCurrentImage(SharedLmvImage image) {
    // indexOf gives -1 for an image that is not on the page, so such an image leaves no cell
    // active.
    setActiveIndex(image ? m_images.indexOf(image) : -1);
}

void PageGridView::setActiveIndex(int index) {
    if (index == m_activeIndex)
        return;
    PageImageArea* old = m_activeIndex >= 0 ? m_areas.at(m_activeIndex) : nullptr;
    m_activeIndex = index;
    // Losing the active cell is silent; only a new one is announced. The old area is null when no
    // cell was active before.
    if (index >= 0)
        emit activeImageAreaChanged(index, m_areas.at(index), old);
}

void PageGridView::setZoomMode(PageImageArea::ZoomMode mode) {
    for (PageImageArea* area : imageAreas())
        area->setZoomMode(mode);
}

PageImageArea* PageGridView::activeArea() const {
    return m_activeIndex >= 0 ? m_areas.at(m_activeIndex) : m_areas.first();
}

PageImageArea* PageGridView::activeSingleArea() const {
    return m_activeIndex >= 0 ? m_areas.at(m_activeIndex) : nullptr;
}

QList<PageImageArea*> PageGridView::imageAreas() const {
    // The lower bound of 1 keeps the first cell in the list on an empty page, so setZoomMode still
    // reaches it.
    return m_areas.mid(0, std::max(1, int(m_images.size())));
}
