/*
 * Builds the stamp-tool test window. open() creates a toolkit with its stamp panel, a painting
 * screen and a stamp overlay for a 320 x 480 phone screen. It wires them to each other and to the
 * recording hub, stacks their views in one window, and waits until the window is exposed and the
 * canvas has layers. reopenPainting() swaps in a fresh painting controller that reads the same
 * documents folder, keeping the toolkit and the overlay. The input helpers send clicks and touch
 * taps through the window handle so they follow Qt's normal routing, and TearDown() destroys the
 * controllers before the window.
 */
#include "StampFixture.h"

#include "TestSupport.h"

#include "engine/CanvasEditor.h"
#include "painting/PaintingViewController.h"
#include "platform/MainScreen.h"
#include "platform/ui/ZoomingScrollView.h"
#include "stamps/StampToolViewController.h"
#include "stamps/StampViewController.h"
#include "toolkit/ToolkitViewController.h"

#include <QFile>
#include <QPainter>
#include <QTest>

QImage twoColourPicture(int w, int h, qreal scale)
{
    // The buffer is w*scale by h*scale pixels, and the ratio lets the painter work in points. For
    // example, twoColourPicture(100, 80, 2.0) is 200 x 160 pixels, red for points y 0 to 40 and
    // blue for 40 to 80.
    QImage image(QSize(w, h) * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    QPainter painter(&image);
    painter.fillRect(QRectF(0, 0, w, h / 2.0), Qt::red);
    painter.fillRect(QRectF(0, h / 2.0, w, h / 2.0), Qt::blue);
    return image;
}

StampFixture::StampFixture()
{
    // Tool state that the controllers read through the hub.
    hub.opacityValue = 100;
    hub.brushSizeValue = 10;
    hub.eraserSizeValue = 20;
    hub.eyeDropper = false;
    // The hook reaches whichever painting is current, so it keeps working after reopenPainting()
    // replaces it and does nothing before open().
    hub.restore = [this] {
        if (painting)
            painting->restorePainting();
    };
}

void StampFixture::TearDown()
{
    // The controllers go before the window their views were reparented into. Resetting each one
    // also lets a test call TearDown() itself between cases and then call open() again.
    overlay.reset();
    painting.reset();
    toolkit.reset();
    window.reset();
}

void StampFixture::open(qreal scale, const QString &catalogue)
{
    // The same screen, at the requested scale, is passed to every controller below.
    phoneScreen = MainScreen({320, 480}, scale);
    window = std::make_unique<QWidget>();
    window->setGeometry(0, 0, 320, 480);
    window->setAttribute(Qt::WA_AcceptTouchEvents);

    toolkit = std::make_unique<ToolkitViewController>(&hub, clock);
    toolkit->setScreen(phoneScreen);
    auto *stamps = new StampToolViewController(&hub, QStringLiteral("StampToolView"));
    stamps->setScreen(phoneScreen);
    toolkit->setStampToolViewController(stamps);
    QWidget *toolkitView = toolkit->view();
    // An empty catalogue leaves the panel with its default catalogue path.
    if (!catalogue.isEmpty())
        panel()->setCataloguePath(catalogue);

    painting = std::make_unique<PaintingViewController>(&hub, QStringLiteral("PaintingView"),
                                                        documents.path(), clock);
    painting->setScreen(phoneScreen);
    painting->setToolkitDelegate(toolkit.get());
    QWidget *paintingView = painting->view();
    // The canvas reports to the hub, the same object the controllers read tool state from.
    painting->canvasView()->setDelegate(&hub);

    overlay = std::make_unique<StampViewController>(clock);
    overlay->setScreen(phoneScreen);
    overlay->setPaintingDelegate(painting.get());
    overlay->setToolkitDelegate(toolkit.get());
    QWidget *overlayView = overlay->view();
    // The panel is given the overlay only after the overlay has its painting and toolkit
    // delegates.
    panel()->setStampViewController(overlay.get());

    // Each view covers the whole window; raising them in this order puts the painting at the
    // bottom, the overlay above it and the toolkit on top.
    for (QWidget *view : {paintingView, overlayView, toolkitView}) {
        view->setParent(window.get());
        view->setGeometry(0, 0, 320, 480);
        view->raise();
    }
    // The overlay starts hidden; the tests expect it to appear only while a stamp is being placed.
    overlayView->hide();
    toolkit->setPaintingViewController(painting.get());
    toolkit->setPaintingDelegate(painting.get());
    window->show();
    // An ASSERT in a void helper returns only from open(); the calling test goes on unless it
    // checks HasFatalFailure().
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QCoreApplication::processEvents();
    ASSERT_TRUE(painting->canvasView()->canvas().hasLayers());
}

void StampFixture::reopenPainting()
{
    // The overlay is detached before the old painting is destroyed, so at no step does it hold a
    // destroyed controller.
    overlay->setPaintingDelegate(nullptr);
    // The new controller reads documents.path(), the same folder the old one saved its backup to.
    painting.reset();
    painting = std::make_unique<PaintingViewController>(&hub, QStringLiteral("PaintingView"),
                                                        documents.path(), clock);
    painting->setScreen(phoneScreen);
    QWidget *view = painting->view();
    painting->canvasView()->setDelegate(&hub);
    view->setParent(window.get());
    view->setGeometry(0, 0, 320, 480);
    // lower() puts the new painting under the overlay and the toolkit, where open() placed the
    // first one; show() is needed because the window is already visible.
    view->lower();
    view->show();
    overlay->setPaintingDelegate(painting.get());
    toolkit->setPaintingViewController(painting.get());
    toolkit->setPaintingDelegate(painting.get());
    QCoreApplication::processEvents();
    // qWaitFor keeps processing events and polling until the canvas has layers, and fails on its
    // timeout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return painting->canvasView()->canvas().hasLayers(); }));
}

void StampFixture::showStampTab()
{
    toolkit->stampAction();
    QCoreApplication::processEvents();
}

StampToolViewController *StampFixture::panel() const
{
    // qobject_cast yields null if the toolkit's stamp controller is not a StampToolViewController.
    return qobject_cast<StampToolViewController *>(toolkit->stampToolViewController());
}

QWidget *StampFixture::overlayViewport() const
{
    return overlay->scrollView()->viewport();
}

void StampFixture::clickAt(QPoint windowPoint)
{
    // The click goes to the window handle at a window coordinate, so Qt delivers it to the widget
    // under that point.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, windowPoint);
    QCoreApplication::processEvents();
}

void StampFixture::tapAt(QPoint windowPoint)
{
    // The press and the release, both with touch point id 0, are sent as separate events;
    // processing events afterwards lets the slots run before the test checks anything.
    QPointingDevice *device = testsupport::touchDevice();
    QTest::touchEvent(window->windowHandle(), device).press(0, windowPoint);
    QTest::touchEvent(window->windowHandle(), device).release(0, windowPoint);
    QCoreApplication::processEvents();
}

QPoint StampFixture::centreOf(QWidget *widget) const
{
    // Window coordinates, as clickAt and tapAt take them.
    return widget->mapTo(window.get(), widget->rect().center());
}

QString StampFixture::writeCatalogue(const QByteArray &xml)
{
    // The file sits in the temporary documents folder, and a second call overwrites the same
    // catalogue.plist.
    const QString path = documents.filePath(QStringLiteral("catalogue.plist"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(xml);
    return path;
}

QByteArray entryXml(int id, const QString &thumb, const QString &filename)
{
    // arg(thumb, filename) fills %2 and %3 in one pass, so entryXml(1, "t.png", "p.png") gives a
    // dict with Id 1, Thumb t.png and Filename p.png.
    return QStringLiteral("<dict><key>Id</key><integer>%1</integer><key>Thumb</key><string>%2"
                          "</string><key>Filename</key><string>%3</string></dict>")
        .arg(id)
        .arg(thumb, filename)
        .toUtf8();
}

QImage StampFixture::canvasImage() const
{
    return painting->getCanvasImage();
}
