// SkinToolWidget: the skin tone panel: the AI skin tone (automatic from the image's detected
// class or a chosen type, with the library's strengths), the skin and depth bias and the
// infrared removal of layer 0. It keeps the current image for its detected class.
#ifndef KESTRUM_SKINTOOLWIDGET_H
#define KESTRUM_SKINTOOLWIDGET_H

#include <QSharedPointer>
#include <memory>

#include "ParameterPanel.h"

namespace Ui {
class SkinToolWidgetForm;
}

class LmvImage;
class Preset;
class QButtonGroup;

class SkinToolWidget : public ParameterPanel {
    Q_OBJECT
public:
    explicit SkinToolWidget(QWidget* parent = nullptr);
    ~SkinToolWidget() override;

    void readParams(const QLMVParams* params) override;
    void fillParams(QLMVParams* params) override;
    void enableDevParams(bool on);
    void pressOnKeyboard();

    // The name of a position of the skin tone slider.
    static QString skinToneName(int position);

    Ui::SkinToolWidgetForm* form() const { return m_ui.get(); }
    QSharedPointer<LmvImage> currentImage() const { return m_image; }

public slots:
    void imageChanged(QSharedPointer<LmvImage> image);
    void onChangeFancySlider(int position);
    void onChangeTorvekTool(int value);

protected:
    // Keeps the context's current image and shows the developer controls while it has them
    // shown.
    void followContext(PanelContext& context) override;

private:
    void presetsAnnounced(QSharedPointer<Preset> current);
    // The library's LUT and exposure strengths of a skin-tone type (0 and 0 outside its table).
    static void autoStrengths(int type, int* lut, int* exposure);
    void showStrengths(int lut, int exposure);
    bool imageLoaded() const;

    std::unique_ptr<Ui::SkinToolWidgetForm> m_ui;
    QButtonGroup* m_autoGroup;
    QButtonGroup* m_biasGroup;
    QSharedPointer<LmvImage> m_image;
};

#endif
