// Feeds arbitrary bytes to the readers of untrusted archives: the property-list reader and the
// record-stack unarchiver behind the painting backup.
#include "engine/RecordCoder.h"
#include "platform/PngCodec.h"
#include "platform/PropertyList.h"

#include <QImage>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Qt sets up its image readers lazily; doing it once here keeps it out of the leak check
    // of the first input.
    QImage probe(2, 2, QImage::Format_ARGB32_Premultiplied);
    probe.fill(0);
    PngCodec::decode(PngCodec::encode(probe));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // A copy, as callers hold their bytes in a QByteArray (which keeps a terminating zero).
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QString error;
    const std::optional<QVariant> value = PropertyList::fromData(bytes, &error);
    if (value)
        PropertyList::toBinary(*value); // a tree we accepted must also write back
    RecordCoder::unarchiveStack(bytes, &error);
    return 0;
}
