#include "BackgroundFixture.h"

#include "HostilePictures.h"
#include "TestSupport.h"

#include "painting/PaintingViewController.h"
#include "platform/ImageDecoder.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/PhotoIconProvider.h"
#include "toolkit/BgImageItem.h"
#include "toolkit/BgImageViewController.h"
#include "toolkit/BgToolViewController.h"
#include "toolkit/ToolkitViewController.h"

#include <QAbstractItemView>
#include <QBuffer>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QToolButton>
#include <QImageWriter>
#include <QPushButton>
#include <QTest>
#include <QtEndian>

#include <functional>

// The background panel: the photo picker, untrusted picture files, the remove button's state and
// the background across a restart.
namespace {

using testsupport::encoded;
using testsupport::pixelAt;

class BgPanel : public BackgroundFixture {
protected:
    ActionSheet *alertIn(ViewController *controller) const
    {
        return controller->view()->findChild<ActionSheet *>();
    }
};

// A JPEG of the picture with an Exif orientation tag: 6 means "turn 90 degrees clockwise to show".
QByteArray jpegWithOrientation(const QImage &image, quint16 orientation)
{
    const QByteArray jpeg = encoded(image, "jpeg");
    QByteArray tiff("MM\0\x2a\0\0\0\x08", 8);               // big-endian, first directory at 8
    tiff.append(QByteArray("\0\x01", 2));                   // one entry
    tiff.append(QByteArray("\x01\x12\0\x03\0\0\0\x01", 8)); // Orientation, SHORT, one value
    tiff.append(char(orientation >> 8)).append(char(orientation)).append(QByteArray(2, '\0'));
    tiff.append(QByteArray(4, '\0')); // no next directory
    const QByteArray exif = QByteArray("Exif\0\0", 6) + tiff;
    const int length = exif.size() + 2;
    QByteArray app1("\xff\xe1", 2);
    app1.append(char(length >> 8)).append(char(length)).append(exif);
    return jpeg.left(2) + app1 + jpeg.mid(2); // right after the start of image
}

QImage halves(QSize size, QColor left, QColor right)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(left);
    for (int y = 0; y < size.height(); ++y)
        for (int x = size.width() / 2; x < size.width(); ++x)
            image.setPixelColor(x, y, right);
    return image;
}

QPushButton *dialogButton(QFileDialog *dialog, QDialogButtonBox::StandardButton which)
{
    for (QDialogButtonBox *box : dialog->findChildren<QDialogButtonBox *>())
        if (QPushButton *button = box->button(which))
            return button;
    return nullptr;
}

bool reddish(const QImage &image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}

bool bluish(const QImage &image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    return c.blue() > 200 && c.red() < 60 && c.green() < 60;
}

} // namespace

