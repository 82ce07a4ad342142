#include "MessageBoxDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariant>

MessageBoxDialog::MessageBoxDialog(const QString& title, const QString& message,
                                   const QMap<ButtonType, QString>& buttons, QWidget* parent)
    : QDialog(parent) {
    setModal(true);
    setFixedWidth(425);
    auto* layout = new QVBoxLayout(this);
    auto* titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("messageBoxDialogTitleLabel"));
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setWordWrap(true);
    layout->addWidget(titleLabel);

    m_messageLabel = new QLabel(message, this);
    m_messageLabel->setObjectName(QStringLiteral("messageBoxDialogMessageLabel"));
    m_messageLabel->setAlignment(Qt::AlignCenter);
    m_messageLabel->setWordWrap(true);
    m_messageLabel->setTextFormat(Qt::RichText);
    m_messageLabel->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                            Qt::LinksAccessibleByMouse |
                                            Qt::LinksAccessibleByKeyboard);
    m_messageLabel->setOpenExternalLinks(false);
    connect(m_messageLabel, &QLabel::linkActivated, this, &MessageBoxDialog::linkActivated);
    layout->addWidget(m_messageLabel);
    layout->addSpacing(26);

    struct Row {
        ButtonType type;
        const char* name;
        const char* role;
    };
    const Row rows[] = {{Cancel, "messageBoxDialogCancelButton", "dialogSecondary"},
                        {Discard, "messageBoxDialogDiscardButton", "dialogSecondary"},
                        {Delete, "messageBoxDialogDeleteButton", "dialogSecondary"},
                        {Ok, "messageBoxDialogOkButton", "dialogPrimary"}};
    auto* row = new QHBoxLayout();
    row->setSpacing(0);
    bool first = true;
    for (const Row& entry : rows) {
        auto* button = new QPushButton(this);
        button->setObjectName(QLatin1String(entry.name));
        button->setProperty("buttonType", QString::fromLatin1(entry.role));
        button->setFixedSize(135, 32);
        m_buttons.insert(entry.type, button);
        if (!buttons.contains(entry.type)) {
            button->hide();
            continue;
        }
        button->setText(buttons.value(entry.type));
        const ButtonType type = entry.type;
        connect(button, &QPushButton::clicked, this, [this, type] {
            m_clicked = type;
            accept();
        });
        if (!first)
            row->addStretch();
        first = false;
        row->addWidget(button);
    }
    layout->addLayout(row);
    layout->addSpacing(20);
}

MessageBoxDialog::ButtonType MessageBoxDialog::buttonToButtonType(QPushButton* button) const {
    return m_buttons.key(button, static_cast<ButtonType>(0));
}

QString MessageBoxDialog::message() const {
    return m_messageLabel->text();
}
