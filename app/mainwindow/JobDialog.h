// JobDialog: the modal "Session Configuration" dialog of a batch job: source folder and its
// subfolders, preset group and preset, where corrected files go, what happens to the originals.
// Accepting yields the job record through configuration(), which also stores the choices so
// the next job starts from them; a cancelled dialog stores nothing.
#ifndef KESTRUM_JOBDIALOG_H
#define KESTRUM_JOBDIALOG_H

#include <QDialog>
#include <QDir>
#include <QList>
#include <QString>
#include <QVariant>

#include "JobConfiguration.h"

class PresetManager;
class QComboBox;

namespace Ui {
class JobDialog;
}

class JobDialog : public QDialog {
    Q_OBJECT
public:
    enum OpenType { OpenFiles = 0, OpenFolder = 1 };
    Q_ENUM(OpenType)

    JobDialog(const QString& sourceFolder, PresetManager* presetManager, OpenType type, bool calcBG,
              bool showPrepress, QWidget* parent = nullptr);
    ~JobDialog() override;

    // The record of the current choices; stores them. Called once, after acceptance.
    JobConfiguration configuration() const;

    // Whether a file can be created in the existing folder `path`.
    static bool folderIsWritable(const QString& path);
    // A relative folder name that stays inside the folder it is relative to: not empty, not
    // absolute, no ".." component.
    static bool isContainedRelativePath(const QString& path);

public slots:
    void on_chooseSourceFolderButton_clicked();
    void on_chooseOutputFolderButton_clicked();
    void on_chooseOriginalFolderButton_clicked();
    void on_presetGroupComboBox_currentIndexChanged(int index);
    void on_outOverwriteRadioButton_toggled(bool checked);
    void checkInputValidity();
    void onComboBoxSizeChanged(int index);

protected:
    // The label column follows the font and style the dialog is drawn with.
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The form's buttons, preset group box and overwrite choice, each to its handler.
    void connectForm();
    void loadPresetComboBox();
    void loadSettings();
    void connectCheckInputValidity();
    QString chooseFolder(const QString& start);
    QList<QVariant> getComboboxContents(QComboBox* box) const;
    void preserveSettings(JobConfiguration job) const;
    static int addUniqueItem(QComboBox* box, const QString& text, const QVariant& data);
    void showWritePermissionsErrorMessage() const;
    void coupleSubfolderBoxes();

    Ui::JobDialog* ui;
    PresetManager* m_presetManager;
    QDir m_sourceDir{QString()};
    QDir m_outputDir{QString()};
    QDir m_backupDir{QString()};
    bool m_outputFolderValid = true;
    bool m_outputRelativeValid = true;
    bool m_backupFolderValid = true;
    bool m_backupRelativeValid = true;
};

#endif
