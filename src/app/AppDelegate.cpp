#include "app/AppDelegate.h"

#include "app/AnalyticsTracker.h"
#include "app/Environment.h"
#include "app/MoreScreens.h"
#include "app/NetworkSharing.h"
#include "colors/ColorToolViewController.h"
#include "engine/CanvasEditor.h"
#include "gallery/GalleryDetailViewController.h"
#include "gallery/GalleryImageView.h"
#include "gallery/GalleryViewController.h"
#include "painting/BackupScheduler.h"
#include "painting/PaintingBackup.h"
#include "painting/PaintingViewController.h"
#include "platform/ClipboardPicture.h"
#include "platform/DraggedPicture.h"
#include "platform/PictureLoader.h"
#include "platform/SingleInstance.h"
#include "platform/TemporaryClaim.h"
#include "platform/UserDefaults.h"
#include "platform/mail/MailClientLauncher.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ActivityView.h"
#include "platform/ui/ApplicationLifecycle.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/Images.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NotificationBanner.h"
#include "platform/ui/PictureDropTarget.h"
#include "platform/ui/PicturePrinter.h"
#include "platform/ui/ViewScreen.h"
#include "session/GallerySession.h"
#include "sharing/MoreToolViewController.h"
#include "social/SharedPictureFolder.h"
#include "stamps/StampToolViewController.h"
#include "stamps/StampViewController.h"
#include "toolkit/BgToolViewController.h"
#include "toolkit/ToolkitView.h"
#include "toolkit/ToolkitViewController.h"

#include <QApplication>
#include <QFutureWatcher>
#include <QClipboard>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QJsonObject>
#include <QKeySequence>
#include <QShortcut>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

AppDelegate::AppDelegate(const Environment &env, QObject *parent)
    : QObject(parent), m_env(env),
      m_sharing(std::make_unique<NetworkSharing>(env.settings(), env.urlOpener()))
{}

AppDelegate::~AppDelegate()
{
    delete m_analytics;
    // A save under way reads a copy of the painting, never the screens: it ends first.
    m_backups.reset();
    // The screens' views live in the window; the controllers go first, then the window.
    m_stampViewController.reset();
    m_paintingViewController.reset();
    m_toolkitViewController.reset();
    // Closing the window sends the app to the background, which saves the settings: the window
    // goes while every member that save reads is still there.
    m_window.reset();
}

