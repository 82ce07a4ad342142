/*
 * Fills the save dialog from the stored settings, keeps its fields consistent while the user
 * edits, and hands the choices on as one SaveDialogOptions record. The constructor loads the
 * values first and connects the signals afterwards, so loading does not set off the reactions. On
 * save, readOptions collects the fields, preserveSettings stores them, the dialog closes, and
 * requestSaveImages passes the record and the images to whoever listens. Combo boxes may show
 * translated texts, so the code works with row numbers, option values or untranslated item data,
 * except for the JPEG test, which reads the shown text.
 */
#include "SaveFileDialog.h"

#include <QFileDialog>
#include <QFontMetrics>
#include <QIntValidator>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QStandardPaths>
#include <QtDebug>
#include <cmath>

#include "DialogStyle.h"
#include "Environment.h"
#include "Preset.h"
#include "PresetFileNameSanitizer.h"
#include "SettingsStore.h"
#include "SpinBoxWrapper.h"
#include "ui_SaveFileDialog.h"

namespace {

// With this product id the subfolder and keep-both are on by default, and the naming entries show
// getDefaultSuffix().
const char* const kPluginId = "LumoraQuorvixPlugin";
// Width in pixels beyond which the example name is shortened in the middle.
constexpr int kExampleWidth = 300;
// Shown in the custom size field when no size has been stored yet.
constexpr int kDefaultCustomSize = 100;

bool isPluginEdition() {
    return Environment::getLMVProductID() == QLatin1String(kPluginId);
}

// Fills a list of choices and selects the stored value; one the list does not offer leaves the
// first entry selected.
void fillChoices(QComboBox* box, const QStringList& texts, const QList<int>& values,
                 const QString& key, int fallback) {
    box->clear();
    box->addItems(texts);
    // texts and values run in parallel, so a position in values is also the row in the box. With
    // values 0, 3, 4 a stored 3 selects row 1, while a stored 5 is not found and selects row 0.
    const int index = values.indexOf(QSettings().value(key, fallback).toInt());
    box->setCurrentIndex(index >= 0 ? index : 0);
}

}  // namespace

SaveFileDialog::SaveFileDialog(QList<SharedLmvImage> images, QWidget* parent)
    : QDialog(parent), m_ui(new Ui::SaveFileDialog), m_images(std::move(images)) {
    // Registered by name so that the arguments of requestSaveImages can also travel through queued
    // connections.
    qRegisterMetaType<SaveDialogOptions>("SaveDialogOptions");
    qRegisterMetaType<QList<SharedLmvImage>>("QList<SharedLmvImage>");
    m_ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(m_images.size() > 1 ? tr("Save files") : tr("Save file"));
    // Without images m_firstImage stays an empty file info, and the example name is then built
    // from an empty base name.
    if (!m_images.isEmpty()) m_firstImage = QFileInfo(m_images.first()->filePath());
    for (QWidget* child : findChildren<QWidget*>())
        child->setAccessibleName(QStringLiteral("saveFileDialog/") + child->objectName());

    initializeFileCountLabel();
    setStyleSheet(dialogStyleSheet());
    updateFileListType();
    populateDialog();
    showExampleFileName();
    // Connected only after populateDialog: a stored custom location with an empty folder list
    // would otherwise open the folder chooser while the dialog is being built. For the same reason
    // the example name and the dependent states are computed by direct calls around this line.
    connectReactions();
    setCustomFieldValidator();
    updateDepthVisibility();
    applyQualityRule();
    updateSaveEnabled();
}

SaveFileDialog::~SaveFileDialog() = default;

void SaveFileDialog::initializeFileCountLabel() {
    m_ui->fileCountLabel->setText(tr("Saving %n photo(s):", nullptr, m_images.size()));
}

