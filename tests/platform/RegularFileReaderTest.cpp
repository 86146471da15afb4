#include "platform/RegularFileReader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

using Status = RegularFileReader::Status;

// What lies at a path decides what is read: only a regular file, never through a link, and
// never more than the limit, whatever the file system says its size is.
TEST(RegularFileReader, ReadsOnlyRegularFilesWithinTheLimit)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain"));
    {
        QFile f(plain);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("0123456789");
    }
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0644), 0);
    const QString toZero = dir.filePath(QStringLiteral("zero"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), toZero));
    const QString toPlain = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(plain, toPlain));

    struct Case {
        QString path;
        qint64 limit;
        Status status;
    };
    const Case cases[] = {
        {plain, 10, Status::Read},
        {plain, 9, Status::TooLarge},
        {dir.filePath(QStringLiteral("none")), 10, Status::Missing},
        {fifo, 10, Status::NotRegular}, // opening must not block
        {toZero, 10, Status::NotRegular},
        {toPlain, 10, Status::NotRegular},
        {dir.path(), 10, Status::NotRegular},
        {QStringLiteral("/dev/zero"), 10, Status::NotRegular},
    };
    for (const Case &c : cases) {
        const Result<QByteArray, Status> result = RegularFileReader::read(c.path, c.limit);
        EXPECT_EQ(result.kind(), c.status)
            << qPrintable(c.path) << ": " << qPrintable(result.error());
        EXPECT_EQ(result.ok(), c.status == Status::Read);
        if (result.ok())
            EXPECT_EQ(*result, QByteArray("0123456789"));
        else
            EXPECT_FALSE(result.error().isEmpty());
    }
}
