/*
 * Stores a photograph's crop record as XML, reads it back, compares two records and converts one
 * to the platform's form. CropSettings writes the element "crop" and hands the nested head crop
 * element to QHeadCropProperties, whose reader and writer follow the same pattern. Both readers
 * expect the stream to stand on the start of their own element and leave it at that element's end,
 * which is what lets them nest. Fields without an element keep their defaults.
 */
#include "CropSettings.h"

#include <QTransform>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cmath>

namespace {

// Both records travel through queued signals.
const int kMetaTypes = qRegisterMetaType<CropSettings>("CropSettings") +
                       qRegisterMetaType<QHeadCropProperties>("QHeadCropProperties");

QString number(double v) {
    return QString::number(v, 'g', 6);
}
// The readers compare with exactly "true"; other text, such as "1" or "True", reads as false.
QString boolText(bool v) {
    return v ? QStringLiteral("true") : QStringLiteral("false");
}

}  // namespace

bool cropNumbersEqual(double a, double b) {
    // The difference is measured against the smaller magnitude: 90 and 90 + 1e-11 are equal (10
    // against 90), 90 and 90 + 1e-10 are not (100 against 90). NaN equals nothing, itself
    // included.
    return std::fabs(a - b) * 1e12 <= std::min(std::fabs(a), std::fabs(b));
}

void QHeadCropProperties::toXml(QXmlStreamWriter& w) const {
    w.writeStartElement("head_crop_properties");
    w.writeTextElement("headSize", number(headSize));
    w.writeTextElement("offX", number(offX));
    w.writeTextElement("offY", number(offY));
    w.writeTextElement("widthRatio", QString::number(widthRatio));
    w.writeTextElement("heightRatio", QString::number(heightRatio));
    w.writeTextElement("targetHeadTopGap", number(targetHeadTopGap));
    w.writeTextElement("cropIsSet", boolText(cropIsSet));
    w.writeTextElement("uiAR", QString::number(uiAR));
    w.writeTextElement("uiCustomArW", number(uiCustomArW));
    w.writeTextElement("uiCustomArH", number(uiCustomArH));
    w.writeTextElement("type", QString::number(type));
    w.writeEndElement();
}

QHeadCropProperties QHeadCropProperties::fromXml(QXmlStreamReader& r) {
    QHeadCropProperties p;
    // Stops at the end tag of the enclosing element. Each branch must therefore consume its child
    // completely, by reading its text or skipping it, or the loop would lose its place. A repeated
    // element overwrites the earlier value, and text that is no number reads as 0.
    while (r.readNextStartElement()) {
        // The name refers to the reader's own buffer, so it is compared before the stream advances
        // and not used afterwards.
        const QStringRef name = r.name();
        if (name == QLatin1String("headSize"))
            p.headSize = r.readElementText().toDouble();
        else if (name == QLatin1String("offX"))
            p.offX = r.readElementText().toDouble();
        else if (name == QLatin1String("offY"))
            p.offY = r.readElementText().toDouble();
        else if (name == QLatin1String("widthRatio"))
            p.widthRatio = r.readElementText().toInt();
        else if (name == QLatin1String("heightRatio"))
            p.heightRatio = r.readElementText().toInt();
        else if (name == QLatin1String("targetHeadTopGap"))
            p.targetHeadTopGap = r.readElementText().toDouble();
        else if (name == QLatin1String("cropIsSet"))
            p.cropIsSet = r.readElementText() == QLatin1String("true");
        else if (name == QLatin1String("uiAR"))
            p.uiAR = r.readElementText().toInt();
        else if (name == QLatin1String("uiCustomArW"))
            p.uiCustomArW = r.readElementText().toDouble();
        else if (name == QLatin1String("uiCustomArH"))
            p.uiCustomArH = r.readElementText().toDouble();
        else if (name == QLatin1String("type"))
            p.type = r.readElementText().toInt();
        else
            r.skipCurrentElement();
    }
    return p;
}

void CropSettings::toXml(QXmlStreamWriter& w) const {
    w.writeStartElement("crop");
    w.writeTextElement("flipX", boolText(flipX));
    w.writeTextElement("flipY", boolText(flipY));
    w.writeTextElement("rotation", number(rotation));
    w.writeTextElement("angle45", number(angle45));
    // The order x, y, width, height is fixed by position; fromXml relies on it and on exactly four
    // parts.
    w.writeTextElement("cropRect", QStringList{number(cropRect.x()), number(cropRect.y()),
                                               number(cropRect.width()), number(cropRect.height())}
                                       .join('|'));
    w.writeTextElement("useAHC", boolText(useAHC));
    headCropProperties.toXml(w);
    w.writeEndElement();
}

