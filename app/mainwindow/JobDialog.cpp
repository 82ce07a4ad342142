// The job dialog: restoring the last choices, the validity of the output and original rules,
// folder pickers with a write test, print sizes, and the record with the stored choices.
#include "JobDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryFile>

#include "CustomPresetGroupComboBox.h"
#include "DialogStyle.h"
#include "JobDialogForm.h"
#include "PresetGroup.h"
#include "PresetManager.h"
#include "SettingsStore.h"

namespace {

// Passed to both readLast() and saveLast() for the two folder lists, so reading and writing use
// the same limit.
const int kLastUsedFolders = 10;

// Opens a QSettings for the application's default store on each call. The fallback comes back only
// when the key is absent; a stored empty string is returned as it is. Keys are matched by text, so
// one renamed here must be renamed in preserveSettings() too.
QVariant stored(const QString& key, const QVariant& fallback = QVariant()) {
    return QSettings().value(key, fallback);
}

void store(const QString& key, const QVariant& value) {
    QSettings().setValue(key, value);
}

// Makes the item whose text is exactly `text` current; leaves the choice when there is none.
void selectText(QComboBox* box, const QString& text) {
    // findText() gives -1 when nothing matches, for instance when a remembered preset has since
    // been renamed. The box then keeps the item it already shows.
    const int index = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0) box->setCurrentIndex(index);
}

QString picturesFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
}

}  // namespace

// The order of the steps matters. The form's handlers are connected before anything is filled,
// because filling the group box is what fills the preset box. The validity checks are connected
// only after the stored choices are in place, so they judge a complete form and not each
// half-restored state.
JobDialog::JobDialog(const QString& sourceFolder, PresetManager* presetManager, OpenType type,
                     bool calcBG, bool showPrepress, QWidget* parent)
    : QDialog(parent), ui(new Ui::JobDialog), m_presetManager(presetManager) {
    ui->setupUi(this);
    connectForm();
    ui->errorOutRelativePathLabel->hide();
    ui->errorOrigRelativePathLabel->hide();

    // Setting a style sheet can send StyleChange at once, and changeEvent() answers it through the
    // form, so setupUi() has to have run by now.
    setStyleSheet(dialogStyleSheet());

    loadPresetComboBox();
    connect(ui->includeSubfoldersCheckBox, &QCheckBox::stateChanged, this,
            &JobDialog::coupleSubfolderBoxes);
    loadSettings();
    // Called directly because stateChanged fires only on a change: if the restored state equals
    // the initial one, the slot has not run yet. It also clears a restored "all subfolders" tick
    // whose parent box is off.
    coupleSubfolderBoxes();

    // With single files there is no folder to scan, so the folder controls are locked. The first
    // box is unticked and disabled before the second; should coupleSubfolderBoxes() run later, it
    // finds the first box disabled and keeps the second one disabled as well.
    if (type == OpenFiles) {
        ui->sourceFolderLineEdit->setEnabled(false);
        ui->chooseSourceFolderButton->setEnabled(false);
        for (QCheckBox* box : {ui->includeSubfoldersCheckBox, ui->includeAllSubfoldersCheckBox}) {
            box->setChecked(false);
            box->setEnabled(false);
        }
    }
    // The source folder is the caller's and is not among the restored settings. It is filled in
    // even when the field is disabled, as configuration() reads it from there.
    ui->sourceFolderLineEdit->setText(sourceFolder);

    connectCheckInputValidity();
    // The first check has to be made by hand: nothing has changed since the signals were
    // connected, and the OK button and the two error labels need a state that fits the restored
    // choices.
    checkInputValidity();

    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    ui->BGBalWarningLabel->hide();
    ui->calcBGCheckBox->hide();
    // The hidden box only carries the caller's value through the dialog: configuration() reads it
    // back from here into job.calcBG.
    ui->calcBGCheckBox->setChecked(calcBG);

    // The prepress group is never shown; without the offer it leaves the layout too.
    if (!showPrepress) {
        ui->gridLayout_5->removeWidget(ui->prepressGroupBox);
        ui->prepressGroupBox->hide();
        // Lets the pending layout work run so that the sizeHint() read next no longer counts the
        // removed group. User input is held back because the dialog is still under construction.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        resize(sizeHint());
    }

    if (m_presetManager)
        connect(m_presetManager, &PresetManager::presetGroupsChanged, this, [this] {
            // Clearing signals index -1, which empties the preset box too. It must come before the
            // reload, since loadPresetComboBox() computes its insert positions for an empty box.
            ui->presetGroupComboBox->clear();
            loadPresetComboBox();
        });
}