bool AppDelegate::didFinishLaunching(bool show)
{
    UserDefaults &store = m_env.settings();

    const MainScreen screen = m_env.screen();
    m_window = std::make_unique<QWidget>();
    ViewScreen::mark(m_window.get(), screen);
    m_window->setWindowTitle(QStringLiteral("沃拉画 Vorla"));
    m_window->setWindowIcon(
        QIcon(QPixmap::fromImage(Images::named(QStringLiteral("AppIcon.png"), screen.scale()))));
    m_window->setFixedSize(screen.bounds().toSize());
    m_window->setAttribute(Qt::WA_AcceptTouchEvents);

    m_drawingSettings.load(store, screen.scale());
    // Before any save can run: what a killed save left in the gallery goes now, and what a
    // killed run handed to other applications.
    TemporaryClaim::removeUnclaimed(QDir::tempPath(), SharedPictureFolder::NamePrefix);
    TemporaryClaim::removeUnclaimed(QDir::tempPath(), DraggedPicture::NamePrefix);
    m_gallerySession = new GallerySession(m_env.documentsPath(), this);
    if (const QStringList stray = m_gallerySession->store().removeStrayFiles(); !stray.isEmpty())
        qInfo("removed what unfinished gallery saves left: %s", qPrintable(stray.join(u' ')));

    m_toolkitViewController =
        std::make_unique<ToolkitViewController>(this, m_env.clock(), QStringLiteral("ToolkitView"));
    m_toolkitViewController->setScreen(screen);
    // The toolkit shows the colour and stamp panels in its tabs; other screens', made here.
    auto *colors = new ColorToolViewController(this, QStringLiteral("ColorToolView"));
    colors->setScreen(screen);
    m_toolkitViewController->setColorToolViewController(colors);
    m_stampToolViewController = new StampToolViewController(this, QStringLiteral("StampToolView"));
    m_stampToolViewController->setScreen(screen);
    m_toolkitViewController->setStampToolViewController(m_stampToolViewController);
    auto *more = new MoreToolViewController(this, store, m_env.keyring(), m_env.urlOpener(),
                                            m_env.documentsPath());
    more->setScreen(screen);
    more->setGallerySession(m_gallerySession);
    m_toolkitViewController->setMoreToolViewController(more);
    loadViewControllers();

    m_sharing->setWindow(m_window.get());
    m_sharing->setPainting(m_paintingViewController.get());
    m_sharing->registerApps();
    // Attachments handed to the mail client in an earlier run that nobody reads any more.
    MailClientLauncher::removeLeftovers();

    AnalyticsTracker::Configuration analytics;
    analytics.trackingId = store.objectForKey(QStringLiteral("AnalyticsTrackingId")).toString();
    analytics.appKey = store.objectForKey(QStringLiteral("AnalyticsAppKey")).toString();
    m_analytics = new AnalyticsTracker;
    m_analytics->start(analytics);

    m_lifecycle = new ApplicationLifecycle(m_window.get(), this, this);
    installShortcuts();
    new PictureDropTarget(
        m_window.get(), [this] { return !m_toolkitViewController->modalViewController(); },
        [this](QPointF point) { return dropPlaceAt(point) != DropPlace::Nowhere; },
        [this](const ClipboardPicture::Held &dropped, QPointF point) {
            dropPicture(dropped, point);
        },
        this);
    if (show) {
        m_window->show();
        m_window->activateWindow();
    }
    m_toolkitViewController->view()->raise();
    checkDocumentsFolder();
    if (const QString problem = store.problem(); !problem.isEmpty()) {
        // Said once the window is up, where the user will see it.
        QTimer::singleShot(0, this, [this, problem] {
            auto *sheet = new ActionSheet(problem, nullptr, QStringLiteral("确定"), QString());
            sheet->showInView(m_toolkitViewController->view());
        });
    }
    return true;
}

