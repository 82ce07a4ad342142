// RAWWidget: the RAW development settings of the photograph in the RAW editor window: the RAW
// switch, exposure, highlight recovery, fill light, white balance (a preset, or a custom
// temperature and tint), lens correction and a reset. It works on an LMVRAWParams record only:
// read a record into the controls, fill one from them, show the pair after a new development,
// and take the image's RAW properties. Every user edit is one changed().
#ifndef KESTRUM_RAWWIDGET_H
#define KESTRUM_RAWWIDGET_H

#include <QSharedPointer>
#include <cstdint>
#include <memory>

#include "GenericToolWidget.h"
#include "LMVPlatformTypes.h"

namespace Ui {
class RAWWidget;
}

class RAWWidget : public GenericToolWidget {
    Q_OBJECT
public:
    // The white-balance mode of a custom temperature and tint.
    static constexpr int kCustomWhiteBalance = 129;

    explicit RAWWidget(QWidget* parent = nullptr);
    ~RAWWidget() override;

    // Shows a record without changed(); null leaves every control at its cleared value.
    void readParamsRaw(QSharedPointer<LMVRAWParams> params);
    // Writes the panel's fields into the record (the spin boxes are the source).
    void fillParamsRaw(QSharedPointer<LMVRAWParams> params);
    // After a new development: shows the record's tint and temperature unless it is custom.
    void postApplyRaw(QSharedPointer<LMVRAWParams> params);
    void setRawProperties(bool supported, QString camera, QString lens);
    // The white-balance mode for the list's current entry; As Shot when nothing is selected.
    int mapWBfromCombo() const;

signals:
    void changed();

public slots:
    void helpButtonClicked();
    void groupRadioButtonToggled(bool b);
    void onComboWBChanged(int index);
    void onTintTemperatureChanged(int i);
    void updateTintTemperatureControls(int iTint, int iTemperature);

private:
    void resetCorrections();

    std::unique_ptr<Ui::RAWWidget> ui;
    bool m_rawSupported = false;
    int32_t m_customTint = 0;
    int32_t m_customTemperature = 6500;
};

#endif
