/*
 * Implements the text lookup, copying, lazy parameter loading and equality of a preset. Access to
 * the stack goes through paramsStack(), which on first use creates a default stack and then
 * overwrites it with the one found through the group's file. The file is read by a replaceable
 * opener shared by all presets, so a custom one must be set before the first stack is needed.
 */
#include "Preset.h"

#include <QRegularExpression>

#include "Environment.h"
#include "PresetFile.h"
#include "PresetGroup.h"
#include "QLMVParams.h"

namespace {

// Being local to the function, the opener is constructed on first use, whatever the order of
// static initialization. It stays empty until setFileOpener assigns through this reference.
Preset::FileOpener& fileOpener() {
    static Preset::FileOpener opener;
    return opener;
}

QString uiLanguage(const QString& lang) {
    return lang.isNull() ? Environment::languageIsoCode() : lang;
}

}  // namespace

bool operator==(const IconRepresentation& a, const IconRepresentation& b) {
    return a.format == b.format && a.data == b.data;
}

bool operator!=(const IconRepresentation& a, const IconRepresentation& b) {
    return !(a == b);
}

void Preset::setFileOpener(FileOpener opener) {
    fileOpener() = std::move(opener);
}

Preset::FileLookup Preset::openFile(const QString& fileName) {
    // Calling an empty std::function would throw, so the default reader steps in here.
    if (!fileOpener()) return PresetFile::lookupIn(fileName);
    return fileOpener()(fileName);
}

Preset::Preset() : version(Environment::lmversion()) {}

// Defined here because destroying the unique_ptr needs the complete QLMVParams type, which the
// header only declares.
Preset::~Preset() = default;

void Preset::setName(const QString& name, QString lang) {
    names.insert(uiLanguage(lang), name);
}

QString Preset::name(QString lang) const {
    auto user = names.constFind(QStringLiteral("user"));
    if (user != names.constEnd()) return user->trimmed();
    lang = uiLanguage(lang);
    for (const QString& key : {lang, QStringLiteral("en")}) {
        auto found = names.constFind(key);
        if (found != names.constEnd()) return found->trimmed();
    }
    // QMap is sorted by key: with only "de" and "it" stored, a request for "fr" gives the "de"
    // name.
    return names.isEmpty() ? QString() : names.first().trimmed();
}

QString Preset::description(QString lang) const {
    lang = uiLanguage(lang);
    // Unlike in name(), the requested language wins over "user".
    for (const QString& key : {lang, QStringLiteral("user"), QStringLiteral("en")}) {
        auto found = descriptions.constFind(key);
        if (found != descriptions.constEnd()) return *found;
    }
    return descriptions.isEmpty() ? QString() : descriptions.first();
}

QString Preset::descriptionHTML(QString lang) const {
    const QString text = description(lang);
    if (text.isEmpty()) return QString();
    return text.split(QRegularExpression(QStringLiteral("[\r\n]"))).join(QStringLiteral("<br>"));
}

void Preset::copyValues(const SharedPreset& other) {
    if (!other || other.data() == this) return;
    names = other->names;
    descriptions = other->descriptions;
    uid = other->uid;
    version = other->version;
    current = other->current;
    readonly = other->readonly;
    readonly4 = other->readonly4;
    readonly5 = other->readonly5;
    group = other->group;
    system = other->system;
    iconRepresentations = other->iconRepresentations;
    m_icon = other->m_icon;
    m_autoGenerateIcon = other->m_autoGenerateIcon;
    mapto = other->mapto;
    defaultPreset = other->defaultPreset;
    m_subCategory = other->m_subCategory;
    copyParams(other);
}

void Preset::copyParams(const SharedPreset& other) {
    if (!other || other.data() == this) return;
    // A plain default stack is enough, as the copy replaces it; reading this preset's own file
    // would be wasted.
    if (!m_params) initializeParams();
    m_params->CopyParams(other->paramsStack());
}

void Preset::initializeParams() const {
    // Destroys any earlier stack, so pointers obtained from paramsStack() or params() before this
    // call become invalid.
    m_params = std::make_unique<QLMVParams>(4);
    m_params->setGradFiltersEnabled(false);
    m_params->params[1].bGroupFinishing = false;
    m_params->params[2].bGroupFinishing = false;
}

void Preset::ensureParamsAreInitialized() const {
    if (m_params) return;
    // The stack is set before the lookup, so every early return leaves usable defaults and a
    // nested paramsStack() call returns at once. It also means that a failed load is not tried
    // again.
    initializeParams();
    if (!group) return;
    const FileLookup lookup = openFile(group->fileName());
    if (!lookup) return;
    const SharedPreset stored = lookup(*this);
    // m_params is read directly, since paramsStack() on the stored preset could start another file
    // load.
    if (stored && stored.data() != this && stored->areParamsInitialized())
        m_params->CopyParams(stored->m_params.get());
}

QLMVParams* Preset::paramsStack() {
    ensureParamsAreInitialized();
    return m_params.get();
}

const QLMVParams* Preset::paramsStack() const {
    ensureParamsAreInitialized();
    return m_params.get();
}

LMVParams* Preset::params(int layer) {
    return &paramsStack()->params[layer];
}

const LMVParams* Preset::params(int layer) const {
    return &paramsStack()->params[layer];
}

IconRepresentation Preset::representationFor(const QString& format) const {
    for (const IconRepresentation& representation : iconRepresentations) {
        if (representation.format == format) return representation;
    }
    return IconRepresentation();
}

// Can read files, as both stacks are loaded first. Group, mapto and defaultPreset are not
// compared, so presets from different groups can be equal.
bool operator==(const Preset& a, const Preset& b) {
    return a.paramsStack()->IsEqual(b.paramsStack()) && a.names == b.names &&
           a.iconRepresentations == b.iconRepresentations && a.descriptions == b.descriptions &&
           a.uid == b.uid && a.version == b.version && a.current == b.current &&
           a.readonly == b.readonly;
}

bool operator!=(const Preset& a, const Preset& b) {
    return !(a == b);
}