JobDialog::~JobDialog() {
    delete ui;
}

void JobDialog::changeEvent(QEvent* event) {
    // A new font or style can change how wide the labels are, so the label column is fitted again,
    // not just once at the start.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        ui->fitLabelColumn();
    QDialog::changeEvent(event);
}

void JobDialog::showEvent(QShowEvent* event) {
    ui->fitLabelColumn();
    QDialog::showEvent(event);
}

// "All subfolders" depends on "include subfolders": turning the first off unticks and disables the
// second. Turning it on again enables the second but does not bring its tick back. The isEnabled()
// test keeps the second box locked where the constructor has locked the first.
void JobDialog::coupleSubfolderBoxes() {
    const bool on = ui->includeSubfoldersCheckBox->isChecked();
    if (!on) ui->includeAllSubfoldersCheckBox->setChecked(false);
    ui->includeAllSubfoldersCheckBox->setEnabled(on && ui->includeSubfoldersCheckBox->isEnabled());
}

// Sorts the groups into four runs: system categories, other categories, other system groups, the
// rest. Within a run the manager's order stays. Example: user category A, system category B,
// system group C, user group D and user category E arrive in that order. A goes to 0, B to 0
// before it, C to 2, D to the end, E to 2 before C; the box reads B, A, E, C, D.
void JobDialog::loadPresetComboBox() {
    if (!m_presetManager) return;
    int systemCategory = 0;  // category groups with the system flag, first
    int category = 0;        // all category groups so far
    int systemOther = 0;     // non-category groups with the system flag, after the categories
    QComboBox* box = ui->presetGroupComboBox;
    for (PresetGroup* group : m_presetManager->groups()) {
        const QString name = group->name(QString());
        const QVariant data = QVariant::fromValue(group);
        if (group->isCategoryGroup() && group->system) {
            box->insertItem(systemCategory++, name, data);
            // A system category counts in both counters, because the other categories are inserted
            // behind all categories so far, system ones included.
            ++category;
        } else if (group->isCategoryGroup()) {
            box->insertItem(category++, name, data);
        } else if (group->system) {
            box->insertItem(category + systemOther++, name, data);
        } else {
            box->addItem(name, data);
        }
    }
}

// Refills the preset box for the group now current, which is looked up by its shown name. The old
// presets go first, so when the group box is emptied (index -1), there is no manager or the name
// is unknown, the preset box stays empty.
void JobDialog::on_presetGroupComboBox_currentIndexChanged(int index) {
    ui->presetComboBox->clear();
    if (index < 0 || !m_presetManager) return;
    PresetGroup* group = m_presetManager->group(ui->presetGroupComboBox->currentText());
    if (!group) return;
    for (const SharedPreset& preset : group->presets())
        ui->presetComboBox->addItem(preset->name(QString()));
    // For a category group the presets are still listed but cannot be picked; configuration()
    // marks such a job with categoryGroup.
    ui->presetComboBox->setEnabled(!group->isCategoryGroup());
}