void SaveFileDialog::populateDialog() {
    QSettings settings;
    m_ui->saveLocation->setCurrentIndex(
        settings.value(QStringLiteral("iSaveLocationOption"), 0).toInt());

    const QList<QVariant> folders =
        SettingsStore::readLast(10, QStringLiteral("customSaveLocations"));
    for (const QVariant& folder : folders) m_ui->customSaveLocation->addItem(folder.toString());
    const QString customFolder =
        settings.value(QStringLiteral("sCustomSaveLocation"), QString()).toString();
    const bool custom = m_ui->saveLocation->currentIndex() == 1;
    if (!customFolder.isEmpty()) {
        // The stored folder is selected only if the list contains it; otherwise the current row
        // stays.
        const int index = m_ui->customSaveLocation->findText(customFolder);
        if (index >= 0) m_ui->customSaveLocation->setCurrentIndex(index);
    }
    m_ui->customSaveLocation->setEnabled(custom);
    m_ui->choose->setEnabled(custom);

    // The product's default applies only until a value has been stored.
    m_ui->putInSubFolder->setChecked(
        settings
            .value(QStringLiteral("bSubFolder"),
                   Environment::getLMVProductID() == QLatin1String(kPluginId))
            .toBool());
    m_ui->customSubfolderName->setText(
        settings
            .value(QStringLiteral("sSubfolder"),
                   Environment::productProfile().ownNameTexts ? tr("_Corrected") : tr("Corrected"))
            .toString());
    m_ui->customSubfolderName->setEnabled(m_ui->putInSubFolder->isChecked());

    if (isPluginEdition()) {
        for (int i = 0; i < m_ui->fileNamePredefinedOptions->count(); ++i) {
            // An entry with the stock ending keeps the text before its first underscore and gets
            // getDefaultSuffix() after it, so the list shows the word this edition really appends.
            const QString text = m_ui->fileNamePredefinedOptions->itemText(i);
            if (text.endsWith(QLatin1String("_Lumora")))
                m_ui->fileNamePredefinedOptions->setItemText(
                    i,
                    text.section(QLatin1Char('_'), 0, 0) + QLatin1Char('_') + getDefaultSuffix());
        }
    }
    m_ui->fileNamePredefinedOptions->setCurrentIndex(
        settings.value(QStringLiteral("iPresetFileNameOption"), 0).toInt());
    m_ui->customFileName->setText(settings.value(QStringLiteral("sCustomName")).toString());
    const int naming = m_ui->fileNamePredefinedOptions->currentIndex();
    // Patterns 1 and 2 are the ones that use the custom name;
    // predefinedFileNameOptionsIndexChanged and updateSaveEnabled apply the same rule and must
    // change together with this one.
    m_ui->customFileName->setEnabled(naming == 1 || naming == 2);
    m_ui->customLabel->setEnabled(naming == 1 || naming == 2);

    const int overwrite =
        settings
            .value(QStringLiteral("iOverwriteMode"),
                   (isPluginEdition() || Environment::productProfile().keepBothByDefault) ? 1 : 0)
            .toInt();
    // The numbers match getOverwriteMode: 1 keeps both, 2 asks, and any other stored value falls
    // back to replacing.
    if (overwrite == 1)
        m_ui->radioKeepBoth->setChecked(true);
    else if (overwrite == 2)
        m_ui->radioStop->setChecked(true);
    else
        m_ui->radioReplaceExisting->setChecked(true);

    populateFileType();
    populateDepth();
    populateOutputColorSpace();

    m_ui->reduceSize->setChecked(settings.value(QStringLiteral("bResize"), false).toBool());
    m_ui->sizeReductionOptions->clear();
    // The translated text is shown and the untranslated one is kept as item data. Lookups use the
    // data, so they work in any interface language.
    for (const QString& text : resizeEntryTexts())
        m_ui->sizeReductionOptions->addItem(tr(text.toLatin1().constData()), text);
    const int resizeEntry = m_ui->sizeReductionOptions->findData(
        ResizeModeString(settings.value(QStringLiteral("iResizeMode"), 0).toInt()));
    // An unknown stored mode finds no row and leaves the first entry selected.
    if (resizeEntry >= 0) m_ui->sizeReductionOptions->setCurrentIndex(resizeEntry);
    m_ui->customPixelsLabel->setText(settings.value(QStringLiteral("CustomSize")).toString());
    // Depends on both the check box and the selected resize entry, so it runs after the two are
    // loaded.
    updateCustomSizeState();

    // The quality is stored as a fraction and shown in percent, 0.91 as 91. Rounding matters
    // because a product such as 0.29 * 100 can land just below 29 and would be cut to 28.
    const int quality =
        int(std::lround(settings.value(QStringLiteral("fJpegQuality"), 0.91).toDouble() * 100.0));
    m_ui->jpegQualitySlider->setValue(quality);
    // The slider limits the value to its own range, so the spin box takes the value back from the
    // slider and not from the setting.
    m_ui->jpegQualitySpin->setValue(m_ui->jpegQualitySlider->value());
}

