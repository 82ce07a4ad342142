/*
 * Turns a crop preset into XML and back, and picks the name to show for a language. Reading takes
 * one route: fromFile and fromFileChecked open the file and hand a reader to fromXml, which gives
 * each known block to its own read method, where makeSafe replaces numbers out of range. Writing
 * goes from save through toXml and writeNames. The reading side leans on what toXml does, above
 * all on the order of the cropRect edges and on decimals of six digits. Reading and cloning fill
 * the fields directly, so of the methods here only setName emits changed().
 */
#include "CropPreset.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cmath>

#include "Environment.h"
#include "FileUtils.h"
#include "QFileChecks.h"
#include "XmlChecks.h"

namespace {

// A key in names beside the locale codes; a name stored under it hides the others in name().
const QString kUser = QStringLiteral("user");

// Keeps six significant digits, so 0.98765457 is written as 0.987655. This rounding is why
// makeSafe lets cropRect pass the edge by a little.
QString decimal(double v) {
    return QString::number(v, 'g', 6);
}

// Text that does not convert gives 0.
double readDecimal(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : 0.0;
}

// Takes whole numbers only: "2.5" does not convert and gives 0, where readTruncated gives 2.
int readInteger(const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    return ok ? v : 0;
}

// A decimal number truncated toward zero; out of the int range counts as not converting.
int readTruncated(const QString& text) {
    const double v = readDecimal(text);
    // The bound lies below the largest int, 2147483647, so the cast below is defined. "3.9" gives
    // 3 and "-3.9" gives -3.
    if (!std::isfinite(v) || std::fabs(v) > 2.0e9) return 0;
    return static_cast<int>(std::trunc(v));
}

// lowOpen shuts out low itself: a headSize of 0 falls back, while an offX of -100 stays. NaN needs
// the finite test, because each comparison with it is false and would let it through.
double inRange(double v, double low, double high, double fallback, bool lowOpen) {
    if (!std::isfinite(v) || v > high || v < low || (lowOpen && v == low)) return fallback;
    return v;
}

// Values a file may carry that the crop engine cannot use take the field's default.
void makeSafe(QHeadCropProperties& p) {
    // A freshly built object supplies the defaults, so they are kept in one place, the struct
    // itself.
    const QHeadCropProperties d;
    p.headSize = inRange(p.headSize, 0, 10, d.headSize, true);
    p.offX = inRange(p.offX, -100, 100, d.offX, false);
    p.offY = inRange(p.offY, -100, 100, d.offY, false);
    // Text that does not convert arrives here as 0 and so ends as the default ratio.
    if (p.widthRatio <= 0 || p.widthRatio > 1000) p.widthRatio = d.widthRatio;
    if (p.heightRatio <= 0 || p.heightRatio > 1000) p.heightRatio = d.heightRatio;
    if (!std::isfinite(p.targetHeadTopGap)) p.targetHeadTopGap = d.targetHeadTopGap;
    p.uiCustomArW = inRange(p.uiCustomArW, 0, 1000, d.uiCustomArW, true);
    p.uiCustomArH = inRange(p.uiCustomArH, 0, 1000, d.uiCustomArH, true);
    // Here 0 is inside the range, so text that does not convert stays 0 instead of taking the
    // default.
    if (p.uiAR < 0 || p.uiAR > 15) p.uiAR = d.uiAR;
    if (p.type < 0 || p.type > 3) p.type = d.type;
}

void makeSafe(CropSettings& s) {
    const CropSettings d;
    // Only quarter turns below a full turn pass: -90 and 270 stay, 45 and 450 give the default.
    if (!std::isfinite(s.rotation) || std::fabs(s.rotation) >= 360 ||
        std::fmod(s.rotation, 90.0) != 0.0)
        s.rotation = d.rotation;
    const QRectF r = s.cropRect;
    // Rounding on writing can push an edge past 1: x 0.01234543 and width 0.98765457 are stored as
    // 0.0123454 and 0.987655, which add up to 1.0000004. Without the slack such a rectangle, saved
    // by toXml itself, would be lost on reading.
    const double slack = 1e-6;
    const bool finite = std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) &&
                        std::isfinite(r.height());
    // One bad edge replaces the whole rectangle, since the other three mean little without it.
    if (!finite || r.width() <= 0 || r.height() <= 0 || r.left() < -slack || r.top() < -slack ||
        r.right() > 1 + slack || r.bottom() > 1 + slack)
        s.cropRect = d.cropRect;
}

}  // namespace

