// Text inputs with an error state that style sheets select on ([hasError="true"]) and a text
// colour that tells empty from filled text; an editable combo box with a dimmed placeholder.
#ifndef KESTRUM_STYLEDINPUTS_H
#define KESTRUM_STYLEDINPUTS_H

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>

class CustomLineEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(bool hasError READ hasError WRITE setHasError NOTIFY hasErrorChanged)
public:
    explicit CustomLineEdit(QWidget* parent = nullptr);
    bool hasError() const { return m_hasError; }
    void setHasError(bool hasError);
    void updateTextColor();

signals:
    void hasErrorChanged(bool hasError);

private:
    bool m_hasError = false;
};

class CustomPlainTextEdit : public QPlainTextEdit {
    Q_OBJECT
    Q_PROPERTY(bool hasError READ hasError WRITE setHasError NOTIFY hasErrorChanged)
public:
    explicit CustomPlainTextEdit(QWidget* parent = nullptr);
    bool hasError() const { return m_hasError; }
    void setHasError(bool hasError);
    void updateTextColor();

signals:
    void hasErrorChanged(bool hasError);

private:
    bool m_hasError = false;
};

class CustomComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CustomComboBox(QWidget* parent = nullptr);
};

// The list delegate of the dialogs' combo boxes: rows 28 px high.
class CustomDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

namespace styledinputs {
// "color: #DFDFDF;" for filled text, "color: #9F9F9F;" for empty text.
QString textColorStyle(bool empty);
// Stores the error state as the property and lets the style sheet look at it again.
void applyErrorState(QWidget* widget, bool hasError);
}  // namespace styledinputs

#endif
