// SaveFileDialog: the modal dialog of the save options, and the functions on the options that
// the dialog and the save tasks share (suffixes, naming, resize entries, offered file types, the
// stored settings). The option functions are in SaveOptions.cpp, the dialog in SaveFileDialog.cpp.
#ifndef KESTRUM_SAVEFILEDIALOG_H
#define KESTRUM_SAVEFILEDIALOG_H

#include <QDialog>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

#include "LmvImage.h"
#include "SaveDialogOptions.h"

class QComboBox;

namespace Ui {
class SaveFileDialog;
}

class SaveFileDialog : public QDialog {
    Q_OBJECT
public:
    SaveFileDialog(QList<SharedLmvImage> images, QWidget* parent = nullptr);
    ~SaveFileDialog() override;

    // The stored options, without a dialog and without images.
    static SaveDialogOptions loadOptionsFromSettings();
    // Stores the options and the dialog's custom folder list and sets the reuse flag.
    void preserveSettings(SaveDialogOptions options);

    // The output suffix of a source suffix under a file type option.
    static QString getSuffixFor(const QString& suffix, int saveType);
    // The word naming option 0 appends to the base name.
    static QString getDefaultSuffix();
    // The output file name of one naming option; the arguments are filled in one pass.
    static QString makeFileName(int fileNameOption, const QString& base, const QString& customName,
                                int sequence, const QString& presetName, const QString& suffix);
    // Resize entries by their untranslated text: 0 for an unknown text, empty for an unknown
    // number.
    static int ResizeModeNumber(const QString& text);
    static QString ResizeModeString(int number);
    // The untranslated texts of the resize list, in list order.
    static QStringList resizeEntryTexts();
    // The writer's record of the options; customSize counts for resize modes 10 and 11 only.
    static LMVSaveSettings makeSaveSettings(bool resize, int resizeMode, int customSize,
                                            float quality, int colorSpace, int saveType, int depth);

    // File list kind of a list of source paths (0 to 6) and the file types it offers.
    static int fileListTypeFor(const QStringList& paths);
    static QList<int> saveTypeOptionsFor(int fileListType);
    static QString saveTypeText(int saveType);

    void updateFileListType();
    int fileListType() const { return m_fileListType; }
    QList<int> getSaveTypeOptions() const;
    QStringList getSaveTypeOptionsTexts() const;
    int fileTypeOptionFromIndex(int index) const;
    QList<int> getSaveDepthOptions() const;
    QStringList getSaveDepthOptionsTexts() const;
    QList<int> getSaveColorSpaceOptions() const;
    QStringList getSaveColorSpaceOptionsTexts() const;
    QList<QVariant> getComboboxContents(const QComboBox* box) const;

    // The example output name for a naming entry and a custom name, before eliding.
    QString generateExampleFileName(int fileNameOption, const QString& customName) const;

signals:
    void requestSaveImages(SaveDialogOptions saveOptions, QList<SharedLmvImage> images);

public slots:
    void saveLocationIndexChanged(int index);
    void customSaveLocationButtonClicked(bool checked);
    void predefinedFileNameOptionsIndexChanged(int index);
    void saveButtonClicked(bool checked);

protected:
    // The platform's folder chooser; an empty text when cancelled.
    virtual QString askForFolder(const QString& startFolder);

private:
    void initializeFileCountLabel();
    void populateDialog();
    void populateFileType();
    void populateDepth();
    void populateOutputColorSpace();
    void connectReactions();
    void setCustomFieldValidator();
    void chooseCustomSaveDirectory();
    void showExampleFileName();
    void applyQualityRule();
    void updateDepthVisibility();
    void updateCustomSizeState();
    void updateSaveEnabled();
    void resizeEntryChanged(int index);
    bool customResizeSelected() const;
    int getOverwriteMode() const;
    SaveDialogOptions readOptions() const;

    std::unique_ptr<Ui::SaveFileDialog> m_ui;
    QList<SharedLmvImage> m_images;
    QFileInfo m_firstImage;
    int m_fileListType = 0;
};

#endif
