#include "presetlibrary_support.h"

#include <QFile>

#include "Preset.h"
#include "PresetGroup.h"

namespace {
QString escaped(const QString& text) {
    return text.toHtmlEscaped();
}

QString profileText(const QString& name, int uid) {
    return QStringLiteral("<profile><names><name lang=\"en\">%1</name></names><uid>%2</uid>"
                          "<LMVersion>6</LMVersion></profile>")
        .arg(escaped(name))
        .arg(uid);
}
}  // namespace

QByteArray presetFileText(const QList<GroupText>& groups, const QStringList& ungrouped) {
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<profiles>");
    for (const GroupText& group : groups) {
        text += group.uuid.isEmpty() ? QStringLiteral("<group>")
                                     : QStringLiteral("<group uuid=\"%1\">").arg(group.uuid);
        text += QStringLiteral("<names><name lang=\"en\">%1</name></names>").arg(escaped(group.name));
        int uid = 1;
        for (const QString& preset : group.presets)
            text += profileText(preset, uid++);
        text += QStringLiteral("</group>");
    }
    int uid = 100;
    for (const QString& preset : ungrouped)
        text += profileText(preset, uid++);
    text += QStringLiteral("</profiles>");
    return text.toUtf8();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

SharedPreset makePreset(const QString& name, int uid, bool builtIn) {
    SharedPreset preset(new Preset, &QObject::deleteLater);
    preset->setName(name, QStringLiteral("en"));
    preset->uid = uid;
    preset->version = 6;
    preset->system = builtIn;
    preset->initializeParams();
    return preset;
}

PresetGroup* makeGroup(const QString& name, const QStringList& presets, bool builtIn) {
    auto* group = new PresetGroup(name);
    group->system = builtIn;
    int uid = 1;
    for (const QString& presetName : presets)
        group->appendPreset(makePreset(presetName, uid++, builtIn));
    return group;
}

QStringList groupNames(const QList<PresetGroup*>& groups) {
    QStringList names;
    for (const PresetGroup* group : groups)
        names.append(group->name(QString()));
    return names;
}

QStringList presetNames(const PresetGroup* group) {
    QStringList names;
    for (const SharedPreset& preset : group->presets())
        names.append(preset->name());
    return names;
}
