/*
 * Holds the options of a batch save and works out from them how large, at what quality, in which
 * colour space and to which path a picture is written. Construction sets the defaults and lays the
 * settings file's values over them; save() writes part of the fields back, while others, such as
 * the custom size and the sharpening, last only as long as the object. The resize mode feeds two
 * answers, the size and the default JPEG quality. getOutPath() also looks at the disk and may
 * create a folder, so its answer holds only for the moment of the call.
 */
#include "SaveSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cmath>
#include <cstdio>
#include <vector>

#include "PlatformNumeric.h"
#include "QFileChecks.h"
#include "XmlChecks.h"

namespace {

// Scales W x H down to at most `cap` pixels keeping the aspect e = W / H.
std::pair<int, int> capPixels(double W, double H, double cap) {
    // A picture already within the cap keeps its size; this function never enlarges.
    if (W * H <= cap) return {truncToInt(W), truncToInt(H)};
    const double e = W / H;
    // From w * h = cap and w / h = e follows w = sqrt(cap * e). For 6000 x 4000 and a cap of
    // 10,000,000, e is 1.5, w is 3872.98 and h is 2581.99, giving 3872 x 2581. The height comes
    // from the untruncated w, and cutting both sides down keeps the product under the cap.
    const double w = std::sqrt(cap * e);
    return {truncToInt(w), truncToInt(w / e)};
}

// Limits the longer side to `side` and derives the other from the aspect: 6000 x 4000 with 2048
// gives 2048 x 1365, and 4000 x 6000 gives 1365 x 2048. A square picture takes the second branch,
// and one that already fits keeps its size.
std::pair<int, int> capLongerSide(double W, double H, double side) {
    const double e = W / H;
    if (e > 1.0 && W > side) return {truncToInt(side), truncToInt(side / e)};
    if (e <= 1.0 && H > side) return {truncToInt(side * e), truncToInt(side)};
    return {truncToInt(W), truncToInt(H)};
}

// A name that stays inside its folder: one component, not "." or "..".
bool isSinglePathComponent(const QString& name) {
    // The backslash is refused on every platform because Windows treats it as a separator, and the
    // zero character because it would end the path early in a C string. An empty name passes, so
    // getOutPath() tests for emptiness itself.
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QChar(0));
}

}  // namespace

// The defaults must come first: load() touches only the fields whose elements it finds and leaves
// everything as it is when the file cannot be opened or parsed.
SaveSettings::SaveSettings(const QString& settingsFile) : m_settingsFile(settingsFile) {
    setDefaults();
    load();
}

// Clearing m_bFixedJpegQuality is enough to drop a chosen quality, since getJPEGQuality() reads
// m_fJpegQiality only while that flag is set. The subfolder name has a default although the
// subfolder is off, so switching it on works without naming one.
void SaveSettings::setDefaults() {
    m_iWhereMode = 0;
    m_bSubfolder = false;
    m_sSubfolder = QStringLiteral("Kavlo");
    m_iNameTemplate = 0;
    m_iOverwriteMode = 0;
    m_sPrefix.clear();
    m_iFileType = 0;
    m_bResize = false;
    m_iResizeMode = 0;
    m_bShowDialog = true;
    m_sLastLocations.clear();
    m_selfFolder.clear();
    m_bFixedJpegQuality = false;
    m_iColorSpace = 0;
    m_bSharpen = false;
    m_bAutoShapren = false;
    m_iCustomW = 0;
    m_iCustomH = 0;
    m_iSharpen = 0;
}

// Ends with the settings file's values on top of the defaults, as the constructor does, so it
// discards unsaved changes to these fields rather than the saved ones.
void SaveSettings::toDefault() {
    setDefaults();
    load();
}

// The result of mkpath is not passed on: the path is returned either way, and a folder that could
// not be made shows up later as a failing save().
QString SaveSettings::pathForDataFile(const QString& folder) {
    QDir().mkpath(folder);
    return folder + QStringLiteral("/SaveSettings.xml");
}