CropPreset::CropPreset() = default;

// Deleting through the event loop lets a slot called by changed() drop the last reference while
// the emitting preset is still on the call stack.
SharedCropPreset CropPreset::create() {
    return SharedCropPreset(new CropPreset, &QObject::deleteLater);
}

// Replaces an earlier name of the same locale and emits changed() even when the text is the same.
// While a "user" name exists, a name set for another locale is stored but name() does not return
// it.
void CropPreset::setName(const QString& name, QString locale) {
    if (locale.isNull()) locale = Environment::languageIsoCode();
    names.insert(locale, name);
    emit changed();
}

QString CropPreset::name(QString locale) const {
    if (names.contains(kUser)) return names.value(kUser);
    if (locale.isNull()) locale = Environment::languageIsoCode();
    if (names.contains(locale)) return names.value(locale);
    const QString en = QStringLiteral("en");
    if (names.contains(en)) return names.value(en);
    // QMap sorts its keys, so first() is the name with the lowest key. It must not be called on an
    // empty map, hence the test.
    return names.isEmpty() ? QString() : names.first();
}

// Writes just the block that matches kind; values held in the other block are not stored, nor are
// builtIn and filePath. No document header is written, so the element can also stand inside a
// larger document.
void CropPreset::toXml(QXmlStreamWriter& w) const {
    w.writeStartElement(QStringLiteral("cropPreset"));
    if (kind == HeadCropKind) {
        const QHeadCropProperties& p = headCropProperties;
        w.writeStartElement(QStringLiteral("headCropProperties"));
        w.writeTextElement(QStringLiteral("headSize"), decimal(p.headSize));
        w.writeTextElement(QStringLiteral("offX"), decimal(p.offX));
        w.writeTextElement(QStringLiteral("offY"), decimal(p.offY));
        w.writeTextElement(QStringLiteral("widthRatio"), QString::number(p.widthRatio));
        w.writeTextElement(QStringLiteral("heightRatio"), QString::number(p.heightRatio));
        w.writeTextElement(QStringLiteral("uiAR"), QString::number(p.uiAR));
        w.writeTextElement(QStringLiteral("targetHeadTopGap"), decimal(p.targetHeadTopGap));
        w.writeTextElement(QStringLiteral("uiCustomArW"), decimal(p.uiCustomArW));
        w.writeTextElement(QStringLiteral("uiCustomArH"), decimal(p.uiCustomArH));
        w.writeTextElement(QStringLiteral("type"), QString::number(p.type));
        w.writeEndElement();
    } else if (kind == CropSettingsKind) {
        const CropSettings& s = cropSettings;
        w.writeStartElement(QStringLiteral("cropSettings"));
        w.writeTextElement(QStringLiteral("flipX"), QString::number(s.flipX ? 1 : 0));
        w.writeTextElement(QStringLiteral("flipY"), QString::number(s.flipY ? 1 : 0));
        w.writeTextElement(QStringLiteral("rotation"), decimal(s.rotation));
        w.writeStartElement(QStringLiteral("cropRect"));
        // x and y must come before width and height, because readCropSettings applies the edges in
        // file order.
        w.writeTextElement(QStringLiteral("x"), decimal(s.cropRect.x()));
        w.writeTextElement(QStringLiteral("y"), decimal(s.cropRect.y()));
        w.writeTextElement(QStringLiteral("width"), decimal(s.cropRect.width()));
        w.writeTextElement(QStringLiteral("height"), decimal(s.cropRect.height()));
        w.writeEndElement();
        w.writeEndElement();
    }
    writeNames(w);
    w.writeEndElement();
}

