/*
 * Asks for a name through a generated form and accepts once the name is not blank and any
 * replacement is confirmed. Typing updates the button, and savedClicked makes the final checks;
 * saving is left to the caller.
 */
#include "SaveCropPresetDialog.h"

#include <QPushButton>

#include "CropPresetManager.h"
#include "DialogStyle.h"
#include "DuplicateCropPresetDialog.h"
#include "ui_SaveCropPresetDialog.h"

SaveCropPresetDialog::SaveCropPresetDialog(CropPresetManager* manager, QWidget* parent)
    : QDialog(parent), m_ui(new Ui::SaveCropPresetDialog), m_manager(manager) {
    m_ui->setupUi(this);
    applyDialogStyle(this);
    m_ui->presetNameLineEdit->setAttribute(Qt::WA_MacShowFocusRect, false);

    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->okButton, &QPushButton::clicked, this, &SaveCropPresetDialog::savedClicked);
    connect(m_ui->presetNameLineEdit, &QLineEdit::textChanged, this,
            &SaveCropPresetDialog::validatePresetName);
}

SaveCropPresetDialog::~SaveCropPresetDialog() {
    // Frees only the form's struct of pointers; the widgets are the dialog's children and go with
    // it.
    delete m_ui;
}

void SaveCropPresetDialog::setPresetName(QString name) {
    m_ui->presetNameLineEdit->setText(name);
    // Called directly because setText signals nothing when the text is unchanged, such as an empty
    // name in an empty field.
    validatePresetName(name);
}

QString SaveCropPresetDialog::presetName() const {
    return m_ui->presetNameLineEdit->text();
}

void SaveCropPresetDialog::validatePresetName(QString text) {
    // A name of blanks names nothing.
    m_ui->okButton->setEnabled(!text.trimmed().isEmpty());
}

void SaveCropPresetDialog::savedClicked() {
    if (presetName().trimmed().isEmpty()) return;
    if (m_manager && m_manager->preset(presetName())) {
        DuplicateCropPresetDialog confirm(this);
        // Declining leaves this dialog open for another name.
        if (confirm.exec() != QDialog::Accepted) return;
    }
    accept();
}
