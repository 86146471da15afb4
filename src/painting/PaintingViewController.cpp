/*
 * Runs the painting screen. viewDidLoad builds the board: a background label, then a zooming
 * scroll view whose scene holds a BoardItem, with the CanvasEditor's CanvasItem inside it.
 * Gestures on the scroll view become brush, eraser, dot and eye-dropper actions. Points are mapped
 * to the canvas through m_offsetX, m_offsetY and m_mScale, which placeBoard and the zoom callbacks
 * keep in step with the scroll view. Pictures are rendered for thumbnails, the photo library and
 * the gallery, either at once or on a one-thread pool. A backup is restored either in one go or as
 * the picture first and its history later, finished by finishRestore.
 */
#include "painting/PaintingViewController.h"

#include "painting/PaintingRestorer.h"

#include "engine/CanvasEditor.h"
#include "painting/BoardItem.h"
#include "painting/CanvasItem.h"
#include "painting/EyeDropperView.h"
#include "platform/PhotoLibrary.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/Images.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/ZoomingScrollView.h"
#include "session/AppHub.h"
#include "session/GalleryStore.h"
#include "session/ToolkitDelegate.h"

#include <QApplication>
#include <QFutureWatcher>
#include <QGraphicsScene>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <QtDebug>

#include <algorithm>
#include <cmath>

// Only the clock's address is kept and later handed to the scroll view and every recognizer, so
// the clock must outlive the controller.
PaintingViewController::PaintingViewController(AppHub *hub, const QString &nibName,
                                               const QString &documentsPath, GestureClock &clock,
                                               QObject *parent)
    : ViewController(nibName, parent), m_hub(hub), m_documentsPath(documentsPath), m_clock(&clock)
{}

// Exists only while a two-step restore waits for its history. A non-null m_pendingRestore is what
// finishRestore, backupContent and a second restore test for.
struct PaintingViewController::PendingRestore {
    // The worker's copy of the content, with the history read into it. finishRestore takes its
    // result once.
    QFuture<PaintingBackup::Content> history;
    // Deleted later: the restore may end in its own signal.
    QFutureWatcher<PaintingBackup::Content> *watcher = nullptr;
    // Called by finishRestore with the problems, whether history was lost, and a pictureOnly flag
    // that is always false there.
    RestoreDone done;
    // The user started another painting meanwhile: the history read belongs to none.
    bool discarded = false;
};

// finishRestore is not called here, so a history still being read is waited for and then dropped
// unapplied.
PaintingViewController::~PaintingViewController()
{
    // The worker reads backup files that a later save may remove: it must not outlive us.
    if (m_pendingRestore)
        m_pendingRestore->history.waitForFinished();
}

void PaintingViewController::viewDidLoad()
{
    QWidget *root = view();
    // The canvas is exactly the screen: the engine's layers are made for it.
    root->resize(screen().bounds().toSize());
    root->setAutoFillBackground(true);
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, Qt::darkGray);
    root->setPalette(palette);
    // One rectangle in points serves as the scroll view's geometry and content size, the board and
    // the canvas editor. At zoom 1 all three line up point for point.
    const QRectF frame(QPointF(0, 0), screen().bounds());

    // Created before the scroll view, so as an earlier sibling it is stacked beneath it.
    m_canvasBgView = new QLabel(root);
    const QImage canvasBg = Images::named(QStringLiteral("CanvasBg.png"), screen().scale());
    m_canvasBgView->setPixmap(QPixmap::fromImage(canvasBg));
    m_canvasBgView->setGeometry(QRect(QPoint(0, 0), Images::pointSize(canvasBg).toSize()));

    m_scrollView = new ZoomingScrollView(*m_clock, root);
    m_scrollView->setObjectName(QStringLiteral("scrollView"));
    // The board takes the keyboard focus so that a screen reader reaches it and says what it is.
    Accessibility::describe(m_scrollView, QStringLiteral("画布"), QAccessible::Canvas, true);
    m_scrollView->setAccessibleDescription(
        QStringLiteral("用手指或鼠标在画布上画画；双指轻点隐藏或显示工具箱"));
    m_scrollView->setFocusPolicy(Qt::StrongFocus);
    m_scrollView->setGeometry(frame.toRect());
    m_scrollView->setContentSize(frame.size());
    // Below zoom 1 the board is smaller than the screen, and placeBoard centres it.
    m_scrollView->setMinimumZoomScale(0.8);
    m_scrollView->setMaximumZoomScale(16.0);

    m_boundView = new BoardItem(frame.size());
    m_scrollView->scene()->addItem(m_boundView);
    m_canvasView = new CanvasEditor(frame, screen().scale(), this);
    // The CanvasItem is a child of the board, so it moves and scales with whatever the scroll view
    // does to the board.
    m_canvasItem = new CanvasItem(m_canvasView, m_boundView);
    // Routes viewForZooming and the zoom callbacks below to this controller.
    m_scrollView->setDelegate(this);

    // Must follow the scroll view's creation, because every recognizer attaches to it.
    loadGesture();
    // Checked as each repaint of the window starts, whatever moved or zoomed the board.
    qApp->installEventFilter(this);

    // Created after the scroll view, so the loupe is stacked above the board.
    m_eyeDropperView = new EyeDropperView(root);
    m_eyeDropperView->hide();

    // Same state that resetScrollView sets: zoom 1, no offset, brush tool.
    m_lastPoint = QPointF(0, 0);
    m_mScale = 1.0f;
    m_offsetX = m_offsetY = 0.0f;
    m_userAction = UserActionBrush;
}

