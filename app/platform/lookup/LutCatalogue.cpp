/*
 * Finds lookup tables on disk, names each by the MD5 of its relative path, and loads them on
 * demand. The constructor scans the built-in and the user root into two maps from guid to path; a
 * lookup goes through the cache of loaded contexts, then the map, then the file. The catalogue
 * owns the contexts it loads and lends out plain pointers, which end with DestroyLuts() or the
 * catalogue itself. fillLutContextsInParams() uses these lookups to set the table slots of each
 * layer in a parameter stack.
 */
#include "LutCatalogue.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QtGlobal>

#include "ParametersLMStack.h"

// ---------------------------------------------------------------------------------------------
// MD5

MD5::MD5() : hash_(QCryptographicHash::Md5) {}

// Hashes the whole text and closes the digest at once, so a later update() on this object has no
// effect.
MD5::MD5(const std::string& text) : hash_(QCryptographicHash::Md5) {
    update(text.data(), text.size());
    finalize();
}

void MD5::update(const unsigned char* data, size_t length) {
    update(reinterpret_cast<const char*>(data), length);
}

void MD5::update(const char* data, size_t length) {
    if (finalized_ || !data) return;
    // addData takes an int length: feed long inputs in pieces.
    while (length > 0) {
        // A piece of 2^30 bytes fits in an int, so the cast cannot overflow: 2.5 GiB goes in as 1,
        // 1 and 0.5 GiB.
        const int piece = static_cast<int>(std::min<size_t>(length, 1u << 30));
        hash_.addData(data, piece);
        data += piece;
        length -= static_cast<size_t>(piece);
    }
}

// The digest is taken once and kept; further calls change nothing, and returning the object allows
// chaining into hexdigest().
MD5& MD5::finalize() {
    if (!finalized_) {
        digest_ = hash_.result();
        finalized_ = true;
    }
    return *this;
}

// Gives 32 lower-case hex digits, or an empty text before finalize(). The catalogue's keys have
// this form, so changing it would break every lookup.
std::string MD5::hexdigest() const {
    if (!finalized_) return std::string();
    return digest_.toHex().toStdString();
}

std::string MD5::string() const {
    if (!finalized_) return std::string();
    return std::string(digest_.constData());  // up to the first zero byte
}

std::ostream& operator<<(std::ostream& out, const MD5& md5) {
    return out << md5.hexdigest();
}

std::string md5(const std::string& text) {
    return MD5(text).hexdigest();
}

// ---------------------------------------------------------------------------------------------
// Catalogue

namespace {

// The comparison ignores case, so "Film.CUBE" counts as a table.
bool isLutExtension(const QString& suffix) {
    static const char* const extensions[] = {"cube", "itx", "dat", "davlut", "3dl", "m3d", "mga"};
    const QString lower = suffix.toLower();
    for (const char* e : extensions) {
        if (lower == QLatin1String(e)) return true;
    }
    return false;
}

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), int(text.size()));
}

// Catalogues every table file directly inside each direct sub-folder of root/folder ("" for the
// root itself). Relative paths are root-relative, '/'-separated.
bool scanFolder(const std::string& root, const std::string& folder,
                std::map<std::string, std::string>& map) {
    // A table must lie exactly one folder below this base. Files in the base itself or deeper down
    // are not found, and a folder that does not exist lists as empty, so the result is just false.
    const QString base = folder.empty() ? fromUtf8(root) : fromUtf8(root + "/" + folder);
    const QFileInfoList groups =
        QDir(base).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    bool any = false;
    for (const QFileInfo& group : groups) {
        const QFileInfoList files =
            QDir(group.absoluteFilePath()).entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
        for (const QFileInfo& file : files) {
            if (!isLutExtension(file.suffix())) continue;
            std::string relative =
                (group.fileName() + "/" + file.fileName()).toUtf8().toStdString();
            // The folder is put in front before hashing, so it is part of the table's identity:
            // for "foliage" the text is "foliage/green/Green.cube". Renaming or moving a file
            // therefore gives it a new guid.
            if (!folder.empty()) relative = folder + "/" + relative;
            // The limit is strict: a path of exactly RelativePathCapacity bytes is already
            // skipped. One such file does not stop the scan.
            if (relative.size() >= LutCatalogue::RelativePathCapacity) {
                qWarning("Lookup-table path of %zu bytes is too long, skipped: %.80s...",
                         relative.size(), relative.c_str());
                continue;
            }
            map[md5(relative)] = relative;
            any = true;
        }
    }
    return any;
}

}  // namespace

