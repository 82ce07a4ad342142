// The save options shared by the dialog and the save tasks: suffixes, names, resize entries,
// offered file types and the stored settings.
#include <QComboBox>
#include <QCoreApplication>
#include <QHash>
#include <QSettings>
#include <utility>

#include "Environment.h"
#include "SaveFileDialog.h"
#include "SettingsStore.h"

namespace {

const char* const kPluginId = "LumoraQuorvixPlugin";

// The resize entries: the ten of the list in list order, then the texts of the tables only.
struct ResizeEntry {
    // The untranslated source text, which is also the key ResizeModeNumber() searches by, so
    // changing a letter here breaks the lookup for callers that still pass the old text.
    const char* text;
    // The mode number kept in the settings as iResizeMode. It is unrelated to the position in the
    // table (the first entry has 8), so renumbering an entry changes what already stored settings
    // mean.
    int number;
};
// Order matters here: resizeEntryTexts() takes the leading entries as the list, and
// ResizeModeString() returns the first match. QT_TRANSLATE_NOOP only marks a text for translation;
// the table itself holds the source text.
const ResizeEntry kResizeEntries[] = {
    {QT_TRANSLATE_NOOP("SaveFileDialog", "50% of original size"), 8},
    {QT_TRANSLATE_NOOP("SaveFileDialog", "25% of original size"), 9},
    {QT_TRANSLATE_NOOP("SaveFileDialog", "For social media"), 4},
    {QT_TRANSLATE_NOOP("SaveFileDialog", "For email"), 5},
    {QT_TRANSLATE_NOOP("SaveFileDialog", "24 megapixels"), 12},
    {QT_TRANSLATE_NOOP("SaveFileDialog", "12 megapixels"), 13},
    {QT_TRANSLATE_NOOP("SaveFileDialog", "6 megapixels"), 14},
    {QT_TRANSLATE_NOOP("SaveFileDialog", "2 megapixels"), 2},
    {QT_TRANSLATE_NOOP("SaveFileDialog", "Custom height"), 10},
    {QT_TRANSLATE_NOOP("SaveFileDialog", "Custom width"), 11},
    {"10 Megapixel", 0},
    {"5 Megapixel", 1},
    {"1 Megapixel", 3},
    {"For Facebook", 4},
};
// Must equal the number of leading entries meant for the list. An entry inserted among them
// without raising this count pushes "Custom width" out of the list.
constexpr int kListedResizeEntries = 10;

// Expects a lower-case suffix with "jpeg" already turned into "jpg", as getSuffixFor() prepares
// it; "JPG" or "jpeg" would not match.
bool isOtherWithOwnFormat(const QString& s) {
    return s == QLatin1String("jpg") || s == QLatin1String("png") || s == QLatin1String("tif");
}

}  // namespace

// Chooses the output suffix from the source suffix and the save type. Types 1 and 4 ignore the
// source, and 0 or an unknown type gives "jpg". The mixed types 2, 3 and 5 send a suffix outside
// jpg, png and tif to "tif": with type 2, "CR2" becomes "tif" and "JPEG" becomes "jpg".
QString SaveFileDialog::getSuffixFor(const QString& suffix, int saveType) {
    QString s = suffix.toLower();
    if (s == QLatin1String("jpeg")) s = QStringLiteral("jpg");
    switch (saveType) {
        case 1:
            return QStringLiteral("tif");
        case 4:
            return QStringLiteral("png");
        case 2:
            return isOtherWithOwnFormat(s) ? QStringLiteral("jpg") : QStringLiteral("tif");
        case 3:
            return isOtherWithOwnFormat(s) ? QStringLiteral("png") : QStringLiteral("tif");
        case 5:
            // The source keeps its own format only if it is one of the three: "PNG" stays "png",
            // while "cr2" gives "tif".
            return isOtherWithOwnFormat(s) ? s : QStringLiteral("tif");
        default:
            return QStringLiteral("jpg");
    }
}

