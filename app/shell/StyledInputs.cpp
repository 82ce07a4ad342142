#include "StyledInputs.h"

#include <QPointer>
#include <QStyle>
#include <QTimer>

namespace styledinputs {

QString textColorStyle(bool empty) {
    return QStringLiteral("color: %1;")
        .arg(empty ? QStringLiteral("#9F9F9F") : QStringLiteral("#DFDFDF"));
}

void applyErrorState(QWidget* widget, bool hasError) {
    widget->setProperty("hasError", hasError);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

}  // namespace styledinputs

CustomLineEdit::CustomLineEdit(QWidget* parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::textChanged, this, &CustomLineEdit::updateTextColor);
    updateTextColor();
}

void CustomLineEdit::updateTextColor() {
    setStyleSheet(styledinputs::textColorStyle(text().isEmpty()));
}

void CustomLineEdit::setHasError(bool hasError) {
    if (hasError == m_hasError) return;
    m_hasError = hasError;
    styledinputs::applyErrorState(this, hasError);
    emit hasErrorChanged(hasError);
}

CustomPlainTextEdit::CustomPlainTextEdit(QWidget* parent) : QPlainTextEdit(parent) {
    connect(this, &QPlainTextEdit::textChanged, this, &CustomPlainTextEdit::updateTextColor);
    updateTextColor();
}

void CustomPlainTextEdit::updateTextColor() {
    setStyleSheet(styledinputs::textColorStyle(document()->toPlainText().isEmpty()));
}

void CustomPlainTextEdit::setHasError(bool hasError) {
    if (hasError == m_hasError) return;
    m_hasError = hasError;
    styledinputs::applyErrorState(this, hasError);
    emit hasErrorChanged(hasError);
}

CustomComboBox::CustomComboBox(QWidget* parent) : QComboBox(parent) {
    // The forms make the box editable after construction; the line edit exists by the next pass.
    QPointer<CustomComboBox> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->lineEdit()) return;
        QPalette palette = self->lineEdit()->palette();
        palette.setBrush(QPalette::All, QPalette::PlaceholderText, QColor(0xD4, 0xDB, 0xDF, 0x80));
        self->lineEdit()->setPalette(palette);
    });
}

QSize CustomDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), 28);
}