void SaveFileDialog::populateFileType() {
    const QList<int> values = getSaveTypeOptions();
    // The first offered type is the fallback, so the list of types must not be empty.
    fillChoices(m_ui->saveFileType, getSaveTypeOptionsTexts(), values,
                QStringLiteral("iSaveTypeOption"), values.first());
}

void SaveFileDialog::populateDepth() {
    const QList<int> values = getSaveDepthOptions();
    fillChoices(m_ui->depthComboBox, getSaveDepthOptionsTexts(), values,
                QStringLiteral("iSaveDepthOption"), values.first());
}

void SaveFileDialog::populateOutputColorSpace() {
    const QList<int> values = getSaveColorSpaceOptions();
    // colorSpaceChoice is a position in the list of values, not an option value, and at() requires
    // it to lie inside that list.
    fillChoices(m_ui->outputColorSpaceComboBox, getSaveColorSpaceOptionsTexts(), values,
                QStringLiteral("iSaveColorSpaceOption"),
                values.at(Environment::productProfile().colorSpaceChoice));
}

void SaveFileDialog::connectReactions() {
    connect(m_ui->saveLocation, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SaveFileDialog::saveLocationIndexChanged);
    connect(m_ui->choose, &QPushButton::clicked, this,
            &SaveFileDialog::customSaveLocationButtonClicked);
    connect(m_ui->fileNamePredefinedOptions, QOverload<int>::of(&QComboBox::currentIndexChanged),
            this, &SaveFileDialog::predefinedFileNameOptionsIndexChanged);
    connect(m_ui->customFileName, &QLineEdit::textChanged, this, [this] {
        showExampleFileName();
        updateSaveEnabled();
    });
    connect(m_ui->putInSubFolder, &QCheckBox::toggled, m_ui->customSubfolderName,
            &QWidget::setEnabled);
    connect(m_ui->reduceSize, &QCheckBox::toggled, this, [this] { updateCustomSizeState(); });
    connect(m_ui->sizeReductionOptions, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SaveFileDialog::resizeEntryChanged);
    // Only an enabled field is stored. resizeEntryChanged disables the field before clearing it,
    // so the clearing does not wipe the remembered size.
    connect(m_ui->customPixelsLabel, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_ui->customPixelsLabel->isEnabled())
            QSettings().setValue(QStringLiteral("CustomSize"), text);
    });
    // The file type decides the suffix in the example, whether quality applies and whether a depth
    // can be chosen, so all three are refreshed.
    connect(m_ui->saveFileType, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
        showExampleFileName();
        applyQualityRule();
        updateDepthVisibility();
    });
    // The spin box takes the slider's values silently.
    connect(m_ui->jpegQualitySlider, &QSlider::valueChanged, m_ui->jpegQualitySpin,
            &SpinBoxWrapper::setValue);
    // The slider emits nothing when it is set to the value it already has, which ends the exchange
    // between the two controls.
    connect(m_ui->jpegQualitySpin, QOverload<int, bool>::of(&SpinBoxWrapper::valueChanged),
            m_ui->jpegQualitySlider,
            [this](int value, bool) { m_ui->jpegQualitySlider->setValue(value); });
    connect(m_ui->saveButton, &QPushButton::clicked, this, &SaveFileDialog::saveButtonClicked);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void SaveFileDialog::setCustomFieldValidator() {
    // The line edit is the validator's parent and deletes it.
    m_ui->customFileName->setValidator(new QRegularExpressionValidator(
        PresetFileNameSanitizer::regularExpression(), m_ui->customFileName));
}

void SaveFileDialog::saveLocationIndexChanged(int index) {
    m_ui->customSaveLocation->setEnabled(index == 1);
    m_ui->choose->setEnabled(index == 1);
    // Choosing the custom location with no known folder asks for one at once. If the user cancels,
    // chooseCustomSaveDirectory switches back to the source folder.
    if (index == 1 && m_ui->customSaveLocation->count() == 0) chooseCustomSaveDirectory();
}

