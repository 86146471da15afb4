#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <array>
#include <utility>

// A folder of a few files as one stream of bytes, so that a fuzzer can mutate a whole backup:
// each file is one byte that picks its name from Names, three bytes of length (little-endian,
// cut to what is left) and its content. A name picked twice is written twice, the last one
// winning, as a folder holds one file of a name.
class FolderImage {
public:
    // The names a backup folder may hold: the index, the pictures under their plain names and
    // the names of one save, and names the restore must leave alone.
    static constexpr std::array<const char *, 10> Names{
        "Vorla_Backup.plist",     "Backup_Canvas.png",      "Backup_Bg.jpg",
        "Backup_HistoryLayer.png", "Backup_Canvas-1a.png",   "Backup_Bg-1a.jpg",
        "Backup_HistoryLayer-1a.png", ".Vorla_Backup.plist.AbC123", "Backup_Canvas-2b.png",
        "notes.txt"};

    static QByteArray pack(const QList<std::pair<int, QByteArray>> &files)
    {
        QByteArray out;
        for (const auto &[name, content] : files) {
            const auto size = static_cast<quint32>(content.size());
            out.append(char(name));
            out.append(char(size & 0xff)).append(char(size >> 8 & 0xff)).append(char(size >> 16));
            out.append(content);
        }
        return out;
    }

    // Writes the files into dir; false when one cannot be written.
    static bool unpack(const QByteArray &image, const QDir &dir)
    {
        qsizetype at = 0;
        while (at + 4 <= image.size()) {
            const auto *p = reinterpret_cast<const unsigned char *>(image.constData() + at);
            const char *name = Names[p[0] % Names.size()];
            const qsizetype length =
                std::min<qsizetype>(p[1] | p[2] << 8 | p[3] << 16, image.size() - at - 4);
            QFile file(dir.filePath(QString::fromLatin1(name)));
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                file.write(image.constData() + at + 4, length) != length)
                return false;
            at += 4 + length;
        }
        return true;
    }
};