// Puts back what preserveSettings() stored. Lists are filled before an entry is selected in them,
// and values that others are computed from are set first. A missing key falls back to the default
// given beside it.
void JobDialog::loadSettings() {
    for (const QVariant& folder :
         SettingsStore::readLast(kLastUsedFolders, QStringLiteral("lastOriginalFolders")))
        ui->lastOriginalFoldersComboBox->addItem(folder.toString());
    for (const QVariant& folder :
         SettingsStore::readLast(kLastUsedFolders, QStringLiteral("lastOutputFolders")))
        ui->lastOutputFoldersComboBox->addItem(folder.toString());
    selectText(ui->lastOriginalFoldersComboBox,
               stored(QStringLiteral("lastChosenOriginalFolder")).toString());
    selectText(ui->lastOutputFoldersComboBox,
               stored(QStringLiteral("lastChosenOutputFolder")).toString());

    // The numbers are those of job.outputMode as preserveSettings() stores it, so the cases must
    // keep agreeing with that enum. With nothing stored, mode 1, the relative folder, is chosen;
    // an unknown number leaves the form's own choice.
    switch (stored(QStringLiteral("outputMode"), 1).toInt()) {
        case 0:
            ui->outSpecifyFolderRadioButton->setChecked(true);
            break;
        case 1:
            ui->outRelativeFolderRadioButton->setChecked(true);
            break;
        case 2:
            ui->outOverwriteRadioButton->setChecked(true);
            break;
        default:
            break;
    }
    ui->outputFolderLineEdit->setText(
        stored(QStringLiteral("outputFolder"), tr("Corrected")).toString());
    // Follows job.backupMode in the same way: 0 a fixed folder, 1 a relative one, 2 delete, 3
    // leave.
    switch (stored(QStringLiteral("backupMode"), 1).toInt()) {
        case 0:
            ui->origSpecifyFolderRadioButton->setChecked(true);
            break;
        case 1:
            ui->origRelativeFolderRadioButton->setChecked(true);
            break;
        case 2:
            ui->origDeleteRadioButton->setChecked(true);
            break;
        case 3:
            ui->origLeaveRadioButton->setChecked(true);
            break;
        default:
            break;
    }
    ui->backupFolderLineEdit->setText(
        stored(QStringLiteral("backupFolder"), tr("Originals")).toString());
    ui->includeSubfoldersCheckBox->setChecked(
        stored(QStringLiteral("includeSubfolders"), false).toBool());
    ui->includeAllSubfoldersCheckBox->setChecked(
        stored(QStringLiteral("includeAllSubfolders"), false).toBool());
    // The group has to be selected before the preset: its change signal rebuilds the preset box,
    // so a preset selected earlier would be looked up in another group's list and then lost.
    selectText(ui->presetGroupComboBox,
               stored(QStringLiteral("chosenPresetGroup"), QStringLiteral("Universal")).toString());
    selectText(ui->presetComboBox, stored(QStringLiteral("chosenPreset")).toString());

    const bool resize = stored(QStringLiteral("Prepress.bResize"), false).toBool();
    ui->checkBoxResize->setChecked(resize);
    // The casts give the braced list a single element type; with differing widget pointers the
    // loop would not compile.
    for (QWidget* w :
         {static_cast<QWidget*>(ui->radioButtonFill), static_cast<QWidget*>(ui->radioButtonFit),
          static_cast<QWidget*>(ui->lineEditW), static_cast<QWidget*>(ui->lineEditH),
          static_cast<QWidget*>(ui->comboBoxSizes), static_cast<QWidget*>(ui->lineEditDPI)})
        w->setEnabled(resize);
    ui->lineEditDPI->setText(
        stored(QStringLiteral("Prepress.DPI"), QStringLiteral("300")).toString());
    if (stored(QStringLiteral("Prepress.bFill"), true).toBool())
        ui->radioButtonFill->setChecked(true);
    else
        ui->radioButtonFit->setChecked(true);
    const int sizeMode = stored(QStringLiteral("Prepress.sizeMode"), 0).toInt();
    ui->comboBoxSizes->setCurrentIndex(sizeMode);
    // Called directly because the size box is not connected yet, and would be silent anyway if the
    // index did not change. The DPI field is already filled at this point, which the computation
    // needs.
    onComboBoxSizeChanged(sizeMode);
    const bool sharpen = stored(QStringLiteral("Prepress.bSharpen"), false).toBool();
    ui->checkBoxSharpen->setChecked(sharpen);
    for (QWidget* w :
         {static_cast<QWidget*>(ui->sliderSharpen), static_cast<QWidget*>(ui->spinBoxSharpen),
          static_cast<QWidget*>(ui->checkBoxAutoSharpen)})
        w->setEnabled(sharpen);
    const int amount = stored(QStringLiteral("Prepress.iSharpen"), 0).toInt();
    ui->sliderSharpen->setValue(amount);
    ui->spinBoxSharpen->setValue(amount);
    ui->checkBoxAutoSharpen->setChecked(
        stored(QStringLiteral("Prepress.bAutoSharpen"), false).toBool());
}