// All five recognizers watch the scroll view. m_gestures keeps them together after this returns.
void PaintingViewController::loadGesture()
{
    auto *pan = new PanGestureRecognizer(m_scrollView, *m_clock);
    // A drag with more than one finger is not taken as a stroke by this recognizer.
    pan->setMaximumNumberOfTouches(1);
    connect(pan, &GestureRecognizer::action, this, &PaintingViewController::panAction);

    auto *tap = new TapGestureRecognizer(m_scrollView, *m_clock);
    connect(tap, &GestureRecognizer::action, this, &PaintingViewController::handleTapFrom);

    auto *twoFingers = new TapGestureRecognizer(m_scrollView, *m_clock);
    twoFingers->setNumberOfTouchesRequired(2);
    connect(twoFingers, &GestureRecognizer::action, this,
            &PaintingViewController::handleTwoFingersTap);

    auto *threeFingers = new TapGestureRecognizer(m_scrollView, *m_clock);
    threeFingers->setNumberOfTouchesRequired(3);
    connect(threeFingers, &GestureRecognizer::action, this,
            &PaintingViewController::handleThreeFingersTap);

    auto *longPress = new LongPressGestureRecognizer(m_scrollView, *m_clock);
    // The press must be held for one second before the eye dropper (or the stroke fallback)
    // starts.
    longPress->setMinimumPressDuration(1.0);
    connect(longPress, &GestureRecognizer::action, this, &PaintingViewController::handleLongPress);

    m_gestures = {pan, tap, twoFingers, threeFingers, longPress};
}

// --- tool and brush ---

void PaintingViewController::updateUserAction(int action)
{
    // Read again at every pan step, pan end and tap. Values other than UserActionBrush and
    // UserActionEraser draw nothing in panAction.
    m_userAction = action;
}

void PaintingViewController::updateBrushWithSize(int size)
{
    // view() is called before m_canvasView is used, which viewDidLoad creates; the three setters
    // below do the same.
    view();
    m_canvasView->setBrushSize(static_cast<float>(size));
}

void PaintingViewController::updateBrushWithOpacity(int opacity)
{
    view();
    m_canvasView->resetBrushWithOpacity(opacity);
}

void PaintingViewController::updateBrushWithColor(const Color &color)
{
    view();
    m_canvasView->setBrushColor(color);
}

void PaintingViewController::updateEraseWithSize(int size)
{
    view();
    m_canvasView->setEraserSize(static_cast<float>(size));
}

// --- painting operations ---

void PaintingViewController::undo()
{
    // Undo before the history is there would undo against the wrong history layer.
    if (!isRestoringHistory())
        m_canvasView->undo();
}

void PaintingViewController::redo()
{
    if (!isRestoringHistory())
        m_canvasView->redo();
}

void PaintingViewController::updateUndoRedoState(bool newAction)
{
    // The editor recomputes the button state from its own stacks, so the flag adds nothing.
    Q_UNUSED(newAction) // a new action's record emptied the redo stack as it was pushed
    m_canvasView->updateUndoRedoState();
}

void PaintingViewController::newVorla()
{
    // The worker keeps reading. finishRestore then logs its result instead of applying that
    // history over the new painting.
    if (m_pendingRestore)
        m_pendingRestore->discarded = true;
    m_canvasView->clearVorla();
    resetBgImageWithImage(QImage());
}