void SaveFileDialog::customSaveLocationButtonClicked(bool) {
    if (m_ui->saveLocation->currentIndex() == 1)
        chooseCustomSaveDirectory();
    else
        m_ui->saveLocation->setCurrentIndex(1);
}

void SaveFileDialog::predefinedFileNameOptionsIndexChanged(int index) {
    m_ui->customFileName->setEnabled(index == 1 || index == 2);
    m_ui->customLabel->setEnabled(index == 1 || index == 2);
    showExampleFileName();
    updateSaveEnabled();
}

QString SaveFileDialog::askForFolder(const QString& startFolder) {
    return QFileDialog::getExistingDirectory(this, tr("Select a directory"), startFolder,
                                             QFileDialog::ShowDirsOnly);
}

void SaveFileDialog::chooseCustomSaveDirectory() {
    QString start = m_ui->customSaveLocation->currentText();
    // With no folder selected the chooser starts in the user's pictures folder.
    if (start.isEmpty()) start = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const QString folder = askForFolder(start);
    if (!folder.isEmpty()) {
        m_ui->customSaveLocation->addItem(folder);
        // findText returns the first matching row, so a folder that was already listed is selected
        // at its earlier place.
        m_ui->customSaveLocation->setCurrentIndex(m_ui->customSaveLocation->findText(folder));
        return;
    }
    // Cancelling with an empty list would leave a custom location without a folder, so the choice
    // returns to the source folder. With folders in the list, the current one stays selected.
    if (m_ui->customSaveLocation->count() == 0) m_ui->saveLocation->setCurrentIndex(0);
}

QString SaveFileDialog::generateExampleFileName(int fileNameOption,
                                                const QString& customName) const {
    const QString stem = m_firstImage.completeBaseName();  // without the last suffix
    // The suffix follows the file type chosen at the moment, so the example changes with the type
    // list.
    const QString suffix = getSuffixFor(
        m_firstImage.suffix(), fileTypeOptionFromIndex(m_ui->saveFileType->currentIndex()));
    QString presetName;
    // The preset's name is looked up for pattern 3 only; an image without a preset leaves it
    // empty.
    if (fileNameOption == 3 && !m_images.isEmpty() && m_images.first()->preset())
        presetName = m_images.first()->preset()->name(QString());
    // The example stands for the first image, hence sequence 1, and it uses the same makeFileName
    // as the save task, so both follow the same naming rules.
    return makeFileName(fileNameOption, stem, customName, 1, presetName, suffix);
}

void SaveFileDialog::showExampleFileName() {
    const QString name = generateExampleFileName(m_ui->fileNamePredefinedOptions->currentIndex(),
                                                 m_ui->customFileName->text());
    m_ui->exampleFileName->setText(QFontMetrics(m_ui->exampleFileName->font())
                                       .elidedText(name, Qt::ElideMiddle, kExampleWidth));
}

void SaveFileDialog::applyQualityRule() {
    // The test reads the shown text, so each entry that uses the quality setting has to keep the
    // word JPEG in its label.
    const bool jpeg = m_ui->saveFileType->currentText().contains(QLatin1String("JPEG"));
    m_ui->jpegQualitySlider->setEnabled(jpeg);
    m_ui->jpegQualitySpin->setEnabled(jpeg);
}

void SaveFileDialog::updateDepthVisibility() {
    const int type = fileTypeOptionFromIndex(m_ui->saveFileType->currentIndex());
    // Hiding the box does not reset it: readOptions still reads its row for the other types.
    const bool visible = type == 1 || type == 4;
    m_ui->depthLabel->setVisible(visible);
    m_ui->depthComboBox->setVisible(visible);
}

bool SaveFileDialog::customResizeSelected() const {
    const QString text = m_ui->sizeReductionOptions->currentData().toString();
    // These texts must match the untranslated entries of resizeEntryTexts exactly, or the custom
    // size field stays disabled.
    return text == QLatin1String("Custom height") || text == QLatin1String("Custom width");
}

void SaveFileDialog::updateCustomSizeState() {
    const bool reduce = m_ui->reduceSize->isChecked();
    m_ui->sizeReductionOptions->setEnabled(reduce);
    // The size field needs both conditions: reduction switched on and a custom height or width
    // selected.
    m_ui->customPixelsLabel->setEnabled(reduce && customResizeSelected());
    m_ui->customReduceSizeLabel->setEnabled(reduce && customResizeSelected());
}

