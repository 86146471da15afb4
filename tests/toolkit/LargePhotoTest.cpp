#include "BackgroundFixture.h"

#include "HostilePictures.h"
#include "TestSupport.h"

#include "painting/PaintingViewController.h"
#include "platform/PictureLoader.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ImagePickerController.h"
#include "toolkit/BgImageItem.h"
#include "toolkit/BgImageViewController.h"
#include "toolkit/ToolkitViewController.h"

#include <QApplication>
#include <QFileDialog>
#include <QTest>

// A camera's photo in the background editor: decoded beside the window, shown first as a quick
// stand-in, then whole.
namespace {

using testsupport::encoded;

class LargePhoto : public BackgroundFixture {
protected:
    // Larger than what decodes at once.
    static constexpr QSize kLarge{2400, 1000};
};

} // namespace

// Picking a large photo answers at once (the pointer busy) and the editor ends up on the whole
// photo, framed as any photo is, and the pointer free again.
TEST_F(LargePhoto, PickingOneAnswersAtOnceAndTheEditorGetsTheWholePhoto)
{
    build();
    const QString path = writePhoto(QStringLiteral("large.png"), filled(kLarge, Qt::red));
    ImagePickerController *picker = openPicker();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(picker->pickFileInBackground(path));
    EXPECT_NE(QApplication::overrideCursor(), nullptr) << "the pointer says the photo is coming";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return editor() && !editor()->isShowingStandIn() && !editor()->imageView()->size().isEmpty(); },
        10000));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(editor()->imageView()->size(), QSizeF(kLarge));
    EXPECT_EQ(editor()->imageView()->image().devicePixelRatio(), 1.0);
    // Seen whole about the box's centre (160, 240), 320 points wide at most.
    const QRectF frame = editor()->boxFrame();
    EXPECT_NEAR(frame.center().x(), 160.0, 0.5);
    EXPECT_NEAR(frame.center().y(), 240.0, 0.5);
    EXPECT_NEAR(frame.width(), 320.0, 0.5);
}

// The whole photo takes the stand-in's place where the user already moved it; once the editor
// is closed, a late photo changes nothing.
TEST_F(LargePhoto, TheWholePhotoKeepsWhereTheStandInWasMoved)
{
    build();
    BgImageViewController *e = openEditorWith(filled({30, 20}, Qt::green));
    ASSERT_TRUE(e);
    QImage standIn = filled({240, 100}, Qt::red);
    standIn.setDevicePixelRatio(0.1);
    e->resetImageViewWithImage(standIn);
    EXPECT_TRUE(e->isShowingStandIn());
    EXPECT_EQ(e->imageView()->size(), QSizeF(kLarge));
    fingerDrag({160, 240}, {200, 300});
    const QRectF moved = e->boxFrame();
    EXPECT_NEAR(moved.center().x(), 200.0, 1.0);

    e->showWholeImage(filled(kLarge, Qt::blue));
    EXPECT_FALSE(e->isShowingStandIn());
    EXPECT_EQ(e->boxFrame(), moved);
    EXPECT_EQ(e->imageView()->image().size(), kLarge);

    // Accepted on the stand-in: the background is what the user saw; the photo that follows is
    // dropped.
    e->resetImageViewWithImage(standIn);
    e->acceptAction();
    const QImage accepted = painting->bgImage();
    ASSERT_FALSE(accepted.isNull());
    e->showWholeImage(filled(kLarge, Qt::blue));
    EXPECT_EQ(e->imageView()->image().size(), standIn.size());
    EXPECT_EQ(painting->bgImage(), accepted);
}

// A large photo whose data turns out to be cut short is explained in the picker, which opens
// its dialog again for another choice; the painting's background stays.
TEST_F(LargePhoto, AFailureFoundBesideTheWindowIsStillExplained)
{
    build();
    const QImage before = filled({320, 480}, Qt::blue);
    painting->resetBgImageWithImage(before);
    const QByteArray png = encoded(filled(kLarge, Qt::red), "png");
    const QString path = writePhotoBytes(QStringLiteral("cut.png"), png.left(png.size() - 20));
    ImagePickerController *picker = openPicker();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(picker->pickFileInBackground(path));
    ActionSheet *alert = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (alert = picker->view()->findChild<ActionSheet *>()) != nullptr; }, 10000));
    EXPECT_EQ(alert->title(),
              ImagePickerController::messageForFailure(ImageDecoder::Failure::Incomplete));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(toolkit->modalViewController(), picker) << "the picker stays for another choice";
    EXPECT_TRUE(picker->fileDialog()->isVisible());
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(painting->bgImage(), before);
}