void SaveSettings::load() {
    if (m_settingsFile.isEmpty()) return;
    QFile file(m_settingsFile);
    if (!openRegularFile(file)) return;
    // Read the whole document first: a file that is not well-formed XML changes nothing.
    std::vector<std::pair<QString, QString>> elements;
    // Depth 1 is the root, whose name is not checked, and depth 2 holds the settings. The pairs
    // are collected in file order, so when an element occurs twice the later one wins.
    QXmlStreamReader xml(&file);
    refuseDocumentType(xml);
    int depth = 0;
    bool sawRoot = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 1) {
                sawRoot = true;
            } else if (depth == 2) {
                const QString name = xml.name().toString();
                // Reads up to and including the element's end tag, so the loop never sees that
                // EndElement; the depth is lowered by hand below to make up for it. Without that,
                // the next sibling would count as depth 3 and be ignored.
                const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                --depth;
                elements.emplace_back(name, text);
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    if (xml.hasError() || !sawRoot) return;
    for (const auto& element : elements) {
        const QString& name = element.first;
        // Text that is not a number gives 0, and a switch is on only for exactly 1. The conversion
        // is made for text elements too, where it goes unused; their text is stored untrimmed.
        // Unknown names are skipped.
        const int number = element.second.trimmed().toInt();
        if (name == QLatin1String("iWhereMode"))
            m_iWhereMode = number;
        else if (name == QLatin1String("iNameTemplate"))
            m_iNameTemplate = number;
        else if (name == QLatin1String("iOverwriteMode"))
            m_iOverwriteMode = number;
        else if (name == QLatin1String("iFileType"))
            m_iFileType = number;
        else if (name == QLatin1String("iResizeMode"))
            m_iResizeMode = number;
        else if (name == QLatin1String("iColorSpace"))
            m_iColorSpace = number;
        else if (name == QLatin1String("bSubfolder"))
            m_bSubfolder = number == 1;
        else if (name == QLatin1String("bResize"))
            m_bResize = number == 1;
        else if (name == QLatin1String("bShowDialog"))
            m_bShowDialog = number == 1;
        else if (name == QLatin1String("sSubfolder"))
            m_sSubfolder = element.second;
        else if (name == QLatin1String("sPrefix"))
            m_sPrefix = element.second;
        else if (name == QLatin1String("sLastLocations"))
            m_sLastLocations = element.second;
        m_bShowDialog = true;
        m_iOverwriteMode = 1;
        // getScaledSize() has no case above 15, so a stored mode of 20 is brought down to 15, the
        // last one that resizes. Negative modes are let through and act there like mode 0.
        if (m_iResizeMode >= 16) m_iResizeMode = 15;
    }
}

// QSaveFile writes to a temporary file and replaces the real one only in commit(), so every
// failing return leaves the previous settings intact. The order of the elements is free because
// load() goes by name.
bool SaveSettings::save() const {
    if (m_settingsFile.isEmpty()) return false;
    QSaveFile file(m_settingsFile);
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "Could not write document out...\n");
        return false;
    }
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("saveSettings"));
    auto number = [&](const char* name, int value) {
        xml.writeTextElement(QLatin1String(name), QString::number(value));
    };
    number("iWhereMode", m_iWhereMode);
    number("bSubfolder", m_bSubfolder ? 1 : 0);
    xml.writeTextElement(QStringLiteral("sSubfolder"), m_sSubfolder);
    number("iNameTemplate", m_iNameTemplate);
    number("iOverwriteMode", m_iOverwriteMode);
    xml.writeTextElement(QStringLiteral("sPrefix"), m_sPrefix);
    number("iFileType", m_iFileType);
    number("bResize", m_bResize ? 1 : 0);
    number("iResizeMode", m_iResizeMode);
    number("bShowDialog", m_bShowDialog ? 1 : 0);
    xml.writeTextElement(QStringLiteral("sLastLocations"), m_sLastLocations);
    number("iColorSpace", m_iColorSpace);
    xml.writeEndElement();
    xml.writeEndDocument();
    // The writer's error is tested first, so commit() is not reached after a failed write and the
    // incomplete temporary file is dropped.
    if (xml.hasError() || !file.commit()) {
        std::fprintf(stderr, "Could not write document out...\n");
        return false;
    }
    return true;
}

