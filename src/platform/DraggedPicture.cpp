/*
 * Encodes a picture to PNG once and offers it in a QMimeData in three forms: image data, PNG
 * bytes, and the URL of a file in a single temporary folder per run. The folder is held in a
 * function-local static and made lazily by ensureFolder, with a TemporaryClaim kept on it. Each
 * call with the same base name writes over the same file.
 */
#include "platform/DraggedPicture.h"

#include "platform/TemporaryClaim.h"

#include <QBuffer>
#include <QDir>
#include <QMimeData>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// The run's one drag folder and its claim; both stay null until the first picture is written.
struct RunFolder {
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<TemporaryClaim> claim;
};

RunFolder &runFolder()
{
    // Made on first use and destroyed at process exit.
    static RunFolder folder;
    return folder;
}

Result<QString> ensureFolder()
{
    RunFolder &run = runFolder();
    if (run.dir && run.dir->isValid())
        return run.dir->path();
    // QTemporaryDir makes the folder for this user alone (0700), under a name nobody can take
    // first.
    run.claim.reset();
    run.dir =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QLatin1Char('/') +
                                        DraggedPicture::NamePrefix + QStringLiteral("XXXXXX"));
    if (!run.dir->isValid()) {
        const QString why = run.dir->errorString();
        // Cleared so that the next call tries again and folder() stays empty.
        run.dir.reset();
        return fail(why);
    }
    run.claim = std::make_unique<TemporaryClaim>(run.dir->path());
    return run.dir->path();
}

// A name for a file: no folders, nothing hidden, never empty.
QString safeFileName(const QString &baseName)
{
    QString name = baseName;
    // For example, "../a/b" becomes "..-a-b" here and then "-a-b" once the leading dots are
    // stripped.
    name.replace(u'/', u'-').replace(QChar(0), u'-');
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    return name.isEmpty() ? QStringLiteral("picture") : name;
}

} // namespace

QString DraggedPicture::folder()
{
    const RunFolder &run = runFolder();
    return run.dir ? run.dir->path() : QString();
}

Result<std::unique_ptr<QMimeData>> DraggedPicture::mimeData(const QImage &picture,
                                                            const QString &baseName)
{
    if (picture.isNull())
        return fail(QStringLiteral("there is no picture"));
    QImage image = picture;
    image.setDevicePixelRatio(1.0);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Encoding comes before the folder is made, so a picture that cannot be encoded leaves no
    // folder behind.
    if (!image.save(&buffer, "PNG"))
        return fail(QStringLiteral("the picture could not be encoded"));

    const Result<QString> folder = ensureFolder();
    if (!folder)
        return fail(folder.error());
    const QString path =
        QDir(*folder).absoluteFilePath(safeFileName(baseName) + QStringLiteral(".png"));
    // Written beside and renamed over: a receiver still reading an earlier copy keeps it whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit())
        return fail(QStringLiteral("%1: %2").arg(path, file.errorString()));

    auto data = std::make_unique<QMimeData>();
    data->setImageData(image);
    data->setData(QStringLiteral("image/png"), png);
    data->setUrls({QUrl::fromLocalFile(path)});
    return data;
}