void CropPreset::writeNames(QXmlStreamWriter& w) const {
    w.writeStartElement(QStringLiteral("names"));
    // The map runs in key order, so the same names give the same text on each save.
    for (auto it = names.constBegin(); it != names.constEnd(); ++it) {
        w.writeStartElement(QStringLiteral("name"));
        w.writeAttribute(QStringLiteral("locale"), it.key());
        w.writeCharacters(it.value());
        w.writeEndElement();
    }
    w.writeEndElement();
}

bool CropPreset::save(QString path, QString* error) const {
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    if (!FileUtils::mkdirForFile(path))
        return fail(QObject::tr("Cannot create the folder of %1").arg(path));
    // The data goes to a temporary file until commit() renames it; leaving the method earlier
    // discards it and the old file stays.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
    QXmlStreamWriter writer(&file);
    writer.setAutoFormatting(false);
    toXml(writer);
    if (writer.hasError() || file.error() != QFileDevice::NoError) {
        // The reason is copied first because cancelWriting() puts its own error text in place of
        // it.
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(why);
    }
    if (!file.commit()) return fail(file.errorString());
    return true;
}

// Fields without an element keep the value they had before the call.
void CropPreset::readHeadCropProperties(QXmlStreamReader& r) {
    QHeadCropProperties& p = headCropProperties;
    while (r.readNextStartElement()) {
        // The tag refers to the reader's own buffer, so it may be compared only before the next
        // read. Each branch then consumes its element whole, by readElementText or
        // skipCurrentElement; otherwise the loop would step into that element's children.
        const QStringRef tag = r.name();
        if (tag == QLatin1String("headSize"))
            p.headSize = readDecimal(r.readElementText());
        else if (tag == QLatin1String("offX"))
            p.offX = readDecimal(r.readElementText());
        else if (tag == QLatin1String("offY"))
            p.offY = readDecimal(r.readElementText());
        else if (tag == QLatin1String("widthRatio"))
            p.widthRatio = readTruncated(r.readElementText());
        else if (tag == QLatin1String("heightRatio"))
            p.heightRatio = readTruncated(r.readElementText());
        else if (tag == QLatin1String("uiAR"))
            p.uiAR = readInteger(r.readElementText());
        else if (tag == QLatin1String("targetHeadTopGap"))
            p.targetHeadTopGap = readDecimal(r.readElementText());
        else if (tag == QLatin1String("uiCustomArW"))
            p.uiCustomArW = readDecimal(r.readElementText());
        else if (tag == QLatin1String("uiCustomArH"))
            p.uiCustomArH = readDecimal(r.readElementText());
        else if (tag == QLatin1String("type"))
            p.type = readInteger(r.readElementText());
        else
            r.skipCurrentElement();
    }
    makeSafe(p);
}

void CropPreset::readCropSettings(QXmlStreamReader& r) {
    CropSettings& s = cropSettings;
    while (r.readNextStartElement()) {
        const QStringRef tag = r.name();
        if (tag == QLatin1String("flipX")) {
            // Any whole number but 0 means true; a word such as "true" does not convert and gives
            // false.
            s.flipX = readInteger(r.readElementText()) != 0;
        } else if (tag == QLatin1String("flipY")) {
            s.flipY = readInteger(r.readElementText()) != 0;
        } else if (tag == QLatin1String("rotation")) {
            s.rotation = readDecimal(r.readElementText());
        } else if (tag == QLatin1String("cropRect")) {
            while (r.readNextStartElement()) {
                const QStringRef edge = r.name();
                // setLeft and setTop move one edge and keep the opposite one, which changes the
                // size; setWidth and setHeight then fix the size from the new corner. With x 0.2
                // and width 0.5 the right edge ends at 0.7.
                if (edge == QLatin1String("x"))
                    s.cropRect.setLeft(readDecimal(r.readElementText()));
                else if (edge == QLatin1String("y"))
                    s.cropRect.setTop(readDecimal(r.readElementText()));
                else if (edge == QLatin1String("width"))
                    s.cropRect.setWidth(readDecimal(r.readElementText()));
                else if (edge == QLatin1String("height"))
                    s.cropRect.setHeight(readDecimal(r.readElementText()));
                else
                    r.skipCurrentElement();
            }
        } else {
            r.skipCurrentElement();
        }
    }
    // Checked only once the edges are in, since the rectangle may be out of range between two of
    // them.
    makeSafe(s);
}