void AppDelegate::loadViewControllers()
{
    const MainScreen screen = m_env.screen();
    QWidget *toolkitView = m_toolkitViewController->view();
    toolkitView->setParent(m_window.get());
    connect(m_toolkitViewController.get(), &ViewController::modalViewControllerChanged, this,
            &AppDelegate::fitWindowToScreen);

    m_paintingViewController = std::make_unique<PaintingViewController>(
        this, QStringLiteral("PaintingView"), m_env.documentsPath(), m_env.clock());
    m_paintingViewController->setScreen(screen);
    m_paintingViewController->setToolkitDelegate(m_toolkitViewController.get());
    QWidget *paintingView = m_paintingViewController->view();
    m_paintingViewController->canvasView()->setDelegate(this);

    // Before the first display, when the canvas reads the backup back.
    PaintingViewController *painting = m_paintingViewController.get();
    m_backups = std::make_unique<BackupScheduler>(m_env.documentsPath(),
                                                  [painting] { return painting->backupContent(); });
    connect(m_backups.get(), &BackupScheduler::backgroundSaveFinished, this,
            [this](const Result<> &saved) { reportSave(saved, true); });
    connect(painting, &PaintingViewController::backgroundChanged, m_backups.get(),
            &BackupScheduler::paintingChanged);

    m_paintingViewController->updateBrushWithSize(brushSize());
    m_paintingViewController->updateBrushWithOpacity(opacity());
    m_paintingViewController->updateEraseWithSize(eraserSize());
    m_paintingViewController->updateBrushWithColor(brushColor());

    // The stamp placement overlay, hidden until a stamp is chosen.
    m_stampViewController =
        std::make_unique<StampViewController>(m_env.clock(), QStringLiteral("StampView"));
    m_stampViewController->setScreen(screen);
    m_stampViewController->setPaintingDelegate(m_paintingViewController.get());
    m_stampViewController->setToolkitDelegate(m_toolkitViewController.get());
    QWidget *stampView = m_stampViewController->view();
    if (StampToolViewController *stamps = m_stampToolViewController.data())
        stamps->setStampViewController(m_stampViewController.get());

    // Bottom to top: painting screen, stamp overlay, toolkit.
    paintingView->setParent(m_window.get());
    paintingView->setGeometry(QRect(QPoint(0, 0), screen.bounds().toSize()));
    stampView->setParent(m_window.get());
    stampView->setGeometry(QRect(QPoint(0, 0), screen.bounds().toSize()));
    stampView->hide();
    toolkitView->setGeometry(QRect(QPoint(0, 0), screen.bounds().toSize()));
    paintingView->lower();
    stampView->raise();
    toolkitView->raise();

    m_toolkitViewController->setPaintingViewController(m_paintingViewController.get());
    m_toolkitViewController->setPaintingDelegate(m_paintingViewController.get());
    // The toolkit cannot see the More panel's class: its painting screen is set here.
    if (auto *more = qobject_cast<MoreToolViewController *>(
            m_toolkitViewController->moreToolViewController())) {
        more->setPaintingDelegate(m_paintingViewController.get());
        more->setScreens(MoreScreens::make(m_env, this, m_paintingViewController.get()));
        more->view()->installEventFilter(this);
    }
}

void AppDelegate::installShortcuts()
{
    QWidget *w = m_window.get();
    auto add = [w](const QKeySequence &keys, auto slot) {
        auto *shortcut = new QShortcut(keys, w);
        shortcut->setContext(Qt::ApplicationShortcut);
        QObject::connect(shortcut, &QShortcut::activated, w, slot);
    };
    add(QKeySequence(QStringLiteral("Ctrl+Q")), [this] { m_lifecycle->terminate(); });
    add(QKeySequence::Undo, [this] { m_paintingViewController->undo(); });
    add(QKeySequence(QStringLiteral("Ctrl+Shift+Z")), [this] { m_paintingViewController->redo(); });
    add(QKeySequence(QStringLiteral("Ctrl+Y")), [this] { m_paintingViewController->redo(); });
    // Tab is the keyboard's way between controls; the toolkit hides with Ctrl+T.
    add(QKeySequence(QStringLiteral("Ctrl+T")), [this] { m_toolkitViewController->toggleView(); });
    add(QKeySequence(QStringLiteral("Ctrl+0")),
        [this] { m_paintingViewController->resetScrollView(true); });
    auto zoomBy = [this](double factor) { m_paintingViewController->zoomBy(factor); };
    add(QKeySequence(QStringLiteral("Ctrl+=")), [zoomBy] { zoomBy(1.25); });
    add(QKeySequence(QStringLiteral("Ctrl++")), [zoomBy] { zoomBy(1.25); });
    add(QKeySequence(QStringLiteral("Ctrl+-")), [zoomBy] { zoomBy(0.8); });
    add(QKeySequence(QStringLiteral("Ctrl+R")), [this] { rotate(); });
    add(QKeySequence(QStringLiteral("Ctrl+G")), [this] { openGallery(); });
    add(QKeySequence(QStringLiteral("Ctrl+S")), [this] { saveToGallery(); });
    // A text field in focus keeps these keys for its own text.
    add(QKeySequence::Copy, [this] { copyPicture(); });
    add(QKeySequence::Paste, [this] { pastePicture(); });
    add(QKeySequence(QStringLiteral("Ctrl+P")), [this] { print(); });
}

QWidget *AppDelegate::window() const
{
    return m_window.get();
}

