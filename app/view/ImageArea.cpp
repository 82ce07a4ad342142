/*
 * Wraps one replaceable inner area and passes the image area calls on to it. Some setters also
 * record their value in a member, and setViewMode reads those members back after it has destroyed
 * the inner area and built another. The inner area's signals are relayed, so listeners stay
 * connected to this widget across the change. Beside this, the load status of the current document
 * drives the spinner, and its read and correction errors drive the failure label. Forwarding calls
 * use m_inner unchecked, so it must be set whenever one can run.
 */
#include "ImageArea.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QSettings>
#include <QTimer>

#include "DoubleImageArea.h"
#include "Environment.h"
#include "ImageModel.h"
#include "SingleImageArea.h"
#include "ViewFonts.h"
#include "WaitingSpinnerWidget.h"

ImageArea::ImageArea(QWidget* parent) : QWidget(parent) {
    auto* single = new SingleImageArea(this);
    m_inner = single;
    single->setOverlayTarget(m_overlayTarget);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(single);
    // Needs m_inner, and has to be repeated for each new inner area.
    connectSignals();
    initSpinner();
    initFailureLabel();
}

// AbstractImageArea is not related to QWidget, so only a dynamic_cast can cross from one base of
// the inner object to the other.
QWidget* ImageArea::innerWidget() const {
    return m_inner ? dynamic_cast<QWidget*>(m_inner) : nullptr;
}

QWidget* ImageArea::imageArea() const {
    return innerWidget();
}

// m_inner has no QObject type to connect through, so the signals are looked up by their text at
// run time. The spelling, including the AbstractImageArea:: qualifier, must match the declarations
// in both inner classes; a mismatch gives only a warning and a silent signal.
void ImageArea::connectSignals() {
    QWidget* inner = innerWidget();
    if (!inner) return;
    connect(inner, SIGNAL(shownRegionChanged(QRectF)), this, SIGNAL(shownRegionChanged(QRectF)));
    connect(inner, SIGNAL(originalImageChanged(QImage)), this,
            SIGNAL(originalImageChanged(QImage)));
    connect(inner, SIGNAL(zoomChanged(float)), this, SIGNAL(zoomChanged(float)));
    connect(inner, SIGNAL(zoomModeChanged(AbstractImageArea::ZoomMode)), this,
            SIGNAL(zoomModeChanged(AbstractImageArea::ZoomMode)));
}

void ImageArea::initSpinner() {
    installViewFonts();
    const QColor colour(Environment::productProfile().spinnerColor);
    m_spinner = new WaitingSpinnerWidget(this, true, true);
    m_spinner->setColor(colour);
    m_spinner->setRevolutionsPerSecond(0.75);
    m_spinner->setInnerRadius(20);
    m_spinner->setLineLength(20);
    m_spinner->setLineWidth(4);
    QFont font(QStringLiteral("OpenSans"), 14, QFont::Bold, false);
    m_spinner->setFont(font);
    m_spinner->setFontColor(colour);
    // The product ID is tested first, so for this plugin ownNameTexts has no effect on the text.
    if (Environment::getLMVProductID() == QLatin1String("LumoraQuorvixPlugin"))
        m_spinner->setText(tr("Lumora wird angewendet"));
    else if (Environment::productProfile().ownNameTexts)
        m_spinner->setText(tr("Making your image SORVEL"));
    else
        m_spinner->setText(tr("Applying Lumora"));
    // Starts hidden; setSpinnerRunning shows it.
    m_spinner->hide();
}

void ImageArea::initFailureLabel() {
    m_failureLabel = new QLabel(this);
    m_failureLabel->setObjectName(QStringLiteral("failureLabel"));
    m_failureLabel->setAlignment(Qt::AlignCenter);
    m_failureLabel->setWordWrap(true);
    m_failureLabel->setTextFormat(Qt::RichText);
    // The label covers nearly the whole view, so mouse events have to pass through it for the
    // picture beneath to stay usable.
    m_failureLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_failureLabel->setStyleSheet(
        QStringLiteral("QLabel#failureLabel { color: #d9d9d9; background: transparent; }"));
    // The label is in no layout, so it is placed by hand, 20 pixels in from each edge: a view of
    // 800 by 600 gives a label of 760 by 560. resizeEvent repeats this.
    m_failureLabel->setGeometry(rect().adjusted(20, 20, -20, -20));
    m_failureLabel->hide();
    // A label rebuilt by setViewMode must show at once a failure the current document already has.
    updateFailure();
}

