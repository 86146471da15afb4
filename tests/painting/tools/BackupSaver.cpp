// Saves backups over and over so that a test can kill it at any moment. Usage:
//   backup_saver FOLDER FIRST COUNT
// saves the variants FIRST, FIRST+1, ... (COUNT of them, 0 = forever), printing "saved N" after
// each save returned (with " (not flushed)" when it warned); exits 10 when every save succeeded and
// 3 when one failed. (Success is not 0, so that a process brought down by something else never
// looks like a finished save.)
#include "../BackupFixture.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: backup_saver FOLDER FIRST COUNT\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int first = std::atoi(argv[2]);
    const int count = std::atoi(argv[3]);
    PaintingBackup backup(folder);
    for (int i = 0; count == 0 || i < count; ++i) {
        const int variant = first + i;
        const Result<> saved = backup.save(backupfixture::paintingForVariant(variant));
        if (!saved) {
            std::fprintf(stderr, "save failed: %s\n", qPrintable(saved.error()));
            return 3;
        }
        std::printf("saved %d%s\n", variant, saved.warning().isEmpty() ? "" : " (not flushed)");
        std::fflush(stdout);
    }
    return 10;
}
