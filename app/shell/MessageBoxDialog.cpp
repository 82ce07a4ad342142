/*
 * Lays out a fixed-width dialog with a title, a scrollable message and a row of buttons. All four
 * buttons are created, and those missing from the caller's map are hidden. A click stores the
 * button's type and then closes the dialog, so the caller runs it and afterwards reads
 * clickedButtonType. Activated links are passed on through the linkActivated signal and are not
 * opened here.
 */
#include "MessageBoxDialog.h"

#include <QFile>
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
    setWindowTitle(QString());
    QFile style(QStringLiteral(":/Style/stylesheet.css"));
    // If the style sheet cannot be opened the dialog simply keeps the style it inherits.
    if (style.open(QIODevice::ReadOnly)) setStyleSheet(QString::fromUtf8(style.readAll()));

    auto* layout = new QVBoxLayout(this);
    auto* titleLabel = new QLabel(this);
    titleLabel->setObjectName(QStringLiteral("messageBoxDialogTitleLabel"));
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setWordWrap(true);
    titleLabel->setText(title);
    layout->addWidget(titleLabel);

    auto* scrollArea = new QScrollArea(this);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setWidgetResizable(true);
    // Created without a parent because setWidget below hands it over to the scroll area, which
    // then owns it.
    m_messageLabel = new QLabel;
    m_messageLabel->setObjectName(QStringLiteral("messageBoxDialogMessageLabel"));
    // With the horizontal scroll bar off, text has to wrap within this width; it leaves 40 pixels
    // of the dialog's 425 for margins and the vertical scroll bar.
    m_messageLabel->setFixedWidth(385);
    m_messageLabel->setAlignment(Qt::AlignCenter);
    m_messageLabel->setWordWrap(true);
    m_messageLabel->setOpenExternalLinks(false);
    m_messageLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse |
                                            Qt::LinksAccessibleByKeyboard);
    m_messageLabel->setText(message);
    scrollArea->setWidget(m_messageLabel);
    layout->addWidget(scrollArea);
    layout->addSpacerItem(new QSpacerItem(20, 26, QSizePolicy::Minimum, QSizePolicy::Fixed));
    connect(m_messageLabel, &QLabel::linkActivated, this, &MessageBoxDialog::linkActivated);

    // The texts are only marked for translation here and translated by tr() in the loop. They stay
    // on the hidden buttons, while shown ones take the caller's text.
    static const struct {
        ButtonType type;
        const char* name;
        const char* text;
        const char* kind;
    } kButtons[] = {
        {Cancel, "messageBoxDialogCancelButton", QT_TR_NOOP("Cancel"), "dialogSecondary"},
        {Discard, "messageBoxDialogDiscardButton", QT_TR_NOOP("Discard"), "dialogSecondary"},
        {Delete, "messageBoxDialogDeleteButton", QT_TR_NOOP("Delete"), "dialogSecondary"},
        {Ok, "messageBoxDialogOkButton", QT_TR_NOOP("OK"), "dialogPrimary"},
    };
    m_buttonLayout = new QHBoxLayout;
    m_buttonLayout->setObjectName(QStringLiteral("buttonHorizontalLayout"));
    m_buttonLayout->setSpacing(0);
    for (const auto& b : kButtons) {
        auto* button = new QPushButton(tr(b.text), this);
        button->setObjectName(QLatin1String(b.name));
        button->setProperty("buttonType", QLatin1String(b.kind));
        button->setFixedSize(135, 32);
        // Push buttons in a dialog are auto-default unless told otherwise; with this off, Return
        // does not press one by accident.
        button->setAutoDefault(false);
        m_buttons.insert(b.type, button);
    }
    // Shown buttons stand in type order with a stretch between neighbours.
    QList<QPushButton*> shown;
    // QMap iterates in ascending key order, which puts the row in the order Cancel, Discard,
    // Delete, Ok whatever the order of the table.
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it) {
        QPushButton* button = it.value();
        const ButtonType type = it.key();
        if (!buttons.contains(type)) {
            button->hide();
            continue;
        }
        button->setText(buttons.value(type));
        // Every button accepts, Cancel included, so the dialog's result code does not tell them
        // apart; only the stored type does. It is set before accept() so that it is ready when the
        // dialog finishes. Closing with Escape leaves it at 0.
        connect(button, &QPushButton::clicked, this, [this, type] {
            m_clicked = type;
            accept();
        });
        shown << button;
    }
    for (int i = 0; i < shown.size(); ++i) {
        // Three shown buttons get two stretches, which push the outer ones to the edges; a single
        // button gets none.
        if (i > 0) m_buttonLayout->addStretch(1);
        m_buttonLayout->addWidget(shown[i]);
    }
    layout->addLayout(m_buttonLayout);
    layout->addSpacerItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed));
    setFixedWidth(425);
}

MessageBoxDialog::ButtonType MessageBoxDialog::buttonToButtonType(QPushButton* button) const {
    // Searches the map by value, so hidden buttons are found as well as shown ones.
    return m_buttons.key(button, ButtonType(0));
}

QString MessageBoxDialog::message() const {
    return m_messageLabel->text();
}
