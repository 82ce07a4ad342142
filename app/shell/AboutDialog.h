// The About window ("Manage App"): icon, name, version with the processor architecture, copy
// of the version, the log folder, and an update check in development mode.
#ifndef KESTRUM_ABOUTDIALOG_H
#define KESTRUM_ABOUTDIALOG_H

#include <QDialog>

class AutoUpdater;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLMVPlatform;
class QPushButton;
struct MainWindowOptions;

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    AboutDialog(const QString& appName, const QString& version, QLMVPlatform* platform,
                QWidget* parent = nullptr);
    AboutDialog(const QString& appName, const QString& version, MainWindowOptions* options,
                QWidget* parent = nullptr);
    ~AboutDialog() override;

    void setAppIcon(const QString& appName);
    void initializeLanguages();
    void setAutoUpdater(AutoUpdater* updater);
    void updateUpdateStatus(bool available, const QString& version);

    // " (Intel)", " (ARM)" or nothing for the architecture name.
    static QString architectureSuffix(const QString& architecture);
    static QString displayName(const QString& appName);
    static QString iconFor(const QString& appName);

public slots:
    void on_closeButton_clicked();
    void on_copyVersionButton_clicked();
    void on_openLogsButton_clicked();
    void on_updateButton_clicked();

private:
    struct Form;
    void build(const QString& architecture);
    Form* m_form;
    QString m_appName;
    QString m_version;
    AutoUpdater* m_updater = nullptr;

    friend class AboutDialogTest;
};

#endif
