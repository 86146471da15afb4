#include "app/AppDelegate.h"

#include "app/AnalyticsTracker.h"
#include "engine/CanvasView.h"
#include "gallery/GalleryNavigationController.h"
#include "gallery/GalleryViewController.h"
#include "painting/PaintingViewController.h"
#include "platform/MainScreen.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ApplicationLifecycle.h"
#include "platform/ui/Images.h"
#include "platform/ui/NotificationBanner.h"
#include "sharing/MoreToolViewController.h"
#include "toolkit/ToolkitViewController.h"

#include <QEvent>
#include <QIcon>
#include <QKeySequence>
#include <QShortcut>
#include <QTimer>
#include <QWidget>

namespace {

const QString kOpacity = QStringLiteral("AppOpacity");
const QString kBrushSize = QStringLiteral("AppBrushSize");
const QString kEraserSize = QStringLiteral("AppEraserSize");
const QString kBrushColor = QStringLiteral("AppBrushColor");
const QString kEyeDropper = QStringLiteral("AppEyeDropperEnabled");

QString customColorKey(int slot)
{
    return QStringLiteral("AppCustomColor%1").arg(slot);
}

} // namespace

AppDelegate::AppDelegate(QObject *parent) : QObject(parent)
{}

AppDelegate::~AppDelegate()
{
    if (AppHub::shared() == this)
        AppHub::setShared(nullptr);
    delete m_analytics;
    // The screens' views live in the window; the controllers go first, then the window.
    m_paintingViewController.reset();
    m_toolkitViewController.reset();
}

bool AppDelegate::didFinishLaunching(UserDefaults &store, bool show)
{
    AppHub::setShared(this);
    m_store = &store;

    m_window = std::make_unique<QWidget>();
    m_window->setWindowTitle(QStringLiteral("沃拉画 Vorla"));
    m_window->setWindowIcon(
        QIcon(QPixmap::fromImage(Images::named(QStringLiteral("AppIcon.png")))));
    m_window->setFixedSize(MainScreen::bounds().toSize());
    m_window->setAttribute(Qt::WA_AcceptTouchEvents);

    loadStoredValues(store);

    m_toolkitViewController =
        std::make_unique<ToolkitViewController>(QStringLiteral("ToolkitView"));
    auto *more = new MoreToolViewController;
    more->setSettings(&store);
    m_toolkitViewController->setMoreToolViewController(more);
    loadViewControllers();

    AnalyticsTracker::Configuration analytics;
    analytics.trackingId = store.objectForKey(QStringLiteral("AnalyticsTrackingId")).toString();
    analytics.appKey = store.objectForKey(QStringLiteral("AnalyticsAppKey")).toString();
    m_analytics = new AnalyticsTracker;
    m_analytics->start(analytics);

    m_lifecycle = new ApplicationLifecycle(m_window.get(), this, this);
    installShortcuts();
    if (show) {
        m_window->show();
        m_window->activateWindow();
    }
    m_toolkitViewController->view()->raise();
    return true;
}