// The plugin id must match exactly, including case; any other product takes the suffix of its
// profile. makeFileName() puts the result into the name part, before the dot.
QString SaveFileDialog::getDefaultSuffix() {
    if (Environment::getLMVProductID() == QLatin1String(kPluginId)) return QStringLiteral("py");
    return QLatin1String(Environment::productProfile().fileSuffix);
}

// Builds the file name without a folder. With base "IMG", custom name "trip", sequence 7 and
// suffix "jpg", option 1 gives "trip7.jpg", option 2 "IMGtrip.jpg" and option 4 "IMG_display.jpg".
// Option 0 and unknown options append the default suffix of the product. Nothing here checks
// whether the name is already taken.
QString SaveFileDialog::makeFileName(int fileNameOption, const QString& base,
                                     const QString& customName, int sequence,
                                     const QString& presetName, const QString& suffix) {
    // Each pattern is filled by one arg() call with three strings. Chained single calls would also
    // replace a "%1" or "%2" that happens to be part of a file name.
    const QString joined = QStringLiteral("%1_%2.%3");
    const QString plain = QStringLiteral("%1%2.%3");
    switch (fileNameOption) {
        case 1:
            return plain.arg(customName, QString::number(sequence), suffix);
        case 2:
            return plain.arg(base, customName, suffix);
        case 3:
            return joined.arg(base, presetName, suffix);
        case 4:
            return joined.arg(base, QStringLiteral("display"), suffix);
        default:
            return joined.arg(base, getDefaultSuffix(), suffix);
    }
}

// Looks the text up in a table built once, on the first call. The match is exact and against the
// source texts, so a translated text is not found.
int SaveFileDialog::ResizeModeNumber(const QString& text) {
    static const QHash<QString, int> numbers = [] {
        QHash<QString, int> table;
        for (const ResizeEntry& entry : kResizeEntries)
            table.insert(QString::fromLatin1(entry.text), entry.number);
        return table;
    }();
    // An unknown text gives 0, the same number as "10 Megapixel", so the result alone does not
    // tell the two apart.
    return numbers.value(text, 0);
}

// Not a strict inverse of ResizeModeNumber(): "For Facebook" becomes 4, and 4 comes back as "For
// social media".
QString SaveFileDialog::ResizeModeString(int number) {
    // The first text of a number wins: 4 is "For social media", not "For Facebook".
    for (const ResizeEntry& entry : kResizeEntries)
        if (entry.number == number) return QString::fromLatin1(entry.text);
    // Numbers without an entry, such as 6 and 7, end here with a null string.
    return QString();
}

// Returns source texts in list order, not translations. The position in this list is not the mode
// number: position 0 is mode 8, so convert through ResizeModeNumber().
QStringList SaveFileDialog::resizeEntryTexts() {
    QStringList texts;
    for (int i = 0; i < kListedResizeEntries; ++i)
        texts << QString::fromLatin1(kResizeEntries[i].text);
    return texts;
}

// Turns the separate dialog values into the settings structure. The arguments are taken as given,
// without a range check.
LMVSaveSettings SaveFileDialog::makeSaveSettings(bool resize, int resizeMode, int customSize,
                                                 float quality, int colorSpace, int saveType,
                                                 int depth) {
    // The braces zero each member, so one that is not assigned below has a defined value.
    LMVSaveSettings settings{};
    settings.bResize = resize;
    settings.iResizeMode = resizeMode;
    settings.fJpegQuality = quality;
    settings.iColorSpace = colorSpace;
    // Only one side is ever set, and 0 stands in the other. Mode 11 with size 1200 gives width
    // 1200 and height 0, mode 10 the reverse, and other modes drop the custom size.
    settings.iCustomW = resizeMode == 11 ? customSize : 0;
    settings.iCustomH = resizeMode == 10 ? customSize : 0;
    settings.bSharpen = false;
    settings.bAutoSharpen = false;
    settings.iSharpen = 0;
    settings.iCalcOption = 0;
    // Save type 5 overrides the chosen depth with 2, a value getSaveDepthOptions() does not offer.
    settings.depth = saveType == 5 ? 2 : depth;
    settings.iDefaultDPI = Environment::productProfile().defaultDpi;
    return settings;
}

