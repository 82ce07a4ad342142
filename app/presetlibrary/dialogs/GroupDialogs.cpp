/*
 * Two modal dialogs collect names for storing presets and only hand back what was entered. Both
 * run their combo boxes through the same two helpers, one for the name rules and one that lists
 * the registry's groups. In the save dialog the chosen group drives the list of preset names, and
 * each change of either name decides again whether saving is possible. The save button does not
 * close the dialog directly: a name already in use must first be confirmed in a second dialog. The
 * opener reads the getters after exec() returns Accepted.
 */
#include "GroupDialogs.h"

#include <QIcon>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "MessageBoxDialog.h"
#include "NameRules.h"
#include "Preset.h"
#include "PresetFileNameSanitizer.h"
#include "PresetGroup.h"
#include "PresetInfoDialogs.h"
#include "PresetManager.h"
#include "StyledInputs.h"
#include "ui_SavePresetDialog.h"
#include "ui_SelectGroupDialog.h"

namespace {

// The delegate and the validator get parents because the box and the line edit do not take
// ownership of them. The validator belongs to the dialog, the delegate to the box.
void prepareNameComboBox(QComboBox* box, QObject* owner) {
    box->setItemDelegate(new CustomDelegate(box));
    QLineEdit* edit = box->lineEdit();
    // Only an editable combo box has a line edit. Without one nothing can be typed, so the name
    // rules are not needed.
    if (!edit) return;
    edit->setPlaceholderText(
        QCoreApplication::translate("SavePresetDialog", "Enter new or select existing"));
    edit->setMaxLength(PresetFileNameSanitizer::maxLength());
    // The validator refuses bad characters while the user types, so the dialogs themselves only
    // have to test for an empty name.
    edit->setValidator(
        new QRegularExpressionValidator(PresetFileNameSanitizer::regularExpression(), owner));
}

// The registry's groups that take saved presets: no AI models, nothing built in.
void fillCustomGroups(QComboBox* box, PresetManager* manager) {
    // Without a manager the list stays empty, and a new name can still be typed.
    if (manager) {
        const QIcon icon(QStringLiteral(":/Style/Images/custom.svg"));
        for (PresetGroup* group : manager->groups())
            if (!group->isCategoryGroup() && !group->system)
                box->addItem(icon, group->name(QLatin1String("")), QVariant::fromValue(group));
    }
    // Adding the first item to an empty combo box selects it. The selection and its text are
    // removed so that the user has to choose or type a group.
    box->setCurrentIndex(-1);
    box->setEditText(QString());
}

}  // namespace

