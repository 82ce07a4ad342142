// RAWWidget: the RAW development panel of the RAW editor window: master switch, exposure,
// highlight recovery, fill light, white balance (seven presets or a custom temperature and
// tint), lens correction and a reset, over a shared RAW record. Every user edit emits changed().
#ifndef KESTRUM_RAWWIDGET_H
#define KESTRUM_RAWWIDGET_H

#include <QSharedPointer>
#include <memory>

#include "GenericToolWidget.h"
#include "LMVPlatformTypes.h"

class RAWWidget : public GenericToolWidget {
    Q_OBJECT
public:
    struct Form;

    explicit RAWWidget(QWidget* parent = nullptr);
    ~RAWWidget() override;

    void readParamsRaw(QSharedPointer<LMVRAWParams> params);
    void fillParamsRaw(QSharedPointer<LMVRAWParams> params);
    void postApplyRaw(QSharedPointer<LMVRAWParams> params);
    void setRawProperties(bool supported, QString camera, QString lens);
    int mapWBfromCombo() const;

    Form* form() const { return ui.get(); }

signals:
    void changed();

public slots:
    void helpButtonClicked();
    void groupRadioButtonToggled(bool b);
    void onComboWBChanged(int index);
    void onTintTemperatureChanged(int i);
    void updateTintTemperatureControls(int iTint, int iTemperature);

private:
    void reset();

    std::unique_ptr<Form> ui;
    bool m_rawSupported = false;
    int32_t m_customTint = 0;
    int32_t m_customTemperature = 6500;
};

#endif
