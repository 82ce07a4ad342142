// HueDialog: the small modal dialog in which one hue of 0 to 359 degrees is picked on a slider
// painted with the whole hue circle or in a spin box.
#ifndef KESTRUM_HUEDIALOG_H
#define KESTRUM_HUEDIALOG_H

#include <QDialog>
#include <memory>

namespace Ui {
class HueDialog;
}
class ColorSlider;
class SpinBoxWrapper;

class HueDialog : public QDialog {
    Q_OBJECT
public:
    explicit HueDialog(int hue, QWidget* parent = nullptr);
    ~HueDialog() override;

    // The slider's value modulo 360.
    int hue() const;
    ColorSlider* slider() const;
    SpinBoxWrapper* spinBox() const;

private:
    std::unique_ptr<Ui::HueDialog> m_ui;
};

#endif