// Reduces the paths to the kinds of file present; count and order do not matter. Only the last
// suffix is read, in lower case, and raw is tested first. An empty list gives 0, the same as JPEG
// files only.
int SaveFileDialog::fileListTypeFor(const QStringList& paths) {
    bool raw = false, jpeg = false, other = false;
    for (const QString& path : paths) {
        const QString suffix = QFileInfo(path).suffix().toLower();
        if (Environment::isSupportedRawExtension(suffix))
            raw = true;
        else if (suffix == QLatin1String("jpeg") || suffix == QLatin1String("jpg"))
            jpeg = true;
        else
            other = true;
    }
    // One raw and one JPEG file give 4, a PNG added to them gives 5, and raw with PNG but no JPEG
    // gives 6. Raw files alone give 2.
    if (raw) return jpeg ? (other ? 5 : 4) : (other ? 6 : 2);
    if (other) return jpeg ? 3 : 1;
    return 0;
}

// The order is the order shown, and the first entry is also the fallback of
// fileTypeOptionFromIndex(), so no list may be empty. Types 2 and 3 appear only for raw mixed with
// other files, and type 5 only for lists without raw files that hold something besides JPEG.
QList<int> SaveFileDialog::saveTypeOptionsFor(int fileListType) {
    switch (fileListType) {
        case 1:
        case 3:
            return {0, 1, 4, 5};
        case 2:
            return {1, 0, 4};
        case 4:
        case 5:
        case 6:
            return {0, 1, 4, 2, 3};
        default:
            return {0, 1, 4};
    }
}

QString SaveFileDialog::saveTypeText(int saveType) {
    switch (saveType) {
        case 0:
            return QStringLiteral("JPEG");
        case 1:
            return QStringLiteral("TIFF");
        case 2:
            return tr("Raw to TIFF, others to JPEG");
        case 3:
            return tr("Raw to TIFF, others to PNG");
        case 4:
            return QStringLiteral("PNG");
        case 5:
            return tr("To original format");
        default:
            return QString();
    }
}

// The type is a snapshot of m_images. After the images change this has to run again, or the
// offered save types still belong to the old list.
void SaveFileDialog::updateFileListType() {
    QStringList paths;
    for (const SharedLmvImage& image : m_images) paths << image->filePath();
    m_fileListType = fileListTypeFor(paths);
}

QList<int> SaveFileDialog::getSaveTypeOptions() const {
    return saveTypeOptionsFor(m_fileListType);
}

QStringList SaveFileDialog::getSaveTypeOptionsTexts() const {
    QStringList texts;
    for (int value : getSaveTypeOptions()) texts << saveTypeText(value);
    return texts;
}

// Maps a position in the offered list to a save type. For raw files only, the list is {1, 0, 4}:
// index 1 gives 0 (JPEG), while -1 or 3 falls back to 1 (TIFF).
int SaveFileDialog::fileTypeOptionFromIndex(int index) const {
    const QList<int> options = getSaveTypeOptions();
    return index >= 0 && index < options.size() ? options.at(index) : options.first();
}

QList<int> SaveFileDialog::getSaveDepthOptions() const {
    return {0, 1};
}

QStringList SaveFileDialog::getSaveDepthOptionsTexts() const {
    return {tr("8 Bits/Channel"), tr("16 Bits/Channel")};
}

// Must stay parallel to getSaveColorSpaceOptionsTexts(): the value at a position belongs to the
// text at the same position.
QList<int> SaveFileDialog::getSaveColorSpaceOptions() const {
    return {0, 1, 2, 3, 4, 5};
}

QStringList SaveFileDialog::getSaveColorSpaceOptionsTexts() const {
    const QString same = tr("Same as original");
    return {QStringLiteral("sRGB"),
            QStringLiteral("ProPhoto"),
            QStringLiteral("Adobe RGB"),
            same + QStringLiteral(" / sRGB"),
            same + QStringLiteral(" / ProPhoto"),
            same + QStringLiteral(" / Adobe RGB")};
}

