// CPU time per mouse move of each gesture, in the real window at 568 points and scale 2: the whole
// app is built as main() builds it, the moves go in through the window system, and every paint
// they cause runs before the next move. The process's CPU time is counted (the raster and any
// helper threads too), not wall time; each result is printed beside its goal.
#include "app/AppDelegate.h"
#include "app/Environment.h"
#include "colors/CMColorPicker.h"
#include "colors/CMColorPickerBrightnessSlider.h"
#include "colors/CMColorPickerHSWheel.h"
#include "colors/ColorPickerViewController.h"
#include "colors/ColorToolViewController.h"
#include "platform/MainScreen.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ApplicationSetup.h"
#include "platform/ui/Button.h"
#include "platform/keyring/Keyring.h"
#include "platform/ui/Slider.h"
#include "platform/ui/SystemGestureClock.h"
#include "platform/ui/ZoomingScrollView.h"
#include "stamps/StampToolViewController.h"
#include "stamps/StampViewController.h"
#include "stamps/UIStampButton.h"
#include "toolkit/BgImageItem.h"
#include "toolkit/BgImageViewController.h"
#include "toolkit/BgToolViewController.h"
#include "social/UrlOpener.h"
#include "toolkit/ToolkitViewController.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGraphicsRectItem>
#include <QImage>
#include <QPainter>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <QtMath>

#include <cmath>
#include <ctime>
#include <memory>
#include <numbers>

