// The update check: reads our update feed and reports what it finds through Qt signals. It
// never downloads or runs anything. The program itself never starts it.
#ifndef KESTRUM_AUTOUPDATER_H
#define KESTRUM_AUTOUPDATER_H

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>

class AutoUpdater : public QObject {
    Q_OBJECT
public:
    static AutoUpdater* instance();
    ~AutoUpdater() override;

    void setAppcastUrl(const QUrl& url);
    void setEdDSAPublicKey(const QString& key);
    void setAppDetails(const QString&, const QString&, const QString&, const QString&) {}
    void setAutomaticChecksEnabled(bool enabled);
    void setCheckInterval(int seconds);
    // Extra certificate authorities for the feed's server, as a PEM file.
    void setCaCertificatesFile(const QString& path);

    void start();
    void checkForUpdatesWithUI();
    void checkForUpdatesInBackground();
    void checkForUpdateInformation();
    bool isUpdateInProgress() const;
    bool canCheckForUpdates() const;

    bool isStarted() const;
    bool automaticChecksEnabled() const;
    int checkInterval() const;
    QUrl appcastUrl() const;

    QString availableVersion() const { return m_availableVersion; }
    QString releaseNotes() const { return m_releaseNotes; }
    QDateTime releaseDate() const { return m_releaseDate; }
    bool isUpdateAvailable() const { return m_updateAvailable; }

    Q_INVOKABLE void emitUpdateFound(QString version, QString notes, QDateTime date);
    Q_INVOKABLE void emitNoUpdateFound();
    Q_INVOKABLE void emitUpdateError(QString error);

    // Made by instance(); public for tests that want a fresh one.
    AutoUpdater();

signals:
    void updateFound(QString version);
    void noUpdateFound();
    void updateError(QString error);

private:
    struct Private;
    void check();
    std::unique_ptr<Private> d;
    QString m_availableVersion;
    QString m_releaseNotes;
    QDateTime m_releaseDate;
    bool m_updateAvailable = false;
};

#endif