void SaveFileDialog::resizeEntryChanged(int) {
    if (customResizeSelected()) {
        // Enabled before the text is set, so the textChanged handler stores the value shown,
        // including the default of 100 when none was stored.
        m_ui->customPixelsLabel->setEnabled(true);
        m_ui->customReduceSizeLabel->setEnabled(true);
        m_ui->customPixelsLabel->setText(
            QSettings().value(QStringLiteral("CustomSize"), kDefaultCustomSize).toString());
    } else {
        // The order matters: clearing while the field is still enabled would store an empty size.
        m_ui->customPixelsLabel->setEnabled(false);
        m_ui->customReduceSizeLabel->setEnabled(false);
        m_ui->customPixelsLabel->clear();
    }
}

void SaveFileDialog::updateSaveEnabled() {
    // The custom-name patterns need a name: without one the outputs would be "1.jpg" or the
    // source's own name.
    const int naming = m_ui->fileNamePredefinedOptions->currentIndex();
    const bool needsName = naming == 1 || naming == 2;
    // A name made only of blanks counts as missing. Patterns that do not use the custom name leave
    // the button enabled.
    m_ui->saveButton->setEnabled(!needsName || !m_ui->customFileName->text().trimmed().isEmpty());
}

int SaveFileDialog::getOverwriteMode() const {
    // The reverse of the selection in populateDialog; with neither of these two checked the mode
    // is 0, replace.
    if (m_ui->radioKeepBoth->isChecked()) return 1;
    if (m_ui->radioStop->isChecked()) return 2;
    return 0;
}

SaveDialogOptions SaveFileDialog::readOptions() const {
    SaveDialogOptions options;
    options.saveLocation = m_ui->saveLocation->currentIndex();
    options.bSubFolder = m_ui->putInSubFolder->isChecked();
    options.fileNameOption = m_ui->fileNamePredefinedOptions->currentIndex();
    // The offered types depend on the images, so the row is translated into an option number.
    // Depth and colour space below are taken as plain row numbers.
    options.saveType = fileTypeOptionFromIndex(m_ui->saveFileType->currentIndex());
    options.depth = m_ui->depthComboBox->currentIndex();
    options.colorSpace = m_ui->outputColorSpaceComboBox->currentIndex();
    options.subfolder = m_ui->customSubfolderName->text();
    options.customName = m_ui->customFileName->text();
    options.customSaveLocation = m_ui->customSaveLocation->currentText();
    options.overwriteMode = getOverwriteMode();
    const int mode = ResizeModeNumber(m_ui->sizeReductionOptions->currentData().toString());
    bool isNumber = false;
    int customSize = m_ui->customPixelsLabel->text().toInt(&isNumber, 10);
    // An empty or non-numeric field counts as size 0.
    if (!isNumber) customSize = 0;
    // Runs last because it uses colorSpace, saveType and depth from the record filled above. The
    // slider's percent becomes a fraction again, 91 giving 0.91.
    options.lmvSaveSettings = makeSaveSettings(m_ui->reduceSize->isChecked(), mode, customSize,
                                               float(m_ui->jpegQualitySlider->value()) / 100.0f,
                                               options.colorSpace, options.saveType, options.depth);
    return options;
}

void SaveFileDialog::saveButtonClicked(bool) {
    // The slot is public and can be called without a click, so the missing-name rule is enforced
    // here as well.
    if (!m_ui->saveButton->isEnabled()) return;
    const SaveDialogOptions options = readOptions();
    qDebug() << "save option" << options.lmvSaveSettings.fJpegQuality;
    preserveSettings(options);
    QSettings settings;
    // preserveSettings has just set the reuse flag, so it can be cleared only after that call. The
    // options themselves stay stored either way.
    if (!m_ui->saveSettings->isChecked())
        settings.setValue(QStringLiteral("bShouldUsePreservedSettings"), false);
    accept();
    settings.setValue(QStringLiteral("bSaveSettings"), true);
    // The settings are written out before the signal, so a receiver that reads them finds the new
    // values.
    settings.sync();
    // Emitted after accept(), so the dialog is already closed when a directly connected receiver
    // starts the save.
    emit requestSaveImages(options, m_images);
}
