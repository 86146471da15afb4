#include "engine/Canvas.h"
#include "engine/CanvasEditor.h"
#include "engine/PixelOps.h"

#if __has_include("engine/CanvasHistory.h")
#include "engine/CanvasHistory.h"
#define VORLA_BENCH_KEPT_PIXELS 1
#endif

#if __has_include("engine/RecordCoder.h")
#include "engine/RecordCoder.h"
#define VORLA_BENCH_RECORD_CODER 1
#endif

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <malloc.h>
#include <memory>
#include <vector>

namespace {

struct Screen {
    QSizeF points;
    qreal scale;
};

// Argument 0: 640 x 1136 pixels; argument 1: 1170 x 2532 pixels.
Screen screenOf(const benchmark::State &state)
{
    return state.range(0) == 0 ? Screen{{320, 568}, 2.0} : Screen{{390, 844}, 3.0};
}

QSize pixelsOf(const Screen &s)
{
    return {qRound(s.points.width() * s.scale), qRound(s.points.height() * s.scale)};
}

// The machine is shared: time on this thread's CPU, not on the wall clock, is what a change in
// the code changes.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// For work spread over threads: the wall clock, which is what the user waits for, and the CPU
// time of every thread together, which is what the work costs.
double wallSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double processSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Median time of one memcpy of a layer, measured anew after each benchmark so that it shares the
// benchmark's conditions on a machine that is shared with other work.
double memcpyFloor(const Screen &s)
{
    const QSize px = pixelsOf(s);
    const size_t bytes = size_t(px.width()) * size_t(px.height()) * 4;
    std::vector<char> from(bytes, 1), to(bytes, 0);
    std::vector<double> times;
    for (int i = 0; i < 31; ++i) {
        const double t0 = threadSeconds();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        times.push_back(threadSeconds() - t0);
    }
    std::nth_element(times.begin(), times.begin() + 15, times.end());
    return times[15];
}

// Per-iteration times kept by the benchmark itself (manual time), so that setup between the
// measured parts stays out, and the same figure gives the ratio to the floor.
class Meter {
public:
    explicit Meter(benchmark::State &state) : m_state(state) {}
    void start() { m_t0 = threadSeconds(); }
    void stop()
    {
        const double t = threadSeconds() - m_t0;
        m_total += t;
        ++m_count;
        m_state.SetIterationTime(t);
    }
    void report(const Screen &s)
    {
        if (m_count == 0)
            return;
        const double floor = memcpyFloor(s);
        m_state.counters["x_memcpy"] = (m_total / double(m_count)) / floor;
        m_state.counters["memcpy_us"] = floor * 1e6;
    }

private:
    benchmark::State &m_state;
    double m_t0 = 0;
    double m_total = 0;
    long m_count = 0;
};

std::unique_ptr<CanvasEditor> makeView(const Screen &s)
{
    auto view = std::make_unique<CanvasEditor>(QRectF(QPointF(0, 0), s.points), s.scale);
    view->initLayers();
    return view;
}

QImage makeTarget(const Screen &s)
{
    QImage target(pixelsOf(s), QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    target.setDevicePixelRatio(s.scale);
    return target;
}

// A scribble across a strip a tenth of the canvas wide (vertical) or high (horizontal): it
// touches about a tenth of the tiles and leaves most of them partly empty, so that they keep
// their pixels.
std::vector<QPointF> scribble(const Screen &s, int index, bool vertical = false)
{
    const qreal along = vertical ? s.points.height() : s.points.width();
    const qreal across = vertical ? s.points.width() : s.points.height();
    const qreal low = across * 0.1 * (index % 10) + 6;
    const qreal high = low + across * 0.1 - 12;
    std::vector<QPointF> points;
    int k = 0;
    for (qreal a = 4; a < along - 4; a += 10, ++k) {
        const qreal b = k % 2 ? high : low;
        points.push_back(vertical ? QPointF(b, a) : QPointF(a, b));
    }
    return points;
}

// Diameter of the scribbling brush: 8 points, in device pixels.
float scribbleWidth(const Screen &s)
{
    return float(8 * s.scale);
}

// Diagonals over the whole canvas, their turns 10 points apart.
std::vector<QPointF> sweep(const Screen &s)
{
    std::vector<QPointF> points;
    int k = 0;
    for (qreal x = -40; x < s.points.width() + 40; x += 10, ++k)
        points.push_back({x, k % 2 ? s.points.height() + 40 : -40});
    return points;
}

void pan(CanvasEditor &view, int tool, const std::vector<QPointF> &points)
{
    for (size_t i = 1; i < points.size(); ++i) {
        if (tool == 1)
            view.eraseFrom(points[i - 1], points[i]);
        else
            view.brushFrom(points[i - 1], points[i]);
    }
}

int tileCount(const Screen &s)
{
    const QSize px = pixelsOf(s);
    return ((px.width() + 63) / 64) * ((px.height() + 63) / 64);
}

std::int64_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return std::int64_t(info.uordblks + info.hblkhd);
}

void BM_LayerMemcpy(benchmark::State &state)
{
    const Screen s = screenOf(state);
    const size_t bytes = size_t(pixelsOf(s).width()) * size_t(pixelsOf(s).height()) * 4;
    std::vector<char> from(bytes, 1), to(bytes, 0);
    Meter meter(state);
    for (auto _ : state) {
        meter.start();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        meter.stop();
    }
    meter.report(s);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}

// One brush segment 100 device pixels wide and the redraw of the rectangle it dirtied.
void BM_BrushSegmentWithRedraw(benchmark::State &state)
{
    const Screen s = screenOf(state);
    auto view = makeView(s);
    view->setBrushSize(100);
    view->resetBrushWithOpacity(60);
    QRectF dirty;
    view->setDisplayHandler([&](const QRectF &r) { dirty = r; });
    QImage target = makeTarget(s);
    Meter meter(state);
    qreal x = 20, y = 20;
    for (auto _ : state) {
        if (x + 15 > s.points.width() - 20) {
            x = 20;
            y = y + 37 > s.points.height() - 20 ? 20 : y + 37;
        }
        const QPointF from(x, y);
        x += 15;
        meter.start();
        view->brushFrom(from, QPointF(x, y + 10));
        QPainter painter(&target);
        view->drawRect(dirty, painter);
        painter.end();
        meter.stop();
    }
    meter.report(s);
    state.counters["dirty_px"] = dirty.width() * dirty.height() * s.scale * s.scale;
}

// One eraser segment 100 device pixels wide over a painted canvas, and its redraw.
void BM_EraserSegmentWithRedraw(benchmark::State &state)
{
    const Screen s = screenOf(state);
    auto view = makeView(s);
    view->setBrushSize(float(pixelsOf(s).height() * 3));
    pan(*view, 0, {{10, 10}, {20, 20}});
    view->handlePanEnd(0);
    view->setEraserSize(float(100 / s.scale));
    QRectF dirty;
    view->setDisplayHandler([&](const QRectF &r) { dirty = r; });
    QImage target = makeTarget(s);
    Meter meter(state);
    qreal x = 20, y = 20;
    int segments = 0;
    for (auto _ : state) {
        if (x + 15 > s.points.width() - 20) {
            x = 20;
            y = y + 37 > s.points.height() - 20 ? 20 : y + 37;
        }
        const QPointF from(x, y);
        x += 15;
        meter.start();
        view->eraseFrom(from, QPointF(x, y + 10));
        QPainter painter(&target);
        view->drawRect(dirty, painter);
        painter.end();
        meter.stop();
        // Strokes of a usual length: end one now and then (untimed).
        if (++segments % 40 == 0)
            view->handlePanEnd(1);
    }
    meter.report(s);
}

// A tap: the dot, its record, and the redraw of its rectangle.
void BM_BrushDotWithRedraw(benchmark::State &state)
{
    const Screen s = screenOf(state);
    auto view = makeView(s);
    view->setBrushSize(float(20 * s.scale));
    view->resetBrushWithOpacity(60);
    QRectF dirty;
    view->setDisplayHandler([&](const QRectF &r) { dirty = r; });
    QImage target = makeTarget(s);
    Meter meter(state);
    int i = 0;
    for (auto _ : state) {
        const QPointF at(10 + (i * 37) % int(s.points.width() - 20),
                         10 + (i * 53) % int(s.points.height() - 20));
        ++i;
        meter.start();
        view->drawDotWithUserAction(0, at);
        QPainter painter(&target);
        view->drawRect(dirty, painter);
        painter.end();
        meter.stop();
    }
    meter.report(s);
}

// The end of a stroke: merge at the brush opacity, record, clear. Argument 1: 0 = a scribble over
// a tenth of the tiles, 1 = the whole layer painted.
void BM_StrokeEnd(benchmark::State &state)
{
    const Screen s = screenOf(state);
    const bool full = state.range(1) == 1;
    auto view = makeView(s);
    view->resetBrushWithOpacity(60);
    view->setBrushSize(full ? float(pixelsOf(s).height() * 3) : scribbleWidth(s));
    Meter meter(state);
    int i = 0;
    for (auto _ : state) {
        pan(*view, 0, scribble(s, i++));
        meter.start();
        view->handlePanEnd(0);
        meter.stop();
    }
    meter.report(s);
    state.counters["tiles_pct"] =
        100.0 * double(view->getUndoStack().back()->tiledImage().tiles().size()) / tileCount(s);
}

// Ten stroke records on the undo stack. Argument 1: 0 = sparse brush scribbles, 1 = seven brush
// scribbles and three eraser scribbles across them, 2 = ten brush strokes over the whole layer
// (one colour inside: one value per tile), 3 = ten strokes of narrow lines over the whole layer
// in a translucent colour, whose edges run through every tile so that every tile keeps its
// pixels.
struct History {
    std::unique_ptr<CanvasEditor> view;
    std::int64_t recordBytes = 0;
    std::int64_t tileBytes = 0;
    // What the records' tiles themselves hold, without what is kept beside them for undo.
    std::int64_t ownBytes = 0;
    double tilesPercent = 0;
    // The newest record alone: its tiles and what is kept beside it for its undo, against the
    // bytes its touched tiles take as plain pixels.
    double topTimesTiles = 0;
};

std::int64_t plainTileBytes(const Record &record)
{
    std::int64_t bytes = 0;
    for (const TiledImage::Tile &tile : record.tiledImage().tiles())
        bytes += std::int64_t(tile.rect().width()) * tile.rect().height() * 4;
    return bytes;
}

History makeHistory(const Screen &s, int kind)
{
    History h;
    h.view = makeView(s);
    CanvasEditor &view = *h.view;
    view.resetBrushWithOpacity(60);
    view.setEraserSize(8);
    // Settle the allocator's bookkeeping for the stroke machinery before counting.
    pan(view, 0, scribble(s, 0));
    view.handlePanEnd(0);
    view.clearVorla();
    const std::int64_t before = heapInUse();
    for (int i = 0; i < 10; ++i) {
        const bool eraser = kind == 1 && i % 3 == 2;
        const float alpha = kind == 3 ? 0.35f : 1.0f;
        view.setBrushColor(Color(0.1f * float(i), 0.5f, 1.0f - 0.1f * float(i), alpha));
        std::vector<QPointF> points = scribble(s, i, eraser);
        view.setBrushSize(scribbleWidth(s));
        if (kind == 2) {
            view.setBrushSize(float(pixelsOf(s).height() * 3));
        } else if (kind == 3) {
            // Lines 6 points wide on a zigzag whose turns are 10 points apart: gaps between
            // them everywhere but at the turns. (Overlaps within one stroke do not build up, so
            // the lines must not cover the layer.)
            view.setBrushSize(float(6 * s.scale));
            points = sweep(s);
        }
        pan(view, eraser ? 1 : 0, points);
        view.handlePanEnd(eraser ? 1 : 0);
    }
    h.recordBytes = heapInUse() - before;
    size_t tiles = 0;
    // The bytes the touched tiles would take as plain pixels; one-colour tiles take far less.
    for (const RecordPtr &r : view.getUndoStack()) {
        tiles += r->tiledImage().tiles().size();
        h.ownBytes += r->tiledImage().byteCount();
        for (const TiledImage::Tile &tile : r->tiledImage().tiles())
            h.tileBytes += std::int64_t(tile.rect().width()) * tile.rect().height() * 4;
    }
    h.tilesPercent = 100.0 * double(tiles) / 10.0 / tileCount(s);
    const Record &top = *view.getUndoStack().back();
    std::int64_t kept = 0;
#ifdef VORLA_BENCH_KEPT_PIXELS
    kept = view.canvas().history().mementoBytes();
#endif
    h.topTimesTiles = double(top.tiledImage().byteCount() + kept) / double(plainTileBytes(top));
    return h;
}

void reportHistory(benchmark::State &state, const History &h)
{
    state.counters["records_MB"] = double(h.recordBytes) / 1e6;
    state.counters["mem_x_tiles"] = double(h.recordBytes) / double(h.tileBytes);
    state.counters["tiles_pct"] = h.tilesPercent;
    state.counters["top_x_tiles"] = h.topTimesTiles;
    state.counters["mem_x_records"] = double(h.recordBytes) / double(std::max<std::int64_t>(1, h.ownBytes));
}

void BM_Undo(benchmark::State &state)
{
    const Screen s = screenOf(state);
    History h = makeHistory(s, int(state.range(1)));
    Meter meter(state);
    for (auto _ : state) {
        meter.start();
        h.view->undo();
        meter.stop();
        h.view->redo();
    }
    meter.report(s);
    reportHistory(state, h);
}

// Undo of the action before the newest, once the newest is undone: the undos that replay.
void BM_UndoFurther(benchmark::State &state)
{
    const Screen s = screenOf(state);
    History h = makeHistory(s, int(state.range(1)));
    Meter meter(state);
    for (auto _ : state) {
        h.view->undo();
        meter.start();
        h.view->undo();
        meter.stop();
        h.view->redo();
        h.view->redo();
    }
    meter.report(s);
    reportHistory(state, h);
    // Goals for the dense stacks: the time against a memcpy, the memory against the records.
    state.counters["x_memcpy_goal"] = 4;
    state.counters["mem_x_records_goal"] = 2.2;
}

void BM_Redo(benchmark::State &state)
{
    const Screen s = screenOf(state);
    History h = makeHistory(s, int(state.range(1)));
    Meter meter(state);
    for (auto _ : state) {
        h.view->undo();
        meter.start();
        h.view->redo();
        meter.stop();
    }
    meter.report(s);
    reportHistory(state, h);
}

#ifdef VORLA_BENCH_RECORD_CODER
void BM_ArchiveStack(benchmark::State &state)
{
    const Screen s = screenOf(state);
    History h = makeHistory(s, int(state.range(1)));
    Meter meter(state);
    QByteArray data;
    for (auto _ : state) {
        meter.start();
        data = RecordCoder::archiveStack(h.view->getUndoStack());
        meter.stop();
    }
    meter.report(s);
    state.counters["archive_MB"] = double(data.size()) / 1e6;
}

void BM_UnarchiveStack(benchmark::State &state)
{
    const Screen s = screenOf(state);
    History h = makeHistory(s, int(state.range(1)));
    const QByteArray data = RecordCoder::archiveStack(h.view->getUndoStack());
    // The pictures decode side by side: the time is the wall clock's, and cpu_ms the CPU of all
    // threads together (on a machine with other work, the wall clock wanders more).
    double cpu = 0;
    long count = 0;
    for (auto _ : state) {
        const double wall0 = wallSeconds();
        const double cpu0 = processSeconds();
        auto stack = RecordCoder::unarchiveStack(data);
        state.SetIterationTime(wallSeconds() - wall0);
        cpu += processSeconds() - cpu0;
        ++count;
        benchmark::DoNotOptimize(stack);
    }
    state.counters["cpu_ms"] = count ? cpu / double(count) * 1e3 : 0;
    // The CPU each record's picture takes, which other work on the machine leaves as it is.
    const auto records = double(std::max<size_t>(h.view->getUndoStack().size(), 1));
    state.counters["cpu_ms_per_record"] = count ? cpu / double(count) * 1e3 / records : 0;
    state.counters["ms_goal"] = 200;
    static_cast<void>(s);
}
#endif

void sizes(benchmark::internal::Benchmark *b)
{
    b->ArgName("screen")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
}

void historyKinds(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"screen", "kind"})->UseManualTime()->Unit(benchmark::kMicrosecond);
    for (int screen : {0, 1})
        for (int kind : {0, 1, 2, 3})
            b->Args({screen, kind});
}

} // namespace