// Derives the label entirely from the current document, so it can be called after any change. An
// unreadable file takes precedence over a failed correction when both are reported.
void ImageArea::updateFailure() {
    if (!m_failureLabel) return;
    const bool unreadable = m_image && m_image->isUnreadable();
    const bool uncorrected = m_image && !m_image->correctionError().isEmpty();
    if (!unreadable && !uncorrected) {
        m_failureLabel->hide();
        return;
    }
    const QString name = QFileInfo(m_image->filePath()).fileName();
    const QString what = unreadable ? tr("This file cannot be read.")
                                    : tr("The correction of this photograph failed; it is shown "
                                         "uncorrected.");
    const QString why = unreadable ? m_image->unreadableReason() : m_image->correctionError();
    // The label renders rich text, so the name and messages are escaped, or a < in a file name
    // would be read as markup. Passing the three values in one arg call also keeps a %2 inside a
    // file name from being replaced.
    m_failureLabel->setText(
        QStringLiteral("<p style=\"font-size: 16pt; font-weight: bold; color: #d9822b;\">%1</p>"
                       "<p style=\"font-size: 13pt;\">%2</p><p>%3</p>")
            .arg(name.toHtmlEscaped(), what.toHtmlEscaped(), why.toHtmlEscaped()));
    m_failureLabel->setGeometry(rect().adjusted(20, 20, -20, -20));
    m_failureLabel->show();
    // Siblings created later lie on top, so the label is raised above the picture and the spinner.
    m_failureLabel->raise();
}

void ImageArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_failureLabel) m_failureLabel->setGeometry(rect().adjusted(20, 20, -20, -20));
}

// The signal goes out before the spinner changes and on every call, even when the state stays the
// same.
void ImageArea::setSpinnerRunning(bool running) {
    emit spinerChangedStatus(running);
    if (running) {
        m_spinner->show();
        m_spinner->start();
    } else {
        m_spinner->hide();
        m_spinner->stop();
    }
}

void ImageArea::showLoading(bool show) {
    setSpinnerRunning(show);
}

// Only ever stops the spinner; starting it is left to setLmvImage and showLoading.
void ImageArea::onImageLoadStatusChanged(LmvImage::LoadStatus status) {
    if (status == LmvImage::Synced || status == LmvImage::LoadFailed) setSpinnerRunning(false);
    updateFailure();
}

void ImageArea::setLmvImage(SharedLmvImage image) {
    // Without this, a late status change of the previous document would stop the spinner of the
    // new one, and setting the same document twice would run each handler twice.
    if (m_image) {
        disconnect(m_statusConnection);
        disconnect(m_errorConnection);
        disconnect(m_correctionErrorConnection);
    }
    m_image = image;
    if (m_image) {
        switch (m_image->loadStatus()) {
            case LmvImage::LoadFailed:
                setSpinnerRunning(false);
                break;
            case LmvImage::Synced:
                // A document that is ready never leaves a previous document's spinner running.
                if (m_spinner->isSpinning()) setSpinnerRunning(false);
                break;
            // Any other status counts as still loading; onImageLoadStatusChanged ends the spinner
            // later.
            default:
                setSpinnerRunning(true);
                break;
        }
        m_statusConnection = connect(m_image.data(), &LmvImage::requestLoadStatusChange, this,
                                     &ImageArea::onImageLoadStatusChanged);
        m_errorConnection = connect(m_image.data(), &LmvImage::requestLoadErrorChange, this,
                                    &ImageArea::updateFailure);
        m_correctionErrorConnection =
            connect(m_image.data(), &LmvImage::requestCorrectionErrorChange, this,
                    &ImageArea::updateFailure);
    }
    updateFailure();
    m_inner->setLmvImage(image);
}

