/*
 * Builds a modal question with two buttons and leaves the answer in QDialog's result code; no
 * preset is touched here. The constructor does all the work, and the caller replaces the preset
 * only when exec() returns Accepted.
 */
#include "DuplicateCropPresetDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "DialogStyle.h"

DuplicateCropPresetDialog::DuplicateCropPresetDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DuplicateCropPresetDialog"));
    setModal(true);
    setWindowTitle(tr("Crop Preset Name"));
    // Equal minimum and maximum fix the dialog at 322 by 230, so the labels below wrap their words
    // instead of widening it.
    setMinimumSize(322, 230);
    setMaximumSize(322, 230);

    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(tr("A preset with this name already exists"), this);
    title->setObjectName(QStringLiteral("label"));
    title->setStyleSheet(QStringLiteral("font-size: 18px"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    auto* question =
        new QLabel(tr("Do you want to replace the existing preset with a new one?"), this);
    question->setObjectName(QStringLiteral("label_2"));
    question->setAlignment(Qt::AlignCenter);
    question->setWordWrap(true);
    layout->addWidget(title);
    layout->addWidget(question);

    // The row has no parent until addLayout hands it to the main layout, which then owns it.
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(30, 0, 30, 0);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelPushButton"));
    m_replace = new QPushButton(tr("Replace"), this);
    m_replace->setObjectName(QStringLiteral("saveButton"));
    // Enter presses Replace unless another button has the focus; Escape rejects through QDialog
    // itself.
    m_replace->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    buttons->addWidget(m_replace);
    layout->addLayout(buttons);

    applyDialogStyle(this);
    connect(m_replace, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}