BENCHMARK(BM_LayerMemcpy)->Apply(sizes);
BENCHMARK(BM_BrushSegmentWithRedraw)->Apply(sizes);
BENCHMARK(BM_EraserSegmentWithRedraw)->Apply(sizes);
BENCHMARK(BM_BrushDotWithRedraw)->Apply(sizes);
BENCHMARK(BM_StrokeEnd)
    ->ArgNames({"screen", "full"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Undo)->Apply(historyKinds);
BENCHMARK(BM_UndoFurther)->Apply(historyKinds);
BENCHMARK(BM_Redo)->Apply(historyKinds);
#ifdef VORLA_BENCH_RECORD_CODER
BENCHMARK(BM_ArchiveStack)
    ->ArgNames({"screen", "kind"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnarchiveStack)
    ->ArgNames({"screen", "kind"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 3})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
#endif

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // VORLA_SIMD=scalar|sse2|avx2|avx512 runs the loops at that level (at most the processor's
    // best), so that each level's loops can be timed.
    const QByteArray wanted = qgetenv("VORLA_SIMD").toLower();
    for (PixelOps::SimdLevel level : PixelOps::simdLevels()) {
        if (QByteArray(PixelOps::simdLevelName(level)).toLower().replace("-", "") == wanted)
            PixelOps::setSimdLevel(level);
    }
    benchmark::AddCustomContext("simd", PixelOps::simdLevelName(PixelOps::simdLevel()));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