// The overwrite, delete and leave buttons need no connection of their own: choosing one unchecks a
// folder button, whose toggled signal runs the check, and a switch between delete and leave
// affects none of the rules.
void JobDialog::connectCheckInputValidity() {
    for (QLineEdit* edit : {ui->outputFolderLineEdit, ui->backupFolderLineEdit})
        connect(edit, &QLineEdit::textChanged, this, &JobDialog::checkInputValidity);
    for (QRadioButton* button :
         {ui->outSpecifyFolderRadioButton, ui->outRelativeFolderRadioButton,
          ui->origSpecifyFolderRadioButton, ui->origRelativeFolderRadioButton})
        connect(button, &QRadioButton::toggled, this, &JobDialog::checkInputValidity);
    for (QComboBox* box : {ui->lastOutputFoldersComboBox, ui->lastOriginalFoldersComboBox})
        connect(box, &QComboBox::currentTextChanged, this, &JobDialog::checkInputValidity);
    connect(ui->comboBoxSizes, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &JobDialog::onComboBoxSizeChanged);
    // Print sizes are listed without a resolution, so a new DPI changes the pixel width and height
    // of the same item.
    connect(ui->lineEditDPI, &QLineEdit::textChanged, this,
            [this] { onComboBoxSizeChanged(ui->comboBoxSizes->currentIndex()); });
}

// Accepts "Corrected" or "Corrected/web"; refuses an empty name, an absolute path and any path
// with a ".." part. "a/../b" is refused too, although it would end up inside. Whole parts are
// compared, so a name such as "photos..old" passes.
bool JobDialog::isContainedRelativePath(const QString& path) {
    if (path.isEmpty() || QDir::isAbsolutePath(path)) return false;
    const QStringList parts = QDir::fromNativeSeparators(path).split(QLatin1Char('/'));
    return !parts.contains(QStringLiteral(".."));
}

// Each flag belongs to one radio button and is true whenever that button is not chosen, so a field
// that is not in use never blocks OK. With overwrite chosen, for example, both output flags are
// true whatever the fields hold.
void JobDialog::checkInputValidity() {
    m_outputFolderValid = !ui->outSpecifyFolderRadioButton->isChecked() ||
                          !ui->lastOutputFoldersComboBox->currentText().isEmpty();
    m_outputRelativeValid = !ui->outRelativeFolderRadioButton->isChecked() ||
                            isContainedRelativePath(ui->outputFolderLineEdit->text());
    m_backupFolderValid = !ui->origSpecifyFolderRadioButton->isChecked() ||
                          !ui->lastOriginalFoldersComboBox->currentText().isEmpty();
    m_backupRelativeValid = !ui->origRelativeFolderRadioButton->isChecked() ||
                            isContainedRelativePath(ui->backupFolderLineEdit->text());
    ui->okButton->setEnabled(m_outputFolderValid && m_outputRelativeValid && m_backupFolderValid &&
                             m_backupRelativeValid);
    // The label says why: an empty name, or one that leaves the input folder.
    auto explain = [](QLabel* label, bool valid, const QString& text) {
        // The text is set even for a valid path, but the label is then hidden, so only the text of
        // a failed rule is seen.
        label->setText(text.isEmpty() ? tr("Relative path cannot be empty!")
                                      : tr("Relative path must stay inside the input folder!"));
        label->setVisible(!valid);
    };
    explain(ui->errorOutRelativePathLabel, m_outputRelativeValid, ui->outputFolderLineEdit->text());
    explain(ui->errorOrigRelativePathLabel, m_backupRelativeValid,
            ui->backupFolderLineEdit->text());
}

