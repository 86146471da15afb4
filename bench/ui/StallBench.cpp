// How long the user waits, and the longest the window stays frozen, in the real app window
// (offscreen, 320 x 568 points at scale 2): starting with a full backup, opening a gallery of a
// hundred paintings, opening a 24-megapixel photo in the background editor, saving into the
// gallery, saving a gallery painting into the photo library and pasting a 24-megapixel photo.
// The longest stall is the longest the event loop spent on one event (time spent waiting for
// events is no stall); its goal is 16 ms, one frame.
// Each benchmark prints its figures beside their goals, in milliseconds.
#include "app/AppDelegate.h"
#include "app/Environment.h"
#include "engine/Canvas.h"
#include "engine/CanvasEditor.h"
#include "engine/Record.h"
#include "painting/PaintingViewController.h"
#include "platform/ui/PictureDragSource.h"
#include "session/GalleryStore.h"
#include "gallery/GalleryDetailViewController.h"
#include "gallery/GalleryViewController.h"
#include "gallery/PaintingCell.h"
#include "painting/PaintingBackup.h"
#include "platform/keyring/Keyring.h"
#include "platform/MainScreen.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ActivityView.h"
#include "platform/ui/ApplicationSetup.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SystemGestureClock.h"
#include "sharing/MoreToolViewController.h"
#include "social/UrlOpener.h"
#include "stamps/StampViewController.h"
#include "toolkit/BgImageItem.h"
#include "toolkit/BgImageViewController.h"
#include "toolkit/BgToolViewController.h"
#include "toolkit/ToolkitViewController.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

constexpr QSizeF kScreen{320, 568};
constexpr qreal kScale = 2.0;
constexpr QSize kLayer{640, 1136};
constexpr double kStallGoalMs = 16.0;

// The longest the event loop spent on one event it dispatched (with everything sent from
// inside it): while it works on one, the window can neither take input nor draw. The monitor
// also tells when a watched event has been handled: at the next event it sees.
class StallMonitor {
public:
    StallMonitor() : m_previous(s_current) { s_current = this; m_clock.start(); }
    ~StallMonitor() { s_current = m_previous; }

    double longestMs() const { return double(m_longest) / 1e6; }
    void reset() { m_longest = 0; }
    qint64 nowNs() const { return m_clock.nsecsElapsed(); }

    // Called with each event before it is handled.
    std::function<void(QObject *, QEvent *)> onEvent;

    static StallMonitor *current() { return s_current; }
    void started(QObject *receiver, QEvent *event)
    {
        if (m_depth++ == 0)
            m_start = m_clock.nsecsElapsed();
        if (onEvent)
            onEvent(receiver, event);
    }
    void finished()
    {
        if (--m_depth == 0)
            m_longest = std::max(m_longest, m_clock.nsecsElapsed() - m_start);
    }

private:
    static inline StallMonitor *s_current = nullptr;
    StallMonitor *m_previous;
    QElapsedTimer m_clock;
    qint64 m_start = 0;
    qint64 m_longest = 0;
    int m_depth = 0;
};

class BenchApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        StallMonitor *monitor = StallMonitor::current();
        if (!monitor || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        monitor->started(receiver, event);
        const bool handled = QApplication::notify(receiver, event);
        monitor->finished();
        return handled;
    }
};

// Runs the event loop until done() holds or the time runs out; false on time out.
bool runUntil(const std::function<bool()> &done, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QImage noise(QSize size, quint32 seed, bool opaque)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(opaque ? Qt::white : Qt::transparent);
    QRandomGenerator random(seed);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 40; ++i) {
        painter.setPen(QPen(QColor::fromHsv(random.bounded(360), 200, 220),
                            2 + random.bounded(60), Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(random.bounded(size.width()), random.bounded(size.height()),
                         random.bounded(size.width()), random.bounded(size.height()));
    }
    return image;
}

// Documents folders made once for every run: a full backup (ten stroke records that each cover
// much of the painting, a history layer, a background) with a gallery of `entries` paintings.
QString documentsWith(int entries)
{
    static QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("template-%1").arg(entries));
    if (QDir(folder).exists())
        return folder;
    QDir().mkpath(folder);
    PaintingBackup::Content content;
    RecordStack undo;
    QImage canvas = noise(kLayer, 1, false);
    for (int i = 0; i < 10; ++i) {
        auto record = std::make_shared<Record>(RecordTypeBrushStroke);
        const QImage stroke = noise(kLayer, 100 + quint32(i), false);
        record->setImage(stroke);
        record->setOpacity(80);
        undo.push_back(record);
        QPainter(&canvas).drawImage(0, 0, stroke);
    }
    content.canvas = canvas;
    content.canvas.setDevicePixelRatio(kScale);
    content.historyLayer = noise(kLayer, 2, false);
    content.background = noise(kLayer, 3, true).convertToFormat(QImage::Format_RGB32);
    content.undoStack = undo;
    content.redoStack = RecordStack();
    if (!PaintingBackup(folder).save(content))
        qFatal("cannot write the benchmark's backup");
    GalleryStore store(folder);
    quint32 next = 0;
    store.setRandomSource([&next] { return next++; });
    for (int i = 0; i < entries; ++i) {
        QImage painting = noise(kLayer, 1000 + quint32(i), false);
        painting.setDevicePixelRatio(kScale);
        QImage thumb = noise({144, 216}, 2000 + quint32(i), true);
        thumb.setDevicePixelRatio(kScale);
        if (!store.addEntry(painting, noise(kLayer, 3000 + quint32(i), true), thumb))
            qFatal("cannot write the benchmark's gallery");
    }
    return folder;
}

