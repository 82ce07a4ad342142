/*
 * Holds the current image and turns changes of controls into corrections recorded on it. An edit
 * starts from the image's present parameters, changes its own part and hands the result back with
 * a PushOption from gesturePush(), which decides whether undo sees a new step or a continued one.
 * Followed connections are kept in one list so that unfollow() can drop them together; the wait
 * for visibility has a connection of its own. The edits do nothing without an image, whereas the
 * follow and wait methods need one to be set.
 */
#include "ImageEditing.h"

#include "ParameterPanel.h"
#include "PresetManager.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"

ImageEditing::ImageEditing(PresetManager* presets, QObject* parent)
    : QObject(parent), m_presets(presets) {}

ImageEditing::~ImageEditing() = default;

void ImageEditing::setImage(const SharedLmvImage& image) {
    if (m_image) disconnect(m_visibilityConnection);
    m_image = image;
}

void ImageEditing::reset() {
    unfollow();
    m_image.reset();
}

void ImageEditing::waitUntilShown() {
    // Dropping the earlier connection first keeps a repeated call from emitting shownChanged twice
    // for one change; disconnecting an empty connection does no harm.
    disconnect(m_visibilityConnection);
    m_visibilityConnection = connect(m_image.data(), &LmvImage::requestVisibilityStatusChange, this,
                                     [this] { emit shownChanged(); });
}

void ImageEditing::stopWaiting() {
    disconnect(m_visibilityConnection);
}

void ImageEditing::followState() {
    m_connections.append(
        connect(m_image.data(), &LmvImage::requestStateChange, this, &ImageEditing::stateChanged));
}

void ImageEditing::followPictures() {
    m_connections.append(connect(m_image.data(), &LmvImage::requestImageChange, this,
                                 &ImageEditing::picturesChanged));
}

void ImageEditing::followProgress() {
    m_connections.append(
        connect(m_image->platform(), &QLMVPlatform::progress, this, &ImageEditing::progress));
}

void ImageEditing::unfollow() {
    for (const QMetaObject::Connection& connection : m_connections) disconnect(connection);
    m_connections.clear();
}

PushOption ImageEditing::gesturePush(const void* source, bool moving) {
    if (!moving) {
        m_movingSource = nullptr;
        return PushNew;
    }
    // Dragging one slider gives PushGestureStart, then PushMergeable for each further move, and
    // PushNew when the change is reported as finished. A move of another control in between has a
    // different source and starts a gesture of its own. A null source never continues one.
    const bool continued = source && source == m_movingSource;
    m_movingSource = source;
    return continued ? PushMergeable : PushGestureStart;
}

void ImageEditing::storePanel(ParameterPanel* panel, bool moving) {
    if (!panel || !m_image || !m_image->preset()) return;
    // The panel writes into a copy of the whole stack, so values it does not fill in keep what the
    // image has now.
    QLMVParams stack(static_cast<const QLMVParams*>(m_image->preset()->paramsStack()));
    panel->fillParams(&stack);
    const PushOption push = gesturePush(panel, moving);
    switch (panel->place().layers) {
        case PanelPlace::NoLayers:
            break;
        case PanelPlace::MainLayer:
            m_image->setCorrectionParams(stack.params[0], QStringLiteral("settings"), push);
            break;
        case PanelPlace::WholeStack:
            m_image->setCorrectionParamsGF(stack, QStringLiteral("settings"), push);
            break;
    }
}

void ImageEditing::setUber(int value, bool moving) {
    // The address of m_uberSource identifies this control to gesturePush(); its value is never
    // read. m_looksSource serves the look strength in the same way.
    if (m_image) m_image->setUberValue(value, gesturePush(&m_uberSource, moving), false);
}

void ImageEditing::setLooksStrength(int value, bool moving) {
    if (!m_image || !m_image->preset()) return;
    LMVParams layer = *m_image->preset()->params(0);
    // An unchanged strength returns before anything is recorded, so undo gets no step without an
    // effect.
    if (layer.iOutLUTstrength == value) return;
    layer.iOutLUTstrength = value;
    m_image->setCorrectionParams(layer, QStringLiteral("settings"),
                                 gesturePush(&m_looksSource, moving));
}

void ImageEditing::setParams(QLMVParams* params) {
    if (!m_image || !params) return;
    if (SharedPreset match = m_presets->findMatchingToParams(params, PresetType::none))
        m_image->setPreset(match, QStringLiteral("setCurrentParams"), PushNew);
    else
        m_image->setCorrectionParamsGF(*params, QStringLiteral("setCurrentParams"), PushNew);
}

bool ImageEditing::copySettings() {
    if (!m_image || !m_image->preset()) return false;
    const bool first = !m_copiedParams;
    if (first) m_copiedParams = std::make_unique<QLMVParams>(4);
    *m_copiedParams = *m_image->preset()->paramsStack();
    return first;
}

void ImageEditing::pasteSettings() {
    // Before the first copySettings() the pointer is null, and setParams() ignores it.
    setParams(m_copiedParams.get());
}
