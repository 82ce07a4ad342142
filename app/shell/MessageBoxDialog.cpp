#include "MessageBoxDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariant>

MessageBoxDialog::MessageBoxDialog(const QString& title, const QString& message,
                                   const QMap<ButtonType, QString>& buttons, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("MessageBoxDialog"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    auto* titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("messageBoxDialogTitleLabel"));
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setWordWrap(true);
    layout->addWidget(titleLabel);

    auto* scrollArea = new QScrollArea(this);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setWidgetResizable(true);
    m_messageLabel = new QLabel(message);
    m_messageLabel->setObjectName(QStringLiteral("messageBoxDialogMessageLabel"));
    m_messageLabel->setAlignment(Qt::AlignCenter);
    m_messageLabel->setWordWrap(true);
    m_messageLabel->setTextFormat(Qt::RichText);
    m_messageLabel->setOpenExternalLinks(false);
    m_messageLabel->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                            Qt::LinksAccessibleByMouse |
                                            Qt::LinksAccessibleByKeyboard);
    scrollArea->setWidget(m_messageLabel);
    layout->addWidget(scrollArea);
    layout->addSpacing(26);
    connect(m_messageLabel, &QLabel::linkActivated, this, &MessageBoxDialog::linkActivated);

    static const char* const names[] = {nullptr, "messageBoxDialogCancelButton",
                                        "messageBoxDialogDiscardButton",
                                        "messageBoxDialogDeleteButton", "messageBoxDialogOkButton"};
    auto* buttonLayout = new QHBoxLayout;
    buttonLayout->setObjectName(QStringLiteral("buttonHorizontalLayout"));
    buttonLayout->setSpacing(0);
    for (auto it = buttons.cbegin(); it != buttons.cend(); ++it) {
        const ButtonType type = it.key();
        if (type < Cancel || type > Ok)
            continue;
        auto* button = new QPushButton(it.value(), this);
        button->setObjectName(QLatin1String(names[type]));
        button->setProperty("buttonType", type == Ok ? "dialogPrimary" : "dialogSecondary");
        button->setFixedSize(135, 32);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, type] {
            m_clicked = type;
            accept();
        });
        m_buttons.insert(type, button);
        buttonLayout->addWidget(button);
    }
    layout->addLayout(buttonLayout);
    layout->addSpacing(20);
    setFixedWidth(425);
}

MessageBoxDialog::ButtonType MessageBoxDialog::buttonToButtonType(QPushButton* button) const {
    return m_buttons.key(button, ButtonType(0));
}

QString MessageBoxDialog::message() const {
    return m_messageLabel->text();
}