void PaintingViewController::resetPaintingWithImage(const QImage &picture, const QImage &background)
{
    // A null picture leaves a pending restore in force, so its history is still applied by
    // finishRestore.
    if (m_pendingRestore && !picture.isNull())
        m_pendingRestore->discarded = true;
    m_canvasView->resetWithImage(picture);
    resetBgImageWithImage(background);
    if (!background.isNull() && m_toolkitDelegate)
        m_toolkitDelegate->enableNoBg(true);
}

void PaintingViewController::resetBgImageWithImage(const QImage &image)
{
    // m_bgImage is also what saves, backups and paintingAsShown read. The signal goes out after
    // the board already shows the image.
    m_bgImage = image;
    m_boundView->setBackground(image);
    emit backgroundChanged();
}

void PaintingViewController::hideBgImage(bool hide)
{
    // Affects the board and paintingAsShown only. The gallery save and the backup still take
    // m_bgImage.
    m_bgHidden = hide;
    m_boundView->setBackgroundHidden(hide);
}

void PaintingViewController::drawStampView(const QImage &image, float scale, QPointF at)
{
    // The current zoom goes along with the stamp's own scale, so the editor can size the stamp for
    // the zoomed board.
    m_canvasView->drawStampView(image, m_mScale, scale, at);
}

QPointF PaintingViewController::contentOffsetForScrollView() const
{
    return m_scrollView->contentOffset();
}

// This is the scale from the last completed zoom, not a live pinch value, because m_mScale changes
// only at zoom end and on reset.
float PaintingViewController::scaleForScrollView() const
{
    return m_mScale;
}

void PaintingViewController::toggleView()
{
    if (m_toolkitDelegate)
        m_toolkitDelegate->toggleView();
}

void PaintingViewController::resetScrollView(bool animated)
{
    // The offsets match what placeBoard computes at scale 1. The origin moves without animation so
    // a render that follows sees the board in place.
    m_offsetX = m_offsetY = 0.0f;
    m_mScale = 1.0f;
    m_scrollView->setZoomScale(1.0, animated);
    m_scrollView->setZoomViewOrigin(QPointF(0, 0), false);
}

void PaintingViewController::zoomBy(double factor)
{
    // Runs the same delegate sequence a pinch would, so the toolkit preview, m_mScale and the
    // board's placement all follow. The end scale is read back from zoomScale(), so any limit the
    // scroll view applied to the product is kept.
    scrollViewWillBeginZooming(m_scrollView, m_boundView);
    m_scrollView->setZoomScale(m_scrollView->zoomScale() * factor);
    scrollViewDidZoom(m_scrollView);
    scrollViewDidEndZooming(m_scrollView, m_boundView, m_scrollView->zoomScale());
}

QPointF PaintingViewController::canvasPointFromContent(QPointF p) const
{
    // Inverse of the board's placement. With m_mScale 0.8 and offset (32, 48), content point (112,
    // 208) gives ((112−32)/0.8, (208−48)/0.8) = (100, 200).
    return {(p.x() - static_cast<double>(m_offsetX)) / static_cast<double>(m_mScale),
            (p.y() - static_cast<double>(m_offsetY)) / static_cast<double>(m_mScale)};
}

// --- gestures ---

void PaintingViewController::panAction(GestureRecognizer *gesture)
{
    const QPointF p = gesture->locationInView(m_scrollView);
    switch (gesture->state()) {
    case GestureRecognizer::State::Began:
        // A stroke starts with no segment drawn; m_panDrew records whether any Changed step drew.
        m_lastPoint = p;
        m_panDrew = false;
        break;
    case GestureRecognizer::State::Changed: {
        // Both ends are mapped with the current offset and scale, so each segment goes from the
        // last finger position to this one.
        const QPointF from = canvasPointFromContent(m_lastPoint);
        const QPointF to = canvasPointFromContent(p);
        if (m_userAction == UserActionBrush)
            m_canvasView->brushFrom(from, to);
        else if (m_userAction == UserActionEraser)
            m_canvasView->eraseFrom(from, to);
        m_lastPoint = p;
        m_panDrew = true;
        break;
    }
    case GestureRecognizer::State::Ended:
        // Called even when no Changed step came, so the editor decides what an empty stroke
        // records.
        m_canvasView->handlePanEnd(m_userAction);
        break;
    case GestureRecognizer::State::Cancelled:
        // An erasure shows at once, so a cancelled eraser stroke is recorded when it is cancelled,
        // as its end would be: the undo and redo buttons tell the truth at once and no later
        // action has to record it behind the user's back (a Redo press would be swallowed by it).
        // A cancelled brush stroke stays in the brush layer and joins the next one.
        if (m_userAction == UserActionEraser && m_panDrew)
            m_canvasView->handlePanEnd(m_userAction);
        m_panDrew = false;
        break;
    default:
        break;
    }
}