// Replaces the inner area and everything built around it. Only a request for the single view while
// it is shown returns early; a repeated request for the double view rebuilds it, which lets
// DoubleImageArea change its orientation.
void ImageArea::setViewMode(ImageArea::ViewMode mode) {
    // Must be written before m_viewMode changes and before the DoubleImageArea constructor reads
    // it. Going from single to double stores false, double to double stores true.
    if (Environment::productProfile().remembersViewLayout)
        QSettings().setValue(QStringLiteral("SameViewMode"), mode == m_viewMode);
    if (mode == VIEW_SINGLE && m_viewMode == VIEW_SINGLE) return;
    // Read now, because the inner area is deleted below.
    const QRectF region = m_inner->shownRegion();
    const ZoomMode zoomModeBefore = m_inner->zoomMode();
    const float zoomBefore = m_inner->zoom();
    ImageModel* modelBefore = m_inner->imageModel();

    // A widget that still has a layout does not accept another, so the old one goes first.
    delete layout();
    // Each deletion removes the child from the live list, so the loop walks a copy.
    const QObjectList children = this->children();
    for (QObject* child : children) delete child;
    // These pointed to deleted children. Clearing them lets the null checks in updateFailure and
    // resizeEvent work until the new widgets exist.
    m_inner = nullptr;
    m_spinner = nullptr;
    m_failureLabel = nullptr;

    QWidget* widget = nullptr;
    if (mode == VIEW_DOUBLE) {
        auto* area = new DoubleImageArea(this);
        m_inner = area;
        widget = area;
    } else {
        auto* area = new SingleImageArea(this);
        m_inner = area;
        widget = area;
    }
    m_viewMode = mode;
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(widget);
    initSpinner();
    initFailureLabel();

    // The new area knows nothing of earlier calls, so the document, clipping, overlay target and
    // layers are applied again from the members.
    m_inner->setLmvImage(m_image);
    m_inner->setWhitesBlacksClipping(m_showWhites, m_showBlacks);
    m_inner->setOverlayTarget(m_overlayTarget);
    if (m_sfbLayerShown) m_inner->addSFBLayer();
    if (m_fdLayerShown) m_inner->addFDLayer();
    if (m_pointLayerShown) m_inner->addImagePointSelectionLayer(m_pointModel.data());
    connectSignals();

    // Only a free zoom is carried over as a number; a fitted or filled one depends on the size of
    // the area.
    if (zoomModeBefore == ZOOM_FREE) {
        QPointer<QWidget> guard(widget);
        AbstractImageArea* inner = m_inner;
        QTransform toImage;
        if (modelBefore) toImage = modelBefore->viewTransform().inverted();
        // The remembered region is view space; centring takes image space.
        const QPointF centre = toImage.map(region.center());
        // Deferred to the event loop, so that the new area can get its size from the layout before
        // the zoom and centre are applied. If the view transform halves the image, a view centre
        // of (200, 150) has been mapped to (400, 300) in image space.
        QTimer::singleShot(0, this, [guard, inner, zoomBefore, centre] {
            // Another change of view mode may delete the area before the timer fires; inner would
            // then dangle, and guard is null.
            if (!guard) return;
            inner->setZoom(zoomBefore, QPoint());
            inner->setCenterOn(centre);
        });
    }
    // Sent before the deferred zoom and centre take effect.
    emit viewModeChanged(mode);
}

QRectF ImageArea::shownRegion() {
    return m_inner->shownRegion();
}
float ImageArea::zoom() const {
    return m_inner->zoom();
}
void ImageArea::enableWheelEvents(bool enabled) {
    m_inner->enableWheelEvents(enabled);
}
AbstractImageArea::ZoomMode ImageArea::zoomMode() const {
    return m_inner->zoomMode();
}
AbstractImageArea::DisplayMode ImageArea::displayMode() const {
    return m_inner->displayMode();
}
void ImageArea::setCenterOn(const QPointF& center) {
    m_inner->setCenterOn(center);
}

