// Feeds a whole backup folder, made from arbitrary bytes (FolderImage), to the restore that runs
// at every start: the index, the three pictures, both record stacks, the set-aside of an index
// that cannot be read and the newest picture found among the set-aside files. What was restored
// is then put onto a canvas view, as the start does, undone and redone, so that the replay of
// the restored records is fuzzed too; and the clean-up of stray files runs last.
#include "FolderImage.h"

#include "engine/CanvasEditor.h"
#include "painting/PaintingBackup.h"
#include "painting/PaintingRestorer.h"
#include "platform/PngCodec.h"

#include <QImage>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

constexpr QSizeF kScreen(40, 60);
constexpr qreal kScale = 2.0;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    QImage probe(2, 2, QImage::Format_ARGB32_Premultiplied);
    probe.fill(0);
    static_cast<void>(PngCodec::decode(PngCodec::encode(probe)));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray image(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QTemporaryDir folder;
    if (!folder.isValid() || !FolderImage::unpack(image, QDir(folder.path())))
        return 0;
    CanvasEditor view(QRectF(QPointF(0, 0), kScreen), kScale);
    view.initLayers();
    const PaintingBackup backup(folder.path());
    PaintingBackup::Content content = backup.restore(PaintingRestorer::paintingOf(view));
    static_cast<void>(PaintingRestorer::apply(content, view));
    for (int i = 0; i < 3; ++i)
        view.undo();
    for (int i = 0; i < 3; ++i)
        view.redo();
    backup.removeStrayFiles(content);
    return 0;
}
