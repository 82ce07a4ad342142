/*
 * One dialog serves for creating, cloning and renaming AI models, groups and presets; the type and
 * mode given to the constructor select its texts. The OK button closes it only after validate()
 * has passed the name, and the opener then reads name(). Presets are compared with those of their
 * group, while groups and AI models share one set of names in the registry.
 */
#include "NameDialog.h"

#include "NameRules.h"
#include "PresetGroup.h"
#include "PresetManager.h"
#include "ui_NameDialog.h"

NameDialog::NameDialog(Type type, Mode mode, PresetManager* manager, const QString& name,
                       const QString& info, QWidget* parent)
    : QDialog(parent), m_ui(new Ui::NameDialog), m_mode(mode), m_type(type), m_manager(manager) {
    m_ui->setupUi(this);
    namerules::applyDialogStyle(this);
    m_ui->errorLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    m_ui->nameLineEdit->setText(name);
    // Stays null in the other modes, which tells isDuplicate that no entry may be skipped.
    if (mode == ModeRename) m_renamedName = name;

    struct Texts {
        QString title, caption, button;
    };
    // A pair of type and mode not listed below leaves the texts empty, and the form then keeps its
    // own title, caption and button.
    Texts texts;
    if (type == TypeAIModel && mode == ModeClone)
        texts = {tr("Clone AI model"), tr("New AI model name"), tr("Clone AI model")};
    else if (type == TypeAIModel && mode == ModeRename)
        texts = {tr("Rename AI model"), tr("AI model name"), tr("Rename")};
    else if (type == TypeGroup && mode == ModeCreate)
        texts = {tr("Create new group"), tr("New group name"), tr("Create group")};
    else if (type == TypeGroup && mode == ModeClone)
        texts = {tr("Clone group"), tr("New group name"), tr("Clone group")};
    else if (type == TypeGroup && mode == ModeRename)
        texts = {tr("Rename group"), tr("Group name"), tr("Rename")};
    else if (type == TypePreset && mode == ModeRename)
        texts = {tr("Rename preset"), tr("Preset name"), tr("Rename")};
    if (!texts.title.isEmpty()) {
        setWindowTitle(texts.title);
        m_ui->captionLabel->setText(texts.caption);
        m_ui->okButton->setText(texts.button);
    }
    if (type == TypeAIModel && mode == ModeRename)
        m_ui->verticalLayout->removeItem(m_ui->infoSpacer);

    m_ui->infoLabel->setText(info);
    if (info.isEmpty()) {
        m_ui->infoLabel->hide();
        // removeItem only takes the gap out of the layout and does not delete it, so the
        // destructor has to. If it was already removed above, this call does nothing.
        m_ui->verticalLayout->removeItem(m_ui->infoSpacer);
    }
    namerules::fixSize(this);

    // Typing clears or changes an error that is already showing but does not raise a first one;
    // that happens on OK.
    connect(m_ui->nameLineEdit, &QLineEdit::textEdited, this, [this] {
        if (hasError()) validate();
    });
    connect(m_ui->okButton, &QPushButton::clicked, this, [this] {
        if (validate()) accept();
    });
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    updateError(QString());
}

NameDialog::~NameDialog() {
    // The gap taken out of the layout is no longer owned by it.
    if (m_ui->verticalLayout->indexOf(m_ui->infoSpacer) < 0) delete m_ui->infoSpacer;
    // Comes last, because the test above reads the layout and the gap through m_ui. The widgets
    // themselves live until the base class destructor.
    delete m_ui;
}

QString NameDialog::name() const {
    return m_ui->nameLineEdit->text();
}

bool NameDialog::isDuplicate(const QString& name) const {
    // When renaming, the first entry that bears the old name is the renamed one itself and is
    // skipped once, whatever has been typed. With "Soft" and "Hard" present, renaming "Soft" may
    // keep "Soft" but not take "Hard". A second entry called "Soft" would still count as taken.
    bool skippedSelf = m_renamedName.isNull();
    auto taken = [&](const QString& other) {
        if (!skippedSelf && other == m_renamedName) {
            skippedSelf = true;
            return false;
        }
        return namerules::sameName(other, name);
    };
    if (m_type == TypePreset) {
        // Without a group there is nothing to compare with, so each preset name counts as free.
        if (!m_group) return false;
        for (const SharedPreset& preset : m_group->presets())
            if (taken(preset->name(QString()))) return true;
        return false;
    }
    if (!m_manager) return false;
    // Goes through all groups, AI models included, which is why the messages for both types
    // mention the other kind.
    for (PresetGroup* group : m_manager->groups())
        if (taken(group->name(QString()))) return true;
    return false;
}

bool NameDialog::validate() {
    namerules::Messages messages;
    switch (m_type) {
        case TypeAIModel:
            messages = {tr("The AI model name cannot be empty"),
                        tr("The AI model name cannot be longer than %1 characters"),
                        tr("An AI model or group with this name already exists."),
                        tr("The AI model name cannot contain any of these characters:\n%1")};
            break;
        case TypeGroup:
            messages = {tr("The group name cannot be empty"),
                        tr("The group name cannot be longer than %1 characters"),
                        tr("A group or AI model with this name already exists."),
                        tr("The group name cannot contain any of these characters:\n%1")};
            break;
        case TypePreset:
            messages = {tr("The preset name cannot be empty"),
                        tr("The preset name cannot be longer than %1 characters"),
                        tr("A preset with this name already exists."),
                        tr("The preset name cannot contain any of these characters:\n%1")};
            break;
    }
    // The lambda lets the shared rules ask for duplicates without knowing whether groups or
    // presets are being compared.
    const QString message = namerules::check(
        name(), [this](const QString& n) { return isDuplicate(n); }, messages);
    updateError(message);
    return message.isEmpty();
}

bool NameDialog::hasError() const {
    return !m_ui->errorLabel->text().isEmpty();
}

void NameDialog::updateError(const QString& message) {
    namerules::showError(m_ui->errorLabel, m_ui->nameLineEdit, m_ui->okButton, message);
}
