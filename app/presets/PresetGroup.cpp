/*
 * Keeps an ordered list of shared presets and tells listeners when it changes. Presets that are
 * added pass through adopt(), which sets the owner and connects the change relay before the preset
 * enters the list. Lookups in a category group rest on uid arithmetic: the remainder by 1000 gives
 * the root and the quotient the sub-category. Lookups by index use positionalView(), while
 * inserting and removing count in the full list, so an index of one kind need not fit the other
 * when sub-category presets are hidden.
 */
#include "PresetGroup.h"

#include <QtDebug>
#include <algorithm>

#include "Environment.h"

namespace {

constexpr int kSubCategoryStep = 1000;

}  // namespace

PresetGroup::PresetGroup(const QString& name) : ExpandableGroup(nullptr) {
    // The signals carry shared presets, also through queued connections.
    static const bool registered = [] {
        qRegisterMetaType<SharedPreset>("SharedPreset");
        qRegisterMetaType<QList<SharedPreset>>("QList<SharedPreset>");
        return true;
    }();
    Q_UNUSED(registered)
    if (!name.isEmpty()) m_names.insert(QStringLiteral("user"), name);
}

QString PresetGroup::name(QString lang) const {
    auto user = m_names.constFind(QStringLiteral("user"));
    if (user != m_names.constEnd()) return *user;
    if (lang.isNull()) lang = Environment::languageIsoCode();
    for (const QString& key : {lang, QStringLiteral("en")}) {
        auto found = m_names.constFind(key);
        if (found != m_names.constEnd()) return *found;
    }
    // QMap keeps its keys sorted, so first() belongs to the smallest key.
    return m_names.isEmpty() ? QString(QLatin1String("")) : m_names.first();
}

void PresetGroup::setName(const QString& name, const QString& lang) {
    m_names.insert(lang, name);
}

// Numbers only the presets that are in the list now: uid 2005 gets 2 and uid 5 gets 0. Clearing
// the flag leaves the numbers as they are.
void PresetGroup::setCategoryGroup(bool categoryGroup) {
    m_categoryGroup = categoryGroup;
    if (!categoryGroup) return;
    for (const SharedPreset& preset : qAsConst(m_presets))
        preset->setSubCategory(preset->uid / kSubCategoryStep);
}

SharedPreset PresetGroup::preset(const QString& name, const QString& lang) const {
    const QString wanted = name.toLower();
    for (const SharedPreset& preset : m_presets) {
        if (preset->name(lang).toLower() == wanted) return preset;
    }
    return {};
}

QList<SharedPreset> PresetGroup::positionalView() const {
    return Environment::m_hideSubcategoryPresets ? visiblePresets() : m_presets;
}

SharedPreset PresetGroup::preset(int index) const {
    const QList<SharedPreset> view = positionalView();
    return index >= 0 && index < view.size() ? view.at(index) : SharedPreset();
}

// The first preset of equal value wins, so a copy of a listed preset is found as well.
int PresetGroup::indexOf(const SharedPreset& preset) const {
    if (!preset) return -1;
    const QList<SharedPreset> view = positionalView();
    for (int i = 0; i < view.size(); ++i) {
        if (*view.at(i) == *preset) return i;
    }
    return -1;
}

QList<SharedPreset> PresetGroup::visiblePresets() const {
    if (!m_categoryGroup) return m_presets;
    QList<SharedPreset> roots;
    for (const SharedPreset& preset : m_presets) {
        if (preset->uid < kSubCategoryStep) roots.append(preset);
    }
    return roots;
}

SharedPreset PresetGroup::presetByGuid(int label) const {
    // A label without an entry falls back on the default uid. With the initial -1 this finds
    // nothing unless a preset has that uid, and the caller has to handle a null result.
    const int uid = m_labelsToUid.value(label, m_defaultUid);
    for (const SharedPreset& preset : m_presets) {
        if (preset->uid == uid) return preset;
    }
    return {};
}

SharedPreset PresetGroup::rootCategoryPreset(const SharedPreset& preset) const {
    if (!m_categoryGroup || !preset) return preset;
    // For uid 2005 the root is 5; a root's own uid stays as it is. When the root is not in the
    // list, the preset passed in comes back.
    const int root = preset->uid % kSubCategoryStep;
    for (const SharedPreset& candidate : m_presets) {
        if (candidate->uid == root) return candidate;
    }
    return preset;
}

SharedPreset PresetGroup::subCategoryPreset(const SharedPreset& preset, int subCategory) const {
    if (!m_categoryGroup || !preset) return preset;
    const int root = preset->uid < kSubCategoryStep ? preset->uid : preset->uid % kSubCategoryStep;
    // Starting from uid 2005, sub-category 3 gives 5 + 3000 = 3005, and sub-category 0 gives the
    // root, 5. An absent uid gives back the preset passed in.
    const int uid = root + kSubCategoryStep * subCategory;
    for (const SharedPreset& candidate : m_presets) {
        if (candidate->uid == uid) return candidate;
    }
    return preset;
}

bool PresetGroup::isRootCategoryPreset(const SharedPreset& preset) const {
    return !m_categoryGroup || (preset && preset->uid < kSubCategoryStep);
}

QList<int> PresetGroup::presetSubcategories(const SharedPreset& preset) const {
    QList<int> numbers;
    if (!m_categoryGroup || !preset || preset->uid >= kSubCategoryStep) return numbers;
    for (const SharedPreset& candidate : m_presets) {
        // With root 5 and the uids 1005, 7 and 3005 in the list, the result is 1 and 3, in list
        // order.
        if (candidate->uid >= kSubCategoryStep && candidate->uid % kSubCategoryStep == preset->uid)
            numbers.append(candidate->uid / kSubCategoryStep);
    }
    return numbers;
}