void AppDelegate::rotate()
{
    static constexpr InterfaceOrientation order[] = {
        InterfaceOrientation::Portrait, InterfaceOrientation::LandscapeLeft,
        InterfaceOrientation::PortraitUpsideDown, InterfaceOrientation::LandscapeRight};
    int i = 0;
    while (order[i] != m_orientation)
        ++i;
    rotateTo(order[(i + 1) % 4]);
}

void AppDelegate::rotateTo(InterfaceOrientation orientation)
{
    m_orientation = orientation;
    const InterfaceOrientation from = m_toolkitViewController->interfaceOrientation();
    // The toolkit tells the screen it presents, when that screen turns: before the turn, and
    // again once the window has the turned shape.
    if (!m_toolkitViewController->shouldAutorotateToInterfaceOrientation(m_orientation))
        return;
    m_toolkitViewController->willRotateToInterfaceOrientation(m_orientation, 0.3);
    fitWindowToScreen();
    m_toolkitViewController->didRotateFromInterfaceOrientation(from);
}

void AppDelegate::fitWindowToScreen()
{
    // The painting screen stays upright on a desktop; a presented screen that turns with the
    // phone gives the window the turned screen's shape while it shows.
    const ViewController *modal = m_toolkitViewController->modalViewController();
    QSize size = m_env.screen().bounds().toSize();
    if (modal && isLandscape(modal->interfaceOrientation()))
        size.transpose();
    if (!m_window || m_window->size() == size)
        return;
    m_window->setFixedSize(size);
    // The toolkit's presented screen follows the toolkit's view.
    m_toolkitViewController->view()->setGeometry(QRect(QPoint(0, 0), size));
}

void AppDelegate::openGallery()
{
    // One gallery, however it is reached: the shortcut opens the More panel's stack with the
    // list on it, so the bar, the way back and Escape are the ones the More row gives. The stack
    // takes the toolkit's orientation as it is presented, and the list the stack's as pushed.
    auto *more =
        qobject_cast<MoreToolViewController *>(m_toolkitViewController->moreToolViewController());
    if (!more)
        return;
    m_toolkitViewController->otherAction();
    more->openGallery(false);
}

void AppDelegate::saveToGallery()
{
    // The sign and then the message show over the screen on top, and go with it if that screen
    // is closed.
    ViewController *top = m_toolkitViewController->modalViewController();
    if (!m_paintingViewController)
        return;
    QPointer<QWidget> cover = top ? top->view() : m_toolkitViewController->view();
    ActivityView::activityViewForView(cover, MoreToolViewController::kSavingText);
    const QWidget *under = cover.data();
    ++m_gallerySavesUnder[under];
    m_gallerySession->savePaintingInBackground(
        m_paintingViewController.get(),
        [this, cover, under](const GallerySession::Answer &answer) {
            // Saves queue one behind the other: the sign stays until the last under it has ended.
            if (--m_gallerySavesUnder[under] == 0) {
                m_gallerySavesUnder.remove(under);
                if (cover)
                    ActivityView::removeView(cover);
            }
            if (cover) {
                auto *sheet =
                    new ActionSheet(answer.message, nullptr, QString(), QStringLiteral("确定"));
                sheet->showInView(cover);
            }
            emit gallerySaveEnded(answer.saved());
        });
}

bool AppDelegate::copyPicture()
{
    QImage picture;
    ViewController *modal = m_toolkitViewController->modalViewController();
    if (!modal) {
        picture = m_paintingViewController->paintingAsShown();
    } else if (auto *stack = qobject_cast<NavigationController *>(modal)) {
        if (auto *detail = qobject_cast<GalleryDetailViewController *>(stack->topViewController()))
            picture = detail->paintingView() ? detail->paintingView()->image() : QImage();
    }
    if (picture.isNull())
        return false;
    if (!ClipboardPicture::copy(picture, QGuiApplication::clipboard())) {
        qWarning("The painting could not be put on the clipboard");
        notifyWithString(QStringLiteral("无法复制这幅画。"));
        return false;
    }
    notifyWithString(QStringLiteral("已复制这幅画，可以粘贴到其他程序里。"));
    return true;
}