void CropPreset::readNames(QXmlStreamReader& r) {
    while (r.readNextStartElement()) {
        if (r.name() == QLatin1String("name")) {
            // The attribute is copied before readElementText moves the reader on. When a locale
            // occurs twice, the later name wins.
            const QString locale = r.attributes().value(QStringLiteral("locale")).toString();
            names.insert(locale.isNull() ? QStringLiteral("") : locale, r.readElementText());
        } else {
            r.skipCurrentElement();
        }
    }
}

SharedCropPreset CropPreset::fromXml(QXmlStreamReader& r) {
    SharedCropPreset preset = create();
    // Counts the cropPreset elements opened here; the block readers consume their own end tags.
    // fromFileChecked has already read the root's start tag, so depth stays 0 and the root's end
    // tag stops the loop. fromFile starts before that tag, so depth goes to 1 and back to 0, and
    // reading runs on to the end of the document.
    int depth = 0;
    while (!r.atEnd() && !r.hasError()) {
        const QXmlStreamReader::TokenType token = r.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QStringRef tag = r.name();
            if (tag == QLatin1String("cropPreset")) {
                ++depth;
            } else if (tag == QLatin1String("headCropProperties")) {
                // If a file holds both kinds of block, the later one decides kind.
                preset->kind = HeadCropKind;
                preset->readHeadCropProperties(r);
            } else if (tag == QLatin1String("cropSettings")) {
                preset->kind = CropSettingsKind;
                preset->readCropSettings(r);
            } else if (tag == QLatin1String("names")) {
                preset->readNames(r);
            } else {
                r.skipCurrentElement();
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == 0) break;
            --depth;
        }
    }
    // An XML error only ends the loop; what was read so far is returned, and the caller has to ask
    // the reader about errors.
    return preset;
}

SharedCropPreset CropPreset::fromFile(QString path) {
    QFile file(path);
    if (!openRegularFile(file, QIODevice::Text)) return {};
    QXmlStreamReader reader(&file);
    refuseDocumentType(reader);
    return fromXml(reader);
}

SharedCropPreset CropPreset::fromFileChecked(const QString& path, QString* error) {
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return SharedCropPreset();
    };
    QFile file(path);
    QString why;
    if (!openRegularFile(file, QIODevice::NotOpen, &why)) return fail(why);
    QXmlStreamReader reader(&file);
    refuseDocumentType(reader);
    // Moves onto the root element, the position from which fromXml stops at the matching end tag.
    if (!reader.readNextStartElement())
        return fail(reader.hasError() ? reader.errorString()
                                      : QObject::tr("no cropPreset element"));
    if (reader.name() != QLatin1String("cropPreset"))
        return fail(
            QObject::tr("the root element is %1, not cropPreset").arg(reader.name().toString()));
    SharedCropPreset preset = fromXml(reader);
    // fromXml stops at the root's end tag, so the rest is read here to bring out errors behind it,
    // such as a second root element.
    if (!reader.hasError()) {
        while (!reader.atEnd() && !reader.hasError()) reader.readNext();
    }
    // A file cut short gets the plain message; other errors also name the line.
    if (reader.hasError() && reader.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        return fail(QObject::tr("line %1: %2").arg(reader.lineNumber()).arg(reader.errorString()));
    if (reader.hasError()) return fail(reader.errorString());
    return preset;
}

// filePath stays empty, so a saver gives the copy a file of its own rather than writing over the
// one this preset came from.
SharedCropPreset CropPreset::clone() const {
    SharedCropPreset copy = create();
    copy->kind = kind;
    copy->headCropProperties = headCropProperties;
    copy->cropSettings = cropSettings;
    copy->names = names;
    return copy;
}