// The double view also reports SHOW_SPLIT, but it inherits the interface's default, so the result
// is -1 there too.
double ImageArea::sliderPosition() const {
    return displayMode() == SHOW_SPLIT ? m_inner->sliderPosition() : -1;
}

// Outside the split display the position is dropped, not kept for later.
void ImageArea::setSliderPosition(double pos) {
    if (displayMode() == SHOW_SPLIT) m_inner->setSliderPosition(pos);
}

void ImageArea::addSFBLayer() {
    m_inner->addSFBLayer();
    m_sfbLayerShown = true;
}

void ImageArea::removeSFBLayer() {
    m_inner->removeSFBLayer();
    m_sfbLayerShown = false;
}

void ImageArea::addFDLayer() {
    m_inner->addFDLayer();
    m_fdLayerShown = true;
}

void ImageArea::removeFDLayer() {
    m_inner->removeFDLayer();
    m_fdLayerShown = false;
}

void ImageArea::addFaceMeshLayer() {
    m_inner->addFaceMeshLayer();
}
void ImageArea::removeFaceMeshLayer() {
    m_inner->removeFaceMeshLayer();
}
QRect ImageArea::regionLimitedToMaxZoom(const QRect& region) {
    return m_inner->regionLimitedToMaxZoom(region);
}

// The model and the flag are kept so that setViewMode can add the layer to the next inner area.
void ImageArea::addImagePointSelectionLayer(ImagePointSelectionModel* model) {
    m_pointModel = model;
    m_inner->addImagePointSelectionLayer(model);
    m_pointLayerShown = true;
}

// m_pointModel keeps its value; the flag alone decides whether the layer is restored.
void ImageArea::removeImagePointSelectionLayer() {
    m_inner->removeImagePointSelectionLayer();
    m_pointLayerShown = false;
}

void ImageArea::setImageModel(ImageModel* model) {
    m_inner->setImageModel(model);
}
ImageModel* ImageArea::imageModel() const {
    return m_inner->imageModel();
}
void ImageArea::setSFBFacesModel(SFBFacesModel* model) {
    m_inner->setSFBFacesModel(model);
}
SFBFacesModel* ImageArea::sfbFacesModel() const {
    return m_inner->sfbFacesModel();
}

// Gives a null QImage while there is no document.
QImage ImageArea::image(LmvImage::ImageType type) const {
    return m_image ? m_image->image(type) : QImage();
}

void ImageArea::setShownRegion(const QRectF& region) {
    m_inner->setShownRegion(region);
}
void ImageArea::setZoom(float zoom, QPoint anchor) {
    m_inner->setZoom(zoom, anchor);
}
void ImageArea::zoomIn(QPoint anchor) {
    m_inner->zoomIn(anchor);
}
void ImageArea::zoomOut(QPoint anchor) {
    m_inner->zoomOut(anchor);
}
void ImageArea::setZoomMode(AbstractImageArea::ZoomMode mode) {
    m_inner->setZoomMode(mode);
}

// Recorded as well as forwarded, so that a new inner area starts with the same marking.
void ImageArea::setWhitesBlacksClipping(bool whites, bool blacks) {
    m_showWhites = whites;
    m_showBlacks = blacks;
    m_inner->setWhitesBlacksClipping(whites, blacks);
}

void ImageArea::setDisplayMode(AbstractImageArea::DisplayMode mode) {
    m_inner->setDisplayMode(mode);
}

void ImageArea::setOverlayTarget(AbstractImageArea::OverlayTarget target) {
    m_overlayTarget = target;
    m_inner->setOverlayTarget(target);
}

void ImageArea::resetPreviewSlider() {
    m_inner->resetPreviewSlider();
}
void ImageArea::centerPreviewSlider() {
    m_inner->centerPreviewSlider();
}
void ImageArea::set_SliderType(bool horizontal) {
    m_inner->set_SliderType(horizontal);
}