TEST_F(BgPanel, APickedPhotoOpensTheEditorAndCancellingThePickerChangesNothing)
{
    build();
    const QImage before = filled({320, 480}, Qt::blue);
    painting->resetBgImageWithImage(before);
    ImagePickerController *picker = openPicker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(toolkit->modalViewController(), picker);
    QFileDialog *dialog = picker->fileDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->directory().absolutePath(), QDir(photos.path()).absolutePath());
    EXPECT_TRUE(dialog->nameFilters().constFirst().contains(QStringLiteral("*.jpg")));
    EXPECT_TRUE(dialog->nameFilters().constFirst().contains(QStringLiteral("*.JPG")));

    // The dialog's own cancel button, with a finger.
    QPushButton *cancel = dialogButton(dialog, QDialogButtonBox::Cancel);
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->text(), QStringLiteral("取消"));
    ASSERT_TRUE(QTest::qWaitFor([picker] { return picker->isAppeared(); }));
    tapAt(centreOf(cancel));
    EXPECT_EQ(toolkit->modalViewController(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([picker] { return !picker->view()->isVisible(); }));
    EXPECT_EQ(painting->bgImage(), before);
    EXPECT_EQ(editor(), nullptr) << "no editor was opened";

    // From the keyboard: the list of files has the focus, and Escape leaves.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    picker = openPicker();
    ASSERT_TRUE(QTest::qWaitFor([picker] { return picker->isAppeared(); }));
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_TRUE(picker->fileDialog()->isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(QApplication::focusWidget()->accessibleName(), QStringLiteral("照片列表"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(toolkit->modalViewController(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([picker] { return !picker->view()->isVisible(); }));

    // Choosing a file in the dialog hands the decoded photo to the editor.
    const QString path = writePhoto(QStringLiteral("sky.png"), filled({30, 20}, Qt::cyan));
    picker = openPicker();
    picker->fileDialog()->selectFile(path);
    QPushButton *choose = dialogButton(picker->fileDialog(), QDialogButtonBox::Open);
    ASSERT_TRUE(choose);
    EXPECT_EQ(choose->text(), QStringLiteral("选取"));
    ASSERT_TRUE(QTest::qWaitFor([picker] { return picker->isAppeared(); }));
    EXPECT_TRUE(choose->isEnabled());
    tapAt(centreOf(choose));
    ASSERT_TRUE(editor());
    EXPECT_EQ(toolkit->modalViewController(), editor());
    EXPECT_EQ(editor()->imageView()->image().size(), QSize(30, 20));
}

// The picker opens where the user's photos are and makes no folder of its own; it comes back to
// the folder of the last photo picked; the places beside the files reach the user's folders; the
// path stays readable; Qt's own parts speak Chinese.
TEST_F(BgPanel, ThePickerOpensWhereThePhotosAreWithPlacesAndItsOwnTextsInChinese)
{
    const QString library = photos.filePath(QStringLiteral("Vorla"));
    qputenv("VORLA_PHOTOS", photos.path().toLocal8Bit());
    build();
    ImagePickerController *picker = openPicker();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(QTest::qWaitFor([picker] { return picker->isAppeared(); }));
    QFileDialog *dialog = picker->fileDialog();
    EXPECT_EQ(dialog->directory().absolutePath(), QDir(photos.path()).absolutePath());
    EXPECT_FALSE(QFileInfo::exists(library)) << "opening the picker makes no folder";

    auto *sidebar = dialog->findChild<QAbstractItemView *>(QStringLiteral("sidebar"));
    ASSERT_TRUE(sidebar);
    EXPECT_TRUE(sidebar->isVisible());
    EXPECT_TRUE(dialog->sidebarUrls().contains(QUrl::fromLocalFile(QDir::homePath())));
    EXPECT_TRUE(dialog->sidebarUrls().contains(QUrl::fromLocalFile(photos.path())));
    auto *lookIn = dialog->findChild<QComboBox *>(QStringLiteral("lookInCombo"));
    ASSERT_TRUE(lookIn);
    EXPECT_GE(lookIn->width(), 150) << "the path box is not cut to a few letters";
    EXPECT_LE(dialog->geometry().right(), 320);

    // Qt's own texts come from its Chinese translation.
    auto *parent = dialog->findChild<QToolButton *>(QStringLiteral("toParentButton"));
    ASSERT_TRUE(parent);
    EXPECT_FALSE(parent->toolTip().isEmpty());
    EXPECT_NE(parent->toolTip(), QStringLiteral("Parent Directory"));
    EXPECT_NE(QCoreApplication::translate("QFileSystemModel", "Name"), QStringLiteral("Name"));
    picker->cancel();
    ASSERT_TRUE(QTest::qWaitFor([picker] { return !picker->view()->isVisible(); }));

    // A photo picked in another folder: the next picker opens there.
    ASSERT_TRUE(QDir(photos.path()).mkdir(QStringLiteral("trip")));
    const QString trip = photos.filePath(QStringLiteral("trip"));
    const QString sea = trip + QStringLiteral("/sea.png");
    ASSERT_TRUE(filled({30, 20}, Qt::cyan).save(sea));
    picker = openPicker();
    ASSERT_TRUE(picker && picker->pickFile(sea));
    ASSERT_TRUE(editor());
    editor()->cancelAction();
    picker = openPicker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->fileDialog()->directory().absolutePath(), QDir(trip).absolutePath());
    EXPECT_TRUE(picker->fileDialog()->sidebarUrls().contains(QUrl::fromLocalFile(trip)));
    EXPECT_FALSE(QFileInfo::exists(library));
}

// Pictures show as thumbnails of themselves; a file that cannot be used keeps the plain icon.
TEST_F(BgPanel, ThePickerShowsPicturesAsThumbnails)
{
    const PhotoIconProvider provider;
    const QString red = writePhoto(QStringLiteral("red.jpg"), filled({400, 200}, Qt::red));
    const QByteArray jpeg = encoded(filled({64, 64}, Qt::blue), "jpeg");
    const QString cut = writePhotoBytes("cut.jpg", jpeg.left(jpeg.size() / 2));
    const QString text = writePhotoBytes("notes.png", "not a picture");
    const QImage thumb = provider.icon(QFileInfo(red)).pixmap(48, 48).toImage();
    ASSERT_FALSE(thumb.isNull());
    EXPECT_TRUE(reddish(thumb, 24, 24)) << "the middle of the thumbnail is the photo";
    EXPECT_EQ(thumb.pixelColor(24, 4).alpha(), 0) << "a wide photo keeps its shape";
    for (const QString &path : {cut, text}) {
        const QImage plain = provider.icon(QFileInfo(path)).pixmap(48, 48).toImage();
        EXPECT_TRUE(plain.isNull() || !reddish(plain, 24, 24)) << path.toStdString();
    }
    const Result<QImage, ImageDecoder::Failure> small =
        ImageDecoder::readThumbnail(red, PhotoIconProvider::ThumbnailSide);
    ASSERT_TRUE(small.ok());
    EXPECT_EQ(small->size(), QSize(96, 48));
    EXPECT_EQ(ImageDecoder::readThumbnail(cut, 96).kind(), ImageDecoder::Failure::Incomplete);
}

// The picker's messages are Chinese sentences with full-width punctuation only.
TEST_F(BgPanel, ThePickersMessagesUseFullWidthPunctuation)
{
    for (const ImageDecoder::Failure failure :
         {ImageDecoder::Failure::Unreadable, ImageDecoder::Failure::NotAPicture,
          ImageDecoder::Failure::TooLarge, ImageDecoder::Failure::Damaged,
          ImageDecoder::Failure::Incomplete}) {
        const QString message = ImagePickerController::messageForFailure(failure);
        SCOPED_TRACE(message.toStdString());
        EXPECT_FALSE(message.isEmpty());
        EXPECT_TRUE(message.endsWith(QChar(0x3002))) << "ends with 。";
        for (const QChar c : message)
            EXPECT_FALSE(QStringLiteral(",.:;!?()").contains(c)) << "ASCII punctuation";
    }
}

// A file that is not a usable picture is explained and changes nothing: the picker stays open for
// another choice.
TEST_F(BgPanel, AFileThatIsNoUsablePictureIsExplainedAndChangesNothing)
{
    build();
    const QImage before = filled({320, 480}, Qt::blue);
    painting->resetBgImageWithImage(before);
    for (const testsupport::HostilePicture &c : testsupport::hostilePictures()) {
        SCOPED_TRACE(c.name);
        ImagePickerController *picker = openPicker();
        ASSERT_TRUE(picker);
        EXPECT_FALSE(picker->pickFile(c.make(photos.path())));
        ActionSheet *alert = alertIn(picker);
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), ImagePickerController::messageForFailure(c.failure));
        EXPECT_EQ(toolkit->modalViewController(), picker) << "the picker stays for another choice";
        EXPECT_EQ(editor(), nullptr);
        EXPECT_EQ(painting->bgImage(), before);
        alert->dismissWithClickedButtonIndex(0);
        picker->cancel();
        // Slid away, so that the next tap reaches the panel.
        ASSERT_TRUE(QTest::qWaitFor([picker] { return !picker->view()->isVisible(); }));
    }
}

TEST_F(BgPanel, TheDecoderReadsTheHeaderFirstAndAcceptsOnlyPhotoFormats)
{
    // Within the bound, a picture decodes; one pixel over, it is refused before decoding.
    const QByteArray png = encoded(filled({100, 50}, Qt::red), "png");
    EXPECT_TRUE(ImageDecoder::read(png, 5000).ok());
    EXPECT_EQ(ImageDecoder::read(png, 4999).kind(), ImageDecoder::Failure::TooLarge);
    for (const char *format : {"png", "jpeg", "bmp"})
        EXPECT_TRUE(ImageDecoder::read(encoded(filled({4, 4}, Qt::red), format)).ok()) << format;
    for (const char *format : {"ppm", "xpm", "xbm"}) {
        const QByteArray bytes = encoded(filled({4, 4}, Qt::red), format);
        ASSERT_FALSE(bytes.isEmpty()) << format;
        EXPECT_EQ(ImageDecoder::read(bytes).kind(), ImageDecoder::Failure::NotAPicture) << format;
    }
}

TEST_F(BgPanel, APhotoWithAnOrientationTagComesOutUpright)
{
    // Stored lying on its side: red on the left, blue on the right; the tag says to turn it a
    // quarter clockwise, which puts red on top.
    const QString path =
        writePhotoBytes(QStringLiteral("portrait.jpg"),
                        jpegWithOrientation(halves({40, 20}, Qt::red, Qt::blue), 6));
    const Result<QImage, ImageDecoder::Failure> decoded = ImageDecoder::readFile(path);
    ASSERT_TRUE(decoded.ok()) << decoded.error().toStdString();
    ASSERT_EQ(decoded->size(), QSize(20, 40));
    EXPECT_TRUE(reddish(*decoded, 10, 5));
    EXPECT_TRUE(bluish(*decoded, 10, 34));

    build();
    ImagePickerController *picker = openPicker();
    ASSERT_TRUE(picker && picker->pickFile(path));
    ASSERT_TRUE(editor());
    EXPECT_EQ(editor()->imageView()->size(), QSizeF(20, 40));
    EXPECT_EQ(editor()->boxFrame(), QRectF(150, 220, 20, 40));
}

// The remove-background button through the events that change it, in one painting's life.
TEST_F(BgPanel, TheRemoveButtonFollowsWhetherThePaintingHasABackground)
{
    const QImage photo = filled({100, 100}, Qt::red);
    const struct {
        const char *event;
        std::function<void()> run;
        bool enabled;
        bool hasBackground;
    } steps[] = {
        {"panel loads after a start without a background", [this] { openPanel(); }, false, false},
        {"a background accepted in the editor",
         [this, &photo] { openEditorWith(photo)->acceptAction(); }, true, true},
        {"remove tapped with a finger", [this] { tapAt(centreOf(panel()->noBgBtn())); }, false,
         false},
        {"a painting opened with a background",
         [this] {
             painting->resetPaintingWithImage(painting->getCanvasImage(),
                                              filled({320, 480}, Qt::green));
         },
         true, true},
        {"remove clicked with the mouse", [this] { clickAt(centreOf(panel()->noBgBtn())); }, false,
         false},
        {"a tap on the disabled button does nothing",
         [this] { tapAt(centreOf(panel()->noBgBtn())); }, false, false},
        {"another background accepted", [this, &photo] { openEditorWith(photo)->acceptAction(); },
         true, true},
        {"new painting confirmed",
         [this] {
             toolkit->newVorla();
             ActionSheet *sheet = toolkit->view()->findChild<ActionSheet *>();
             ASSERT_TRUE(sheet);
             sheet->dismissWithClickedButtonIndex(0);
         },
         false, false},
    };
    build();
    for (const auto &step : steps) {
        SCOPED_TRACE(step.event);
        step.run();
        QCoreApplication::processEvents();
        EXPECT_EQ(panel()->noBgBtn()->isEnabled(), step.enabled);
        EXPECT_EQ(!painting->bgImage().isNull(), step.hasBackground);
    }
}

TEST_F(BgPanel, BeforeThePanelLoadsTheToolkitKeepsTheStartState)
{
    build();
    toolkit->enableNoBg(true); // nothing to enable yet: lost, as on the phone
    toolkit->updateBgBtnEabled(true);
    openPanel();
    EXPECT_TRUE(panel()->noBgBtn()->isEnabled());
}

// The background goes with the backup and comes back on the next start, with the remove button
// enabled; a removed one stays removed.
TEST_F(BgPanel, TheBackgroundSurvivesARestart)
{
    build();
    BgImageViewController *e = openEditorWith(filled({200, 120}, Qt::red));
    ASSERT_TRUE(e);
    fingerDrag({160, 240}, {110, 340}); // photo centre at (110, 340)
    e->acceptAction();
    const QImage accepted = painting->bgImage();
    ASSERT_FALSE(accepted.isNull());
    quit();

    build();
    EXPECT_EQ(restorer.restores, 1) << "the backup is read back once, at the first display";
    const QImage restored = painting->bgImage();
    ASSERT_FALSE(restored.isNull());
    EXPECT_EQ(restored.size(), accepted.size());
    // Kept as a JPEG: the same picture, give or take the edges.
    EXPECT_TRUE(reddish(restored, 110, 340));
    EXPECT_TRUE(reddish(restored, 15, 285));
    EXPECT_EQ(restored.pixelColor(300, 20), QColor(Qt::white));
    EXPECT_EQ(restored.pixelColor(250, 340), QColor(Qt::white));
    EXPECT_TRUE(toolkit->initBgBtnEabled());
    openPanel();
    EXPECT_TRUE(panel()->noBgBtn()->isEnabled());
    // What the user sees: the background under the (empty) painting.
    EXPECT_TRUE(reddish(painting->getCanvasImageWithBg(), 110, 340));

    tapAt(centreOf(panel()->noBgBtn()));
    quit();
    build();
    EXPECT_TRUE(painting->bgImage().isNull());
    EXPECT_FALSE(toolkit->initBgBtnEabled());
    openPanel();
    EXPECT_FALSE(panel()->noBgBtn()->isEnabled());
}