// A camera's photo: 6000 x 4000 pixels of JPEG.
QString photo()
{
    static QTemporaryDir root;
    const QString path = root.filePath(QStringLiteral("photo.jpg"));
    if (!QFileInfo::exists(path)) {
        QImage image = noise({6000, 4000}, 7, true);
        image.save(path, "JPEG", 90);
    }
    return path;
}

// One app on a copy of a documents folder.
struct App {
    explicit App(int entries)
    {
        QDir().mkpath(docs);
        const QDir source(documentsWith(entries));
        for (const QString &name : source.entryList(QDir::Files))
            QFile::copy(source.filePath(name), docs + QLatin1Char('/') + name);
        qputenv("VORLA_PHOTOS", dir.filePath(QStringLiteral("Photos")).toLocal8Bit());
        settings = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("prefs.ini")));
        DrawingSettings::initialize(*settings);
    }
    ~App()
    {
        delegate.reset();
    }
    void launch()
    {
        // The bench never mails nor opens links; the system's keyring and opener stand as main()
        // has them.
        environment =
            std::make_unique<Environment>(MainScreen(kScreen, kScale), docs, *settings,
                                          *SystemGestureClock::instance(), keyring, urlOpener);
        delegate = std::make_unique<AppDelegate>(*environment);
        delegate->didFinishLaunching();
    }
    // Launched, with the restore done and the window idle.
    void launchAndSettle()
    {
        launch();
        runUntil([this] { return !delegate->paintingViewController()->canvasView()
                                       ->getUndoStack()
                                       .empty(); });
        runFor(300);
    }

    QTemporaryDir dir;
    const QString docs = dir.filePath(QStringLiteral("Documents"));
    std::unique_ptr<UserDefaults> settings;
    SystemKeyring keyring;
    SystemUrlOpener urlOpener;
    std::unique_ptr<Environment> environment;
    std::unique_ptr<AppDelegate> delegate;
};

void report(benchmark::State &state, const char *name, double ms, double goalMs)
{
    state.counters[name] = ms;
    state.counters[std::string(name) + "_goal"] = goalMs;
}

// From the launch to the end of the first paint of the window with the restored painting on it.
void BM_StartWithFullBackup(benchmark::State &state)
{
    documentsWith(0);
    double longest = 0, shown = 0;
    for (auto _ : state) {
        App app(0);
        StallMonitor monitor;
        qint64 start = 0, firstFrame = -1;
        bool painting = false;
        monitor.onEvent = [&](QObject *watched, QEvent *event) {
            if (painting && firstFrame < 0)
                firstFrame = monitor.nowNs();
            if (event->type() == QEvent::Paint && app.delegate && watched->isWidgetType() &&
                static_cast<QWidget *>(watched)->window() == app.delegate->window() &&
                !app.delegate->paintingViewController()->canvasView()->canvas().mLayer().isNull())
                painting = true;
        };
        QTimer::singleShot(0, [&] {
            start = monitor.nowNs();
            monitor.reset();
            app.launch();
        });
        if (!runUntil([&] { return firstFrame >= 0; }))
            state.SkipWithError("the painting never showed");
        shown = double(firstFrame - start) / 1e6;
        // Building the window is one piece of work before the first frame; from then on the
        // window must answer, also while the rest of the start (an undo stack that arrives
        // later) goes on.
        monitor.reset();
        runUntil([&] {
            return !app.delegate->paintingViewController()->canvasView()->getUndoStack().empty();
        });
        runFor(200);
        longest = monitor.longestMs();
        state.SetIterationTime(shown / 1000.0);
    }
    report(state, "shown_ms", shown, 300);
    report(state, "stall_after_first_frame_ms", longest, kStallGoalMs);
}