bool AppDelegate::pastePicture()
{
    // The placement lies over the painting screen: nothing is pasted under another screen.
    if (m_toolkitViewController->modalViewController() || !m_stampToolViewController)
        return false;
    return decodePicture(ClipboardPicture::take(QGuiApplication::clipboard()), stampFit(),
                         [this](const ClipboardPicture::Pasted &pasted) {
                             return placePasted(pasted);
                         });
}

bool AppDelegate::placePasted(const ClipboardPicture::Pasted &pasted)
{
    switch (pasted.outcome) {
    case ClipboardPicture::Outcome::Nothing:
        notifyWithString(QStringLiteral("剪贴板里没有可以粘贴的图片。"));
        return false;
    case ClipboardPicture::Outcome::Refused:
        qWarning("The clipboard's picture was refused: %s", qPrintable(pasted.error));
        notifyWithString(ImagePickerController::messageForFailure(pasted.failure));
        return false;
    case ClipboardPicture::Outcome::Picture:
        break;
    }
    // A picture that decoded beside the window may find another screen over the painting.
    StampToolViewController *stamps = m_stampToolViewController.data();
    if (m_toolkitViewController->modalViewController() || !stamps) {
        qInfo("The pasted picture arrived under another screen; it was not placed");
        return false;
    }
    m_toolkitViewController->showStampPanel();
    stamps->placePicture(pasted.image);
    return true;
}

QSize AppDelegate::stampFit() const
{
    const MainScreen screen = m_env.screen();
    return (screen.bounds() * screen.scale()).toSize();
}

bool AppDelegate::decodePicture(const ClipboardPicture::Held &held, QSize fitTo, UsePicture use)
{
    if (ClipboardPicture::isQuick(held))
        return use(ClipboardPicture::decode(held));
    // The sign covers the toolkit, which covers the window: the picture arrives where the user
    // left the painting screen.
    QPointer<QWidget> cover = m_toolkitViewController->view();
    if (m_picturesDecoding++ == 0)
        ActivityView::activityViewForView(cover, kReadingPictureText);
    auto *watcher = new QFutureWatcher<ClipboardPicture::Pasted>(this);
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, watcher, cover, use = std::move(use)] {
                const ClipboardPicture::Pasted pasted = watcher->result();
                watcher->deleteLater();
                if (--m_picturesDecoding == 0 && cover)
                    ActivityView::removeView(cover);
                use(pasted);
            });
    watcher->setFuture(QtConcurrent::run([held, fitTo, gate = m_pictureGate] {
        if (gate)
            gate();
        ClipboardPicture::Pasted pasted = ClipboardPicture::decode(held);
        // Shrunk here as the placement would shrink it, a camera's photo costs the window
        // nothing more when it arrives.
        if (!fitTo.isEmpty() && !pasted.image.isNull())
            pasted.image = StampToolViewController::fitWithin(pasted.image, fitTo);
        return pasted;
    }));
    return true;
}

AppDelegate::DropPlace AppDelegate::dropPlaceAt(QPointF point) const
{
    ToolkitViewController *toolkit = m_toolkitViewController.get();
    if (!toolkit || toolkit->modalViewController() || !m_stampToolViewController)
        return DropPlace::Nowhere;
    ToolkitView *toolkitView = toolkit->toolkitView();
    // The board is wherever the toolkit lets a touch through to it.
    if (!toolkitView ||
        !toolkitView->hitTest(toolkitView->mapFrom(m_window.get(), point.toPoint())))
        return DropPlace::Board;
    if (toolkitView->lastHit() == toolkit->subToolView() &&
        toolkit->toolState() == ToolkitViewController::ToolStateBackground)
        return DropPlace::Background;
    if (Button *tab = toolkit->bgBtn();
        tab && tab->isVisible() &&
        tab->rect().contains(tab->mapFrom(m_window.get(), point.toPoint())))
        return DropPlace::Background;
    return DropPlace::Nowhere;
}

