/*
 * Two dialogs check a look's name while it is typed and enable their buttons to match. The first
 * accepts only a name that can serve as a single file name, and keeps it for the opener once
 * confirmed. The second compares the name with the looks of a group and reports the user's choice
 * as a result code. Neither renames the look itself.
 */
#include "LookNamingDialogs.h"

#include <QRegularExpressionValidator>

#include "Environment.h"
#include "Look.h"
#include "LookGroup.h"
#include "NameRules.h"
#include "PresetFileNameSanitizer.h"
#include "StyledInputs.h"
#include "ui_LookConfirmationDialog.h"
#include "ui_PresetNameCollisionDialog.h"

LookConfirmationDialog::LookConfirmationDialog(Look* look, bool developLook, QWidget* parent)
    : QDialog(parent),
      m_ui(new Ui::LookConfirmationDialog),
      m_look(look),
      m_developLook(developLook) {
    m_ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_ui->NameLineEdit->setText(look ? look->name(QLatin1String("")) : QString());
    setWindowTitle(tr("Confirm the new name for the develop look"));
    m_ui->label_1->setText(tr("Confirm the new name for the look"));
    namerules::applyDialogStyle(this);
    // The name becomes a file name: no separators, no wildcards, one component.
    m_ui->NameLineEdit->setMaxLength(PresetFileNameSanitizer::maxLength());
    m_ui->NameLineEdit->setValidator(
        new QRegularExpressionValidator(PresetFileNameSanitizer::regularExpression(), this));
    // Runs on each change of the text and once by hand, because the look's name was set before the
    // connection existed.
    auto updateOk = [this] {
        m_ui->saveButton->setEnabled(isAcceptableName(m_ui->NameLineEdit->text()));
    };
    connect(m_ui->NameLineEdit, &QLineEdit::textChanged, this, updateOk);
    updateOk();
    connect(m_ui->saveButton, &QPushButton::clicked, this, &LookConfirmationDialog::onSaveClicked);
    connect(m_ui->cancelButton, &QPushButton::clicked, this,
            &LookConfirmationDialog::onCancelClicked);
}

LookConfirmationDialog::~LookConfirmationDialog() {
    delete m_ui;
}

bool LookConfirmationDialog::isAcceptableName(const QString& name) {
    // Both dot names stand for directories, so they are refused whatever the pattern says.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    // Anchoring makes the pattern cover the whole name; otherwise a match on one part of it would
    // be enough. The two separators are tested apart from the pattern, so "a/b" fails even if the
    // pattern should admit it.
    const QRegularExpression whole(QRegularExpression::anchoredPattern(
        PresetFileNameSanitizer::regularExpression().pattern()));
    return whole.match(name).hasMatch() && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\'));
}

void LookConfirmationDialog::onSaveClicked() {
    // The slot is public and can be called without the button, so the name is tested again. m_name
    // is written only here, just before accept(), which keeps getName() empty if the window is
    // closed.
    if (!isAcceptableName(m_ui->NameLineEdit->text())) return;
    m_name = m_ui->NameLineEdit->text();
    accept();
}

void LookConfirmationDialog::onCancelClicked() {
    m_name.clear();
    reject();
}

// Uses the same form as the preset collision dialog, so texts and buttons are adapted here after
// setupUi.
LookNameCollisionDialog::LookNameCollisionDialog(Look* look, LookGroup* group, QWidget* parent,
                                                 const QString& name)
    : QDialog(parent), m_ui(new Ui::PresetNameCollisionDialog), m_look(look), m_group(group) {
    m_ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    if (Environment::productProfile().colorGrading) {
        setWindowTitle(tr("Duplicated Look"));
        m_ui->label_1->setText(
            tr("There's a Look with the same name in that collection. Overwrite "
               "the existing Look or save this Look with a new name?"));
    }
    m_ui->newNameLineEdit->setText(name);
    namerules::applyDialogStyle(this);
    m_ui->overwriteButton->hide();
    m_ui->errorLabel->clear();
    // The codes go beyond accepted and rejected: 0 equals QDialog::Rejected, so closing the window
    // counts as skipping, while a new name gives 2 and not QDialog::Accepted, which is 1. The
    // opener must compare the number.
    connect(m_ui->skipButton, &QPushButton::clicked, this, [this] { done(0); });
    connect(m_ui->overwriteButton, &QPushButton::clicked, this, [this] { done(1); });
    connect(m_ui->saveAsButton, &QPushButton::clicked, this, [this] { done(2); });
    connect(m_ui->newNameLineEdit, &QLineEdit::textChanged, this,
            &LookNameCollisionDialog::validateSaveAs);
    // The proposed name was set before the connection, so it is tested once here.
    validateSaveAs();
}

LookNameCollisionDialog::~LookNameCollisionDialog() {
    delete m_ui;
}

QString LookNameCollisionDialog::newName() const {
    return m_ui->newNameLineEdit->text();
}

// Compares exactly, with case. No look is exempt, and without a group no name counts as taken.
bool LookNameCollisionDialog::isDuplicate(const QString& name) const {
    if (!m_group) return false;
    for (Look* look : m_group->looks())
        if (look->name(QLatin1String("")) == name) return true;
    return false;
}

void LookNameCollisionDialog::validateSaveAs() {
    m_ui->saveAsButton->setEnabled(!isDuplicate(newName()));
}
