// Feeds arbitrary bytes to the gallery's index reader, as a damaged or hostile
// "VorlaGallery.data" would reach it. The names the gallery keeps from it (entry names only)
// must write back to the same names. (Other strings need not: the archive's strings end at a
// zero byte, and the gallery never keeps or writes them.)
#include "session/GalleryStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const Result<QStringList> names = GalleryStore::unarchiveIndex(bytes);
    if (!names)
        return 0;
    QStringList kept;
    for (const QString &name : *names) {
        if (GalleryStore::isEntryName(name))
            kept.append(name);
    }
    if (GalleryStore::unarchiveIndex(GalleryStore::archiveIndex(kept)) != kept)
        std::abort();
    return 0;
}