// From the tap on the gallery to its first frame, and to the last of its thumbnails.
void BM_OpenGalleryOf100(benchmark::State &state)
{
    documentsWith(GalleryStore::Capacity);
    double longest = 0, firstFrameMs = 0, thumbsMs = 0;
    for (auto _ : state) {
        App app(GalleryStore::Capacity);
        app.launchAndSettle();
        StallMonitor monitor;
        qint64 start = 0, firstFrame = -1;
        bool listPainted = false;
        GalleryViewController *list = nullptr;
        const auto findList = [&] {
            auto *stack = qobject_cast<NavigationController *>(
                app.delegate->toolkitViewController()->modalViewController());
            return stack ? qobject_cast<GalleryViewController *>(stack->topViewController())
                         : nullptr;
        };
        monitor.onEvent = [&](QObject *watched, QEvent *event) {
            if (listPainted && firstFrame < 0)
                firstFrame = monitor.nowNs();
            if (event->type() == QEvent::Paint && list && watched->isWidgetType() &&
                list->isViewLoaded() &&
                (watched == list->view() || list->view()->isAncestorOf(static_cast<QWidget *>(watched))))
                listPainted = true;
        };
        QTimer::singleShot(0, [&] {
            start = monitor.nowNs();
            monitor.reset();
            app.delegate->openGallery();
            list = findList();
        });
        if (!runUntil([&] { return firstFrame >= 0; }))
            state.SkipWithError("the gallery never showed");
        const auto thumbsShown = [&] {
            if (!list || list->numberOfRows() == 0)
                return false;
            for (int r = 0; r < list->numberOfRows(); ++r)
                for (Button *button : list->cellForRow(r)->buttons())
                    if (button->backgroundImage().isNull())
                        return false;
            return true;
        };
        if (!runUntil(thumbsShown))
            state.SkipWithError("the thumbnails never showed");
        thumbsMs = double(monitor.nowNs() - start) / 1e6;
        firstFrameMs = double(firstFrame - start) / 1e6;
        runFor(200);
        longest = monitor.longestMs();
        state.SetIterationTime(firstFrameMs / 1000.0);
    }
    report(state, "first_frame_ms", firstFrameMs, 100);
    state.counters["thumbnails_ms"] = thumbsMs;
    report(state, "stall_ms", longest, kStallGoalMs);
}

// From opening the photo to the end of the first paint of the editor showing it; the stall
// figure runs until the whole photo is in.
void BM_OpenPhoto24MP(benchmark::State &state)
{
    documentsWith(0);
    const QString path = photo();
    double longest = 0, shown = 0;
    for (auto _ : state) {
        App app(0);
        app.launchAndSettle();
        StallMonitor monitor;
        qint64 start = 0, firstFrame = -1;
        bool editorPainted = false;
        BgImageViewController *editor = nullptr;
        monitor.onEvent = [&](QObject *watched, QEvent *event) {
            if (editorPainted && firstFrame < 0)
                firstFrame = monitor.nowNs();
            if (event->type() == QEvent::Paint && editor && editor->isViewLoaded() &&
                editor->imageView() && !editor->imageView()->size().isEmpty() &&
                watched->isWidgetType() &&
                editor->view()->isAncestorOf(static_cast<QWidget *>(watched)))
                editorPainted = true;
        };
        QTimer::singleShot(0, [&] {
            start = monitor.nowNs();
            monitor.reset();
            if (!app.delegate->openPictureFile(path))
                state.SkipWithError("the photo was refused");
        });
        runUntil([&] {
            if (!editor)
                editor = app.delegate->toolkitViewController()
                             ->bgToolViewController()
                             ->findChild<BgImageViewController *>();
            return firstFrame >= 0;
        });
        if (firstFrame < 0)
            state.SkipWithError("the photo never showed");
        shown = double(firstFrame - start) / 1e6;
        // The whole photo, where it follows a quick version, and its first paint.
        runUntil([] { return QApplication::overrideCursor() == nullptr; });
        runFor(300);
        longest = monitor.longestMs();
        state.SetIterationTime(shown / 1000.0);
    }
    report(state, "shown_ms", shown, 500);
    report(state, "stall_ms", longest, kStallGoalMs);
}