bool AppDelegate::dropPicture(const ClipboardPicture::Held &dropped, QPointF point)
{
    const DropPlace place = dropPlaceAt(point);
    if (place == DropPlace::Nowhere)
        return false;
    // The background editor takes the whole picture; the placement the screen's size.
    return decodePicture(dropped, place == DropPlace::Board ? stampFit() : QSize(),
                         [this, place, point](const ClipboardPicture::Pasted &picture) {
                             return placeDropped(picture, place, point);
                         });
}

bool AppDelegate::placeDropped(const ClipboardPicture::Pasted &dropped, DropPlace place,
                               QPointF point)
{
    switch (dropped.outcome) {
    case ClipboardPicture::Outcome::Nothing:
        notifyWithString(QStringLiteral("拖进来的内容里没有可以使用的图片。"));
        return false;
    case ClipboardPicture::Outcome::Refused:
        qWarning("The dropped picture was refused: %s", qPrintable(dropped.error));
        notifyWithString(ImagePickerController::messageForFailure(dropped.failure));
        return false;
    case ClipboardPicture::Outcome::Picture:
        break;
    }
    // A picture that decoded beside the window may find another screen in front.
    if (m_toolkitViewController->modalViewController() || !m_stampToolViewController) {
        qInfo("The dropped picture arrived under another screen; it was not used");
        return false;
    }
    if (place == DropPlace::Background) {
        auto *background =
            qobject_cast<BgToolViewController *>(m_toolkitViewController->bgToolViewController());
        if (!background)
            return false;
        background->loadBgPreview(dropped.image);
        return true;
    }
    m_toolkitViewController->showStampPanel();
    m_stampToolViewController.data()->placePicture(dropped.image, point);
    return true;
}

// --- life ---

void AppDelegate::applicationWillResignActive()
{
    if (m_backups)
        m_backups->saveInBackground();
}

void AppDelegate::applicationDidEnterBackground()
{
    saveSettings();
    saveCurrentPainting();
}

void AppDelegate::applicationWillEnterForeground()
{
    // A request from a network's application belongs to the visit it opened; a later return
    // starts new shares again (for Sina Weibo as for WeChat).
    m_sharing->forgetRequests();
    if (m_saveFailureUnseen) {
        m_saveFailureUnseen = false;
        // Shown once the window is back on screen.
        QTimer::singleShot(0, this,
                           [this] { notifyWithString(QStringLiteral("无法保存当前的画")); });
    }
}