void AppDelegate::loadViewControllers()
{
    QWidget *toolkitView = m_toolkitViewController->view();
    toolkitView->setParent(m_window.get());

    m_paintingViewController =
        std::make_unique<PaintingViewController>(QStringLiteral("PaintingView"));
    m_paintingViewController->setToolkitDelegate(m_toolkitViewController.get());
    QWidget *paintingView = m_paintingViewController->view();
    m_paintingViewController->canvasView()->setDelegate(this);

    m_paintingViewController->updateBrushWithSize(m_brushSize);
    m_paintingViewController->updateBrushWithOpacity(m_opacity);
    m_paintingViewController->updateEraseWithSize(m_eraserSize);
    m_paintingViewController->updateBrushWithColor(m_brushColor);

    // Bottom to top: painting screen, toolkit.
    paintingView->setParent(m_window.get());
    paintingView->setGeometry(QRect(QPoint(0, 0), MainScreen::bounds().toSize()));
    toolkitView->setGeometry(QRect(QPoint(0, 0), MainScreen::bounds().toSize()));
    paintingView->lower();
    toolkitView->raise();

    m_toolkitViewController->setPaintingViewController(m_paintingViewController.get());
    m_toolkitViewController->setPaintingDelegate(m_paintingViewController.get());
    // The toolkit cannot see the More panel's class: its painting screen is set here.
    if (auto *more = qobject_cast<MoreToolViewController *>(
            m_toolkitViewController->moreToolViewController())) {
        more->setPaintingDelegate(m_paintingViewController.get());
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
    add(QKeySequence(Qt::Key_Tab), [this] { m_toolkitViewController->toggleView(); });
    add(QKeySequence(QStringLiteral("Ctrl+0")),
        [this] { m_paintingViewController->resetScrollView(true); });
    auto zoomBy = [this](double factor) { m_paintingViewController->zoomBy(factor); };
    add(QKeySequence(QStringLiteral("Ctrl+=")), [zoomBy] { zoomBy(1.25); });
    add(QKeySequence(QStringLiteral("Ctrl++")), [zoomBy] { zoomBy(1.25); });
    add(QKeySequence(QStringLiteral("Ctrl+-")), [zoomBy] { zoomBy(0.8); });
    add(QKeySequence(QStringLiteral("Ctrl+R")), [this] { rotate(); });
    add(QKeySequence(QStringLiteral("Ctrl+G")), [this] { openGallery(); });
    add(QKeySequence(QStringLiteral("Ctrl+S")), [this] { saveToGallery(); });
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
    if (m_toolkitViewController->shouldAutorotateToInterfaceOrientation(m_orientation))
        m_toolkitViewController->willRotateToInterfaceOrientation(m_orientation, 0.3);
    // The gallery and the More panel turn with the phone; the window takes the turned screen's
    // shape while they show, and the painting screen's own shape again once they are closed.
    ViewController *modal = m_toolkitViewController->modalViewController();
    if (auto *gallery = qobject_cast<GalleryNavigationController *>(modal)) {
        gallery->rotateToInterfaceOrientation(m_orientation);
        const QSize size = gallery->view()->size();
        m_window->setFixedSize(size);
        m_toolkitViewController->view()->setGeometry(QRect(QPoint(0, 0), size));
        gallery->view()->setGeometry(QRect(QPoint(0, 0), size));
        return;
    }
    if (!modal || !modal->shouldAutorotateToInterfaceOrientation(m_orientation))
        return;
    if (!modal->property("vorlaWindowWatch").toBool()) {
        modal->setProperty("vorlaWindowWatch", true);
        modal->view()->installEventFilter(this);
    }
    // The main screen's bounds stay in portrait terms; landscape swaps its sides.
    const QSizeF bounds = MainScreen::bounds();
    const QSize size = isLandscape(m_orientation) ? QSize(int(bounds.height()), int(bounds.width()))
                                                  : bounds.toSize();
    m_window->setFixedSize(size);
    // The toolkit's presented screen follows the toolkit's view.
    m_toolkitViewController->view()->setGeometry(QRect(QPoint(0, 0), size));
}

void AppDelegate::openGallery()
{
    GalleryNavigationController *gallery = GalleryViewController::openGallery(
        m_toolkitViewController.get(), m_paintingViewController.get());
    if (!gallery || gallery->property("vorlaWindowWatch").toBool())
        return;
    gallery->setProperty("vorlaWindowWatch", true);
    gallery->view()->installEventFilter(this);
    if (gallery->interfaceOrientation() != m_orientation)
        rotateTo(m_orientation);
}

bool AppDelegate::saveToGallery()
{
    return GalleryViewController::saveToGallery(m_paintingViewController.get(),
                                                m_toolkitViewController->view());
}

bool AppDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // The More panel opened with the phone turned: the window turns with it.
    ViewController *more =
        m_toolkitViewController ? m_toolkitViewController->moreToolViewController() : nullptr;
    if (event->type() == QEvent::Show && more && more->isViewLoaded() && watched == more->view() &&
        isLandscape(m_orientation) && m_window->size() == MainScreen::bounds().toSize())
        QTimer::singleShot(0, this, [this] { rotateTo(m_orientation); });
    // The gallery closed: back to the painting screen's portrait window.
    if (event->type() == QEvent::Hide && m_window &&
        m_window->size() != MainScreen::bounds().toSize() &&
        !m_toolkitViewController->modalViewController()) {
        const QSize portrait = MainScreen::bounds().toSize();
        m_window->setFixedSize(portrait);
        m_toolkitViewController->view()->setGeometry(QRect(QPoint(0, 0), portrait));
    }
    return QObject::eventFilter(watched, event);
}

// --- life ---

void AppDelegate::applicationDidEnterBackground()
{
    saveSettings();
    saveCurrentPainting();
}

void AppDelegate::applicationWillEnterForeground()
{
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
    if (!m_paintingViewController)
        return false;
    QString error;
    QString warning;
    if (!m_paintingViewController->saveCurrentPainting(&error, &warning)) {
        m_lastSaveFailed = true;
        m_lastSaveError = error;
        qWarning("The painting could not be saved; the previous backup is kept: %s",
                 qPrintable(error));
        // A minimised or hidden window shows no banner: it waits for the window to come back.
        if (m_window && m_window->isVisible() && !m_window->isMinimized())
            notifyWithString(QStringLiteral("无法保存当前的画"));
        else
            m_saveFailureUnseen = true;
        return false;
    }
    m_lastSaveFailed = false;
    m_lastSaveError.clear();
    if (!warning.isEmpty())
        qWarning("The painting was saved but may not survive a power cut: %s", qPrintable(warning));
    return true;
}

// --- hub ---