// The settings file path is not copied, so a later save() still goes to this object's own file.
void SaveSettings::makeEqualTo(const SaveSettings& other) {
    setIWhereMode(other.iWhereMode());
    setBSubfolder(other.bSubfolder());
    setINameTemplate(other.iNameTemplate());
    setIOverwriteMode(other.iOverwriteMode());
    setIFileType(other.iFileType());
    setBResize(other.bResize());
    setIResizeMode(other.iResizeMode());
    setBShowDialog(other.bShowDialog());
    setIColorSpace(other.iColorSpace());
    setICustomW(other.iCustomW());
    setICustomH(other.iCustomH());
    setBSharpen(other.bSharpen());
    setBAutoShapren(other.bAutoShapren());
    setISharpen(other.iSharpen());
    setDepth(other.depth());
    setIDefaultDPI(other.iDefaultDPI());
    setJPEGQuality(other.getJPEGQuality());
    setSSubfolder(other.sSubfolder());
    setSPrefix(other.sPrefix());
    setSLastLocations(other.sLastLocations());
}

// With resizing off or a side that is not positive, the size comes back unchanged, which also
// keeps the divisions below away from zero. Modes 1 to 3 and 12 to 15 cap the pixel count, 4 and 5
// the longer side, and the rest are handled in place.
std::pair<int, int> SaveSettings::getScaledSize(int width, int height) const {
    if (!m_bResize || width <= 0 || height <= 0) return {width, height};
    const double W = width, H = height;
    switch (m_iResizeMode) {
        case 1:
            return capPixels(W, H, 5000000.0);
        case 2:
            return capPixels(W, H, 2000000.0);
        case 3:
            return capPixels(W, H, 1000000.0);
        case 4:
            return capLongerSide(W, H, 2048.0);
        case 5:
            return capLongerSide(W, H, 1024.0);
        case 6:
            if (m_iCustomW <= 0 || m_iCustomH <= 0) return {width, height};
            // The custom size is returned as given, so this mode can enlarge a picture and change
            // its aspect.
            return {m_iCustomW, m_iCustomH};
        case 7: {
            if (m_iCustomW <= 0 || m_iCustomH <= 0) return {width, height};
            const double e = W / H;
            double g = double(m_iCustomW) / double(m_iCustomH);
            // Turns the custom aspect when picture and box lie in different orientations. A 6000 x
            // 4000 picture has e = 1.5; a box of 800 x 1000 has g = 0.8, which becomes 1.25, and
            // the result is 1250 x 1000. A square picture or box is never turned.
            if ((e < 1.0 && 1.0 < g) || (g < 1.0 && 1.0 < e)) g = 1.0 / g;
            if (g > e) return {m_iCustomW, truncToInt(m_iCustomW / g)};
            return {truncToInt(g * m_iCustomH), m_iCustomH};
        }
        case 8:
            // The factor applies to each side, so this leaves a quarter of the pixels and the next
            // mode a sixteenth. Odd sides round down: 5001 becomes 2500.
            return {truncToInt(W * 0.5), truncToInt(H * 0.5)};
        case 9:
            return {truncToInt(W * 0.25), truncToInt(H * 0.25)};
        case 10:
            // Modes 10 and 11 only shrink, by height and by width: 6000 x 4000 with a custom
            // height of 1000 gives 1500 x 1000. A custom side that is not set leaves the picture
            // as it is.
            if (m_iCustomH > 0 && H > m_iCustomH)
                return {truncToInt(W * m_iCustomH / H), m_iCustomH};
            return {width, height};
        case 11:
            if (m_iCustomW > 0 && W > m_iCustomW)
                return {m_iCustomW, truncToInt(H * m_iCustomW / W)};
            return {width, height};
        case 12:
            return capPixels(W, H, 24000000.0);
        case 13:
            return capPixels(W, H, 12000000.0);
        case 14:
            return capPixels(W, H, 6000000.0);
        case 15:
            return capPixels(W, H, 2000000.0);
        default:
            // Mode 0 and negative modes cap at ten million pixels. Modes above 15 can come only
            // from the setter and leave the size alone.
            if (m_iResizeMode <= 0) return capPixels(W, H, 10000000.0);
            return {width, height};
    }
}

