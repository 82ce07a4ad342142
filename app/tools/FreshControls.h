// FreshControls: what the controls under a widget show, taken once (a panel as a fresh start
// shows it) and put back later without any control reporting it: values and ranges, checks,
// current entries and rows, texts, and which controls take input. A header's open button keeps the
// user's choice.
#ifndef KESTRUM_FRESHCONTROLS_H
#define KESTRUM_FRESHCONTROLS_H

#include <QPointer>
#include <QString>
#include <QWidget>
#include <vector>

class FreshControls {
public:
    FreshControls() = default;
    explicit FreshControls(QWidget* root) { take(root); }

    void take(QWidget* root);
    void restore() const;
    bool isEmpty() const { return m_controls.empty(); }

private:
    enum class Kind { Plain, Slider, Spin, DoubleSpin, Button, Label, Combo, Line, View };
    struct Control {
        QPointer<QWidget> widget;
        Kind kind = Kind::Plain;
        bool disabled = false;
        int value = 0;
        int minimum = 0;
        int maximum = 0;
        double decimal = 0.0;
        double decimalMinimum = 0.0;
        double decimalMaximum = 0.0;
        bool checkable = false;
        bool checked = false;
        int entries = 0;
        bool selected = false;
        QString text;
    };
    static Control taken(QWidget* widget);
    static void putBack(const Control& control);
    static void uncheck(QWidget* widget);

    std::vector<Control> m_controls;
};

#endif