void PaintingViewController::handleTapFrom(GestureRecognizer *gesture)
{
    // Only a completed tap draws, and the dot uses the same mapping and tool as a stroke.
    if (gesture->state() != GestureRecognizer::State::Ended)
        return;
    m_canvasView->drawDotWithUserAction(
        m_userAction, canvasPointFromContent(gesture->locationInView(m_scrollView)));
}

void PaintingViewController::handleTwoFingersTap(GestureRecognizer *gesture)
{
    if (gesture->state() == GestureRecognizer::State::Ended)
        toggleView();
}

void PaintingViewController::handleThreeFingersTap(GestureRecognizer *gesture)
{
    // Same action as the two-finger tap.
    if (gesture->state() == GestureRecognizer::State::Ended)
        toggleView();
}

void PaintingViewController::handleLongPress(GestureRecognizer *gesture)
{
    AppHub *hub = m_hub;
    // Without a hub, or with the dropper switched off, the long press is handled as a pan from its
    // Began state on.
    if (!hub || !hub->eyeDropperEnabled()) {
        panAction(gesture);
        return;
    }
    // Taken in root-view coordinates, the space the scale-1 snapshot is rendered in, so it indexes
    // m_data directly.
    const QPointF p = gesture->locationInView(view());
    switch (gesture->state()) {
    case GestureRecognizer::State::Began:
        // Takes the snapshot once per press; the loupe appears only if it is not already up.
        initUIViewData();
        if (!m_eyeDropperView->isVisible())
            showLoupe(p);
        break;
    case GestureRecognizer::State::Changed:
        // Stops the grow animation so it cannot keep moving the loupe away from the finger. The
        // loupe is then centred, 150×150, on the point.
        if (m_loupeGrow)
            m_loupeGrow->stop();
        m_eyeDropperView->setGeometry(QRectF(p.x() - 75, p.y() - 75, 150, 150).toRect());
        m_eyeDropperView->setDropperColor(getPixelColorAtLocation(p));
        m_eyeDropperView->update();
        break;
    case GestureRecognizer::State::Ended:
        // Without a snapshot there is no colour to hand over: the brush keeps its own.
        if (const auto color = m_eyeDropperView->dropperColor(); color && hasSnapshotData())
            hub->resetBrushWithColor(*color);
        // Cleared so the next press snapshots the painting as it is then.
        m_data = QImage();
        if (m_loupeGrow)
            m_loupeGrow->stop();
        m_eyeDropperView->hide();
        break;
    default:
        // Any other state only logs the point.
        qWarning("Long Press Noknown State: %f %f", p.x(), p.y());
        break;
    }
}

void PaintingViewController::showLoupe(QPointF p)
{
    m_eyeDropperView->setDropperColor(getPixelColorAtLocation(p));
    m_eyeDropperView->update();
    // Starts as an empty rectangle at the finger and grows to 150×150 centred on it over 200 ms.
    m_eyeDropperView->setGeometry(QRectF(p.x(), p.y(), 0, 0).toRect());
    m_eyeDropperView->show();
    m_eyeDropperView->raise();
    if (m_loupeGrow)
        m_loupeGrow->stop();
    m_loupeGrow = new QPropertyAnimation(m_eyeDropperView, "geometry", m_eyeDropperView);
    m_loupeGrow->setDuration(200);
    m_loupeGrow->setEndValue(QRectF(p.x() - 75, p.y() - 75, 150, 150).toRect());
    // DeleteWhenStopped frees the animation when it finishes or is stopped.
    m_loupeGrow->start(QAbstractAnimation::DeleteWhenStopped);
}

// --- eye dropper read-out ---

void PaintingViewController::initUIViewData()
{
    // A snapshot already taken during this press is reused.
    if (!m_data.isNull())
        return;
    // The loupe is never part of what it samples.
    const bool loupeShown = m_eyeDropperView->isVisible();
    m_eyeDropperView->hide();
    m_data =
        ViewRenderer::renderView(view(), 1.0).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Puts the loupe back as it was before the render.
    m_eyeDropperView->setVisible(loupeShown);
    // On failure m_data stays null, and getPixelColorAtLocation then returns no colour.
    if (m_data.isNull())
        std::fputs("Context not created!\n", stderr);
}

