#include "PageGridView.h"

#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "LmvImage.h"

namespace {
constexpr int kCells = 6;
constexpr double kZoomStep = 1.25;
constexpr double kMinScale = 0.02;
constexpr double kMaxScale = 16.0;
constexpr int kSplitGap = 4;
}  // namespace

PageImageArea::PageImageArea(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(40, 40);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

PageImageArea::~PageImageArea() {
    disconnect(m_imageConnection);
}

QColor PageImageArea::backgroundColor() {
    return QColor(38, 40, 44);
}

void PageImageArea::setLmvImage(const SharedLmvImage& image) {
    if (m_image == image)
        return;
    disconnect(m_imageConnection);
    m_image = image;
    if (m_image)
        m_imageConnection = connect(m_image.data(), &LmvImage::requestImageChange, this,
                                    [this] { update(); emitZoom(); });
    update();
    emitZoom();
}

void PageImageArea::setZoomMode(ZoomMode mode) {
    if (mode == ZoomFree && m_zoomMode != ZoomFree && m_image) {
        const QImage picture = m_image->image(LmvImage::LowResCorrected);
        if (!picture.isNull())
            m_freeScale = currentScale(picture.size(), pictureBox());
    }
    m_zoomMode = mode;
    update();
    emitZoom();
}

QSize PageImageArea::pictureBox() const {
    if (m_displayMode == DisplaySplit)
        return QSize(std::max(1, (width() - kSplitGap) / 2), std::max(1, height()));
    return QSize(std::max(1, width()), std::max(1, height()));
}

double PageImageArea::fitScale(const QSize& picture, const QSize& box) const {
    if (picture.isEmpty())
        return 1.0;
    const double sx = double(box.width()) / picture.width();
    const double sy = double(box.height()) / picture.height();
    return m_zoomMode == ZoomFill ? std::max(sx, sy) : std::min(sx, sy);
}

double PageImageArea::currentScale(const QSize& picture, const QSize& box) const {
    if (m_zoomMode == ZoomFree)
        return m_freeScale;
    return fitScale(picture, box);
}

float PageImageArea::zoom() const {
    if (!m_image)
        return 1.0f;
    const QImage picture = m_image->image(LmvImage::LowResCorrected).isNull()
                               ? m_image->image(LmvImage::LowResOriginal)
                               : m_image->image(LmvImage::LowResCorrected);
    if (picture.isNull())
        return 1.0f;
    double scale = currentScale(picture.size(), pictureBox());
    const QSize full = m_image->sizeFullRes();
    if (full.width() > 0)
        scale *= double(picture.width()) / full.width();
    return float(scale);
}

void PageImageArea::setZoom(float zoom, QPoint) {
    if (!m_image || zoom <= 0)
        return;
    const QSize full = m_image->sizeFullRes();
    const QImage picture = m_image->image(LmvImage::LowResCorrected);
    double scale = zoom;
    if (full.width() > 0 && !picture.isNull())
        scale *= double(full.width()) / picture.width();
    m_freeScale = std::clamp(scale, kMinScale, kMaxScale);
    m_zoomMode = ZoomFree;
    update();
    emitZoom();
}

void PageImageArea::zoomIn(QPoint) {
    setZoomMode(ZoomFree);
    m_freeScale = std::min(kMaxScale, m_freeScale * kZoomStep);
    update();
    emitZoom();
}

void PageImageArea::zoomOut(QPoint) {
    setZoomMode(ZoomFree);
    m_freeScale = std::max(kMinScale, m_freeScale / kZoomStep);
    update();
    emitZoom();
}

void PageImageArea::setDisplayMode(DisplayMode mode) {
    m_displayMode = mode;
    update();
    emitZoom();
}

void PageImageArea::setWhitesBlacksClipping(bool whites, bool blacks) {
    m_whites = whites;
    m_blacks = blacks;
    update();
}

void PageImageArea::emitZoom() {
    emit zoomChanged(zoom());
}

void PageImageArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    emitZoom();
}

void PageImageArea::mousePressEvent(QMouseEvent* event) {
    emit pressed();
    QWidget::mousePressEvent(event);
}

void PageImageArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), backgroundColor());
    if (!m_image)
        return;
    const QImage original = m_image->image(LmvImage::LowResOriginal);
    const QImage corrected = m_image->image(LmvImage::LowResCorrected);
    struct Part {
        QImage picture;
        QRect box;
    };
    QList<Part> parts;
    const QSize box = pictureBox();
    switch (m_displayMode) {
    case DisplayOriginal:
        parts.append({original, rect()});
        break;
    case DisplayCorrected:
        parts.append({corrected, rect()});
        break;
    case DisplaySplit:
        parts.append({original, QRect(0, 0, box.width(), height())});
        parts.append({corrected, QRect(width() - box.width(), 0, box.width(), height())});
        break;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    bool anyShown = false;
    for (const Part& part : parts) {
        if (part.picture.isNull())
            continue;
        anyShown = true;
        const double scale = currentScale(part.picture.size(), part.box.size());
        const QSizeF size(part.picture.width() * scale, part.picture.height() * scale);
        const QRectF target(part.box.center().x() + 1 - size.width() / 2.0,
                            part.box.center().y() + 1 - size.height() / 2.0, size.width(),
                            size.height());
        painter.save();
        painter.setClipRect(part.box);
        painter.drawImage(target, part.picture);
        painter.restore();
    }
    if (!anyShown || (m_displayMode != DisplayOriginal && corrected.isNull())) {
        painter.setPen(QColor(200, 200, 200));
        const QString text = m_image->loadStatus() == LmvImage::LoadFailed
                                 ? tr("This photo could not be read.")
                                 : tr("loading...");
        QRect textBox = rect();
        if (m_displayMode == DisplaySplit && !original.isNull())
            textBox = QRect(width() - box.width(), 0, box.width(), height());
        painter.drawText(textBox, Qt::AlignCenter, text);
    }
}

PageGridView::PageGridView(QWidget* parent) : QWidget(parent), m_layout(new QGridLayout(this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(6);
    for (int i = 0; i < kCells; ++i) {
        auto* area = new PageImageArea(this);
        area->setObjectName(QStringLiteral("pageImageArea%1").arg(i));
        area->setVisible(i == 0);
        connect(area, &PageImageArea::pressed, this, [this, i] {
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
    for (PageImageArea* area : m_areas)
        m_layout->removeWidget(area);
    for (int i = 0; i < kCells; ++i) {
        PageImageArea* area = m_areas.at(i);
        if (i < cells && i < images.size()) {
            m_layout->addWidget(area, i / columns, i % columns);
            area->setLmvImage(images.at(i));
            area->setVisible(true);
        } else {
            area->setLmvImage(SharedLmvImage());
            area->setVisible(i == 0 && images.isEmpty());
            if (i == 0 && images.isEmpty())
                m_layout->addWidget(area, 0, 0);
        }
    }
    m_images = images.mid(0, cells);
    if (m_activeIndex >= m_images.size())
        m_activeIndex = -1;
}

void PageGridView::unloadPage() {
    displayImages({}, 1, 1, m_viewMode);
    setActiveIndex(-1);
}

void PageGridView::setCurrentImage(SharedLmvImage image) {
    setActiveIndex(image ? m_images.indexOf(image) : -1);
}

void PageGridView::setActiveIndex(int index) {
    if (index == m_activeIndex)
        return;
    PageImageArea* old = m_activeIndex >= 0 ? m_areas.at(m_activeIndex) : nullptr;
    m_activeIndex = index;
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
    return m_areas.mid(0, std::max(1, int(m_images.size())));
}
