/*
 * A shared base class runs the name field, the inline error and the three buttons, and two
 * subclasses supply the form, the incoming name, the duplicate test and the messages. Each
 * subclass builds its form first and then passes the widgets to setUp, which proposes a free name
 * and connects the buttons. Saving under a new name goes through validate(), while the other two
 * buttons close the dialog without looking at the name.
 */
#include "NameCollisionDialogs.h"

#include "Preset.h"
#include "PresetGroup.h"
#include "PresetManager.h"
#include "StyledInputs.h"
#include "ui_GroupNameCollisionDialog.h"
#include "ui_PresetNameCollisionDialog.h"

QString NameCollisionDialog::newName() const {
    return m_edit->text();
}

// Shows the outcome as well as returning it: an empty message means the name passed, and it also
// clears an earlier error.
bool NameCollisionDialog::validate() {
    const QString message = namerules::check(
        newName(), [this](const QString& name) { return isDuplicate(name); }, messages());
    updateError(message);
    return message.isEmpty();
}

// The label's text is the only record of the error state, so updateError must be the one to change
// it.
bool NameCollisionDialog::hasError() const {
    return !m_errorLabel->text().isEmpty();
}

void NameCollisionDialog::updateError(const QString& message) {
    namerules::showError(m_errorLabel, m_edit, m_saveAs, message);
}

// Tries numbered names only, never the bare one. If "Soft 1" is taken and "Soft 2" is free, the
// result for "Soft" is "Soft 2".
QString NameCollisionDialog::uniqueName() const {
    const QString base = incomingName();
    QString candidate;
    for (qint64 n = 1;; ++n) {
        candidate = base + QStringLiteral(" %1").arg(n);
        if (!isDuplicate(candidate)) return candidate;
    }
}

// Calls the subclass's virtual methods through uniqueName(), so it must run in the subclass
// constructor, after its members are set, and not in the base constructor.
void NameCollisionDialog::setUp(CustomLineEdit* edit, QLabel* errorLabel, QPushButton* skip,
                                QPushButton* middle, QPushButton* saveAs) {
    m_edit = edit;
    m_errorLabel = errorLabel;
    m_saveAs = saveAs;
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    edit->setText(uniqueName());
    namerules::applyDialogStyle(this);
    // Code 0 is also what closing the window or pressing Escape gives, so both count as a skip.
    connect(skip, &QPushButton::clicked, this, [this] { done(0); });
    connect(middle, &QPushButton::clicked, this, [this] { done(1); });
    connect(saveAs, &QPushButton::clicked, this, [this] {
        if (validate()) done(2);
    });
    // Typing is checked again only while an error is showing. The first check waits for the
    // button, and the error then disappears as soon as the name is valid.
    connect(edit, &QLineEdit::textEdited, this, [this] {
        if (hasError()) validate();
    });
    updateError(QString());
}

PresetNameCollisionDialog::PresetNameCollisionDialog(QSharedPointer<Preset> preset,
                                                     PresetGroup* group, QWidget* parent)
    : NameCollisionDialog(parent),
      m_ui(new Ui::PresetNameCollisionDialog),
      m_preset(preset),
      m_group(group) {
    m_ui->setupUi(this);
    setUp(m_ui->newNameLineEdit, m_ui->errorLabel, m_ui->skipButton, m_ui->overwriteButton,
          m_ui->saveAsButton);
    namerules::fixSize(this);
}

PresetNameCollisionDialog::~PresetNameCollisionDialog() {
    delete m_ui;
}

void PresetNameCollisionDialog::setMessage(const QString& message) {
    m_ui->label_1->setText(message);
}

// Without a group nothing is taken, so the proposed name ends in " 1".
bool PresetNameCollisionDialog::isDuplicate(const QString& name) const {
    return m_group && m_group->preset(name, QString());
}

QString PresetNameCollisionDialog::incomingName() const {
    return m_preset ? m_preset->name(QString()) : QString();
}

// The four texts are matched by position: empty, too long, taken, forbidden characters.
// Translations must keep the %1, which is still unfilled here.
namerules::Messages PresetNameCollisionDialog::messages() const {
    return {tr("The preset name cannot be empty"),
            tr("The preset name cannot be longer than %1 characters"),
            tr("A preset with this name already exists."),
            tr("The preset name cannot contain any of these characters:\n%1")};
}

GroupNameCollisionDialog::GroupNameCollisionDialog(PresetGroup* group, PresetGroup* existing,
                                                   PresetManager* manager, QWidget* parent)
    : NameCollisionDialog(parent),
      m_ui(new Ui::GroupNameCollisionDialog),
      m_group(group),
      m_manager(manager) {
    m_ui->setupUi(this);
    setUp(m_ui->newNameLineEdit, m_ui->errorLabel, m_ui->skipButton, m_ui->combineButton,
          m_ui->saveAsButton);
    // A read-only group cannot take in the presets of another, which leaves skipping or a new
    // name. The existing group is needed only for this test and is not kept.
    if (existing && existing->isReadOnly()) m_ui->combineButton->setEnabled(false);
    namerules::fixSize(this);
}

GroupNameCollisionDialog::~GroupNameCollisionDialog() {
    delete m_ui;
}

// Looks in the whole registry, since group names must be unique there and not just among imported
// groups.
bool GroupNameCollisionDialog::isDuplicate(const QString& name) const {
    return m_manager && m_manager->group(name);
}

QString GroupNameCollisionDialog::incomingName() const {
    return m_group ? m_group->name(QString()) : QString();
}

namerules::Messages GroupNameCollisionDialog::messages() const {
    return {tr("The group name cannot be empty"),
            tr("The group name cannot be longer than %1 characters"),
            tr("A group with this name already exists."),
            tr("The group name cannot contain any of these characters:\n%1")};
}
