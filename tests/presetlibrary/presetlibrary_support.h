// Shared helpers of the preset-library tests: preset file text, registries filled from it.
#ifndef KESTRUM_TESTS_PRESETLIBRARY_SUPPORT_H
#define KESTRUM_TESTS_PRESETLIBRARY_SUPPORT_H

#include <QByteArray>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <utility>

class PresetGroup;

struct GroupText {
    GroupText(QString n, QStringList p, QString u = QString())
        : name(std::move(n)), presets(std::move(p)), uuid(std::move(u)) {}
    QString name;
    QStringList presets;
    QString uuid;
};

// A preset file with these groups and, after them, ungrouped presets of these names.
QByteArray presetFileText(const QList<GroupText>& groups, const QStringList& ungrouped = {});
void writeBytes(const QString& path, const QByteArray& bytes);
// A fresh preset outside any group with an "en" name and a default stack.
QSharedPointer<class Preset> makePreset(const QString& name, int uid = 1, bool builtIn = false);
// A group of fresh presets (uids 1, 2, ...), owned by the caller.
PresetGroup* makeGroup(const QString& name, const QStringList& presets, bool builtIn = false);
QStringList groupNames(const QList<PresetGroup*>& groups);
QStringList presetNames(const PresetGroup* group);

#endif