// Gives fixed guids to built-in tables, so that parameters can name them independently of the hash
// of their path. Each path must match the scanned relative path exactly, including case. The map
// is built on the first call and then shared.
const std::map<std::string, std::string>& LutCatalogue::builtInAliases() {
    static const std::map<std::string, std::string> aliases = {
        {"7215dd55be396c262099798f7d37f084", "foliage/green/Green.cube"},
        {"a5dc5b180d3e730407cdf780dd7e3a8c", "foliage/brown/Brown.cube"},
        {ParametersLM::GetVibrancyLutGuid(), "vibrancy/Vibrancy.cube"},
        {ParametersLM::GetSkinToneLutGuid(), "skintone/DarkSkin.cube"},
        {ParametersLM::GetNeutralDensityLutGuid(), "density/NeutralDensity.cube"},
        {ParametersLM::GetFinishingSaturationMinusLutGuid(), "finishing/SaturationMinus.cube"},
        {ParametersLM::GetFinishingSaturationPlusLutGuid(), "finishing/SaturationPlus.cube"},
        {ParametersLM::GetFinishingTempMinusLutGuid(), "finishing/TempMinus.cube"},
        {ParametersLM::GetFinishingTempPlusLutGuid(), "finishing/TempPlus.cube"},
        {ParametersLM::GetFinishingTintMinusLutGuid(), "finishing/TintMinus.cube"},
        {ParametersLM::GetFinishingTintPlusLutGuid(), "finishing/TintPlus.cube"},
        {ParametersLM::GetFinishingVibranceMinusLutGuid(), "finishing/VibranceMinus.cube"},
        {ParametersLM::GetFinishingVibrancePlusLutGuid(), "finishing/VibrancePlus.cube"},
        {ParametersLM::GetSplitColorWarmPlusGuid(), "splitcolor/WarmPlus.cube"},
        {ParametersLM::GetSplitColorWarmMinusGuid(), "splitcolor/WarmMinus.cube"},
        {ParametersLM::GetSplitColorColdPlusGuid(), "splitcolor/ColdPlus.cube"},
        {ParametersLM::GetSplitColorColdMinusGuid(), "splitcolor/ColdMinus.cube"},
    };
    return aliases;
}

// Both scans run here, but no table is loaded until it is asked for.
LutCatalogue::LutCatalogue(const std::string& builtInRoot, const std::string& userRoot,
                           SkintoneLutGuid skintoneLutGuid)
    : builtInRoot_(builtInRoot), userRoot_(userRoot), skintoneLutGuid_(std::move(skintoneLutGuid)) {
    fillMapLutPaths_builtIn(_mapLutPathsBuiltIn, true);
    fillMapLutPaths_builtIn(_mapLutPaths, false);
}

LutCatalogue::~LutCatalogue() {
    DestroyLuts();
}

bool LutCatalogue::fillMapLutPaths_builtIn(std::map<std::string, std::string>& map,
                                           bool builtIn) const {
    map.clear();
    bool any = false;
    if (builtIn) {
        any |= scanFolder(builtInRoot_, "", map);
        // The foliage tables lie one level deeper than the others, in foliage/green and
        // foliage/brown, so the scan of the root does not reach them.
        any |= scanFolder(builtInRoot_, "foliage", map);
        std::map<std::string, std::string> byPath;
        // Inverts the map to test by path, so an alias is added only when its file was really
        // found. The hashed guid stays beside it, and both then lead to the same table.
        for (const auto& entry : map) byPath[entry.second] = entry.first;
        for (const auto& alias : builtInAliases()) {
            if (byPath.count(alias.second)) map[alias.first] = alias.second;
        }
    } else {
        // User tables lie under "Input" and "Output", and both go into one map; the folder name in
        // the relative path keeps equal names in the two apart.
        any |= scanFolder(userRoot_, getLutRootFolder(true), map);
        any |= scanFolder(userRoot_, getLutRootFolder(false), map);
    }
    return any;
}

