/*
 * Holds one temporary folder per run, made on first write and marked by a TemporaryClaim, and
 * writes numbered picture files into it. jpegData flattens an image onto white before encoding, so
 * its bytes can go straight to write.
 */
#include "social/SharedPictureFolder.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QSaveFile>
#include <QStandardPaths>

SharedPictureFolder &SharedPictureFolder::shared()
{
    // A function-local static: made on first use, and it lives until the program ends.
    static SharedPictureFolder folder;
    return folder;
}

QString SharedPictureFolder::path() const
{
    return m_dir ? m_dir->path() : QString();
}

Result<> SharedPictureFolder::ensureFolder()
{
    // A folder already made is reused for every later write.
    if (m_dir && m_dir->isValid())
        return {};
    // QTemporaryDir makes the folder for this user alone (0700).
    m_claim.reset();
    // The old claim is released first, so no claim outlives the folder it named.
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QLatin1Char('/') + NamePrefix +
                                            QStringLiteral("XXXXXX"));
    if (!m_dir->isValid()) {
        const QString why = m_dir->errorString();
        // Dropping the directory object makes path() empty, and the next write tries again.
        m_dir.reset();
        return fail(why);
    }
    // The claim is taken only once the folder exists, on its path.
    m_claim = std::make_unique<TemporaryClaim>(m_dir->path());
    return {};
}

QByteArray SharedPictureFolder::jpegData(const QImage &image, int quality)
{
    if (image.isNull())
        return {};
    // JPEG has no alpha: the picture lies on white, as it is seen.
    QImage opaque(image.size(), QImage::Format_RGB32);
    // With the same device pixel ratio, drawing at 0,0 covers the white canvas exactly.
    opaque.setDevicePixelRatio(image.devicePixelRatio());
    opaque.fill(Qt::white);
    {
        QPainter painter(&opaque);
        painter.drawImage(0, 0, image);
    }
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!opaque.save(&buffer, "JPEG", quality))
        return {};
    return data;
}

Result<QString> SharedPictureFolder::write(const QByteArray &data, const QString &suffix)
{
    if (data.isEmpty())
        return fail(QStringLiteral("there is no picture"));
    if (const Result<> folder = ensureFolder(); !folder)
        return fail(folder.error());
    // The counter only grows, so names run picture-001, picture-002 and so on, and no file is
    // overwritten; past 999 the number simply gets longer.
    const QString file = QDir(m_dir->path())
                             .absoluteFilePath(QStringLiteral("picture-%1.%2")
                                                   .arg(++m_count, 3, 10, QLatin1Char('0'))
                                                   .arg(suffix));
    QSaveFile out(file);
    // QSaveFile writes to a temporary file and renames it on commit, so a reader never sees a
    // half-written picture; a short write fails as well.
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit())
        return fail(out.errorString());
    return file;
}
