// CropPresetManager: the one ordered list of crop presets that the crop panel, the preset list
// and the name dialogs read and change.
#ifndef KESTRUM_CROPPRESETMANAGER_H
#define KESTRUM_CROPPRESETMANAGER_H

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QSharedPointer>
#include <QString>

#include "CropPreset.h"

class CropPresetManager : public QObject {
    Q_OBJECT
public:
    explicit CropPresetManager(QObject* parent = nullptr);

    QList<QSharedPointer<CropPreset>> presets() const { return m_presets; }
    // The first preset whose name equals the text exactly; null when there is none.
    QSharedPointer<CropPreset> preset(QString name) const;

    // Replaces the list; emits only presetsChanged.
    void setPresets(QList<QSharedPointer<CropPreset>> presets);
    void appendPreset(QSharedPointer<CropPreset> preset);
    // Emits presetRemoved only for a listed preset.
    void removePreset(QSharedPointer<CropPreset> preset);

signals:
    void presetsChanged(QList<QSharedPointer<CropPreset>> presets);
    void presetAdded(QSharedPointer<CropPreset> preset);
    void presetRemoved(QSharedPointer<CropPreset> preset);
    void presetChanged(QSharedPointer<CropPreset> preset);

private:
    QMetaObject::Connection relayChanges(const QSharedPointer<CropPreset>& preset);

    QList<QSharedPointer<CropPreset>> m_presets;
    QList<QMetaObject::Connection> m_presetConnections;
};

#endif