// From the save to the message that it is done.
void BM_SaveIntoGallery(benchmark::State &state)
{
    documentsWith(GalleryStore::Capacity - 1);
    double longest = 0, doneMs = 0;
    for (auto _ : state) {
        App app(GalleryStore::Capacity - 1);
        app.launchAndSettle();
        // As the user saves: the More panel's row.
        ToolkitViewController *toolkit = app.delegate->toolkitViewController();
        toolkit->otherAction();
        auto *more = qobject_cast<MoreToolViewController *>(toolkit->moreToolViewController());
        runUntil([more] { return more && more->isAppeared(); });
        runFor(300);
        StallMonitor monitor;
        qint64 start = 0;
        QTimer::singleShot(0, [&] {
            start = monitor.nowNs();
            monitor.reset();
            more->didSelectRowAtIndexPath(MoreToolViewController::SectionSave, 1);
        });
        const auto told = [&] {
            return app.delegate->window()->findChild<ActionSheet *>() != nullptr;
        };
        if (!runUntil(told))
            state.SkipWithError("the save never ended");
        doneMs = double(monitor.nowNs() - start) / 1e6;
        runFor(300);
        longest = monitor.longestMs();
        if (GalleryStore(app.docs).entries().size() != GalleryStore::Capacity)
            state.SkipWithError("the painting was not saved");
        state.SetIterationTime(doneMs / 1000.0);
    }
    state.counters["saved_ms"] = doneMs;
    report(state, "stall_ms", longest, kStallGoalMs);
}

// No activity sign shows in the window.
bool signGone(QWidget *window)
{
    for (ActivityView *sign : window->findChildren<ActivityView *>())
        if (sign->isVisible())
            return false;
    return true;
}

// From the choice of "save to the photo library" in a gallery painting's detail to the end of
// the save (the file is there and no sign shows).
void BM_SaveGalleryPaintingToPhotos(benchmark::State &state)
{
    documentsWith(1);
    double longest = 0, doneMs = 0;
    for (auto _ : state) {
        App app(1);
        app.launchAndSettle();
        app.delegate->openGallery();
        auto *stack = qobject_cast<NavigationController *>(
            app.delegate->toolkitViewController()->modalViewController());
        auto *list = stack ? qobject_cast<GalleryViewController *>(stack->topViewController())
                           : nullptr;
        if (!list) {
            state.SkipWithError("the gallery did not open");
            break;
        }
        list->loadPainting(GalleryStore(app.docs).entries().at(0).toInt());
        auto *detail = qobject_cast<GalleryDetailViewController *>(stack->topViewController());
        if (!detail || !runUntil([detail] { return detail->isAppeared(); })) {
            state.SkipWithError("the painting did not open");
            break;
        }
        runFor(300);
        const QDir photos(app.dir.filePath(QStringLiteral("Photos")));
        const auto saved = [&] {
            return !photos.entryList(QDir::Files).isEmpty() && signGone(app.delegate->window());
        };
        StallMonitor monitor;
        qint64 start = 0;
        ActionSheet choice(QString(), nullptr, QString(), QString());
        choice.setTag(GalleryDetailViewController::kActionSheetTag);
        QTimer::singleShot(0, [&] {
            start = monitor.nowNs();
            monitor.reset();
            detail->actionSheetClickedButtonAtIndex(&choice, 0);
        });
        if (!runUntil(saved))
            state.SkipWithError("the save never ended");
        doneMs = double(monitor.nowNs() - start) / 1e6;
        runFor(300);
        longest = monitor.longestMs();
        state.SetIterationTime(doneMs / 1000.0);
    }
    state.counters["saved_ms"] = doneMs;
    report(state, "stall_ms", longest, kStallGoalMs);
}

// From Ctrl+V with a camera's photo (JPEG bytes) on the clipboard to the stamp placement
// showing it.
void BM_PastePhoto24MP(benchmark::State &state)
{
    documentsWith(0);
    QFile file(photo());
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("no photo");
        return;
    }
    const QByteArray jpeg = file.readAll();
    double longest = 0, shown = 0;
    for (auto _ : state) {
        App app(0);
        app.launchAndSettle();
        auto *data = new QMimeData;
        data->setData(QStringLiteral("image/jpeg"), jpeg);
        QGuiApplication::clipboard()->setMimeData(data);
        QWidget *placement = app.delegate->stampViewController()->view();
        StallMonitor monitor;
        qint64 start = 0;
        QTimer::singleShot(0, [&] {
            start = monitor.nowNs();
            monitor.reset();
            app.delegate->pastePicture();
        });
        if (!runUntil([&] { return placement->isVisible() && signGone(app.delegate->window()); }))
            state.SkipWithError("the picture was never placed");
        shown = double(monitor.nowNs() - start) / 1e6;
        runFor(300);
        longest = monitor.longestMs();
        state.SetIterationTime(shown / 1000.0);
    }
    state.counters["placed_ms"] = shown;
    report(state, "stall_ms", longest, kStallGoalMs);
}

BENCHMARK(BM_StartWithFullBackup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OpenGalleryOf100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OpenPhoto24MP)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SaveIntoGallery)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SaveGalleryPaintingToPhotos)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_PastePhoto24MP)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ApplicationSetup::configure();
    BenchApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
