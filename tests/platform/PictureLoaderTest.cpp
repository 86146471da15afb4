#include "platform/PictureLoader.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

// Left half red, right half blue: shows which way a picture came out.
QImage halves(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width() / 2; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    return image;
}

class PictureLoaderTest : public ::testing::Test {
protected:
    QString write(const char *name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(QLatin1String(name));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    QTemporaryDir dir;
};

} // namespace

// A small picture, and whatever is refused without decoding, are answered at once, as before.
TEST_F(PictureLoaderTest, SmallPicturesAndRefusalsAreAnsweredAtOnce)
{
    PictureLoader loader;
    QSignalSpy previews(&loader, &PictureLoader::preview);
    const Result<QImage, ImageDecoder::Failure> small =
        loader.load(write("small.png", encoded(halves({40, 30}), "png")));
    ASSERT_TRUE(small.ok());
    EXPECT_EQ(small->size(), QSize(40, 30));
    EXPECT_FALSE(loader.isLoading());

    const QString fifo = dir.filePath(QStringLiteral("pipe.jpg"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(loader.load(fifo).kind(), ImageDecoder::Failure::Unreadable);
    EXPECT_EQ(loader.load(dir.filePath(QStringLiteral("gone.png"))).kind(),
              ImageDecoder::Failure::Unreadable);
    EXPECT_EQ(loader.load(write("notes.jpg", "not pixels")).kind(),
              ImageDecoder::Failure::NotAPicture);
    EXPECT_FALSE(loader.isLoading());
    QTest::qWait(50);
    EXPECT_EQ(previews.count(), 0);
}

// A large photo comes later: first a stand-in whose size in points is the photo's size in
// pixels, then the whole photo, upright in both.
TEST_F(PictureLoaderTest, ALargePhotoComesAsAStandInThenWhole)
{
    // Wider than tall, turned a quarter by its orientation tag: upright it is tall.
    const QSize stored(2400, 1000);
    QImage photo = halves(stored);
    QByteArray jpeg = encoded(photo, "jpeg");
    // An APP1 Exif segment with orientation 6 (turn clockwise), right after SOI.
    const QByteArray exif = QByteArray::fromHex(
        "ffe10022457869660000" "4d4d002a00000008" "0001" "011200030000000100060000" "00000000");
    jpeg.insert(2, exif);
    const QString path = write("photo.jpg", jpeg);

    PictureLoader loader;
    QSignalSpy previews(&loader, &PictureLoader::preview);
    QSignalSpy loaded(&loader, &PictureLoader::loaded);
    const Result<QImage, ImageDecoder::Failure> started = loader.load(path);
    ASSERT_TRUE(started.ok());
    EXPECT_TRUE(started->isNull()) << "on its way, not decoded here";
    EXPECT_TRUE(loader.isLoading());

    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded.count() == 1; }, 10000));
    EXPECT_FALSE(loader.isLoading());
    ASSERT_EQ(previews.count(), 1);
    const QImage standIn = previews.at(0).at(0).value<QImage>();
    const QImage whole = loaded.at(0).at(0).value<QImage>();
    EXPECT_EQ(whole.size(), QSize(1000, 2400));
    EXPECT_EQ(whole.devicePixelRatio(), 1.0);
    EXPECT_LE(std::max(standIn.width(), standIn.height()), PictureLoader::PreviewSide);
    EXPECT_LT(standIn.devicePixelRatio(), 1.0);
    EXPECT_NEAR(standIn.width() / standIn.devicePixelRatio(), 1000.0, 0.01);
    EXPECT_NEAR(standIn.height() / standIn.devicePixelRatio(), 2400.0, 3.0);
    // Upright: red on top, blue below, in both.
    for (const QImage &image : {standIn, whole}) {
        EXPECT_GT(qRed(image.pixel(image.width() / 2, image.height() / 8)), 200);
        EXPECT_GT(qBlue(image.pixel(image.width() / 2, image.height() * 7 / 8)), 200);
    }
}

// A large photo whose data turns out to be cut short: the failure comes as a signal, with the
// same reason the decoder gives, and no picture.
TEST_F(PictureLoaderTest, ALargePhotoThatCannotBeDecodedFailsLater)
{
    const QByteArray jpeg = encoded(halves({2400, 1000}), "jpeg");
    const QString path = write("cut.jpg", jpeg.left(jpeg.size() / 2));
    PictureLoader loader;
    QSignalSpy loaded(&loader, &PictureLoader::loaded);
    QSignalSpy failed(&loader, &PictureLoader::failed);
    const Result<QImage, ImageDecoder::Failure> started = loader.load(path);
    ASSERT_TRUE(started.ok());
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed.count() == 1; }, 10000));
    EXPECT_EQ(failed.at(0).at(0).value<ImageDecoder::Failure>(), ImageDecoder::Failure::Incomplete);
    EXPECT_EQ(loaded.count(), 0);
    EXPECT_FALSE(loader.isLoading());
}

// A second load forgets the first: only the second picture arrives.
TEST_F(PictureLoaderTest, ANewLoadForgetsTheOneInFlight)
{
    const QString first = write("first.png", encoded(halves({2400, 1000}), "png"));
    const QString second = write("second.png", encoded(halves({1000, 2400}), "png"));
    PictureLoader loader;
    QSignalSpy loaded(&loader, &PictureLoader::loaded);
    ASSERT_TRUE(loader.load(first).ok());
    ASSERT_TRUE(loader.load(second).ok());
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded.count() == 1; }, 10000));
    QTest::qWait(200);
    ASSERT_EQ(loaded.count(), 1);
    EXPECT_EQ(loaded.at(0).at(0).value<QImage>().size(), QSize(1000, 2400));
}
