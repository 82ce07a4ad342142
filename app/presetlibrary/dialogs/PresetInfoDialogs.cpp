/*
 * Three dialogs built around the same usage table, which shows the scenes that depend on a preset
 * or group. Only the information dialog changes data: edits stay in its widgets until the save
 * button is clicked, validate accepts the name and savePreset writes everything at once. The other
 * two just ask or inform, and the caller acts on their result. In each constructor the table gets
 * its manager before its preset or group, and the size is fixed last, when the content is in
 * place.
 */
#include "PresetInfoDialogs.h"

#include <QLayoutItem>

#include "NameRules.h"
#include "Preset.h"
#include "PresetGroup.h"
#include "PresetManager.h"
#include "ui_OverwritePresetDialog.h"
#include "ui_PresetInfoDialog.h"
#include "ui_PresetUsageDialog.h"

// Fills the widgets first and connects them afterwards. QPlainTextEdit::textChanged also fires
// when code sets the text, so connecting earlier would enable the save button before the user has
// edited anything.
PresetInfoDialog::PresetInfoDialog(QSharedPointer<Preset> preset, PresetManager* manager,
                                   QWidget* parent)
    : QDialog(parent), m_ui(new Ui::PresetInfoDialog), m_preset(preset), m_manager(manager) {
    m_ui->setupUi(this);
    namerules::applyDialogStyle(this);

    m_ui->presetNameLineEdit->setText(preset->name(QString()));
    const QString user = QStringLiteral("user");
    // A stored user description wins even when it is empty, because the test is for the key and
    // not for the text. A description the user has cleared therefore stays cleared.
    m_ui->presetDescriptionPlainTextEdit->setPlainText(
        preset->descriptions.contains(user) ? preset->descriptions.value(user)
                                            : preset->description(QLatin1String("")));

    m_ui->presetNameLineEdit->setEnabled(!preset->system);
    m_ui->presetDescriptionPlainTextEdit->setEnabled(!preset->system);
    m_ui->saveButton->setEnabled(false);
    if (preset->system) hideSaveButton();

    // The manager goes in first: setPreset queries it at once and shows an empty table without it.
    m_ui->presetUsageTableWidget->setPresetManager(manager);
    m_ui->presetUsageTableWidget->setPreset(preset);
    namerules::fixSize(this);

    connect(m_ui->presetNameLineEdit, &QLineEdit::textEdited, this, [this] {
        m_ui->saveButton->setEnabled(true);
        // Typing checks the name again only while an error is showing. The first refusal thus
        // comes with the save button, and after that the message follows each keystroke until the
        // name is accepted.
        if (hasError()) validate();
    });
    connect(m_ui->presetDescriptionPlainTextEdit, &QPlainTextEdit::textChanged, this,
            [this] { m_ui->saveButton->setEnabled(true); });
    connect(m_ui->saveButton, &QPushButton::clicked, this, [this] {
        // A refused name keeps the dialog open with nothing written.
        if (!validate()) return;
        savePreset();
        accept();
    });
    connect(m_ui->closeButton, &QPushButton::clicked, this, &QDialog::reject);
    updateError(QString());
}

// Frees only the structure of widget pointers; the widgets themselves are children of the dialog
// and are destroyed by the base class.
PresetInfoDialog::~PresetInfoDialog() {
    delete m_ui;
}

// Compares the typed name with the current one and runs the rules only when they differ. An
// unchanged name is accepted as it is, so a description can be saved even if the existing name
// would break a rule today. The error line is refreshed either way, which clears an old message
// once the user types the original name back.
bool PresetInfoDialog::validate() {
    // The preset itself is outside the scope, and a new name passes every name rule.
    const QString typed = m_ui->presetNameLineEdit->text();
    const QString current = m_preset->name(QString());
    QString message;
    if (typed != current) {
        PresetGroup* group = m_preset->group;
        // Scans the other presets of the group and skips this one by pointer, not by name.
        // Renaming "Soft" to "soft" is therefore allowed, while "soft" is refused if another
        // preset is called "SOFT". Without a group nothing counts as a duplicate.
        auto isDuplicate = [&](const QString& name) {
            if (!group) return false;
            for (const SharedPreset& other : group->presets())
                if (other != m_preset && namerules::sameName(other->name(QString()), name))
                    return true;
            return false;
        };
        message =
            namerules::check(typed, isDuplicate,
                             {tr("The preset name cannot be empty"),
                              tr("The preset name cannot be longer than %1 characters"),
                              tr("A preset with this name already exists inside current group."),
                              tr("The preset name cannot contain any of these characters:\n%1")});
    }
    updateError(message);
    return message.isEmpty();
}

// The error label is the only record of the error state, so its text must change through
// updateError alone to stay in step with the edit's highlight.
bool PresetInfoDialog::hasError() const {
    return !m_ui->errorLabel->text().isEmpty();
}