std::optional<Color> PaintingViewController::getPixelColorAtLocation(QPointF point) const
{
    if (m_data.isNull())
        return std::nullopt;
    // Fingers may stray outside the painting; read the nearest pixel of the snapshot.
    const int x = std::clamp(static_cast<int>(std::lround(point.x())), 0, m_data.width() - 1);
    const int y = std::clamp(static_cast<int>(std::lround(point.y())), 0, m_data.height() - 1);
    // The snapshot is premultiplied ARGB32, so the components handed to Color are premultiplied.
    const QRgb p = reinterpret_cast<const QRgb *>(m_data.constScanLine(y))[x];
    return Color(static_cast<float>(qRed(p)) / 255.0f, static_cast<float>(qGreen(p)) / 255.0f,
                 static_cast<float>(qBlue(p)) / 255.0f, static_cast<float>(qAlpha(p)) / 255.0f);
}

// --- zooming ---

QGraphicsItem *PaintingViewController::viewForZooming(ZoomingScrollView *)
{
    // The board is what the scroll view scales and moves.
    return m_boundView;
}

bool PaintingViewController::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sits on the application, so it sees every object's events. Only an update request
    // to this window runs the check, before the window paints.
    if (event->type() == QEvent::UpdateRequest && isViewLoaded() && watched == view()->window())
        updateBoardOpaque();
    // Nothing is swallowed; each event goes on to the base filter.
    return ViewController::eventFilter(watched, event);
}

void PaintingViewController::updateBoardOpaque()
{
    if (!m_scrollView || !m_boundView)
        return;
    QWidget *viewport = m_scrollView->viewport();
    const QRectF board =
        m_scrollView->viewportTransform().mapRect(m_boundView->sceneBoundingRect());
    // Opaque only when the board is visible, the viewport fills the whole scroll view, and the
    // board's on-screen rectangle covers the viewport. Zoomed below 1, with the board centred and
    // smaller, this is false.
    const bool covers = m_boundView->isVisible() && viewport->geometry() == m_scrollView->rect() &&
                        board.contains(QRectF(viewport->rect()));
    // Attributes are written only when the answer changes. With the flag set, Qt skips erasing
    // behind the viewport and scroll view, as the board paints every pixel.
    if (viewport->testAttribute(Qt::WA_OpaquePaintEvent) != covers) {
        viewport->setAttribute(Qt::WA_OpaquePaintEvent, covers);
        m_scrollView->setAttribute(Qt::WA_OpaquePaintEvent, covers);
    }
}

void PaintingViewController::scrollViewWillBeginZooming(ZoomingScrollView *scrollView,
                                                        QGraphicsItem *)
{
    if (m_toolkitDelegate)
        m_toolkitDelegate->showZoomPreviewWithScale(static_cast<float>(scrollView->zoomScale()));
}

void PaintingViewController::scrollViewDidZoom(ZoomingScrollView *scrollView)
{
    if (m_toolkitDelegate)
        m_toolkitDelegate->updateScale(static_cast<float>(scrollView->zoomScale()));
}

void PaintingViewController::scrollViewDidEndZooming(ZoomingScrollView *, QGraphicsItem *,
                                                     qreal scale)
{
    // m_mScale changes here, so canvas mapping uses the new scale only once a zoom ends.
    m_mScale = static_cast<float>(scale);
    placeBoard(true);
    if (m_toolkitDelegate)
        m_toolkitDelegate->hideZoomPreview();
}

void PaintingViewController::placeBoard(bool animated)
{
    // For example, a 320×480 root and a 256×384 zoomed board at 0.8 give an offset of (32, 48). At
    // 1 or more the board sits at the origin.
    if (m_mScale < 1.0f) {
        const QSizeF root = view()->size();
        const QSizeF board = m_scrollView->zoomViewFrame().size();
        m_offsetX = static_cast<float>((root.width() - board.width()) * 0.5);
        m_offsetY = static_cast<float>((root.height() - board.height()) * 0.5);
    } else {
        m_offsetX = m_offsetY = 0.0f;
    }
    m_scrollView->setZoomViewOrigin(QPointF(m_offsetX, m_offsetY), animated);
}

// --- pictures ---

QImage PaintingViewController::getCanvasImage() const
{
    // The painting alone, without the background.
    return m_canvasView->getCanvasImage();
}