void AppDelegate::bringToFront()
{
    if (!m_window)
        return;
    if (m_window->isMinimized())
        m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void AppDelegate::applicationWillTerminate()
{
    saveSettings();
    saveCurrentPainting();
}

bool AppDelegate::saveCurrentPainting()
{
    if (!m_backups)
        return false;
    return reportSave(m_backups->saveNow());
}

bool AppDelegate::reportSave(const Result<> &saved, bool automatic)
{
    if (!saved) {
        // A save by itself after every stroke must not repeat the same notice each time.
        const bool told = automatic && m_lastSaveFailed;
        m_lastSaveFailed = true;
        m_lastSaveError = saved.error();
        qWarning("The painting could not be saved; the previous backup is kept: %s",
                 qPrintable(saved.error()));
        // A minimised or hidden window shows no banner: it waits for the window to come back.
        if (told)
            return false;
        if (m_window && m_window->isVisible() && !m_window->isMinimized())
            notifyWithString(QStringLiteral("无法保存当前的画"));
        else
            m_saveFailureUnseen = true;
        return false;
    }
    m_lastSaveFailed = false;
    m_lastSaveError.clear();
    if (!saved.warning().isEmpty())
        qWarning("The painting was saved but may not survive a power cut: %s",
                 qPrintable(saved.warning()));
    return true;
}

void AppDelegate::checkDocumentsFolder()
{
    const Result<> writable = PaintingBackup(m_env.documentsPath()).checkWritable();
    if (writable)
        return;
    qWarning("Nothing can be saved in the documents folder: %s", qPrintable(writable.error()));
    // After the window is up, like the restore's notices.
    QTimer::singleShot(0, this, [this] {
        showAlert(QStringLiteral("无法在文稿文件夹中保存文件：这幅画和画库都不会被保存。"
                                 "请让文稿文件夹可以写入，然后重新打开沃拉画。"));
    });
}

void AppDelegate::showAlert(const QString &text)
{
    if (!m_window)
        return;
    auto *alert = new ActionSheet(text, nullptr, QStringLiteral("确定"), QString());
    alert->showInView(m_window.get());
}

Result<> AppDelegate::handleInstanceMessage(const QJsonObject &message)
{
    // The window comes up first, as a phone brings an app to the foreground before it hands it
    // the URL: the return to the foreground must not clear a request the URL carries.
    bringToFront();
    const QString command = message.value(SingleInstance::CommandKey).toString();
    if (command == SingleInstance::OpenFileCommand) {
        const QString path = message.value(SingleInstance::PathKey).toString();
        // Relative to nothing this process knows: the sender makes it absolute.
        if (!QDir::isAbsolutePath(path))
            return fail(QStringLiteral("the picture's path is not absolute; it was ignored"));
        // Taken at once and opened on the next turn: a large picture takes longer to decode
        // than the starting process waits for an answer, and it would send the message again.
        // A file that cannot be used is explained in the window.
        QTimer::singleShot(0, this, [this, path] { (void)openPictureFile(path); });
        return {};
    }
    if (command != SingleInstance::OpenUrlCommand)
        return {};
    const QString source = message.value(SingleInstance::SourceKey).toString();
    if (source != NetworkSharing::WechatSource && source != NetworkSharing::WeiboSource)
        return fail(QStringLiteral("URLs from \"%1\" are not taken; the URL was ignored")
                        .arg(source.left(200)));
    if (!openURL(QUrl(message.value(SingleInstance::UrlKey).toString()), source))
        return fail(QStringLiteral("the URL is not one for this app; it was ignored"));
    return {};
}

void AppDelegate::print()
{
    if (!m_toolkitViewController || !m_paintingViewController)
        return;
    const ViewController *modal = m_toolkitViewController->modalViewController();
    NavigationController *more = m_toolkitViewController->moreNavigationController();
    if (modal && modal != more)
        return;
    if (modal && more && !more->modalViewController()) {
        if (auto *detail = qobject_cast<GalleryDetailViewController *>(more->topViewController())) {
            detail->printPainting();
            return;
        }
    } else if (modal) {
        return;
    }
    PicturePrinter::openPreview(m_paintingViewController->getCanvasImageWithBg(), m_window.get());
}

Result<> AppDelegate::openPictureFile(const QString &path)
{
    auto *background =
        m_toolkitViewController
            ? qobject_cast<BgToolViewController *>(m_toolkitViewController->bgToolViewController())
            : nullptr;
    if (!background)
        return fail(QStringLiteral("the window is not ready for a picture"));
    // The user named this path: a link is followed to the file it names.
    const QString target = QFileInfo(path).canonicalFilePath();
    if (!m_pictureLoader) {
        m_pictureLoader = new PictureLoader(this);
        const auto panel = [this] {
            return m_toolkitViewController ? qobject_cast<BgToolViewController *>(
                                                 m_toolkitViewController->bgToolViewController())
                                           : nullptr;
        };
        connect(m_pictureLoader, &PictureLoader::preview, this, [panel](const QImage &standIn) {
            if (BgToolViewController *bg = panel())
                bg->loadBgPreview(standIn);
        });
        connect(m_pictureLoader, &PictureLoader::loaded, this, [panel](const QImage &picture) {
            QApplication::restoreOverrideCursor();
            if (BgToolViewController *bg = panel())
                bg->showWholeBgImage(picture);
        });
        connect(m_pictureLoader, &PictureLoader::failed, this,
                [this](ImageDecoder::Failure failure, const QString &error) {
                    QApplication::restoreOverrideCursor();
                    qWarning("open with: cannot use the picture: %s", qPrintable(error));
                    showAlert(ImagePickerController::messageForFailure(failure));
                });
    }
    if (m_pictureLoader->isLoading())
        QApplication::restoreOverrideCursor();
    const Result<QImage, ImageDecoder::Failure> picture =
        m_pictureLoader->load(target.isEmpty() ? path : target);
    if (!picture.ok()) {
        qWarning("open with: cannot use %s: %s", qPrintable(path), qPrintable(picture.error()));
        showAlert(ImagePickerController::messageForFailure(picture.kind()));
        return fail(picture.error());
    }
    if (picture->isNull()) {
        // On its way: the window stays usable, the pointer says it is busy.
        QApplication::setOverrideCursor(Qt::BusyCursor);
        return {};
    }
    background->loadBgPreview(*picture);
    return {};
}

bool AppDelegate::openURL(const QUrl &url, const QString &sourceApplication)
{
    return m_sharing->openURL(url, sourceApplication);
}

// --- hub ---

void AppDelegate::resetBrushWithSize(int size)
{
    m_drawingSettings.setBrushSize(size);
    m_paintingViewController->updateBrushWithSize(size);
}

void AppDelegate::resetBrushWithOpacity(int opacity)
{
    m_drawingSettings.setOpacity(opacity);
    m_paintingViewController->updateBrushWithOpacity(opacity);
}

void AppDelegate::resetEraseWithSize(int size)
{
    m_drawingSettings.setEraserSize(size);
    m_paintingViewController->updateEraseWithSize(size);
}

void AppDelegate::resetBrushWithColor(const Color &color)
{
    m_drawingSettings.setBrushColor(color);
    m_paintingViewController->updateBrushWithColor(color);
    m_toolkitViewController->flushPaintToolView();
}

void AppDelegate::notifyWithString(const QString &text)
{
    if (m_window)
        NotificationBanner::show(m_window.get(), text);
}

void AppDelegate::updateButtonsWithUndoEnabled(bool undoEnabled, bool redoEnabled)
{
    // Every change of the painting's history comes through here.
    if (m_backups)
        m_backups->paintingChanged();
    // Nothing can be undone before the restored history is there.
    if (m_paintingViewController && m_paintingViewController->isRestoringHistory())
        undoEnabled = redoEnabled = false;
    if (m_toolkitViewController)
        m_toolkitViewController->UpdateButtonsWithUndoEnabled(undoEnabled, redoEnabled);
}

void AppDelegate::restorePainting()
{
    if (!m_paintingViewController)
        return;
    // The window is painted with the picture at once; the history follows from a worker.
    m_paintingViewController->restorePaintingInBackground(
        [this](const QStringList &problems, bool historyLost, bool pictureOnly) {
            if (problems.isEmpty() && !historyLost)
                return;
            // The restore may end inside the canvas's first paint: the banner comes after it.
            const QString text = pictureOnly ? QStringLiteral("已恢复上次的画，但撤销记录无法恢复。")
                                 : historyLost ? QStringLiteral("无法读取这幅画的历史记录")
                                               : QStringLiteral("备份的画有部分无法读取");
            QTimer::singleShot(0, this, [this, text] { notifyWithString(text); });
        });
}

bool AppDelegate::saveSettings() const
{
    if (!m_drawingSettings.save(m_env.settings())) {
        qWarning("The settings could not be written to %s",
                 qPrintable(m_env.settings().filePath()));
        return false;
    }
    return true;
}
