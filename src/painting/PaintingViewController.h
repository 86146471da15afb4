#pragma once

#include "engine/CanvasEditorDelegate.h"
#include "engine/UserAction.h"
#include "painting/PaintingBackup.h"
#include "platform/Color.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WeakDelegate.h"
#include "platform/ui/ZoomingScrollViewDelegate.h"
#include "session/PaintingDelegate.h"
#include "session/ToolkitDelegate.h"

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppHub;

class BoardItem;
class CanvasItem;
class CanvasEditor;
class EyeDropperView;
class QPropertyAnimation;
class GestureClock;
class GestureRecognizer;
class QLabel;
class ZoomingScrollView;

// The main screen: the zoomable board with the background picture and the painting, gestures
// turned into painting actions, the eye dropper, pictures of the painting and its backup.
class QThreadPool;

class PaintingViewController : public ViewController,
                               public PaintingDelegate,
                               public ZoomingScrollViewDelegate {
    Q_OBJECT
public:
    // nibName: "PaintingView" or "PaintingView-568h".
    // The backup and the gallery are kept in documentsPath.
    // The board's gestures live by `clock`, which must outlive the controller and its view.
    PaintingViewController(AppHub *hub, const QString &nibName, const QString &documentsPath,
                           GestureClock &clock, QObject *parent = nullptr);
    ~PaintingViewController() override;

    ToolkitDelegate *toolkitDelegate() const { return m_toolkitDelegate.get(); }
    void setToolkitDelegate(ToolkitDelegate *delegate) { m_toolkitDelegate = delegate; }

    CanvasEditor *canvasView() const { return m_canvasView; }
    QString documentsPath() const { return m_documentsPath; }
    ZoomingScrollView *scrollView() const { return m_scrollView; }
    EyeDropperView *eyeDropperView() const { return m_eyeDropperView; }
    int userAction() const { return m_userAction; }
    float mScale() const { return m_mScale; }
    QPointF offset() const { return {m_offsetX, m_offsetY}; }
    // The background picture shown under the painting; null when there is none.
    QImage bgImage() const { return m_bgImage; }
    bool isBgImageHidden() const { return m_bgHidden; }

    // --- tool and brush ---
    void updateUserAction(int action) override;
    void updateBrushWithSize(int size);
    void updateBrushWithOpacity(int opacity);
    void updateBrushWithColor(const Color &color);
    void updateEraseWithSize(int size);

    // --- painting operations (PaintingDelegate and more) ---
    void undo() override;
    void redo() override;
    void updateUndoRedoState(bool newAction) override;
    void newVorla() override;
    void resetPaintingWithImage(const QImage &picture, const QImage &background) override;
    void resetBgImageWithImage(const QImage &image) override;
    void hideBgImage(bool hide);
    void drawStampView(const QImage &image, float scale, QPointF at) override;
    QPointF contentOffsetForScrollView() const override;
    float scaleForScrollView() const override;
    void toggleView();
    void resetScrollView(bool animated) override;
    // Zooms by a factor as a pinch would (keyboard zoom), within the limits.
    void zoomBy(double factor);

    // --- pictures of the painting ---
    QImage getCanvasImage() const;
    QImage getCanvasImageWithBg() override;
    // The painting as the board shows it (white, the background picture unless it is hidden,
    // the painting), one pixel for each of the painting's own pixels, at any zoom and without
    // changing it.
    QImage paintingAsShown() const;
    QImage getThumbImage() override;
    // The gallery's thumbnail of a picture of the whole screen, at that screen's scale.
    static QImage createThumbWithImage(const QImage &image, const MainScreen &screen);
    // Whether one of the strings equals the file name.
    static bool existInArray(const QStringList &array, const QString &file);
    // Both save the painting as the user sees it at zoom 1; a failed save left nothing behind.
    Result<> saveToCameraRoll() override;
    Result<> saveToGallery() override;
    // The pictures are taken at once; encoding and writing run on a worker, one save after
    // another, so that two saves never write the gallery's index at the same time.
    void saveToCameraRollInBackground(SaveDone done) override;
    void saveToGalleryInBackground(SaveDone done) override;
    void savePictureToCameraRollInBackground(const QImage &picture, SaveDone done) override;
    // Holds each save's worker until the gate returns (for tests that look at the window while
    // a save runs).
    void setSaveGate(std::function<void()> gate) { m_saveGate = std::move(gate); }
    // Whether a save started in the background has not ended yet.
    bool isSaving() const { return m_savesRunning > 0; }

    // --- backup ---
    // What the backup keeps of the painting now, copied so that it can be written on another
    // thread while the user paints on; nothing before the canvas has read the backup back
    // (saving then would replace a good backup by an empty painting).
    // While the history of a restore is still being read, it first waits for it: a backup
    // written without it would lose the history for good.
    std::optional<PaintingBackup::Content> backupContent();
    // Writes the backup; when it could not be written the older backup is kept. A backup that
    // may not survive a power cut says so in the warning.
    Result<> saveCurrentPainting();
    // Reads the backup into the painting; returns what could not be restored. historyLost (if
    // given) tells whether some of the saved history could not be used; pictureOnly whether
    // the backup had no index and only its picture came back.
    QStringList restorePainting(bool *historyLost = nullptr, bool *pictureOnly = nullptr);
    // What restorePaintingInBackground() found, once the whole restore is over: the same as
    // restorePainting() returns and tells.
    using RestoreDone =
        std::function<void(const QStringList &problems, bool historyLost, bool pictureOnly)>;
    // The same, with the window shown first: the picture is put on the painting at once and the
    // history (the history layer and both stacks) is decoded on a worker. Until it is placed,
    // undo and redo do nothing; actions made meanwhile end up above the restored history. done
    // is called on this thread, at once when there was no history to wait for.
    void restorePaintingInBackground(RestoreDone done);
    // Whether the history of a restore is still being read.
    bool isRestoringHistory() const { return m_pendingRestore != nullptr; }
    // Waits for the history being read, if any, and places it.
    void finishRestore();
    // Called on the worker before it reads the history: lets a test hold it.
    void setHistoryGate(std::function<void()> gate) { m_historyGate = std::move(gate); }

signals:
    // The background picture changed (the canvas reports its own changes to its delegate).
    void backgroundChanged();

public:
    // --- the gestures' actions, public so that the hub and tests can drive them ---
    void panAction(GestureRecognizer *gesture);
    void handleTapFrom(GestureRecognizer *gesture);
    void handleTwoFingersTap(GestureRecognizer *gesture);
    void handleThreeFingersTap(GestureRecognizer *gesture);
    void handleLongPress(GestureRecognizer *gesture);

    // --- eye dropper read-out ---
    void initUIViewData();
    std::optional<Color> getPixelColorAtLocation(QPointF point) const;
    bool hasSnapshotData() const { return !m_data.isNull(); }

    // Maps a point of the scroll view's content to canvas points.
    QPointF canvasPointFromContent(QPointF contentPoint) const;

    // --- zooming ---
    QGraphicsItem *viewForZooming(ZoomingScrollView *scrollView) override;
    void scrollViewWillBeginZooming(ZoomingScrollView *scrollView, QGraphicsItem *view) override;
    void scrollViewDidZoom(ZoomingScrollView *scrollView) override;
    void scrollViewDidEndZooming(ZoomingScrollView *scrollView, QGraphicsItem *view,
                                 qreal scale) override;

    BoardItem *boundView() const { return m_boundView; }

protected:
    void viewDidLoad() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The app's settings and the only way to change the brush; handed down by whoever makes this.
    AppHub *m_hub = nullptr;
    // The board paints every pixel it covers: while it covers the whole screen, the screen's
    // backdrop and paper under it need no repaint when it changes.
    void updateBoardOpaque();
    void loadGesture();
    void placeBoard(bool animated);
    void showLoupe(QPointF p);

    QImage m_data; // the eye dropper's snapshot of the screen, ARGB, one pixel per point
    QImage m_bgImage;
    bool m_bgHidden = false;
    QLabel *m_canvasBgView = nullptr;
    BoardItem *m_boundView = nullptr;
    CanvasItem *m_canvasItem = nullptr;
    QPointF m_lastPoint;
    // The running pan has drawn at least one segment.
    bool m_panDrew = false;
    float m_offsetX = 0.0f;
    float m_offsetY = 0.0f;
    ZoomingScrollView *m_scrollView = nullptr;
    CanvasEditor *m_canvasView = nullptr;
    QThreadPool *savePool();
    QThreadPool *m_savePool = nullptr;
    int m_savesRunning = 0;
    std::function<void()> m_saveGate;
    EyeDropperView *m_eyeDropperView = nullptr;
    // The loupe's grow animation while it runs; a finger that moves meanwhile takes over.
    QPointer<QPropertyAnimation> m_loupeGrow;
    int m_userAction = UserActionBrush;
    float m_mScale = 1.0f;
    WeakDelegate<ToolkitDelegate> m_toolkitDelegate;
    std::vector<GestureRecognizer *> m_gestures;
    QString m_documentsPath;
    GestureClock *m_clock;

    // The restore whose history is being read on a worker.
    struct PendingRestore;
    std::unique_ptr<PendingRestore> m_pendingRestore;
    std::function<void()> m_historyGate;
    void applyRestoredBackground(PaintingBackup::Content &content);
};
