// The program's preset files (".preset"): read, write, read again, write again. The second
// writing must give the same groups and presets as the first, and a third the bytes of the
// second: a rewrite loses nothing that was read. (A version-2 preset's block writes its DCF and
// light-diffusion levels, which reading it drops as legacy keys: the first rewrite may give
// them their defaults.)
#include <QByteArray>
#include <QFile>
#include <cstdlib>

#include "Preset.h"
#include "PresetFile.h"
#include "PresetGroup.h"
#include "fuzz_input.h"
#include "fuzz_qt.h"

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The groups and presets of a read file, by name and uid; the groups are deleted.
QByteArray contentOf(PresetFile& file) {
    QByteArray shape;
    for (PresetGroup* group : file.groups()) {
        shape += "group " + group->name(QString()).toUtf8() + "\n";
        for (const SharedPreset& preset : group->presets())
            shape += " " + QByteArray::number(preset->uid) + " " + preset->name().toUtf8() + " " +
                     QByteArray::number(preset->readonly) + "\n";
    }
    for (const SharedPreset& preset : file.ungroupedPresets())
        shape += QByteArray::number(preset->uid) + " " + preset->name().toUtf8() + "\n";
    return shape;
}

void release(PresetFile& file) {
    qDeleteAll(file.groups());
    file.setGroups({});
    file.setUngroupedPresets({});
    fuzzDeleteLater();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzQtApplication();
    FuzzFile input(data, size, ".preset");
    FuzzFile first(nullptr, 0, ".preset"), second(nullptr, 0, ".preset");
    PresetFile read =
        PresetFile::fromFile(QString::fromStdString(input.path()), false, false, true);
    // A file read only in part is never written back.
    if (read.hasError()) {
        release(read);
        return 0;
    }
    const QByteArray shape = contentOf(read);
    const QString firstPath = QString::fromStdString(first.path());
    const QString secondPath = QString::fromStdString(second.path());
    if (!read.save(firstPath, true)) std::abort();
    release(read);
    PresetFile again = PresetFile::fromFile(firstPath, false, false, true);
    if (again.hasError() || contentOf(again) != shape) std::abort();
    if (!again.save(secondPath, true)) std::abort();
    release(again);
    PresetFile third = PresetFile::fromFile(secondPath, false, false, true);
    if (third.hasError() || contentOf(third) != shape) std::abort();
    if (!third.save(firstPath, true)) std::abort();
    release(third);
    if (readAll(firstPath) != readAll(secondPath)) std::abort();
    return 0;
}
