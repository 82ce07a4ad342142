#include "DuplicateCropPresetDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariant>

#include "DialogStyle.h"

DuplicateCropPresetDialog::DuplicateCropPresetDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DuplicateCropPresetDialog"));
    setModal(true);
    setWindowTitle(tr("A preset with this name already exists"));
    applyDialogStyle(this);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(20);
    layout->setContentsMargins(12, 12, 12, 12);
    auto* title = new QLabel(tr("A preset with this name already exists"), this);
    title->setObjectName(QStringLiteral("titleLabel"));
    auto* question =
        new QLabel(tr("Do you want to replace the existing preset with a new one?"), this);
    question->setObjectName(QStringLiteral("messageLabel"));
    question->setWordWrap(true);
    layout->addWidget(title);
    layout->addWidget(question);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_cancel->setProperty("buttonType", QStringLiteral("tertiary"));
    m_replace = new QPushButton(tr("Replace"), this);
    m_replace->setObjectName(QStringLiteral("replaceButton"));
    m_replace->setProperty("buttonType", QStringLiteral("secondary"));
    m_replace->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_replace);
    layout->addLayout(buttons);

    connect(m_replace, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}
