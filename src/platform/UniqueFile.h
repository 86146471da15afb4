#pragma once

#include "platform/Result.h"

#include <QByteArray>
#include <QString>

// Writes a file under a name that nobody uses yet, never replacing an existing file, not even
// one that appears while the data is written: the data goes to a hidden temporary file first,
// flushed to disk, and is then linked under the first free name of "<stem><suffix>",
// "<stem>-2<suffix>", "<stem>-3<suffix>"... A reader never sees a half-written file under the
// final name, and a failed write leaves nothing behind.
class UniqueFile {
public:
    // The path written.
    static Result<QString> write(const QString &folder, const QString &stem, const QString &suffix,
                                 const QByteArray &data);
};
