/*
 * Watches opened images through signal connections and ends with at most one modal warning per
 * batch. follow() sets up the shared state of a batch and its single-shot timer, noteFailure()
 * records failures and restarts that timer, and report() runs on its timeout. report() either arms
 * the timer again while files are unread, or takes the batch apart and shows the box. The timer is
 * first started by a failure, so a batch without failures shows nothing.
 */
#include "UnreadableFilesReport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QMetaObject>
#include <QTimer>
#include <QWidget>

// State of one follow() call, shared by m_batches, the timer's lambda and the signal lambdas; it
// lives until the last of them lets go.
struct UnreadableFilesReport::Batch {
    // Weak, so that following an image does not keep it in memory after it is closed.
    QList<QWeakPointer<LmvImage>> images;
    QList<QMetaObject::Connection> connections;
    // File name and reason, in the order found.
    QList<QPair<QString, QString>> failures;
    // Addresses kept only to recognise an image already reported; they are compared and not
    // dereferenced, since the image may be gone.
    QList<const LmvImage*> noted;
    QTimer* timer = nullptr;
    // Since a file of the batch last changed its load status.
    QElapsedTimer lastChange;
};

UnreadableFilesReport::UnreadableFilesReport(QWidget* window) : QObject(window), m_window(window) {}

UnreadableFilesReport::~UnreadableFilesReport() {
    // Members are destroyed before the QObject base would cut these connections, so they are cut
    // here while m_batches still exists.
    for (const std::shared_ptr<Batch>& batch : m_batches)
        for (const QMetaObject::Connection& connection : batch->connections) disconnect(connection);
}

void UnreadableFilesReport::follow(const QList<SharedLmvImage>& images) {
    if (images.isEmpty()) return;
    auto batch = std::make_shared<Batch>();
    batch->timer = new QTimer(this);
    batch->timer->setSingleShot(true);
    batch->timer->setInterval(kSettleMs);
    // Started here because elapsed() has no defined result on a timer that was never started.
    batch->lastChange.start();
    connect(batch->timer, &QTimer::timeout, this, [this, batch] { report(batch); });
    m_batches.append(batch);
    for (const SharedLmvImage& image : images) {
        batch->images.append(image);
        const QWeakPointer<LmvImage> weak = image;
        // The connection is stored with the image, so a strong pointer captured here would make
        // the image keep itself alive.
        auto check = [this, batch, weak] {
            if (const SharedLmvImage image = weak.toStrongRef()) noteFailure(batch, image);
        };
        batch->connections << connect(image.data(), &LmvImage::requestLoadStatusChange, this,
                                      [batch, check] {
                                          batch->lastChange.start();
                                          check();
                                      })
                           << connect(image.data(), &LmvImage::requestLoadErrorChange, this, check);
        // Checked at once as well, because an image already unreadable may send no further signal.
        noteFailure(batch, image);
    }
}

void UnreadableFilesReport::noteFailure(const std::shared_ptr<Batch>& batch,
                                        const SharedLmvImage& image) {
    // Both signals and the direct call lead here, so one image can arrive several times but is
    // listed once.
    if (!image->isUnreadable() || batch->noted.contains(image.data())) return;
    batch->noted.append(image.data());
    batch->failures.append({QFileInfo(image->filePath()).fileName(), image->unreadableReason()});
    // Starting a running timer restarts it: failures at 0 ms and 300 ms lead to a report at 700
    // ms, not at 400 ms.
    batch->timer->start();
}

void UnreadableFilesReport::report(const std::shared_ptr<Batch>& batch) {
    // A file of the batch not read yet (the loader is still on its way to it) may fail too.
    bool pending = false;
    for (const QWeakPointer<LmvImage>& weak : batch->images)
        if (const SharedLmvImage image = weak.toStrongRef())
            pending = pending || image->loadStatus() == LmvImage::NotLoaded;
    // Looks again every kSettleMs while a file is unread, but gives up waiting once no load status
    // has changed for kPendingMs, so a stalled loader cannot hold the message back for good.
    if (pending && batch->lastChange.elapsed() < kPendingMs) {
        batch->timer->start();
        return;
    }
    // The batch is taken apart before exec(), whose nested event loop could otherwise deliver more
    // signals that change the failures and restart the timer.
    for (const QMetaObject::Connection& connection : batch->connections) disconnect(connection);
    batch->connections.clear();
    m_batches.removeOne(batch);
    // Deferred because this code runs inside the timer's own timeout signal.
    batch->timer->deleteLater();
    if (batch->failures.isEmpty()) return;
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(),
                    text(batch->failures), QMessageBox::Ok, m_window);
    box.setObjectName(QStringLiteral("largeMessageBox"));
    box.setInformativeText(
        tr("They stay in the film strip, marked as unreadable, and are left out when saving."));
    if (batch->failures.size() > kNamed) box.setDetailedText(details(batch->failures));
    box.exec();
}

QString UnreadableFilesReport::text(const QList<QPair<QString, QString>>& failures) {
    // Files that failed for the same reason are named together, under that reason.
    QStringList reasons;
    // Runs parallel to `reasons`: names[i] holds the files that failed for reasons[i].
    QList<QStringList> names;
    for (const auto& failure : failures) {
        int at = reasons.indexOf(failure.second);
        if (at < 0) {
            reasons << failure.second;
            names << QStringList();
            at = reasons.size() - 1;
        }
        names[at] << failure.first;
    }
    QString text = tr("%n photo(s) cannot be read:", "", failures.size());
    int named = 0;
    for (int i = 0; i < reasons.size() && named < kNamed; ++i) {
        // The limit counts files over all reasons. With 10 files under the first reason and 5
        // under the second, the second line names 2 and the closing line says 3 more.
        const QStringList shown = names.at(i).mid(0, kNamed - named);
        named += shown.size();
        text += QStringLiteral("\n") +
                tr("%1: %2").arg(shown.join(QStringLiteral(", ")), reasons.at(i));
    }
    if (failures.size() > named)
        text += QStringLiteral("\n") + tr("and %n more", "", failures.size() - named);
    return text;
}

QString UnreadableFilesReport::details(const QList<QPair<QString, QString>>& failures) {
    QStringList lines;
    for (const auto& failure : failures)
        lines << failure.first + QStringLiteral(": ") + failure.second;
    return lines.join(QLatin1Char('\n'));
}