// Starts from the stored custom size, 1800 by 1200 if there is none, and replaces it only for a
// listed size whose text splits into two parts at "x". An item "4x6" at 300 DPI gives 4 * 300 =
// 1200 by 6 * 300 = 1800 pixels. Index 0, or -1 for no choice, keeps the custom size.
void JobDialog::onComboBoxSizeChanged(int index) {
    int width =
        stored(QStringLiteral("Prepress.iCustomW"), QStringLiteral("1800")).toString().toInt();
    int height =
        stored(QStringLiteral("Prepress.iCustomH"), QStringLiteral("1200")).toString().toInt();
    if (index > 0) {
        const QStringList parts = ui->comboBoxSizes->itemText(index).split(
            QLatin1Char('x'), Qt::KeepEmptyParts, Qt::CaseSensitive);
        if (parts.size() == 2) {
            const int dpi = ui->lineEditDPI->text().toInt();
            width = parts.at(0).toInt() * dpi;
            height = parts.at(1).toInt() * dpi;
        }
    }
    ui->lineEditW->setText(QString::number(width));
    ui->lineEditH->setText(QString::number(height));
}

// The slots are connected by hand. Their names also fit the pattern of
// QMetaObject::connectSlotsByName(); using that on the dialog as well could run them twice, and a
// folder picker would then open twice.
void JobDialog::connectForm() {
    connect(ui->chooseSourceFolderButton, &QPushButton::clicked, this,
            &JobDialog::on_chooseSourceFolderButton_clicked);
    connect(ui->chooseOutputFolderButton, &QPushButton::clicked, this,
            &JobDialog::on_chooseOutputFolderButton_clicked);
    connect(ui->chooseOriginalFolderButton, &QPushButton::clicked, this,
            &JobDialog::on_chooseOriginalFolderButton_clicked);
    connect(ui->presetGroupComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &JobDialog::on_presetGroupComboBox_currentIndexChanged);
    connect(ui->outOverwriteRadioButton, &QRadioButton::toggled, this,
            &JobDialog::on_outOverwriteRadioButton_toggled);
}

// Overwriting does not go together with leaving the originals, so that button is disabled
// meanwhile. If it was the current choice, the relative backup folder takes its place; this
// toggles a connected button, so the folder name is checked at once. Going back to another output
// mode enables the button but does not select it again.
void JobDialog::on_outOverwriteRadioButton_toggled(bool checked) {
    ui->origLeaveRadioButton->setEnabled(!checked);
    if (checked && ui->origLeaveRadioButton->isChecked())
        ui->origRelativeFolderRadioButton->setChecked(true);
}

// Starts at the folder in the field, or at the pictures folder if that is empty. Cancelling
// changes nothing. Unlike chooseFolder(), this picker makes no write test.
void JobDialog::on_chooseSourceFolderButton_clicked() {
    QString start = ui->sourceFolderLineEdit->text();
    if (start.isEmpty()) start = picturesFolder();
    const QString folder = QFileDialog::getExistingDirectory(this, tr("Select Source folder"),
                                                             start, QFileDialog::ShowDirsOnly);
    if (folder.isEmpty()) return;
    m_sourceDir = QDir(folder);
    ui->sourceFolderLineEdit->setText(m_sourceDir.absolutePath());
}

// Asks until the user picks a folder that can be written to or cancels, which returns an empty
// string. After a refusal the picker opens at the original start folder again, not at the refused
// one.
QString JobDialog::chooseFolder(const QString& start) {
    const QString from = start.isEmpty() ? picturesFolder() : start;
    for (;;) {
        const QString folder = QFileDialog::getExistingDirectory(this, tr("Select folder"), from,
                                                                 QFileDialog::ShowDirsOnly);
        if (folder.isEmpty()) return QString();
        if (folderIsWritable(QDir(folder).absolutePath())) return folder;
        showWritePermissionsErrorMessage();
    }
}

void JobDialog::on_chooseOutputFolderButton_clicked() {
    const QString folder = chooseFolder(ui->lastOutputFoldersComboBox->currentText());
    if (folder.isEmpty()) return;
    m_outputDir = QDir(folder);
    // The index is that of the existing entry or of the new one, so picking a folder twice does
    // not list it twice. Making it current also runs the validity check when the text changes,
    // which can enable OK.
    ui->lastOutputFoldersComboBox->setCurrentIndex(
        addUniqueItem(ui->lastOutputFoldersComboBox, m_outputDir.absolutePath(), QVariant()));
}

