// CropSettings: the crop record of one photograph (flips, quarter-turn rotation, straightening,
// relative crop rectangle, automatic head crop and its properties), a plain value type with its
// XML element "crop" and its conversion to the platform's crop record.
#ifndef KESTRUM_CROPSETTINGS_H
#define KESTRUM_CROPSETTINGS_H

#include <QMetaType>
#include <QRectF>

#include "LMVPlatformTypes.h"

class QXmlStreamReader;
class QXmlStreamWriter;

struct QHeadCropProperties {
    double headSize = 3.0;
    double offX = 0;
    double offY = 0;
    int widthRatio = 4;
    int heightRatio = 5;
    double targetHeadTopGap = 0;
    int type = 0;
    bool cropIsSet = false;
    int uiAR = 12;
    double uiCustomArW = 1.0;
    double uiCustomArH = 1.0;

    void toXml(QXmlStreamWriter& writer) const;
    static QHeadCropProperties fromXml(QXmlStreamReader& reader);
};

struct CropSettings {
    bool flipX = false;
    bool flipY = false;
    double rotation = 0;
    double angle45 = 0;
    QRectF cropRect{0, 0, 1, 1};
    bool useAHC = false;
    QHeadCropProperties headCropProperties;

    LMVCropSettings toLMVSettings() const;
    void toXml(QXmlStreamWriter& writer) const;
    static CropSettings fromXml(QXmlStreamReader& reader);

    bool operator==(const CropSettings& other) const;
    bool operator!=(const CropSettings& other) const { return !(*this == other); }
};

// Doubles equal within a relative 1e-12; 0 equals only 0.
bool cropNumbersEqual(double a, double b);

Q_DECLARE_METATYPE(CropSettings)
Q_DECLARE_METATYPE(QHeadCropProperties)

#endif
