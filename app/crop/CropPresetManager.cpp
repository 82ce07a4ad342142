#include "CropPresetManager.h"

QSharedPointer<CropPreset> CropPresetManager::preset(QString name) const {
    for (const QSharedPointer<CropPreset>& p : m_presets)
        if (p && p->displayName() == name)
            return p;
    return {};
}
