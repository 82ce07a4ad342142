// Crop preset files (".crop"): read, write, read again, write again; the second writing must
// give the bytes of the first.
#include <QBuffer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cstdlib>

#include "CropPreset.h"
#include "fuzz_input.h"
#include "fuzz_qt.h"

namespace {

QByteArray xmlOf(const CropPreset& preset) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    writer.writeStartDocument();
    preset.toXml(writer);
    // Closes any element still open, so the bytes form a whole document.
    writer.writeEndDocument();
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzQtApplication();
    FuzzFile input(data, size, ".crop");
    QString error;
    SharedCropPreset read =
        CropPreset::fromFileChecked(QString::fromStdString(input.path()), &error);
    // A refused file is a normal end; only accepted ones are compared.
    if (!read) return 0;
    const QByteArray written = xmlOf(*read);
    read.reset();
    QXmlStreamReader reader(written);
    // Moves to the root element, where fromXml takes over.
    reader.readNextStartElement();
    SharedCropPreset again = CropPreset::fromXml(reader);
    // The error test comes first, so a failed second reading is never written out.
    const bool same = !reader.hasError() && xmlOf(*again) == written;
    // Dropped before fuzzDeleteLater(), so deletions this schedules are carried out for this
    // input.
    again.reset();
    fuzzDeleteLater();
    if (!same) std::abort();
    return 0;
}
