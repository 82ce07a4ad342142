/*
 * Builds a one-line name dialog whose Save button follows the typed text. Every change of the text
 * runs validatePresetName, which compares it with the current name and looks it up in the manager;
 * the caller reads presetName after acceptance. The manager is held as a plain pointer and must
 * outlive the dialog.
 */
#include "RenameCropPresetDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "CropPresetManager.h"
#include "DialogStyle.h"

RenameCropPresetDialog::RenameCropPresetDialog(QSharedPointer<CropPreset> preset,
                                               CropPresetManager* manager, QWidget* parent)
    : QDialog(parent), m_preset(preset), m_manager(manager) {
    setObjectName(QStringLiteral("RenameCropPresetDialog"));
    setWindowTitle(tr("Rename Crop Preset"));
    resize(400, 117);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(tr("Rename preset"), this);
    label->setObjectName(QStringLiteral("label"));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("presetNameLineEdit"));
    row->addWidget(label);
    row->addWidget(m_edit);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelPushButton"));
    cancel->setFixedHeight(32);
    m_save = new QPushButton(tr("Save"), this);
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setFixedHeight(32);
    m_save->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(m_save);
    layout->addLayout(buttons);

    applyDialogStyle(this);
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (m_save->isEnabled()) accept();
    });
    connect(m_edit, &QLineEdit::textChanged, this, &RenameCropPresetDialog::validatePresetName);
    // setText signals only a real change, so with no preset or an empty name no check runs and
    // Save must already be disabled. The connection comes first so that a filled-in name is
    // checked.
    m_save->setEnabled(false);
    m_edit->setText(m_preset ? m_preset->name() : QString());
}

QString RenameCropPresetDialog::presetName() const {
    return m_edit->text();
}

void RenameCropPresetDialog::validatePresetName(QString text) {
    // Without a manager every name counts as free. For a preset named "Square", "Square" keeps
    // Save disabled, while "Square 2" enables it if the manager finds no such preset.
    const bool free = !m_manager || !m_manager->preset(text);
    m_save->setEnabled(!text.isEmpty() && (!m_preset || text != m_preset->name()) && free);
}
