// Upload passes over the report folder: periodic, at once, and bounded at shutdown.
#include "AnalyticsUploader.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkRequest>
#include <QSslConfiguration>

// Each tick is an ordinary uploadNow() call, so a tick that falls into a running pass is skipped
// and not queued.
AnalyticsUploader::AnalyticsUploader(QObject* parent) : QObject(parent) {
    connect(&m_timer, &QTimer::timeout, this, &AnalyticsUploader::uploadNow);
}

AnalyticsUploader::~AnalyticsUploader() {
    m_timer.stop();
}

void AnalyticsUploader::startPeriodicUpload(int intervalMs) {
    // Calling this again restarts the timer with the new interval. The first pass begins at once,
    // not after the first interval.
    m_timer.start(intervalMs);
    uploadNow();
}

void AnalyticsUploader::stopPeriodicUpload() {
    // Ends only the ticks; a pass already running goes on to its last file.
    m_timer.stop();
}

void AnalyticsUploader::setCaCertificates(const QList<QSslCertificate>& certificates) {
    m_caCertificates = certificates;
}

// Returns bare names from the folder itself, not from subfolders, so callers must join them with
// the directory. An empty directory name would mean the current working directory, which is why
// callers test for it first.
QStringList AnalyticsUploader::reportFiles() const {
    return QDir(m_sourceDirectory).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::NoSort);
}

bool AnalyticsUploader::canUpload() const {
    return m_consent && !m_sourceDirectory.isEmpty() && m_uploadUrl.isValid() &&
           QDir(m_sourceDirectory).exists();
}

// Starts a pass if none is running and consent, folder and address are in place. The call returns
// while requests are still in flight; uploadComplete reports the end, but only for a pass that
// really started.
void AnalyticsUploader::uploadNow() {
    if (m_uploading) {
        qDebug() << "AnalyticsUploader: Upload already in progress, skipping";
        return;
    }
    if (!m_consent) {
        qDebug() << "AnalyticsUploader: Upload not enabled";
        return;
    }
    if (m_sourceDirectory.isEmpty()) {
        qWarning() << "AnalyticsUploader: Source directory not set";
        return;
    }
    if (!m_uploadUrl.isValid()) {
        qWarning() << "AnalyticsUploader: Upload URL not valid";
        return;
    }
    // Runs before the listing, so reports older than a month are deleted instead of being sent.
    cleanupOldFiles(1);
    if (!QDir(m_sourceDirectory).exists()) {
        qDebug() << "AnalyticsUploader: Source directory does not exist:" << m_sourceDirectory;
        return;
    }
    // The list is fixed for this pass; reports written later wait for the next one.
    m_pendingFiles = reportFiles();
    if (m_pendingFiles.isEmpty()) {
        qDebug() << "AnalyticsUploader: No JSON files to upload";
        return;
    }
    qDebug() << "AnalyticsUploader: Found" << m_pendingFiles.size() << "files to upload";
    // Must be set before processNextFile(), which may go through all files and clear the flag
    // before it returns, for example when none can be opened.
    m_uploading = true;
    m_uploadedCount = 0;
    m_failedCount = 0;
    processNextFile();
}

void AnalyticsUploader::processNextFile() {
    if (m_pendingFiles.isEmpty()) {
        // Cleared before the signal, so a slot connected to uploadComplete can start a new pass.
        m_uploading = false;
        qDebug() << "AnalyticsUploader: Upload complete. Success:" << m_uploadedCount
                 << "Failed:" << m_failedCount;
        emit uploadComplete(m_uploadedCount, m_failedCount);
        return;
    }
    uploadFile(QDir(m_sourceDirectory).absoluteFilePath(m_pendingFiles.takeFirst()));
}

