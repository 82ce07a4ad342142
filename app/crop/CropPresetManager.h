// The crop presets that names are checked against: a list of presets by displayed name. The
// registry of crop-preset files in a watched folder builds on this.
#ifndef KESTRUM_CROPPRESETMANAGER_H
#define KESTRUM_CROPPRESETMANAGER_H

#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>

class CropPreset {
public:
    explicit CropPreset(const QString& displayName) : m_displayName(displayName) {}
    // The user-given name, else the name in the interface language, else the English name.
    QString displayName() const { return m_displayName; }

private:
    QString m_displayName;
};

class CropPresetManager : public QObject {
    Q_OBJECT
public:
    explicit CropPresetManager(QObject* parent = nullptr) : QObject(parent) {}

    void setPresets(const QList<QSharedPointer<CropPreset>>& presets) { m_presets = presets; }
    // The first preset whose displayed name equals the name exactly, case counting; null when
    // there is none.
    QSharedPointer<CropPreset> preset(QString name) const;

private:
    QList<QSharedPointer<CropPreset>> m_presets;
};

#endif
