// StrengthWidget: a labelled strength slider with its spin box, 0..200; the two follow each
// other and both report, a drag through the slider with its moving flag.
#ifndef KESTRUM_STRENGTHWIDGET_H
#define KESTRUM_STRENGTHWIDGET_H

#include <QWidget>
#include <memory>

namespace Ui {
class StrengthWidget;
}
class SliderWrapper;
class SpinBoxWrapper;

class StrengthWidget : public QWidget {
    Q_OBJECT
public:
    explicit StrengthWidget(QWidget* parent = nullptr);
    ~StrengthWidget() override;

    int value() const;
    void setLabel(const QString& text);
    QString label() const;
    void setDefault(int value);
    SliderWrapper* slider() const;
    SpinBoxWrapper* spinBox() const;

public slots:
    void setValue(int value);

signals:
    void valueChanged(int value, bool moving);
    void strengthReset();

private:
    std::unique_ptr<Ui::StrengthWidget> m_ui;
};

#endif
