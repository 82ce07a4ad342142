// Printing the current image and the Help menu's commands.
#include "PrintHelpActions.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

#include "Environment.h"
#include "ImageModel.h"
#include "LmvImage.h"
#include "Preset.h"
#include "QLMVPlatform.h"

// Prints the current image and opens the help pages, both of which may finish after the call has
// returned. Printing goes ahead at once when the full-size original is there; otherwise a context
// object holds the connections that wait for it, and m_waitContext marks that wait. Either way
// printImage asks for the printer, has the platform correct the image and draws it with the
// geometry from printGeometry. Help pages go through openPage, whose outcome arrives in a callback
// that shows a message box on failure.
PrintHelpActions::PrintHelpActions(Host host, QObject* parent)
    : QObject(parent), m_host(std::move(host)) {}

void PrintHelpActions::print() {
    const QSharedPointer<LmvImage> image =
        m_host.currentImage ? m_host.currentImage() : QSharedPointer<LmvImage>();
    if (!image) return;
    // In any other load state the command does nothing and starts no wait.
    if (image->loadStatus() != LmvImage::Decoded && image->loadStatus() != LmvImage::Synced) return;
    if (image->availableImages().testFlag(LmvImage::FullResOriginal)) {
        printImage(image);
        return;
    }
    // One print waits at a time; it prints the image it was asked for.
    if (m_waitContext) return;
    // Both connections below use this object as their context, so deleting it ends the wait. As a
    // child of the window it goes when the window does, and the QPointer in m_waitContext then
    // becomes null by itself.
    auto* context = new QObject(m_host.window ? static_cast<QObject*>(m_host.window.data())
                                              : static_cast<QObject*>(this));
    m_waitContext = context;
    // A weak reference, so that a waiting print does not keep a closed image alive.
    const QWeakPointer<LmvImage> asked = image;
    LmvImage* const sender = image.data();
    connect(
        sender, &LmvImage::requestImageReadyForPrint, context,
        [this, context, asked, sender] {
            // deleteLater takes effect only back in the event loop, so the signal is disconnected
            // here to keep a later emission from printing again.
            disconnect(sender, &LmvImage::requestImageReadyForPrint, context, nullptr);
            context->deleteLater();
            // Cleared before printing, because printImage runs a modal dialog and
            // isWaitingForImage should already be false by then.
            m_waitContext.clear();
            if (const QSharedPointer<LmvImage> image = asked.toStrongRef()) printImage(image);
        },
        Qt::QueuedConnection);
    // An image closed before its data came leaves nothing to wait for.
    connect(image.data(), &QObject::destroyed, context, [this, context] {
        context->deleteLater();
        m_waitContext.clear();
    });
    // Requested last, once both connections exist, so the ready signal cannot be missed.
    image->setShouldComputeFullRes(true);
}

void PrintHelpActions::printImage(const QSharedPointer<LmvImage>& image) {
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, m_host.window);
    if (dialog.exec() != QDialog::Accepted) return;
    QPainter painter;
    if (!painter.begin(&printer)) return;
    QLMVPlatform* platform = image->platform();
    if (!platform || !image->preset()) return;
    // The platform answers a stack it has already applied with a non-zero status and leaves
    // its corrected image as it is; the loader's mark then says that image is current.
    QImage corrected;
    const bool correctedNow =
        platform->applyCorrection(image->preset()->paramsStack(), image->detector(),
                                  image->detectedClass(), true) == 0;
    if (!correctedNow && !image->availableImages().testFlag(LmvImage::FullResCorrected)) return;
    // Zero means success here as well; any other status leaves nothing to draw.
    if (platform->getImage(corrected, false, true) != 0) return;
    drawImageForPrinting(painter, corrected,
                         printGeometry(image->cropSettings(), corrected.size()));
    painter.end();
}

PrintHelpActions::PrintGeometry PrintHelpActions::printGeometry(const CropSettings& crop,
                                                                QSize fullSize) {
    // The display geometry of the crop, taken at full size.
    ImageModel model;
    // Giving the full size for both arguments makes cropRectLowRes come out in full-size pixels,
    // the unit drawImageForPrinting expects.
    model.setSize(fullSize, fullSize);
    model.applyCrop(crop);
    return {model.transform(), model.cropRectLowRes()};
}