void AppDelegate::resetBrushWithSize(int size)
{
    m_brushSize = size;
    m_paintingViewController->updateBrushWithSize(size);
}

void AppDelegate::resetBrushWithOpacity(int opacity)
{
    m_opacity = opacity;
    m_paintingViewController->updateBrushWithOpacity(opacity);
}

void AppDelegate::resetEraseWithSize(int size)
{
    m_eraserSize = size;
    m_paintingViewController->updateEraseWithSize(size);
}

void AppDelegate::resetBrushWithColor(const Color &color)
{
    m_brushColor = color;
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
    if (m_toolkitViewController)
        m_toolkitViewController->UpdateButtonsWithUndoEnabled(undoEnabled, redoEnabled);
}

void AppDelegate::restorePainting()
{
    if (!m_paintingViewController)
        return;
    bool historyLost = false;
    const QStringList problems = m_paintingViewController->restorePainting(&historyLost);
    if (problems.isEmpty() && !historyLost)
        return;
    // The restore runs inside the canvas's first paint: the banner comes after it.
    const QString text = historyLost ? QStringLiteral("无法读取这幅画的历史记录")
                                     : QStringLiteral("备份的画有部分无法读取");
    QTimer::singleShot(0, this, [this, text] { notifyWithString(text); });
}

void AppDelegate::initialize(UserDefaults &store)
{
    if (store.objectForKey(kBrushColor).isValid())
        return;
    QVariantMap defaults{
        {kOpacity, SettingsDefaults::opacity},
        {kBrushSize, SettingsDefaults::brushSize},
        {kEraserSize, SettingsDefaults::eraserSize},
        {kBrushColor, uicolorToArray(SettingsDefaults::brushColor)},
        {kEyeDropper, SettingsDefaults::eyeDropperEnabled},
    };
    for (int slot = 1; slot <= CustomColorCount; ++slot)
        defaults.insert(customColorKey(slot), uicolorToArray(SettingsDefaults::customColor));
    store.registerDefaults(defaults);
}

void AppDelegate::loadStoredValues(const UserDefaults &store)
{
    const qint64 opacity = store.integerForKey(kOpacity);
    if (opacity >= 1 && opacity <= 100)
        m_opacity = static_cast<int>(opacity);

    const qint64 brushSize = store.integerForKey(kBrushSize);
    if (brushSize >= 1 && static_cast<double>(brushSize) <= 50.0 * MainScreen::scale())
        m_brushSize = static_cast<int>(brushSize);

    const qint64 eraserSize = store.integerForKey(kEraserSize);
    if (eraserSize >= 1 && eraserSize <= 60)
        m_eraserSize = static_cast<int>(eraserSize);

    m_eyeDropperEnabled = store.boolForKey(kEyeDropper);

    if (const auto color = uicolorWithArray(store.arrayForKey(kBrushColor)))
        m_brushColor = *color;
    for (int slot = 1; slot <= CustomColorCount; ++slot) {
        if (const auto color = uicolorWithArray(store.arrayForKey(customColorKey(slot))))
            m_customColors[slot - 1] = *color;
    }
}

bool AppDelegate::saveSettings() const
{
    if (!m_store)
        return false;
    if (!saveSettings(*m_store)) {
        qWarning("The settings could not be written to %s", qPrintable(m_store->filePath()));
        return false;
    }
    return true;
}

bool AppDelegate::saveSettings(UserDefaults &store) const
{
    store.setInteger(m_opacity, kOpacity);
    store.setInteger(m_brushSize, kBrushSize);
    store.setInteger(m_eraserSize, kEraserSize);
    store.setInteger(m_eyeDropperEnabled ? 1 : 0, kEyeDropper);
    store.setObject(uicolorToArray(m_brushColor), kBrushColor);
    for (int slot = 1; slot <= CustomColorCount; ++slot)
        store.setObject(uicolorToArray(m_customColors[slot - 1]), customColorKey(slot));
    return store.synchronize();
}

QVariantList AppDelegate::uicolorToArray(const Color &color)
{
    return {QVariant(color.red), QVariant(color.green), QVariant(color.blue),
            QVariant(color.alpha)};
}

std::optional<Color> AppDelegate::uicolorWithArray(const QVariantList &array)
{
    // Only the four-number layout is ever written; anything shorter is not a colour.
    if (array.size() < 4)
        return std::nullopt;
    float components[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        components[i] = array.at(i).toFloat(&ok);
        if (!ok)
            return std::nullopt;
    }
    return Color(components[0], components[1], components[2], components[3]);
}

Color AppDelegate::customColor(int slot) const
{
    return slot >= 1 && slot <= CustomColorCount ? m_customColors[slot - 1] : Color::white();
}

void AppDelegate::setCustomColor(int slot, const Color &value)
{
    if (slot >= 1 && slot <= CustomColorCount)
        m_customColors[slot - 1] = value;
}