bool PresetGroup::matchesUUIDs(const PresetGroup& other) const {
    if (m_uuid != other.m_uuid) return false;
    // A default uid can serve a label that has no entry, so the labels need no comparison.
    if (m_defaultUid >= 0) return true;
    QList<int> labels = m_labelsToUid.keys();
    if (labels.size() != other.m_presets.size()) return false;
    QList<int> uids;
    for (const SharedPreset& preset : other.m_presets) uids.append(preset->uid);
    // Sorting makes the order of the other group's presets irrelevant. Map keys are unique, so a
    // uid that occurs twice over there makes the match fail.
    std::sort(labels.begin(), labels.end());
    std::sort(uids.begin(), uids.end());
    return labels == uids;
}

// Becomes the preset's owner when it has none (or always) and relays its change signal.
void PresetGroup::adopt(const SharedPreset& preset, bool always) {
    // Without `always` an existing owner stays, so a preset can be listed in a second group and
    // still belong to the first.
    if (always || !preset->group) preset->group = this;
    // The connection lives as long as the preset does. A strong pointer captured in it would keep
    // the preset alive for good, hence the weak one.
    const QWeakPointer<Preset> weak = preset.toWeakRef();
    connect(preset.data(), &Preset::changed, this, [this, weak] {
        if (const SharedPreset alive = weak.toStrongRef()) emit presetChanged(alive);
    });
}

void PresetGroup::insertPreset(const SharedPreset& preset, int pos) {
    if (!preset) return;
    pos = pos == -1 ? m_presets.size() : std::clamp(pos, 0, int(m_presets.size()));
    adopt(preset, false);
    m_presets.insert(pos, preset);
    emit presetAdded(preset);
}

void PresetGroup::appendPreset(const SharedPreset& preset) {
    insertPreset(preset, m_presets.size());
}

void PresetGroup::appendPresets(const QList<SharedPreset>& presets) {
    for (const SharedPreset& preset : presets) {
        if (!preset) continue;
        adopt(preset, false);
        m_presets.append(preset);
    }
    // One signal stands for the whole batch; presetAdded is not emitted here.
    emit presetsAdded(presets);
}

void PresetGroup::setPresets(const QList<SharedPreset>& presets) {
    m_presets.clear();
    for (const SharedPreset& preset : presets) {
        if (!preset) continue;
        adopt(preset, true);
        m_presets.append(preset);
    }
}

void PresetGroup::removePresetAt(int index) {
    if (index < 0 || index >= m_presets.size()) return;
    // This copy keeps the preset alive after it has left the list, so that presetRemoved can still
    // carry it.
    const SharedPreset preset = m_presets.at(index);
    emit presetAboutToBeRemoved(preset);
    m_presets.removeAt(index);
    emit presetRemoved(preset);
}

void PresetGroup::removePreset(const SharedPreset& preset) {
    for (int i = 0; i < m_presets.size(); ++i) {
        // Compares pointers, not values: an equal copy of the preset is not removed in its place.
        if (m_presets.at(i).data() == preset.data()) {
            removePresetAt(i);
            return;
        }
    }
}

void PresetGroup::takePreset(const SharedPreset& preset) {
    for (int i = 0; i < m_presets.size(); ++i) {
        if (m_presets.at(i).data() == preset.data()) {
            m_presets.removeAt(i);
            // With no owner left, the next group that inserts the preset becomes its owner in
            // adopt().
            preset->group = nullptr;
            disconnect(preset.data(), nullptr, this, nullptr);
            return;
        }
    }
}

void PresetGroup::ensureParamsAreInitialized() const {
    // Avoids reading the file when each preset already has its stack.
    const bool allLoaded =
        std::all_of(m_presets.cbegin(), m_presets.cend(),
                    [](const SharedPreset& p) { return p->areParamsInitialized(); });
    if (allLoaded) return;
    const Preset::FileLookup lookup = Preset::openFile(m_fileName);
    if (!lookup) return;
    // Presets that have their stack keep it: it may hold edits not yet saved.
    for (const SharedPreset& preset : m_presets) {
        if (preset->areParamsInitialized()) continue;
        const SharedPreset stored = lookup(*preset);
        if (stored && stored != preset) preset->copyParams(stored);
    }
}

PresetGroup* PresetGroup::clone() {
    auto* copy = new PresetGroup(QString());
    copy->m_names = m_names;
    copy->m_readOnly = m_readOnly;
    copy->m_uuid = m_uuid;
    copy->m_defaultUid = m_defaultUid;
    copy->m_labelsToUid = m_labelsToUid;
    // Must run on the source: the copy is not given the file name and could not load the stacks
    // later.
    ensureParamsAreInitialized();
    for (const SharedPreset& source : qAsConst(m_presets)) {
        SharedPreset preset(new Preset, &QObject::deleteLater);
        preset->copyValues(source);
        // appendPreset() makes the copy the owner only when no owner is set.
        preset->group = nullptr;
        copy->appendPreset(preset);
    }
    return copy;
}

void PresetGroup::printMap() const {
    qDebug() << "m_labelsToUid" << m_labelsToUid;
}

// Compares names, read-only flag and the presets in order. The uuid, label map and file name do
// not count.
bool operator==(const PresetGroup& a, const PresetGroup& b) {
    if (a.names() != b.names() || a.isReadOnly() != b.isReadOnly()) return false;
    const QList<SharedPreset> left = a.presets();
    const QList<SharedPreset> right = b.presets();
    if (left.size() != right.size()) return false;
    for (int i = 0; i < left.size(); ++i) {
        if (*left.at(i) != *right.at(i)) return false;
    }
    return true;
}

bool operator!=(const PresetGroup& a, const PresetGroup& b) {
    return !(a == b);
}
