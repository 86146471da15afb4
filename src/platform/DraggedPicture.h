#pragma once

#include "platform/Result.h"

#include <QImage>
#include <QString>

#include <memory>

class QMimeData;

// A picture on its way out by drag and drop. Other applications take it in one of two forms: the
// picture's data (an image editor, a chat) or a file (a file manager copies it). The file is a
// PNG in a folder of this run's own, readable by this user only, claimed while the app runs and
// removed when it ends, or at the next start when the app was killed; the receiver may copy it
// after the drag is over, so it stays until then.
class DraggedPicture {
public:
    // The start of the folder's name, in the temporary folder.
    static inline const QString NamePrefix = QStringLiteral("vorla-drag-");

    // The picture as PNG data and image data, and as a file named baseName + ".png" (written
    // anew, atomically, on each call). Fails, saying why for the log, when there is no picture
    // or the file cannot be written.
    static Result<std::unique_ptr<QMimeData>> mimeData(const QImage &picture,
                                                       const QString &baseName);

    // This run's folder; empty before the first picture was written.
    static QString folder();
};
