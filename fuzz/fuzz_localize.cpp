// Look catalogues ("localize.xml"): read, write, read again, write again. The second writing
// must give the bytes of the first and the same groups and looks: a rewrite loses nothing that
// was read. A catalogue read only in part must refuse to be written.
#include <QFileInfo>
#include <cstdlib>

#include "LookFile.h"
#include "LookGroup.h"
#include "fuzz_input.h"
#include "fuzz_qt.h"

namespace {

QByteArray contentOf(const LookFile& file) {
    QByteArray shape;
    for (const LookGroup* group : file.groups()) {
        shape += "group " + group->name(QStringLiteral("en")).toUtf8() + "\n";
        for (const Look* look : group->looks())
            shape += " " + look->name(QStringLiteral("en")).toUtf8() + " " +
                     look->fileName().toUtf8() + " " + QByteArray::number(look->order()) + "\n";
    }
    return shape;
}

void release(LookFile* file) {
    qDeleteAll(file->groups());
    delete file;
    fuzzDeleteLater();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzQtApplication();
    FuzzFile input(data, size, ".xml");
    const QString path = QString::fromStdString(input.path());
    const QString root = QFileInfo(QFileInfo(path).absolutePath()).absolutePath();
    LookFile* read = LookFile::fromFile(path, root, QString());
    if (!read->readError().isEmpty()) {
        if (read->save(path)) std::abort();
        release(read);
        return 0;
    }
    const QByteArray written = read->toXml();
    const QByteArray shape = contentOf(*read);
    release(read);
    FuzzFile copy(reinterpret_cast<const uint8_t*>(written.constData()), size_t(written.size()),
                  ".xml");
    LookFile* again = LookFile::fromFile(QString::fromStdString(copy.path()), root, QString());
    const bool same =
        again->readError().isEmpty() && contentOf(*again) == shape && again->toXml() == written;
    release(again);
    if (!same) std::abort();
    return 0;
}