// A quality set by hand wins. Otherwise only the two longer-side modes, 2048 and 1024 pixels,
// lower it, and only while resizing is on.
float SaveSettings::getJPEGQuality() const {
    if (m_bFixedJpegQuality) return m_fJpegQiality;
    if (!m_bResize) return 0.93f;
    if (m_iResizeMode == 4) return 0.85f;
    if (m_iResizeMode == 5) return 0.80f;
    return 0.93f;
}

void SaveSettings::setJPEGQuality(float quality) {
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused too. A value outside 0.1 to 1.0, such as 0, returns the object to the automatic
    // quality.
    if (!(quality <= 1.0f && quality >= 0.1f)) {
        m_bFixedJpegQuality = false;
        return;
    }
    m_bFixedJpegQuality = true;
    m_fJpegQiality = quality;
}

ColorSpaceRef SaveSettings::createOutputColorSpace(const ColorSpaceRef& source,
                                                   const QString& proPhotoIccPath) const {
    // Values above 2 mean the source's own space. With no source, 4 falls back like 1, 5 like 2,
    // and 3 reaches the default, sRGB.
    if (m_iColorSpace > 2 && source) return source;
    switch (m_iColorSpace) {
        case 1:
        case 4:
            if (!proPhotoIccPath.isEmpty() && QFileInfo::exists(proPhotoIccPath))
                return OutputColorSpace::fromIccFile(
                    QFile::encodeName(proPhotoIccPath).toStdString());
            return OutputColorSpace::sRGB();
        case 2:
        case 5:
            return OutputColorSpace::adobeRGB1998();
        default:
            return OutputColorSpace::sRGB();
    }
}

void SaveSettings::disableOriginalColorSpace() {
    // Moves 3, 4 and 5 to 0, 1 and 2, the same spaces that createOutputColorSpace() falls back to
    // without a source.
    if (m_iColorSpace > 2) m_iColorSpace -= 3;
}

// Each axis takes the TIFF value first, then the picture's own property, then the default, which
// is 72 when none of at least 1 is set.
void SaveSettings::updateResolutionInDictionary(ResolutionProperties& properties,
                                                TiffResolution& tiff) const {
    double x = m_iDefaultDPI < 1 ? 72.0 : double(m_iDefaultDPI);
    double y = x;
    const bool hadX = tiff.xResolution.has_value();
    if (hadX)
        x = *tiff.xResolution;
    else if (properties.dpiWidth)
        x = *properties.dpiWidth;
    bool convertUnits = true;
    if (tiff.yResolution) {
        y = *tiff.yResolution;
    } else {
        if (properties.dpiHeight) y = *properties.dpiHeight;
        if (!hadX) {
            // With neither TIFF value present, the dictionary is filled in as inches. The numbers
            // are already per inch, so an old unit of 3 must not trigger the conversion below.
            tiff.resolutionUnit = 2;
            tiff.xResolution = x;
            tiff.yResolution = y;
            convertUnits = false;
        }
    }
    if (convertUnits && tiff.resolutionUnit && *tiff.resolutionUnit == 3) {
        // Turns dots per centimetre into dots per inch, truncating before and after: 118.1 becomes
        // 118, then 299.72, then 299. Only the properties receive the result; the TIFF values stay
        // in centimetres.
        x = truncToInt(truncToInt(x) * 2.54);
        y = truncToInt(truncToInt(y) * 2.54);
    }
    properties.dpiWidth = x;
    properties.dpiHeight = y;
}

