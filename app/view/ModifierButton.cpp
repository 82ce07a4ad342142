/*
 * Fills a text format with a value, and emits clicked on the press itself without calling
 * QPushButton's handler.
 */
#include "ModifierButton.h"

#include <QGuiApplication>
#include <QMouseEvent>

ModifierButton::ModifierButton(QWidget* parent) : QPushButton(parent) {}

void ModifierButton::setValue(const QVariant& value) {
    m_value = value;
    setText(m_format.arg(value.toString()));
}

void ModifierButton::mousePressEvent(QMouseEvent* event) {
    emit clicked(event->button(), QGuiApplication::keyboardModifiers());
}
