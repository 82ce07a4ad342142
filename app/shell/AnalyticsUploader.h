// Sends the finished analytics report files of the report folder to the analytics server, one
// at a time, and deletes each once the server has accepted it.
#ifndef KESTRUM_ANALYTICSUPLOADER_H
#define KESTRUM_ANALYTICSUPLOADER_H

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QUrl>

class AnalyticsUploader : public QObject {
    Q_OBJECT
public:
    explicit AnalyticsUploader(QObject* parent = nullptr);
    ~AnalyticsUploader() override;

    void setUploadUrl(const QUrl& url) { m_uploadUrl = url; }
    void setSourceDirectory(const QString& directory) { m_sourceDirectory = directory; }
    // Uploads also need the user's or administrator's consent; off until set.
    void setConsent(bool consent) { m_consent = consent; }
    bool isUploading() const { return m_uploading; }

    void startPeriodicUpload(int intervalMs);
    void stopPeriodicUpload();
    // One pass at most; false when it did not end within the time.
    bool uploadNowBlocking(int timeoutMs);

    void cleanupOldFiles(int months);
    static bool isFileOld(const QString& path, int months);

    // The network access, for a test's certificate set-up.
    QNetworkAccessManager* networkAccess() { return &m_network; }
    void setCaCertificates(const QList<QSslCertificate>& certificates);

public slots:
    void uploadNow();
    void processNextFile();
    void onUploadFinished();
    void onUploadError(QNetworkReply::NetworkError) {}

signals:
    void fileUploaded(const QString& filename, bool success);
    void uploadComplete(int successCount, int failCount);

private:
    bool canUpload() const;
    QStringList reportFiles() const;
    void uploadFile(const QString& path);

    QNetworkAccessManager m_network;
    QTimer m_timer;
    QUrl m_uploadUrl;
    QString m_sourceDirectory;
    QStringList m_pendingFiles;
    QString m_currentFile;
    int m_uploadedCount = 0;
    int m_failedCount = 0;
    bool m_uploading = false;
    bool m_consent = false;
    QList<QSslCertificate> m_caCertificates;
};

#endif