void PrintHelpActions::drawImageForPrinting(QPainter& painter, const QImage& image,
                                            const PrintGeometry& geometry) {
    if (image.width() < 1 || image.height() < 1) return;
    // The bounding box of the turned image; its top-left corner is taken off again below. A plain
    // quarter turn of a 4000 x 3000 image, for instance, spans x from -3000 to 0, and moving by
    // 3000 brings it back to the origin.
    const QRect mapped = geometry.viewTransform.mapRect(QRectF(image.rect())).toRect();
    const QPointF origin = mapped.topLeft();
    const QRectF crop = geometry.cropRect;
    // Also guards the division by the crop's width below.
    if (crop.width() <= 0 || crop.height() <= 0) return;
    const QSizeF page(painter.device()->width(), painter.device()->height());
    // The largest scale at which the whole crop fits the page. A 2000 x 1000 crop on a 5000 x 7000
    // page fits as 5000 x 2500, so f is 2.5.
    const double f = crop.size().scaled(page, Qt::KeepAspectRatio).width() / crop.width();
    const QRectF m = QTransform::fromScale(f, f).mapRect(crop);

    painter.save();
    // Moves the centre of the scaled crop to the centre of the page. With the numbers above and a
    // crop starting at (500, 400), m starts at (1250, 1000) and the shift is (-1250, 1250): the
    // crop then covers x 0 to 5000 and y 2250 to 4750.
    painter.translate(QPointF(page.width() / 2, page.height() / 2) -
                      (QPointF(m.width() / 2, m.height() / 2) + m.topLeft()));
    painter.scale(f, f);
    // The clip is read in the coordinates in force now, which are pixels of the turned image. Set
    // after the view transform, the same rectangle would be turned along with the picture.
    painter.setClipRect(crop, Qt::ReplaceClip);
    painter.translate(-origin);
    // The true argument combines this transform with the shift and scale already set; without it
    // they would be replaced.
    painter.setTransform(geometry.viewTransform, true);
    painter.drawImage(QPointF(0, 0), image);
    painter.restore();
}

void PrintHelpActions::openUserManual() {
    openPage(Environment::userManualUrl());
}

void PrintHelpActions::openSupport() {
    openPage(Environment::supportUrl());
}

void PrintHelpActions::openPage(const QUrl& url) {
    // The answer may come after this object is gone, so the callback checks a guarded pointer.
    const QPointer<PrintHelpActions> self(this);
    const auto done = [self, url](bool opened) {
        if (self && !opened) self->reportUnopened(url);
    };
    if (m_host.openPage) {
        m_host.openPage(url, done);
        return;
    }
    // xdg-open tells by its exit status whether a browser took the page; Qt's own handler
    // only tells whether it could start one.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty() || !url.isValid()) {
        // An invalid address is reported as unopened without trying any handler.
        done(url.isValid() && QDesktopServices::openUrl(url));
        return;
    }
    auto* process = new QProcess(this);
    process->setProgram(opener);
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    connect(process, &QProcess::errorOccurred, process, [process, done](QProcess::ProcessError e) {
        // A process that fails to start never emits finished, so it is answered here. A crash
        // emits both signals and is left to the handler below, which keeps done to one call.
        if (e != QProcess::FailedToStart) return;
        done(false);
        process->deleteLater();
    });
    connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), process,
            [process, done](int code, QProcess::ExitStatus status) {
                // The exit code means something only after a normal exit, so both are tested.
                done(status == QProcess::NormalExit && code == 0);
                process->deleteLater();
            });
    process->start();
}

void PrintHelpActions::reportUnopened(const QUrl& url) {
    auto* box = new QMessageBox(QMessageBox::Warning, QCoreApplication::applicationName(),
                                tr("The page could not be opened: no web browser opened it."),
                                QMessageBox::Ok, m_host.window);
    box->setObjectName(QStringLiteral("smallMessageBox"));
    box->setInformativeText(
        url.isLocalFile()
            ? tr("Open this page in a web browser:\n%1").arg(url.toLocalFile())
            : tr("Open this address in a web browser:\n%1").arg(url.toString(QUrl::FullyEncoded)));
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, so the box lives on the heap and deletes itself when closed.
    box->open();
}

void PrintHelpActions::sendDebuggingData() {
    Environment::createDebuggingData();
}

void PrintHelpActions::about() {
    if (m_host.showAbout) m_host.showAbout();
}
