// ModifierButton: a push button whose press reports the mouse button and the keyboard
// modifiers held, and whose text is a format filled with a value.
#ifndef KESTRUM_MODIFIERBUTTON_H
#define KESTRUM_MODIFIERBUTTON_H

#include <QPushButton>
#include <QVariant>

class ModifierButton : public QPushButton {
    Q_OBJECT
public:
    explicit ModifierButton(QWidget* parent = nullptr);

    // Applied at the next setValue.
    void setTextFormat(const QString& format) { m_format = format; }
    QString textFormat() const { return m_format; }
    void setValue(const QVariant& value);
    QVariant value() const { return m_value; }

signals:
    void clicked(Qt::MouseButton buttonClicked, Qt::KeyboardModifiers modifiersHeld);

public slots:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString m_format;
    QVariant m_value;
};

#endif