// The groups are filled in before the signals are connected, so filling them runs no slot. The
// preset's entries are set after that, so that choosing its group also loads the names of that
// group.
SavePresetDialog::SavePresetDialog(QSharedPointer<Preset> preset, PresetManager* manager,
                                   const QString& title, const QString& info,
                                   const QString& buttonText, QWidget* parent)
    : QDialog(parent), m_ui(new Ui::SavePresetDialog), m_manager(manager) {
    m_ui->setupUi(this);
    namerules::applyDialogStyle(this);
    if (!title.isEmpty()) setWindowTitle(title);
    if (!info.isEmpty()) m_ui->groupLabel->setText(info);
    if (!buttonText.isEmpty()) m_ui->saveButton->setText(buttonText);
    initializeComboBox(m_ui->groupComboBox);
    initializeComboBox(m_ui->presetComboBox);
    initializeGroups();

    connect(m_ui->groupComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SavePresetDialog::initializePresets);
    connect(m_ui->groupComboBox, &QComboBox::editTextChanged, this,
            &SavePresetDialog::initializePresets);
    connect(m_ui->groupComboBox, &QComboBox::currentTextChanged, this,
            &SavePresetDialog::updateSaveButton);
    connect(m_ui->presetComboBox, &QComboBox::currentTextChanged, this,
            &SavePresetDialog::updateSaveButton);
    connect(m_ui->presetDescriptionPlainTextEdit, &QPlainTextEdit::textChanged, this,
            &SavePresetDialog::updateSaveButton);
    connect(m_ui->saveButton, &QPushButton::clicked, this, &SavePresetDialog::savePreset);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    if (preset) {
        // A system preset, or one without a group, leaves the group entry empty. The same happens
        // if the preset's group is not among the listed custom ones, as findText then returns -1.
        if (!preset->system && preset->group) {
            const int index = m_ui->groupComboBox->findText(
                preset->group->name(QLatin1String("")), Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (index >= 0) m_ui->groupComboBox->setCurrentIndex(index);
        }
        m_ui->presetComboBox->setEditText(preset->name(QLatin1String("")));
        // A description stored under "user" goes before the general one, even if it is empty,
        // because the test is for the key and not for the text.
        const QString user = QStringLiteral("user");
        m_ui->presetDescriptionPlainTextEdit->setPlainText(
            preset->descriptions.contains(user) ? preset->descriptions.value(user)
                                                : preset->description(QLatin1String("")));
    }
    updateSetAsDefaultCheckBox();
    // With a null preset no signal has fired yet, so the button's first state is set by hand.
    updateSaveButton();
    namerules::fixSize(this);
}

SavePresetDialog::~SavePresetDialog() {
    // This frees only the struct of pointers. The widgets are children of the dialog and go with
    // it.
    delete m_ui;
}

QString SavePresetDialog::groupName() const {
    return m_ui->groupComboBox->currentText();
}

QString SavePresetDialog::presetName() const {
    return m_ui->presetComboBox->currentText();
}

QString SavePresetDialog::presetDescription() const {
    return m_ui->presetDescriptionPlainTextEdit->toPlainText();
}

bool SavePresetDialog::setAsDefault() const {
    return m_ui->setAsDefaultCheckBox->isChecked();
}

void SavePresetDialog::initializeComboBox(QComboBox* box) {
    prepareNameComboBox(box, this);
}

// Runs once, from the constructor. The rows hold plain group pointers, so the groups must outlive
// the open dialog.
void SavePresetDialog::initializeGroups() {
    fillCustomGroups(m_ui->groupComboBox, m_manager);
}

// Rebuilds the preset names for the current group and keeps what the user has typed as the preset
// name, since clearing and refilling the box would replace it.
void SavePresetDialog::initializePresets() {
    QComboBox* presets = m_ui->presetComboBox;
    const QString typed = presets->currentText();
    // Without the blocker each step of the rebuild would run updateSaveButton with a passing text.
    // The final text equals the first, so no update is missed.
    const QSignalBlocker blocker(presets);
    presets->clear();
    auto* group = m_ui->groupComboBox->currentData().value<PresetGroup*>();
    // While the user types, currentData() still belongs to the row chosen last. With "Portrait"
    // chosen and "Portrait 2" typed, the data is still the group "Portrait" but the texts differ,
    // so no presets are offered for the new group.
    if (group && group->name(QLatin1String("")) == m_ui->groupComboBox->currentText())
        for (const SharedPreset& preset : group->presets())
            presets->addItem(preset->name(QLatin1String("")), QVariant::fromValue(preset));
    presets->setCurrentIndex(-1);
    presets->setEditText(typed);
}

void SavePresetDialog::updateSaveButton() {
    m_ui->saveButton->setEnabled(!groupName().isEmpty() && !presetName().isEmpty());
}

// With a system model as the current one, the choice is cleared as well as hidden, so
// setAsDefault() returns false. The bottom margin goes too, so that the hidden row leaves no gap.
void SavePresetDialog::updateSetAsDefaultCheckBox() {
    PresetGroup* model = m_manager ? m_manager->categoryPresetGroup() : nullptr;
    if (model && model->system) {
        m_ui->setAsDefaultCheckBox->setChecked(false);
        m_ui->setAsDefaultCheckBox->hide();
        QMargins margins = m_ui->setAsDefaultHorizontalLayout->contentsMargins();
        margins.setBottom(0);
        m_ui->setAsDefaultHorizontalLayout->setContentsMargins(margins);
    }
}

// Accepts at once if the name is free in that group. Otherwise a confirmation decides, and
// refusing it leaves this dialog open with its entries intact.
void SavePresetDialog::savePreset() {
    const SharedPreset existing =
        m_manager ? m_manager->presetInGroup(PresetType::custom, groupName(), presetName())
                  : SharedPreset();
    // A null manager always ends here, because existing is then null. The code below can therefore
    // use m_manager unchecked.
    if (!existing) {
        accept();
        return;
    }
    // A preset that no category preset has as its default needs only a plain question. One in use
    // as a default goes to the OverwritePresetDialog further down.
    if (m_manager->categoryPresetsForDefaultPreset(existing).isEmpty()) {
        MessageBoxDialog box(tr("Do you want to overwrite this preset?"),
                             tr("This preset will be overwritten with new settings and previous "
                                "settings will be permanently deleted."),
                             {{MessageBoxDialog::Cancel, tr("Cancel")},
                              {MessageBoxDialog::Delete, tr("Overwrite preset")}},
                             this);
        box.setWindowTitle(tr("Overwrite preset"));
        // Delete is only the type of the button labelled "Overwrite preset"; nothing is deleted
        // here.
        if (box.exec() == QDialog::Accepted && box.clickedButtonType() == MessageBoxDialog::Delete)
            accept();
        return;
    }
    OverwritePresetDialog overwrite(existing, m_manager, windowTitle(), this);
    if (overwrite.exec() == QDialog::Accepted) accept();
}

SelectGroupDialog::SelectGroupDialog(PresetManager* manager, const QString& title,
                                     const QString& info, const QString& buttonText,
                                     QWidget* parent)
    : QDialog(parent), m_ui(new Ui::SelectGroupDialog), m_manager(manager) {
    m_ui->setupUi(this);
    namerules::applyDialogStyle(this);
    if (!title.isEmpty()) setWindowTitle(title);
    if (!info.isEmpty()) m_ui->groupLabel->setText(info);
    if (!buttonText.isEmpty()) m_ui->okButton->setText(buttonText);
    initializeComboBox(m_ui->groupComboBox);
    initializeGroups();
    connect(m_ui->groupComboBox, &QComboBox::currentTextChanged, this,
            &SelectGroupDialog::updateOkButton);
    connect(m_ui->okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // The box was filled before the connection was made and starts with an empty text, so this
    // call disables the OK button at the start.
    updateOkButton();
    namerules::fixSize(this);
}

SelectGroupDialog::~SelectGroupDialog() {
    delete m_ui;
}

QString SelectGroupDialog::groupName() const {
    return m_ui->groupComboBox->currentText();
}

void SelectGroupDialog::initializeComboBox(QComboBox* box) {
    prepareNameComboBox(box, this);
}

void SelectGroupDialog::initializeGroups() {
    fillCustomGroups(m_ui->groupComboBox, m_manager);
}

// A typed name counts as much as a listed one; the opener has to find out whether the group
// exists.
void SelectGroupDialog::updateOkButton() {
    m_ui->okButton->setEnabled(!groupName().isEmpty());
}