QImage PaintingViewController::getCanvasImageWithBg()
{
    // Resets zoom and origin, without animation, before rendering the root at the canvas frame
    // size.
    resetScrollView(false);
    return ViewRenderer::renderView(view(), m_canvasView->frame().size(), screen().scale());
}

QImage PaintingViewController::paintingAsShown() const
{
    // A null painting gives a null result.
    QImage canvas = getCanvasImage();
    if (canvas.isNull())
        return {};
    // With a ratio of 1, the canvas is drawn at its pixel size, and the result has that size over
    // a white ground.
    canvas.setDevicePixelRatio(1.0);
    QImage shown(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    shown.fill(Qt::white);
    QPainter painter(&shown);
    const QRectF whole(QPointF(0, 0), QSizeF(shown.size()));
    if (!m_bgImage.isNull() && !m_bgHidden) {
        // Stretched over the whole board, as BoardItem draws it.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QImage bg = m_bgImage;
        bg.setDevicePixelRatio(1.0);
        painter.drawImage(whole, bg);
    }
    painter.drawImage(QPointF(0, 0), canvas);
    painter.end();
    return shown;
}

QImage PaintingViewController::getThumbImage()
{
    return createThumbWithImage(
        ViewRenderer::renderView(view(), m_canvasView->frame().size(), screen().scale()), screen());
}

QImage PaintingViewController::createThumbWithImage(const QImage &image, const MainScreen &screen)
{
    // 72×108 points at the screen's scale.
    QImage thumb = ViewRenderer::createImage(QSizeF(72, 108), screen.scale());
    QPainter painter(&thumb);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // When is568h is true, the picture is drawn 72×128 and shifted up 10 points, so 10 points are
    // cut from both its top and its bottom.
    const QRectF target = screen.is568h() ? QRectF(0, -10, 72, 128) : QRectF(0, 0, 72, 108);
    painter.drawImage(target, image);
    // The 1-point border lies inside the picture: a line centred on its edge would lose its
    // outer half, and at scale 1 the whole right and bottom edges.
    const QColor border = QColor::fromRgbF(0.3f, 0.3f, 0.3f, 1.0f);
    // The four strips are the top, bottom, left and right edges.
    for (const QRectF &edge :
         {QRectF(0, 0, 72, 1), QRectF(0, 107, 72, 1), QRectF(0, 0, 1, 108), QRectF(71, 0, 1, 108)})
        painter.fillRect(edge, border);
    return thumb;
}

bool PaintingViewController::existInArray(const QStringList &array, const QString &file)
{
    // The gallery store, which has no widgets, holds the one implementation.
    return GalleryStore::existInArray(array, file);
}

Result<> PaintingViewController::saveToCameraRoll()
{
    resetScrollView(false);
    // Rendered on the calling thread, and the save waits for the photo library before returning.
    const QImage image = ViewRenderer::renderView(view(), view()->size(), screen().scale());
    if (const Result<QString> saved = PhotoLibrary::save(image); !saved) {
        qWarning("cannot save the painting to the photo library: %s", qPrintable(saved.error()));
        return fail(saved.error());
    }
    return {};
}

Result<> PaintingViewController::saveToGallery()
{
    resetScrollView(false);
    // Synchronous: the thumbnail render and the gallery write both happen before this returns.
    GalleryStore store(m_documentsPath);
    if (const Result<QString> added = store.addEntry(getCanvasImage(), m_bgImage, getThumbImage());
        !added) {
        qWarning("cannot save the painting into the gallery: %s", qPrintable(added.error()));
        return fail(added.error());
    }
    return {};
}

namespace {

// Runs work on the pool and hands its result to done on owner's thread; nothing when the owner
// is gone by then.
void runBeside(QObject *owner, QThreadPool *pool, std::function<Result<>()> work,
               std::function<void(const Result<> &)> done)
{
    // The watcher is a child of owner, so if owner is destroyed first the watcher goes with it and
    // done never runs.
    auto *watcher = new QFutureWatcher<Result<>>(owner);
    QObject::connect(watcher, &QFutureWatcher<Result<>>::finished, owner,
                     [watcher, done = std::move(done)] {
                         // The result is copied before the watcher is scheduled for deletion, and
                         // done runs after both.
                         const Result<> result = watcher->result();
                         watcher->deleteLater();
                         done(result);
                     });
    // Connected before the future is set, so the finished signal cannot come before there is a
    // receiver.
    watcher->setFuture(QtConcurrent::run(pool, std::move(work)));
}

} // namespace

QThreadPool *PaintingViewController::savePool()
{
    // Created on first use. With one thread, background saves run one after another in the order
    // they were started.
    if (!m_savePool) {
        m_savePool = new QThreadPool(this);
        m_savePool->setMaxThreadCount(1);
    }
    return m_savePool;
}

void PaintingViewController::saveToCameraRollInBackground(SaveDone done)
{
    resetScrollView(false);
    // The picture is rendered here, on the controller's thread; only the photo-library write goes
    // to the pool.
    savePictureToCameraRollInBackground(
        ViewRenderer::renderView(view(), view()->size(), screen().scale()), std::move(done));
}

void PaintingViewController::savePictureToCameraRollInBackground(const QImage &picture,
                                                                 SaveDone done)
{
    // Counts saves from start until their done callback. It is decremented before done runs, so
    // done does not count its own save.
    ++m_savesRunning;
    runBeside(
        this, savePool(),
        [picture, gate = m_saveGate]() -> Result<> {
            if (gate)
                gate();
            if (const Result<QString> saved = PhotoLibrary::save(picture); !saved) {
                qWarning("cannot save the picture to the photo library: %s",
                         qPrintable(saved.error()));
                return fail(saved.error());
            }
            return {};
        },
        [this, done = std::move(done)](const Result<> &result) {
            --m_savesRunning;
            done(result);
        });
}

void PaintingViewController::saveToGalleryInBackground(SaveDone done)
{
    resetScrollView(false);
    // Only what must read the widgets and layers is done here, each in one copy the worker
    // alone holds then: the composite is a new image already, the background is only ever
    // replaced (a shared copy detaches from it on any change), and the picture the thumbnail is
    // made from is a new render. Shrinking it, encoding and writing go beside the window.
    const QImage painting = getCanvasImage();
    const QImage background = m_bgImage;
    const QImage shown =
        ViewRenderer::renderView(view(), m_canvasView->frame().size(), screen().scale());
    // A copy of the screen lets the thumbnail be made on the worker without calling screen().
    const MainScreen shownOn = screen();
    const QString folder = m_documentsPath;
    ++m_savesRunning;
    runBeside(
        this, savePool(),
        [folder, painting, background, shown, shownOn, gate = m_saveGate]() -> Result<> {
            if (gate)
                gate();
            // The store is built on the worker from the copied folder path.
            if (const Result<QString> added = GalleryStore(folder).addEntry(
                    painting, background, createThumbWithImage(shown, shownOn));
                !added) {
                qWarning("cannot save the painting into the gallery: %s",
                         qPrintable(added.error()));
                return fail(added.error());
            }
            return {};
        },
        [this, done = std::move(done)](const Result<> &result) {
            --m_savesRunning;
            done(result);
        });
}

// --- backup ---

std::optional<PaintingBackup::Content> PaintingViewController::backupContent()
{
    // Waits for and applies any pending history first, so the backup holds the restored records as
    // well as the ones made since.
    finishRestore();
    // Without layers there is nothing to save, and the caller gets no content.
    if (!m_canvasView || !m_canvasView->canvas().hasLayers())
        return std::nullopt;
    PaintingBackup::Content content;
    // Deep copies: the layers are painted on in place while a save may still be reading.
    content.canvas = getCanvasImage().copy();
    if (!m_bgImage.isNull())
        content.background = m_bgImage.copy();
    content.historyLayer = m_canvasView->getHistoryLayerImg().copy();
    // Records are never changed once made: sharing them is safe.
    content.undoStack = m_canvasView->getUndoStack();
    content.redoStack = m_canvasView->getRedoStack();
    return content;
}

Result<> PaintingViewController::saveCurrentPainting()
{
    const std::optional<PaintingBackup::Content> content = backupContent();
    // No content counts as success with nothing written.
    if (!content)
        return {};
    return PaintingBackup(m_documentsPath).save(*content);
}

void PaintingViewController::applyRestoredBackground(PaintingBackup::Content &content)
{
    if (content.background.isNull())
        return;
    // The file keeps pixels only: the picture covers the whole board, whatever scale it was
    // saved at.
    content.background.setDevicePixelRatio(qreal(content.background.width()) /
                                           screen().width());
    resetBgImageWithImage(content.background);
    if (m_toolkitDelegate)
        m_toolkitDelegate->updateBgBtnEabled(true);
}

// Restores everything on the calling thread. Either out pointer may be null. pictureOnly is true
// when the backup named a picture without an index.
QStringList PaintingViewController::restorePainting(bool *historyLost, bool *pictureOnly)
{
    PaintingBackup backup(m_documentsPath);
    PaintingBackup::Content content = backup.restore(PaintingRestorer::paintingOf(*m_canvasView));
    QStringList problems = content.problems;
    applyRestoredBackground(content);
    const PaintingRestorer::Outcome outcome = PaintingRestorer::apply(content, *m_canvasView);
    problems += outcome.notes;
    if (historyLost)
        *historyLost = outcome.historyLost;
    if (pictureOnly)
        *pictureOnly = !content.pictureWithoutIndex.isEmpty();
    // Runs after the restore has used content, and again in each restore path below.
    backup.removeStrayFiles(content);
    for (const QString &problem : problems)
        qWarning("backup: %s", qPrintable(problem));
    return problems;
}

void PaintingViewController::restorePaintingInBackground(RestoreDone done)
{
    const PaintingBackup backup(m_documentsPath);
    const RecordValidator::Painting painting = PaintingRestorer::paintingOf(*m_canvasView);
    PaintingBackup::Content content = backup.restorePicture(painting);
    applyRestoredBackground(content);
    // Without a picture the painting is rebuilt from the history: nothing to show before it is
    // read. Without an index (or with one set aside) there is no history to wait for.
    if (!content.pendingHistory || content.canvasPart != PaintingBackup::Part::Read ||
        m_pendingRestore) {
        // The history is read on this thread, and done is called before this returns.
        backup.restoreHistory(content, painting);
        const PaintingRestorer::Outcome outcome = PaintingRestorer::apply(content, *m_canvasView);
        const QStringList problems = content.problems + outcome.notes;
        backup.removeStrayFiles(content);
        for (const QString &problem : problems)
            qWarning("backup: %s", qPrintable(problem));
        if (done)
            done(problems, outcome.historyLost, !content.pictureWithoutIndex.isEmpty());
        return;
    }

    // Created before the picture is shown and the worker starts, so newVorla and
    // resetPaintingWithImage can mark it discarded from here on.
    m_pendingRestore = std::make_unique<PendingRestore>();
    m_pendingRestore->done = std::move(done);
    PaintingRestorer::showPicture(content, *m_canvasView);
    m_pendingRestore->history = QtConcurrent::run(
        [backup, painting, gate = m_historyGate, content = std::move(content)]() mutable {
            if (gate)
                gate();
            backup.restoreHistory(content, painting);
            return std::move(content);
        });
    // The watcher is a child of this. Its finished signal calls finishRestore on this thread.
    m_pendingRestore->watcher = new QFutureWatcher<PaintingBackup::Content>(this);
    connect(m_pendingRestore->watcher, &QFutureWatcherBase::finished, this,
            &PaintingViewController::finishRestore);
    m_pendingRestore->watcher->setFuture(m_pendingRestore->history);
}

// Reached from the watcher's signal or early from backupContent. With nothing pending it does
// nothing.
void PaintingViewController::finishRestore()
{
    if (!m_pendingRestore)
        return;
    // When called early, this blocks until the worker has read the history.
    m_pendingRestore->history.waitForFinished();
    // Cleared before any callback runs, so a reentrant call finds nothing pending.
    const std::unique_ptr<PendingRestore> pending = std::move(m_pendingRestore);
    // Disconnected so a finished signal still to come cannot call this again. Deletion is deferred
    // because this may be running inside that signal.
    pending->watcher->disconnect(this);
    pending->watcher->deleteLater();
    PaintingBackup::Content content = pending->history.result();
    QStringList problems = content.problems;
    bool historyLost = false;
    if (pending->discarded) {
        // Nothing of that backup is on screen any more: nothing to tell the user either.
        for (const QString &problem : problems)
            qWarning("backup: %s", qPrintable(problem));
        qWarning("backup: a new painting was started before the history was read; it is dropped");
        problems.clear();
    } else {
        const PaintingRestorer::Outcome outcome =
            PaintingRestorer::applyHistory(content, *m_canvasView);
        problems += outcome.notes;
        historyLost = outcome.historyLost;
    }
    // Stray files are removed whether the history was applied or dropped.
    PaintingBackup(m_documentsPath).removeStrayFiles(content);
    for (const QString &problem : problems)
        qWarning("backup: %s", qPrintable(problem));
    // The buttons come back with the history.
    m_canvasView->updateUndoRedoState();
    if (pending->done)
        pending->done(problems, historyLost, false);
}