// Sends one file as a PUT request. Only one request is in flight at a time, so the single
// m_currentFile is enough to tell onUploadFinished() which file to delete.
void AnalyticsUploader::uploadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "AnalyticsUploader: Failed to open file:" << path;
        ++m_failedCount;
        emit fileUploaded(QFileInfo(path).fileName(), false);
        // No reply will arrive for this file, so the chain has to be continued here or the pass
        // would never end.
        processNextFile();
        return;
    }
    const QByteArray body = file.readAll();
    file.close();
    m_currentFile = path;

    QNetworkRequest request(m_uploadUrl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // A list set here replaces the default authorities for this request; an empty one leaves the
    // defaults.
    if (!m_caCertificates.isEmpty()) ssl.setCaCertificates(m_caCertificates);
    request.setSslConfiguration(ssl);
    // A redirect is not an acceptance.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = m_network.put(request, body);
    connect(reply, &QNetworkReply::finished, this, &AnalyticsUploader::onUploadFinished);
    connect(reply, &QNetworkReply::errorOccurred, this, &AnalyticsUploader::onUploadError);
}

void AnalyticsUploader::onUploadFinished() {
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply) return;
    const QString name = QFileInfo(m_currentFile).fileName();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A redirect such as 302 arrives without a network error, so the status range is what rejects
    // it. If there is no status, toInt() gives 0, which fails too. A failed file stays in the
    // folder for a later pass.
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
        const QString reason = reply->error() != QNetworkReply::NoError
                                   ? reply->errorString()
                                   : QStringLiteral("HTTP status %1").arg(status);
        qWarning() << "AnalyticsUploader: Upload failed for" << name << ":" << reason;
        ++m_failedCount;
        emit fileUploaded(name, false);
    } else {
        // A file that cannot be deleted still counts as uploaded, and the next pass finds it
        // again.
        if (QFile::remove(m_currentFile))
            qDebug() << "AnalyticsUploader: Uploaded and deleted:" << name;
        else
            qWarning() << "AnalyticsUploader: Uploaded but failed to delete:" << name;
        ++m_uploadedCount;
        emit fileUploaded(name, true);
    }
    // The reply is the sender of the running signal, so it must not be deleted directly here.
    reply->deleteLater();
    processNextFile();
}

bool AnalyticsUploader::isFileOld(const QString& path, int months) {
    const QFileInfo info(path);
    // Counts calendar months: on 31 March one month back is the last day of February. A missing
    // file is not old.
    return info.exists() && info.lastModified() < QDateTime::currentDateTime().addMonths(-months);
}

void AnalyticsUploader::cleanupOldFiles(int months) {
    if (m_sourceDirectory.isEmpty() || !QDir(m_sourceDirectory).exists()) return;
    const QDir dir(m_sourceDirectory);
    int deleted = 0;
    for (const QString& name : reportFiles()) {
        const QString path = dir.absoluteFilePath(name);
        if (isFileOld(path, months) && QFile::remove(path)) {
            qDebug() << "AnalyticsUploader: Deleted old file:" << name;
            ++deleted;
        }
    }
    if (deleted > 0) qDebug() << "AnalyticsUploader: Cleaned up" << deleted << "old files";
}

// Waits in a local event loop until the pass ends or the time is up. True means only that the wait
// did not time out: it also covers nothing to send and files that failed. If a pass is already
// running, uploadNow() skips and the wait is for that pass. A timeout does not abort the running
// request.
bool AnalyticsUploader::uploadNowBlocking(int timeoutMs) {
    if (!canUpload()) return true;
    const int count = reportFiles().size();
    if (count == 0) {
        qDebug() << "AnalyticsUploader: No files to upload (blocking)";
        return true;
    }
    qDebug() << "AnalyticsUploader: Blocking upload of" << count << "files";
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(this, &AnalyticsUploader::uploadComplete, &loop, &QEventLoop::quit);
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(timeoutMs);
    uploadNow();
    // If the pass ended inside uploadNow(), its signal came before the loop started and could not
    // stop it; entering the loop would then wait for the whole timeout.
    if (m_uploading) loop.exec();
    // The single-shot timer is inactive only after it has fired. With 3000 ms and a pass that ends
    // after 1200 ms it is still active, so this is no timeout.
    const bool timedOut = !deadline.isActive();
    deadline.stop();
    if (timedOut) {
        qWarning() << "AnalyticsUploader: Blocking upload timed out";
        return false;
    }
    qDebug() << "AnalyticsUploader: Blocking upload complete";
    return true;
}