CropSettings CropSettings::fromXml(QXmlStreamReader& r) {
    CropSettings c;
    while (r.readNextStartElement()) {
        const QStringRef name = r.name();
        if (name == QLatin1String("flipX")) {
            c.flipX = r.readElementText() == QLatin1String("true");
        } else if (name == QLatin1String("flipY")) {
            c.flipY = r.readElementText() == QLatin1String("true");
        } else if (name == QLatin1String("useAHC")) {
            c.useAHC = r.readElementText() == QLatin1String("true");
        } else if (name == QLatin1String("rotation")) {
            c.rotation = r.readElementText().toDouble();
        } else if (name == QLatin1String("angle45")) {
            c.angle45 = r.readElementText().toDouble();
        } else if (name == QLatin1String("cropRect")) {
            const QStringList parts = r.readElementText().split('|');
            // A wrong number of parts gives an empty rectangle, not the full frame: "0|0|1"
            // becomes 0, 0, 0, 0. Only a missing element keeps the default full frame.
            if (parts.size() == 4)
                c.cropRect = QRectF(parts[0].toDouble(), parts[1].toDouble(), parts[2].toDouble(),
                                    parts[3].toDouble());
            else
                c.cropRect = QRectF(0, 0, 0, 0);
        } else if (name == QLatin1String("head_crop_properties")) {
            // The nested reader returns on the end tag of its element, so this loop goes on with
            // the next child of "crop".
            c.headCropProperties = QHeadCropProperties::fromXml(r);
        } else {
            // Skips the whole subtree, so an unknown element with children cannot have them
            // mistaken for crop fields.
            r.skipCurrentElement();
        }
    }
    return c;
}

bool CropSettings::operator==(const CropSettings& o) const {
    if (useAHC != o.useAHC || flipX != o.flipX || flipY != o.flipY) return false;
    if (!cropNumbersEqual(rotation, o.rotation) || !cropNumbersEqual(angle45, o.angle45) ||
        !cropNumbersEqual(cropRect.x(), o.cropRect.x()) ||
        !cropNumbersEqual(cropRect.y(), o.cropRect.y()) ||
        !cropNumbersEqual(cropRect.width(), o.cropRect.width()) ||
        !cropNumbersEqual(cropRect.height(), o.cropRect.height()))
        return false;
    // Without automatic head crop the head properties are ignored, so records that differ only
    // there are equal.
    if (!useAHC) return true;
    const QHeadCropProperties& a = headCropProperties;
    const QHeadCropProperties& b = o.headCropProperties;
    // The ratio is compared as a quotient, so 4:5 equals 8:10; the conversion to double keeps
    // integer division from turning both into 0. cropIsSet and the three ui fields are not
    // compared, so a change in them alone goes unnoticed by operator!=.
    return cropNumbersEqual(a.headSize, b.headSize) && cropNumbersEqual(a.offX, b.offX) &&
           cropNumbersEqual(a.offY, b.offY) &&
           cropNumbersEqual(a.targetHeadTopGap, b.targetHeadTopGap) &&
           cropNumbersEqual(double(a.widthRatio) / a.heightRatio,
                            double(b.widthRatio) / b.heightRatio) &&
           a.type == b.type;
}

LMVCropSettings CropSettings::toLMVSettings() const {
    LMVCropSettings out{};
    out.bFlipX = flipX;
    out.bFlipY = flipY;
    out.crop_alpha = float(rotation);
    QTransform turn;
    // QTransform applies the last call first: the point moves so that the middle of the unit
    // square is the origin, is turned, then moves back. The rectangle turns against the rotation,
    // and getFlipRotated90 turns it the other way again. At 90 degrees the left half (0, 0, 0.5,
    // 1) becomes (0, 0.5, 1, 0.5), with centre (0.5, 0.75).
    turn.translate(0.5, 0.5);
    turn.rotate(-rotation);
    turn.translate(-0.5, -0.5);
    // mapRect returns the upright bounding box, so a rotation that is no multiple of 90 enlarges
    // the crop. The intersection then cuts off what lies outside the image.
    QRectF box = turn.mapRect(cropRect).intersected(QRectF(0, 0, 1, 1));
    // An empty box is set to zeros, so the record gets centre (0, 0) and no size instead of a
    // leftover position.
    if (box.isEmpty()) box = QRectF(0, 0, 0, 0);
    out.crop_center_x = float(box.left() + box.width() / 2);
    out.crop_center_y = float(box.top() + box.height() / 2);
    out.crop_w = float(box.width());
    out.crop_h = float(box.height());
    out.angle45 = float(angle45);
    return out;
}