std::string LutCatalogue::getLutRootFolder(bool input) {
    return input ? "Input" : "Output";
}

std::string LutCatalogue::getLutFolder(bool input) const {
    return userRoot_ + "/" + getLutRootFolder(input);
}

std::string LutCatalogue::stringFromGuid(LMV_GUID guid) {
    return ParametersLM::stringFromGuid(guid);
}

// Returns a loaded context that the catalogue keeps owning, or null when the guid is unknown, the
// file is gone or loading fails. Failures are not remembered, so the next call tries again.
LutContext* LutCatalogue::getLut_builtIn(const std::string& guid, bool builtIn) {
    // The cache is searched by guid alone; `builtIn` matters only for a table not loaded yet.
    for (const lut& entry : _luts) {
        if (entry.guid == guid) return entry.context;
    }
    std::map<std::string, std::string> paths = builtIn ? _mapLutPathsBuiltIn : _mapLutPaths;
    // A user guid that is not in the map causes a fresh scan, so a table added after construction
    // can still be found. The scan fills the local copy and leaves _mapLutPaths alone. Built-in
    // tables are not rescanned.
    if (!builtIn && !paths.count(guid)) fillMapLutPaths_builtIn(paths, false);
    const auto found = paths.find(guid);
    if (found == paths.end()) return nullptr;
    const std::string full = (builtIn ? builtInRoot_ : userRoot_) + "/" + found->second;
    const QFileInfo info(fromUtf8(full));
    const char* format = lutFormatForExtension(info.suffix().toLower().toUtf8().constData());
    // Tested before a context exists, so this return has nothing to free.
    if (!format || !info.isFile()) return nullptr;
    LutContext* context = createLutContext(nullptr);
    if (!context) return nullptr;
    if (setLutContextPath(context, full.c_str()) && lut3d_init(context, format) == LUT_OK) {
        cacheLut_withGuidStr(context, guid);
        return context;
    }
    // Reached when the path is refused or the table does not load. The context has not been
    // cached, so it must be released here.
    deleteLutContext(context);
    return nullptr;
}

LutContext* LutCatalogue::getLutWithGuid_builtIn(const LMV_GUID* guid, bool builtIn) {
    if (!guid) return nullptr;
    return getLut_builtIn(stringFromGuid(*guid), builtIn);
}

// Takes over the context without looking for an earlier entry with the same guid; getLut_builtIn()
// has already made sure there is none.
void LutCatalogue::cacheLut_withGuidStr(LutContext* context, const std::string& guid) {
    _luts.push_back(lut{guid, context});
}

void LutCatalogue::DestroyLut(lut& entry) {
    deleteLutContext(entry.context);
    entry.context = nullptr;
}

// Pointers handed out before this call, including those in a stack's lutContexts, are invalid
// afterwards, so the stack must be filled again before use. The path maps stay, and tables load
// again on demand.
void LutCatalogue::DestroyLuts() {
    for (lut& entry : _luts) DestroyLut(entry);
    _luts.clear();
}

// Lists the guids of the user's tables only, in the map's key order, that is sorted by guid and
// not by name. An empty map is scanned again first.
std::vector<std::string> LutCatalogue::GetListOfLuts() {
    if (_mapLutPaths.empty()) fillMapLutPaths_builtIn(_mapLutPaths, false);
    std::vector<std::string> list;
    list.reserve(_mapLutPaths.size());
    for (const auto& entry : _mapLutPaths) list.push_back(entry.first);
    return list;
}

