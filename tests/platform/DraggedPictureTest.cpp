#include "platform/DraggedPicture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QUrl>

// The file a dragged picture leaves for the receiver stays in this run's folder, whatever name
// it is given (a name comes from the gallery's index, which is read from disk).
TEST(DraggedPicture, TheFileStaysInTheRunsFolderUnderAnyName)
{
    QImage picture(4, 3, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);
    const struct {
        const char *name;
        QString given;
        QString written;
    } cases[] = {
        {"plain", QStringLiteral("沃拉画-10000"), QStringLiteral("沃拉画-10000.png")},
        {"climbing out", QStringLiteral("../../evil"), QStringLiteral("-..-evil.png")},
        {"hidden", QStringLiteral(".hidden"), QStringLiteral("hidden.png")},
        {"empty", QString(), QStringLiteral("picture.png")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto data = DraggedPicture::mimeData(picture, c.given);
        ASSERT_TRUE(data) << data.error().toStdString();
        const QString path = (*data)->urls().value(0).toLocalFile();
        EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(DraggedPicture::folder()).absolutePath());
        EXPECT_EQ(QFileInfo(path).fileName(), c.written);
        EXPECT_EQ(QImage(path).size(), QSize(4, 3));
    }
    EXPECT_FALSE(DraggedPicture::mimeData(QImage(), QStringLiteral("none")));
}