// A null box gives an empty list, which preserveSettings() relies on when its findChild() finds
// nothing.
QList<QVariant> SaveFileDialog::getComboboxContents(const QComboBox* box) const {
    QList<QVariant> texts;
    for (int i = 0; box && i < box->count(); ++i) texts << QVariant(box->itemText(i));
    return texts;
}

// Reads each key with a default, so an empty store still gives complete options: save type 0, no
// resize, quality 0.91. Stored numbers are not checked against the offered lists.
SaveDialogOptions SaveFileDialog::loadOptionsFromSettings() {
    QSettings settings;
    SaveDialogOptions options;
    options.saveLocation = settings.value(QStringLiteral("iSaveLocationOption"), 0).toInt();
    options.bSubFolder = settings.value(QStringLiteral("bSubFolder"), false).toBool();
    options.fileNameOption = settings.value(QStringLiteral("iPresetFileNameOption"), 0).toInt();
    options.saveType = settings.value(QStringLiteral("iSaveTypeOption"), 0).toInt();
    options.depth = settings.value(QStringLiteral("iSaveDepthOption"), 0).toInt();
    options.colorSpace = settings.value(QStringLiteral("iSaveColorSpaceOption"), 0).toInt();
    options.overwriteMode = settings.value(QStringLiteral("iOverwriteMode"), 0).toInt();
    options.subfolder = settings.value(QStringLiteral("sSubfolder"), QString()).toString();
    options.customName = settings.value(QStringLiteral("sCustomName"), QString()).toString();
    options.customSaveLocation =
        settings.value(QStringLiteral("sCustomSaveLocation"), QString()).toString();
    const bool resize = settings.value(QStringLiteral("bResize"), false).toBool();
    const int mode = settings.value(QStringLiteral("iResizeMode"), 0).toInt();
    const int customSize =
        (mode == 10 || mode == 11) ? settings.value(QStringLiteral("CustomSize"), 0).toInt() : 0;
    const float quality = settings.value(QStringLiteral("fJpegQuality"), 0.91f).toFloat();
    // For save type 5 the depth inside lmvSaveSettings becomes 2, while options.depth keeps the
    // stored choice, so preserving the options later does not overwrite that choice.
    options.lmvSaveSettings = makeSaveSettings(resize, mode, customSize, quality,
                                               options.colorSpace, options.saveType, options.depth);
    return options;
}

// The keys must match those of loadOptionsFromSettings() letter for letter, since a misspelled key
// would silently load as its default.
void SaveFileDialog::preserveSettings(SaveDialogOptions options) {
    QSettings settings;
    settings.setValue(QStringLiteral("iSaveLocationOption"), options.saveLocation);
    settings.setValue(QStringLiteral("sCustomSaveLocation"), options.customSaveLocation);
    settings.setValue(QStringLiteral("bSubFolder"), options.bSubFolder);
    settings.setValue(QStringLiteral("sSubfolder"), options.subfolder);
    settings.setValue(QStringLiteral("iPresetFileNameOption"), options.fileNameOption);
    settings.setValue(QStringLiteral("sCustomName"), options.customName);
    settings.setValue(QStringLiteral("iOverwriteMode"), options.overwriteMode);
    settings.setValue(QStringLiteral("iSaveTypeOption"), options.saveType);
    settings.setValue(QStringLiteral("iSaveDepthOption"), options.depth);
    settings.setValue(QStringLiteral("iSaveColorSpaceOption"), options.colorSpace);
    settings.setValue(QStringLiteral("bResize"), options.lmvSaveSettings.bResize);
    settings.setValue(QStringLiteral("iResizeMode"), options.lmvSaveSettings.iResizeMode);
    settings.setValue(QStringLiteral("fJpegQuality"), double(options.lmvSaveSettings.fJpegQuality));
    settings.setValue(QStringLiteral("bShouldUsePreservedSettings"), true);
    settings.sync();
    // Keeps the last ten folder texts of the box, its bottom item becoming the newest. If the box
    // is missing or empty, saveLast() returns at once and the stored list remains.
    SettingsStore::saveLast(
        10, getComboboxContents(findChild<QComboBox*>(QStringLiteral("customSaveLocation"))),
        QStringLiteral("customSaveLocations"));
}
