// The mask preview of the graduated filters: while a filter is shaped, the masks of parameter
// layers 1 and 2 are rendered on the pool and drawn over both pictures.
#include <QPointer>
#include <QSharedPointer>
#include <QTimer>
#include <mutex>

#include "ExecutorTask.h"
#include "ImageItem.h"
#include "Preset.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "SingleImageArea.h"

namespace {

std::mutex g_rendererMutex;
SingleImageArea::MaskRenderer g_renderer;

QVector<QImage> platformMasks(const SharedLmvImage& image, QLMVParams* stack) {
    QImage first;
    QImage second;
    if (QLMVPlatform* platform = image ? image->platform() : nullptr)
        platform->getMask(first, second, 1, 2, image->sizeFullRes(), stack);
    return {first, second};
}

SingleImageArea::MaskRenderer renderer() {
    std::lock_guard<std::mutex> lock(g_rendererMutex);
    return g_renderer ? g_renderer : SingleImageArea::MaskRenderer(platformMasks);
}

}  // namespace

void SingleImageArea::setMaskRenderer(MaskRenderer r) {
    std::lock_guard<std::mutex> lock(g_rendererMutex);
    g_renderer = std::move(r);
}

void SingleImageArea::showImageMask() {
    switch (m_maskRequest) {
        case MaskRequest::Cancelled:
            // The first notice only arms the preview; the panel sends many while the user drags.
            m_maskRequest = MaskRequest::Finished;
            return;
        case MaskRequest::InFlight:
            m_maskRequestedAgain = true;
            return;
        case MaskRequest::Finished:
            break;
    }
    const SharedLmvImage image = m_image;
    // The job gets its own copy of the current parameters: the document's stack stays with the
    // GUI thread, which may change or replace it while the job runs.
    QSharedPointer<QLMVParams> stack;
    if (image && image->preset())
        stack.reset(new QLMVParams(static_cast<const QLMVParams*>(image->preset()->paramsStack())));
    const MaskRenderer render = renderer();
    const QFuture<QVector<QImage>> job = ExecutorTask<QVector<QImage>>::run(
        0, CancellationToken(), [image, stack, render]() -> QVector<QImage> {
            if (!image || !stack) return {QImage(), QImage()};
            QVector<QImage> masks = render(image, stack.data());
            masks.resize(2);
            return masks;
        });
    auto* watcher = new QFutureWatcher<QVector<QImage>>(this);
    m_maskWatcher = watcher;
    m_maskRequest = MaskRequest::InFlight;
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, watcher] { maskJobFinished(watcher); });
    watcher->setFuture(job);
}

void SingleImageArea::maskJobFinished(QFutureWatcher<QVector<QImage>>* watcher) {
    watcher->deleteLater();
    // A hide dropped this request, or a later request replaced it.
    if (watcher != m_maskWatcher) return;
    m_maskWatcher = nullptr;
    if (m_maskRequest != MaskRequest::InFlight) return;
    if (watcher->isCanceled() || watcher->future().resultCount() < 1) {
        m_maskRequest = MaskRequest::Cancelled;
        return;
    }
    const QVector<QImage> masks = watcher->result();
    const QList<QImage> list{masks.value(0), masks.value(1)};
    m_editedItem->setMask(list);
    m_originalItem->setMask(list);
    m_maskRequest = MaskRequest::Finished;
    if (m_maskRequestedAgain) {
        m_maskRequestedAgain = false;
        QTimer::singleShot(0, this, &SingleImageArea::showImageMask);
    }
}

void SingleImageArea::hideImageMask() {
    QTimer::singleShot(0, this, [this] {
        m_maskRequest = MaskRequest::Cancelled;
        m_maskWatcher = nullptr;
        m_editedItem->setMask({});
        m_originalItem->setMask({});
    });
}
