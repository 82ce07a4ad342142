/*
 * Holds the list of presets and announces each change to it by signal. A preset's own changed
 * signal is passed on as presetChanged, so listeners need to watch only the manager. Every signal
 * about the list goes out after the list has been updated, so a receiver that calls presets() sees
 * the new state.
 */
#include "CropPresetManager.h"

CropPresetManager::CropPresetManager(QObject* parent) : QObject(parent) {
    // Registers the argument types by name so that queued connections can copy them into the event
    // queue.
    qRegisterMetaType<QSharedPointer<CropPreset>>("QSharedPointer<CropPreset>");
    qRegisterMetaType<QList<QSharedPointer<CropPreset>>>("QList<QSharedPointer<CropPreset> >");
}

QSharedPointer<CropPreset> CropPresetManager::preset(QString name) const {
    for (const QSharedPointer<CropPreset>& p : m_presets)
        if (p && p->name() == name) return p;
    return {};
}

QMetaObject::Connection CropPresetManager::relayChanges(const QSharedPointer<CropPreset>& preset) {
    // A strong pointer in the lambda would be stored in the preset's own connection and keep the
    // preset alive as long as that connection stands.
    QWeakPointer<CropPreset> weak = preset;
    return connect(preset.data(), &CropPreset::changed, this, [this, weak] {
        if (QSharedPointer<CropPreset> p = weak.toStrongRef()) emit presetChanged(p);
    });
}

void CropPresetManager::setPresets(QList<QSharedPointer<CropPreset>> presets) {
    for (const QMetaObject::Connection& c : m_presetConnections) disconnect(c);
    m_presetConnections.clear();
    m_presets = presets;
    for (const QSharedPointer<CropPreset>& p : m_presets)
        if (p) m_presetConnections.append(relayChanges(p));
    emit presetsChanged(m_presets);
}

void CropPresetManager::appendPreset(QSharedPointer<CropPreset> preset) {
    if (!preset) return;
    m_presets.append(preset);
    relayChanges(preset);
    emit presetAdded(preset);
}

void CropPresetManager::removePreset(QSharedPointer<CropPreset> preset) {
    if (!preset || !m_presets.contains(preset)) return;
    // Ends the relay, so later changes to a removed preset no longer reach presetChanged.
    disconnect(preset.data(), nullptr, this, nullptr);
    m_presets.removeOne(preset);
    emit presetRemoved(preset);
}