// Sets the slots of every layer afresh, with null for an effect that is off, so no pointer from an
// earlier fill stays in them. A table that cannot be loaded also leaves null, without any other
// sign.
void LutCatalogue::fillLutContextsInParams(ParametersLMStack* stack) {
    if (!stack) return;
    const bool user = false, builtIn = true;
    for (ParametersLM& run : stack->layers) {
        LutContext** c = run.lutContexts;
        // Loads both tables of an effect that has two, or clears both slots when it is off.
        auto pair = [&](bool on, int minus, int plus, const std::string& minusGuid,
                        const std::string& plusGuid) {
            c[minus] = on ? getLut_builtIn(minusGuid, builtIn) : nullptr;
            c[plus] = on ? getLut_builtIn(plusGuid, builtIn) : nullptr;
        };
        // Picks one table by the sign of the amount: 30 takes the plus table, -30 the minus table,
        // and 0 or split colour switched off takes none.
        auto signedPick = [&](int amount, const std::string& plusGuid,
                              const std::string& minusGuid) -> LutContext* {
            if (!run.bSplitColor || amount == 0) return nullptr;
            return getLut_builtIn(amount > 0 ? plusGuid : minusGuid, builtIn);
        };
        // The layer's own input and output tables come from the user's map and have no switch. A
        // guid matching no table costs a folder scan for each such slot on every call.
        c[LUT_INPUT] = getLutWithGuid_builtIn(&run.inLUT, user);
        c[LUT_OUTPUT] = getLutWithGuid_builtIn(&run.outLUT, user);
        c[LUT_SKY] = run.bBuiltinInLutSky
                         ? getLutWithGuid_builtIn(&run.guidBuiltinInlutSky, builtIn)
                         : nullptr;
        // Foliage borrows the minus and plus places of the helper for its green and brown tables.
        pair(run.bBuiltinInLutFoliage, LUT_FOLIAGE_GREEN, LUT_FOLIAGE_BROWN,
             stringFromGuid(run.guidBuiltinInlutFoliageGreen),
             stringFromGuid(run.guidBuiltinInlutFoliageBrown));
        c[LUT_VIBRANCY] = run.bBuiltinOutLutVibrancy
                              ? getLut_builtIn(ParametersLM::GetVibrancyLutGuid(), builtIn)
                              : nullptr;
        c[LUT_DARK_SKIN] =
            run.bDarkSkin ? getLut_builtIn(ParametersLM::GetSkinToneLutGuid(), builtIn) : nullptr;
        c[LUT_NEUTRAL_DENSITY] =
            run.bNeutralDensity ? getLut_builtIn(ParametersLM::GetNeutralDensityLutGuid(), builtIn)
                                : nullptr;
        c[LUT_SPLIT_WARM] =
            signedPick(run.iSplitColorWarm, ParametersLM::GetSplitColorWarmPlusGuid(),
                       ParametersLM::GetSplitColorWarmMinusGuid());
        c[LUT_SPLIT_COLD] =
            signedPick(run.iSplitColorCold, ParametersLM::GetSplitColorColdPlusGuid(),
                       ParametersLM::GetSplitColorColdMinusGuid());
        // Cleared first, because the lookup below runs only for a strength of at least 1 and when
        // the catalogue was given a function that turns the type into a guid.
        c[LUT_SKINTONE_TYPE] = nullptr;
        if (run.iSkintoneStrengthLut >= 1 && skintoneLutGuid_)
            c[LUT_SKINTONE_TYPE] = getLut_builtIn(skintoneLutGuid_(run.iSkintoneType), builtIn);
        pair(run.bFinishSaturation, LUT_FINISH_SATURATION_MINUS, LUT_FINISH_SATURATION_PLUS,
             ParametersLM::GetFinishingSaturationMinusLutGuid(),
             ParametersLM::GetFinishingSaturationPlusLutGuid());
        pair(run.bFinishTemp, LUT_FINISH_TEMP_MINUS, LUT_FINISH_TEMP_PLUS,
             ParametersLM::GetFinishingTempMinusLutGuid(),
             ParametersLM::GetFinishingTempPlusLutGuid());
        pair(run.bFinishTint, LUT_FINISH_TINT_MINUS, LUT_FINISH_TINT_PLUS,
             ParametersLM::GetFinishingTintMinusLutGuid(),
             ParametersLM::GetFinishingTintPlusLutGuid());
        pair(run.bFinishVibrancy, LUT_FINISH_VIBRANCE_MINUS, LUT_FINISH_VIBRANCE_PLUS,
             ParametersLM::GetFinishingVibranceMinusLutGuid(),
             ParametersLM::GetFinishingVibrancePlusLutGuid());
    }
}
