// FloatingWidget: the small strength panel over the image area: the global strength of the
// current photograph and, while it uses an output look, the strength of that look.
#ifndef KESTRUM_FLOATINGWIDGET_H
#define KESTRUM_FLOATINGWIDGET_H

#include <QWidget>
#include <memory>

namespace Ui {
class FloatingWidget;
}
class StrengthWidget;

class FloatingWidget : public QWidget {
    Q_OBJECT
public:
    explicit FloatingWidget(QWidget* parent = nullptr);
    ~FloatingWidget() override;

    void setUber(int value);
    void setLooks(int value);
    void setLooksVisible(bool visible);
    void setLooksDefault(int value);
    StrengthWidget* uberRow() const;
    StrengthWidget* looksRow() const;

signals:
    void uberChanged(int value, bool moving);
    void looksChanged(int value, bool moving);

private:
    std::unique_ptr<Ui::FloatingWidget> m_ui;
};

#endif