// Expects a name that validate has accepted, since it checks nothing itself.
void PresetInfoDialog::savePreset() {
    const QString name = m_ui->presetNameLineEdit->text();
    if (m_manager) {
        // Scenes refer to their default by preset name, so they are looked up while the preset
        // still has its old name; after setName the lookup could miss them. Only the preset name
        // is replaced in each reference, because the group stays the same.
        for (const SharedPreset& scene : m_manager->categoryPresetsForDefaultPreset(m_preset)) {
            scene->defaultPreset.presetName = name;
            emit scene->changed();
        }
    }
    m_preset->setName(name, QStringLiteral("user"));
    m_preset->descriptions.insert(QStringLiteral("user"),
                                  m_ui->presetDescriptionPlainTextEdit->toPlainText());
    // Announced last, so that listeners read the new name and description together.
    emit m_preset->changed();
}

// Empties the button row and rebuilds it with the close button centred between two stretches.
void PresetInfoDialog::hideSaveButton() {
    QHBoxLayout* row = m_ui->buttonHorizontalLayout;
    // Taking index 0 until nothing is left also removes the spacers, which have no widget.
    // Deleting a layout item does not delete its widget, so the buttons survive and need a parent
    // again below.
    while (QLayoutItem* item = row->takeAt(0)) {
        if (QWidget* widget = item->widget()) widget->setParent(nullptr);
        delete item;
    }
    // The save button has left the dialog; it goes with the dialog all the same.
    m_ui->saveButton->setParent(this);
    m_ui->saveButton->hide();
    m_ui->closeButton->setParent(this);
    row->addStretch();
    row->addWidget(m_ui->closeButton);
    row->addStretch();
}

// No confirming button is passed, so an error leaves the save button's state alone; that button
// follows edits only.
void PresetInfoDialog::updateError(const QString& message) {
    namerules::showError(m_ui->errorLabel, m_ui->presetNameLineEdit, nullptr, message);
}

// Overwrites nothing itself: the caller learns the answer from the result of exec, accepted for
// overwrite and rejected for cancel.
OverwritePresetDialog::OverwritePresetDialog(QSharedPointer<Preset> preset, PresetManager* manager,
                                             const QString& title, QWidget* parent)
    : QDialog(parent), m_ui(new Ui::OverwritePresetDialog), m_manager(manager) {
    m_ui->setupUi(this);
    namerules::applyDialogStyle(this);
    connect(m_ui->overwritePresetDialogCancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->overwritePresetDialogOverwriteButton, &QPushButton::clicked, this,
            &QDialog::accept);
    m_ui->presetUsageTableWidget->setPresetManager(manager);
    m_ui->presetUsageTableWidget->setPreset(preset);
    setWindowTitle(title);
    m_ui->overwritePresetDialogMessageLabel->setText(
        tr("This preset is used as default in several scenes. It will be overwritten with new "
           "settings in all scenes it\u2019s used and previous settings will be permanently "
           "deleted."));
    namerules::fixSize(this);
}

OverwritePresetDialog::~OverwritePresetDialog() {
    delete m_ui;
}

PresetUsageDialog::PresetUsageDialog(QSharedPointer<Preset> preset, PresetManager* manager,
                                     QWidget* parent)
    : QDialog(parent), m_ui(new Ui::PresetUsageDialog), m_manager(manager) {
    // Must come first, since it creates the widgets that the following lines fill.
    initialize();
    m_ui->presetUsageTableWidget->setPreset(preset);
    setWindowTitle(tr("Delete preset"));
    m_ui->presetUsageDialogTitleLabel->setText(
        tr("This preset is currently set as the default preset for some AI Models."));
    m_ui->presetUsageDialogMessageLabel->setText(
        tr("Such presets cannot be deleted. To delete this preset, please set a new default "
           "preset for the following scenes:"));
    namerules::fixSize(this);
}

// Same notice for a whole group: the table lists the scenes whose default is one of its presets.
PresetUsageDialog::PresetUsageDialog(PresetGroup* group, PresetManager* manager, QWidget* parent)
    : QDialog(parent), m_ui(new Ui::PresetUsageDialog), m_manager(manager) {
    initialize();
    m_ui->presetUsageTableWidget->setGroup(group);
    setWindowTitle(tr("Delete group"));
    m_ui->presetUsageDialogTitleLabel->setText(
        tr("Some presets in this group are currently set as the default presets for some AI "
           "Models."));
    m_ui->presetUsageDialogMessageLabel->setText(
        tr("Such presets cannot be deleted. To delete this group, please set a new default "
           "preset for the following scenes:"));
    namerules::fixSize(this);
}

PresetUsageDialog::~PresetUsageDialog() {
    delete m_ui;
}

// The part common to both constructors. It reads m_manager, which their initializer lists have
// already set, and leaves the texts and the table's content to them.
void PresetUsageDialog::initialize() {
    m_ui->setupUi(this);
    namerules::applyDialogStyle(this);
    m_ui->presetUsageTableWidget->setPresetManager(m_manager);
    connect(m_ui->presetUsageDialogOkButton, &QPushButton::clicked, this, &QDialog::accept);
}