namespace {

// A finger reports about every 8 ms; the time between moves lets timers (animations) run as
// they would, and their CPU counts towards the move.
constexpr int kMoveIntervalMs = 8;
constexpr int kMoves = 200;

struct App {
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> store;
    std::unique_ptr<AppDelegate> delegate;
    QString photo;
};
App *g_app = nullptr;

QWindow *handle()
{
    return g_app->delegate->window()->windowHandle();
}

ToolkitViewController *toolkit()
{
    return g_app->delegate->toolkitViewController();
}

QPoint inWindow(const QWidget *widget, QPointF local)
{
    return widget->mapTo(g_app->delegate->window(), local.toPoint());
}

void settle(int ms = 400)
{
    QTest::qWait(ms);
}

// Waits until a screen has come or gone; false after the timeout.
template <typename Predicate>
bool waitFor(Predicate predicate, int timeoutMs = 20000)
{
    return QTest::qWaitFor(predicate, timeoutMs);
}

void click(const QWidget *widget)
{
    QTest::mouseClick(handle(), Qt::LeftButton, Qt::NoModifier,
                      inWindow(widget, widget->rect().center()));
    settle();
}

// Presses at the path's first point, then moves along it, one point per benchmark iteration
// and round again, and lets go at the end; CPU per move goes beside the goal.
template <typename Path>
void drag(benchmark::State &state, Path path, double goalMs)
{
    QTest::mousePress(handle(), Qt::LeftButton, Qt::NoModifier, path(0));
    settle(50);
    int i = 0;
    const std::clock_t start = std::clock();
    for (auto _ : state) {
        ++i;
        QTest::mouseMove(handle(), path(i));
        QCoreApplication::processEvents();
        QTest::qWait(kMoveIntervalMs);
    }
    const std::clock_t end = std::clock();
    QTest::mouseRelease(handle(), Qt::LeftButton, Qt::NoModifier, path(i));
    settle(100);
    const double msPerMove = 1000.0 * double(end - start) / CLOCKS_PER_SEC / std::max(i, 1);
    state.counters["cpu_ms_per_move"] = msPerMove;
    if (goalMs > 0) {
        state.counters["goal_ms"] = goalMs;
        state.SetLabel(msPerMove <= goalMs ? "meets goal" : "over goal");
    } else {
        state.SetLabel("reference");
    }
}

// A circle of the given radius round a centre, 36 points a round.
auto circle(QPoint centre, double radius)
{
    return [centre, radius](int i) {
        const double a = 2.0 * std::numbers::pi * (i % 36) / 36.0;
        return centre + QPoint(int(std::lround(radius * std::cos(a))),
                               int(std::lround(radius * std::sin(a))));
    };
}

void BM_PaintStroke(benchmark::State &state)
{
    // Across the painting above the toolkit, to and fro.
    drag(state, [](int i) { return QPoint(40 + (i * 7) % 240, 100 + (i * 3) % 160); }, 0);
}

ColorPickerViewController *openPicker()
{
    click(toolkit()->colorBtn());
    auto *panel = qobject_cast<ColorToolViewController *>(toolkit()->colorToolViewController());
    click(panel->view()->findChild<QWidget *>(QStringLiteral("btnColorPicker")));
    ColorPickerViewController *picker = panel->colorPickerViewController();
    if (!picker || !waitFor([picker] { return picker->isAppeared(); }))
        return nullptr;
    settle();
    return picker;
}

void closePicker(ColorPickerViewController *picker)
{
    click(picker->view()->findChild<QWidget *>(QStringLiteral("btnCancel")));
    (void)waitFor([picker] { return !picker->view()->isVisible(); });
    click(toolkit()->paintBtn());
}

void BM_ColorWheelDrag(benchmark::State &state)
{
    ColorPickerViewController *picker = openPicker();
    if (!picker)
        return state.SkipWithError("the colour picker did not open");
    // At full brightness, so that each move changes the colour shown, its numbers and sliders.
    QWidget *brightness = picker->colorPicker()->brightnessSlider();
    QTest::mouseClick(handle(), Qt::LeftButton, Qt::NoModifier, inWindow(brightness, {19, 10}));
    settle();
    CMColorPickerHSWheel *wheel = picker->colorPicker()->colorWheel();
    const QPoint centre = inWindow(wheel, QRectF(wheel->rect()).center());
    drag(state, circle(centre, wheel->width() * 0.3), 0.5);
    closePicker(picker);
}

void BM_RgbSliderDrag(benchmark::State &state)
{
    ColorPickerViewController *picker = openPicker();
    if (!picker)
        return state.SkipWithError("the colour picker did not open");
    auto *slider = picker->view()->findChild<Slider *>(QStringLiteral("slR"));
    QSlider *track = slider->track();
    // The knob starts where the red value puts it; grab it there and sweep the track.
    const int from = int(track->width() * 0.1), to = int(track->width() * 0.9);
    slider->setValue(0.0f);
    settle(50);
    const int y = track->height() / 2;
    const QPoint left = inWindow(track, QPointF(2, y));
    drag(state,
         [left, from, to](int i) {
             const int span = to - from;
             const int step = (i * 3) % (2 * span);
             return left + QPoint(i == 0 ? 0 : from + (step < span ? step : 2 * span - step), 0);
         },
         0.5);
    closePicker(picker);
}

void BM_StampMove(benchmark::State &state)
{
    const bool zoomedTurned = state.range(0) != 0;
    click(toolkit()->stampBtn());
    auto *panel = qobject_cast<StampToolViewController *>(toolkit()->stampToolViewController());
    const QList<UIStampButton *> buttons = panel->stampButtons();
    click(buttons.first());
    StampViewController *overlay = g_app->delegate->stampViewController();
    if (zoomedTurned) {
        // Smaller and turned by 30 degrees, as the keys leave it: each move draws the picture
        // sampled, not copied.
        QTest::keyClick(overlay->scrollView(), Qt::Key_Minus);
        QTest::keyClick(overlay->scrollView(), Qt::Key_BracketRight);
        QTest::keyClick(overlay->scrollView(), Qt::Key_BracketRight);
        settle();
    }
    const QPoint centre = inWindow(overlay->view(), overlay->boxFrame().center());
    drag(state, circle(centre, 40), 0.5);
    state.counters["zoom"] = overlay->scrollView()->zoomScale();
    state.counters["turned_degrees"] = qRadiansToDegrees(overlay->shownRotation());
    overlay->dismissAction();
    settle();
    click(toolkit()->paintBtn());
}

BgImageViewController *openPhoto()
{
    (void)g_app->delegate->openPictureFile(g_app->photo);
    auto *bg = qobject_cast<BgToolViewController *>(toolkit()->bgToolViewController());
    // The photo may be decoded off the UI thread: the editor shows when it is ready.
    if (!waitFor([bg] {
            BgImageViewController *editor = bg->bgImageViewController();
            return editor && editor->isAppeared() && !editor->imageView()->image().isNull();
        }))
        return nullptr;
    settle();
    return bg->bgImageViewController();
}

void wheel(QWidget *viewport, QPointF at, int notches, Qt::KeyboardModifiers modifiers)
{
    for (int i = 0; i < std::abs(notches); ++i) {
        QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(),
                          QPoint(0, notches > 0 ? 120 : -120), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
    }
    // The wheel's gesture ends once it rests.
    settle(1500);
}

void BM_BackgroundPhotoMove(benchmark::State &state)
{
    const bool zoomedOutTurned = state.range(0) != 0;
    BgImageViewController *editor = openPhoto();
    if (!editor)
        return state.SkipWithError("the background editor did not open");
    QWidget *viewport = editor->scrollView()->viewport();
    // The photo opens fitted to the screen; at zoom 1 or 0.2 (about its centre, as a pinch
    // leaves it) it covers the whole screen.
    editor->scrollView()->setZoomScale(zoomedOutTurned ? 0.2 : 1.0);
    if (zoomedOutTurned)
        wheel(viewport, {160, 284}, 3, Qt::ShiftModifier);
    settle();
    const QPoint centre = inWindow(viewport, QPointF(160, 284));
    drag(state, circle(centre, 40), 0.5);
    state.counters["zoom"] = editor->scrollView()->zoomScale();
    state.counters["turned_degrees"] = double(editor->currentRotation()) * 180.0 / std::numbers::pi;
    editor->cancelAction();
    (void)waitFor([editor] { return !editor->view()->isVisible(); });
    settle();
    click(toolkit()->paintBtn());
}

BENCHMARK(BM_PaintStroke)->Iterations(kMoves)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColorWheelDrag)->Iterations(kMoves)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RgbSliderDrag)->Iterations(kMoves)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StampMove)
    ->ArgName("zoomed_turned")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(kMoves)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BackgroundPhotoMove)
    ->ArgName("zoomed_out_turned")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(kMoves)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// A 6000 x 4000 photo with detail everywhere, as a camera's JPEG.