void JobDialog::on_chooseOriginalFolderButton_clicked() {
    const QString folder = chooseFolder(ui->lastOriginalFoldersComboBox->currentText());
    if (folder.isEmpty()) return;
    m_backupDir = QDir(folder);
    ui->lastOriginalFoldersComboBox->setCurrentIndex(
        addUniqueItem(ui->lastOriginalFoldersComboBox, m_backupDir.absolutePath(), QVariant()));
}

// Returns the position of `text`, appending it if needed. The comparison is case-sensitive, so
// "C:/Out" and "C:/out" are two entries. An entry that already exists keeps its own data and
// `data` is ignored.
int JobDialog::addUniqueItem(QComboBox* box, const QString& text, const QVariant& data) {
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemText(i) == text) return i;
    }
    box->addItem(text, data);
    return box->count() - 1;
}

// Tests by really creating a file, which also shows obstacles that permission flags do not tell
// of, such as a read-only volume. QTemporaryFile adds a unique ending to the name, so an existing
// "test-file" is not touched, and removes the probe when it goes out of scope.
bool JobDialog::folderIsWritable(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isDir()) return false;
    QTemporaryFile probe(
        QDir::toNativeSeparators(path + QDir::separator() + QStringLiteral("test-file")));
    return probe.open();
}

// exec() returns only when the message is dismissed, so chooseFolder() does not open the next
// picker over it.
void JobDialog::showWritePermissionsErrorMessage() const {
    QMessageBox box;
    box.setObjectName(QStringLiteral("largeMessageBox"));
    box.setText(tr("You don't have write permissions for this folder."));
    box.setInformativeText(tr("Please select a different one."));
    box.exec();
}

QList<QVariant> JobDialog::getComboboxContents(QComboBox* box) const {
    QList<QVariant> items;
    for (int i = 0; i < box->count(); ++i) items.append(box->itemText(i));
    return items;
}

// Builds the job from the form and, although const, also stores the choices through
// preserveSettings(). A call for a dialog the user cancelled would therefore replace the
// remembered choices.
JobConfiguration JobDialog::configuration() const {
    JobConfiguration job;
    job.sourceFolder = QDir(ui->sourceFolderLineEdit->text());
    job.includeSubfolders = ui->includeSubfoldersCheckBox->isChecked();
    job.includeAllSubfolders = ui->includeAllSubfoldersCheckBox->isChecked();
    job.calcBG = ui->calcBGCheckBox->isChecked();

    job.presetGroupName = ui->presetGroupComboBox->currentText();
    // Without a manager or a group of that name, categoryGroup and preset keep the values a new
    // JobConfiguration gives them.
    if (PresetGroup* group =
            m_presetManager ? m_presetManager->group(job.presetGroupName) : nullptr) {
        job.categoryGroup = group->isCategoryGroup();
        const QString wanted = ui->presetComboBox->currentText();
        for (const SharedPreset& preset : group->presets()) {
            // The preset box holds names only, so the preset is found again by the same
            // name(QString()) that filled the box. Of two presets with one name the first is
            // taken.
            if (preset->name(QString()) == wanted) {
                job.preset = preset;
                break;
            }
        }
    }

    // The meaning of outputFolder depends on the mode: a folder from the list of used ones, or a
    // path relative to the source. For overwrite it is not set. The backup choice below works the
    // same way.
    if (ui->outSpecifyFolderRadioButton->isChecked()) {
        job.outputMode = JobConfiguration::OutputToFolder;
        job.outputFolder = ui->lastOutputFoldersComboBox->currentText();
    } else if (ui->outRelativeFolderRadioButton->isChecked()) {
        job.outputMode = JobConfiguration::OutputRelativeToSource;
        job.outputFolder = ui->outputFolderLineEdit->text();
    } else {
        job.outputMode = JobConfiguration::OutputOverwrite;
    }
    if (ui->origSpecifyFolderRadioButton->isChecked()) {
        job.backupMode = JobConfiguration::BackupToFolder;
        job.backupFolder = ui->lastOriginalFoldersComboBox->currentText();
    } else if (ui->origRelativeFolderRadioButton->isChecked()) {
        job.backupMode = JobConfiguration::BackupRelativeToSource;
        job.backupFolder = ui->backupFolderLineEdit->text();
    } else if (ui->origDeleteRadioButton->isChecked()) {
        job.backupMode = JobConfiguration::BackupDelete;
    } else {
        job.backupMode = JobConfiguration::BackupLeave;
    }
    job.folderLayout = 0;

    // isHidden() and not isVisible(): closing the dialog makes its children invisible but does not
    // mark them hidden, so the values of an offered group can still be read afterwards.
    if (!ui->prepressGroupBox->isHidden()) {
        job.prepress.bResize = ui->checkBoxResize->isChecked();
        // Mode 6 stands for the fill button and 7 for fit; preserveSettings() compares with 6 to
        // store the choice, so the two places must change together.
        job.prepress.iResizeMode = ui->radioButtonFill->isChecked() ? 6 : 7;
        // Width and height are in pixels: for a listed size the DPI field is already multiplied
        // in, and the field itself is not passed on in the job.
        job.prepress.iCustomW = ui->lineEditW->text().toInt();
        job.prepress.iCustomH = ui->lineEditH->text().toInt();
        job.prepress.bSharpen = ui->checkBoxSharpen->isChecked();
        job.prepress.bAutoSharpen = ui->checkBoxAutoSharpen->isChecked();
        job.prepress.iSharpen = ui->spinBoxSharpen->value();
        job.prepress.iDefaultDPI = 72;
    }
    // Must stay last, since the settings are taken partly from the finished job.
    preserveSettings(job);
    return job;
}

