#pragma once

#include "platform/Result.h"
#include "platform/TemporaryClaim.h"

#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// Where a picture handed to another application waits to be read: a folder of this run's own,
// readable by this user only, removed when the app ends, or at the next start when the app was
// killed (the folder is claimed while it is in use). The networks' applications on a desktop
// take a picture as a file whose path travels in the URL that opens them (a URL is no place for
// megabytes of image data).
class SharedPictureFolder {
public:
    // The start of the folder's name, in the temporary folder.
    static inline const QString NamePrefix = QStringLiteral("vorla-share-");

    // The folder of this run.
    static SharedPictureFolder &shared();

    // Writes the encoded picture into a new file of the folder, named with the suffix ("jpg");
    // its absolute path.
    Result<QString> write(const QByteArray &data, const QString &suffix);

    // The image as a JPEG of the given quality (0 to 100), on white where it is transparent;
    // empty for no image.
    static QByteArray jpegData(const QImage &image, int quality);

    QString path() const;

private:
    SharedPictureFolder() = default;
    Result<> ensureFolder();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TemporaryClaim> m_claim;
    int m_count = 0;
};