QString makePhoto(const QString &folder)
{
    QImage photo(6000, 4000, QImage::Format_RGB32);
    QPainter painter(&photo);
    QLinearGradient sky(0, 0, 6000, 4000);
    sky.setColorAt(0, QColor(40, 90, 200));
    sky.setColorAt(1, QColor(240, 200, 80));
    painter.fillRect(photo.rect(), sky);
    for (int i = 0; i < 400; ++i) {
        painter.setBrush(QColor::fromHsv((i * 37) % 360, 180, 220));
        painter.drawEllipse(QPoint((i * 7919) % 6000, (i * 104729) % 4000), 120, 80);
    }
    painter.end();
    const QString path = folder + QStringLiteral("/photo.jpg");
    photo.save(path, "JPEG", 90);
    return path;
}

} // namespace

int main(int argc, char **argv)
{
    // Headless, and exactly the phone's scale, as `vorla --screen 568 --scale 2` runs.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qputenv("QT_SCALE_FACTOR", "2");
    benchmark::Initialize(&argc, argv);
    ApplicationSetup::configure();
    QApplication application(argc, argv);
    ApplicationSetup::installTranslations();

    App app;
    g_app = &app;
    app.photo = makePhoto(app.dir.path());
    app.store = std::make_unique<UserDefaults>(app.dir.filePath(QStringLiteral("prefs.ini")));
    DrawingSettings::initialize(*app.store);
    // The bench never mails nor opens links; the system's keyring and opener stand as main() has them.
    SystemKeyring keyring;
    SystemUrlOpener urlOpener;
    const Environment environment(MainScreen(QSizeF(320, 568), 2.0),
                                  app.dir.filePath(QStringLiteral("Documents")), *app.store,
                                  *SystemGestureClock::instance(), keyring, urlOpener);
    app.delegate = std::make_unique<AppDelegate>(environment);
    app.delegate->didFinishLaunching(true);
    if (!QTest::qWaitForWindowExposed(app.delegate->window()))
        return 1;
    settle(1000);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    app.delegate.reset();
    return 0;
}