// The counterpart of loadSettings(): the keys, and the numbers stored for the modes, have to match
// what is read there.
void JobDialog::preserveSettings(JobConfiguration job) const {
    SettingsStore::saveLast(kLastUsedFolders, getComboboxContents(ui->lastOriginalFoldersComboBox),
                            QStringLiteral("lastOriginalFolders"));
    SettingsStore::saveLast(kLastUsedFolders, getComboboxContents(ui->lastOutputFoldersComboBox),
                            QStringLiteral("lastOutputFolders"));
    store(QStringLiteral("lastChosenOriginalFolder"),
          ui->lastOriginalFoldersComboBox->currentText());
    store(QStringLiteral("lastChosenOutputFolder"), ui->lastOutputFoldersComboBox->currentText());
    store(QStringLiteral("outputMode"), job.outputMode);
    // Taken from the field and not from job.outputFolder, which holds the listed folder in the
    // fixed-folder mode and is not set for overwrite. The relative name is thus remembered
    // whichever mode was used; backupFolder below is treated alike.
    store(QStringLiteral("outputFolder"), ui->outputFolderLineEdit->text());
    store(QStringLiteral("backupMode"), job.backupMode);
    store(QStringLiteral("backupFolder"), ui->backupFolderLineEdit->text());
    store(QStringLiteral("includeSubfolders"), job.includeSubfolders);
    store(QStringLiteral("includeAllSubfolders"), job.includeAllSubfolders);
    store(QStringLiteral("calcBG"), job.calcBG);
    store(QStringLiteral("chosenPresetGroup"), ui->presetGroupComboBox->currentText());
    store(QStringLiteral("chosenPreset"), ui->presetComboBox->currentText());
    // The prepress choices are only stored while their group is shown.
    if (ui->prepressGroupBox->isHidden()) return;
    store(QStringLiteral("Prepress.bResize"), job.prepress.bResize);
    store(QStringLiteral("Prepress.DPI"), ui->lineEditDPI->text());
    store(QStringLiteral("Prepress.bFill"), job.prepress.iResizeMode == 6);
    store(QStringLiteral("Prepress.sizeMode"), ui->comboBoxSizes->currentIndex());
    // onComboBoxSizeChanged() reads these two keys back as the custom size.
    store(QStringLiteral("Prepress.iCustomW"), job.prepress.iCustomW);
    store(QStringLiteral("Prepress.iCustomH"), job.prepress.iCustomH);
    store(QStringLiteral("Prepress.bSharpen"), job.prepress.bSharpen);
    store(QStringLiteral("Prepress.bAutoSharpen"), job.prepress.bAutoSharpen);
    store(QStringLiteral("Prepress.iSharpen"), job.prepress.iSharpen);
}
