// Feeds arbitrary bytes to the gallery's index reader, as a damaged or hostile
// "VorlaGallery.data" would reach it. What it accepts must write back to the same names.
#include "gallery/GalleryStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const Result<QStringList> names = GalleryStore::unarchiveIndex(bytes);
    if (!names)
        return 0;
    for (const QString &name : *names)
        static_cast<void>(GalleryStore::isEntryName(name));
    if (GalleryStore::unarchiveIndex(GalleryStore::archiveIndex(*names)) != *names)
        std::abort();
    return 0;
}