QStringList SaveSettings::getSavedLocations() const {
    QStringList list = m_sLastLocations.split(QLatin1Char(':'));
    // Splitting an empty text yields one empty entry, so this makes "nothing saved" an empty list.
    // It also drops the gap before a leading colon: ":/a:/b" gives /a and /b.
    if (!list.isEmpty() && list.first().isEmpty()) list.removeFirst();
    return list;
}

void SaveSettings::setSavedLocations(const QStringList& locations) {
    m_sLastLocations = locations.join(QLatin1Char(':'));
}

QString SaveSettings::saveLocation() const {
    if (m_iWhereMode == 0) return m_selfFolder;
    const QStringList list = getSavedLocations();
    return list.isEmpty() ? QString() : list.first();
}

void SaveSettings::setSaveLocation(const QString& folder) {
    if (!m_selfFolder.isEmpty()) m_selfFolder = folder;
}

// Builds folder, base name and extension in turn, and gives up with an empty text as soon as one
// cannot be used. Callers must test for that before writing.
QString SaveSettings::getOutPath(const QString& sourcePath, int counter) const {
    const QFileInfo source(sourcePath);
    const QString ext = m_iFileType == 1 ? QStringLiteral("jpg") : source.suffix();
    const QString name = source.completeBaseName();
    QString folder = source.path();
    if (m_iWhereMode == 1) {
        const QStringList list = getSavedLocations();
        if (list.isEmpty() || list.first().isEmpty()) return QString();
        folder = list.first();
    }
    if (m_bSubfolder && !m_sSubfolder.isEmpty()) {
        if (!isSinglePathComponent(m_sSubfolder)) return QString();
        folder = QDir(folder).filePath(m_sSubfolder);
        // Creates the subfolder although the method is const and nothing has been written yet, so
        // merely asking for a path can leave an empty folder behind.
        if (!QDir().mkpath(folder)) return QString();
    }
    // Checked for every name template, even those that do not use the prefix.
    if (!m_sPrefix.isEmpty() && !isSinglePathComponent(m_sPrefix)) return QString();
    QString base;
    switch (m_iNameTemplate) {
        case 0:
            base = name + QStringLiteral("_Kavlo");
            break;
        case 1:
            base = m_sPrefix + QString::asprintf("_%03d", counter);
            break;
        case 2:
            base = name + m_sPrefix;
            break;
        default:
            base = name;
            break;
    }
    const QString suffix = ext.isEmpty() ? QString() : QStringLiteral(".") + ext;
    const QString path = QDir(folder).filePath(base + suffix);
    if (!QFileInfo::exists(path)) return path;
    if (m_iOverwriteMode == 2) return QString();
    if (m_iOverwriteMode == 1) {
        // Tries "name [001].jpg", "name [002].jpg" and so on, and takes the first free name. The
        // number is padded to three digits but may grow to four; after 9999 taken names there is
        // no path.
        for (int n = 1; n <= 9999; ++n) {
            const QString candidate =
                QDir(folder).filePath(base + QString::asprintf(" [%03d]", n) + suffix);
            if (!QFileInfo::exists(candidate)) return candidate;
        }
        return QString();
    }
    // With any other overwrite mode the existing file's own path is returned, so writing to it
    // replaces that file.
    return path;
}

// Shows the naming without touching the disk, using 1 as the counter: template 1 with the prefix
// "Trip" and JPEG output gives "Trip_001.jpg". These cases must be kept in step with the ones in
// getOutPath().
QString SaveSettings::getExampleString(const QString& sourcePath) const {
    const QFileInfo source(sourcePath);
    const QString ext = m_iFileType == 1 ? QStringLiteral("jpg") : source.suffix();
    const QString name = source.completeBaseName();
    switch (m_iNameTemplate) {
        case 0:
            return name + QStringLiteral("_Kavlo.") + ext;
        case 1:
            return m_sPrefix + QString::asprintf("_%03d.", 1) + ext;
        case 2:
            return name + m_sPrefix + QStringLiteral(".") + ext;
        default:
            return QString();
    }
}
