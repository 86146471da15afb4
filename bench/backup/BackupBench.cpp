// The backup's save against the same pictures written through Qt's default PNG writer: a
// backgrounded phone app has seconds, and Qt's writer takes a quarter of one per layer.
#include "engine/Record.h"
#include "painting/PaintingBackup.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>

namespace {

// The layer size in pixels, the larger screen's 390 x 844 points at scale 3.
constexpr int kWidth = 1170;
constexpr int kHeight = 2532;

QImage layer()
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A stroke record touching about a tenth of the layer's 64 x 64 tiles.
QImage sparseStroke(int seed)
{
    QImage image = layer();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromHsv((seed * 37) % 360, 200, 200), 60, Qt::SolidLine, Qt::RoundCap));
    const int y = 200 + seed * 220;
    painter.drawLine(100, y, 1070, y + 40);
    return image;
}

// The pictures list holds the ten strokes, then the canvas, then the history layer: twelve images.
struct Painting {
    PaintingBackup::Content content;
    std::vector<QImage> pictures; // every picture the save encodes, for the baseline
};

const Painting &painting()
{
    // Built once, on the first call, and shared by both benchmarks, so the drawing happens before
    // either timed loop starts.
    static const Painting p = [] {
        Painting result;
        RecordStack undo;
        QImage canvas = layer();
        for (int i = 0; i < 10; ++i) {
            const QImage stroke = sparseStroke(i);
            auto record = std::make_shared<Record>(RecordTypeBrushStroke);
            record->setImage(stroke);
            record->setOpacity(80);
            undo.push_back(record);
            // The canvas is the strokes laid over one another, so it holds more than any one
            // record.
            QPainter(&canvas).drawImage(0, 0, stroke);
            result.pictures.push_back(stroke);
        }
        result.content.canvas = canvas;
        result.content.historyLayer = sparseStroke(11);
        result.content.undoStack = undo;
        result.content.redoStack = RecordStack();
        result.pictures.push_back(canvas);
        result.pictures.push_back(result.content.historyLayer);
        return result;
    }();
    return p;
}


void BM_QtDefaultPngOfTheSamePictures(benchmark::State &state)
{
    const Painting &p = painting();
    for (auto _ : state) {
        qint64 bytes = 0;
        for (const QImage &image : p.pictures) {
            QByteArray out;
            QBuffer buffer(&out);
            buffer.open(QIODevice::WriteOnly);
            // Default writer settings; the summed byte counts go to DoNotOptimize so the encoding
            // cannot be dropped.
            QImageWriter(&buffer, "png").write(image);
            bytes += out.size();
        }
        benchmark::DoNotOptimize(bytes);
    }
}

void BM_BackupSave(benchmark::State &state)
{
    const Painting &p = painting();
    // Every iteration saves the same content into the same folder, which is removed when the
    // benchmark ends.
    QTemporaryDir dir;
    PaintingBackup backup(dir.path());
    for (auto _ : state) {
        if (!backup.save(p.content))
            state.SkipWithError("save failed");
    }
}

} // namespace

// The Qt baseline is registered first, because the reporter needs its time before the save's run
// arrives. Fixed counts are used because one iteration encodes the whole painting.
BENCHMARK(BM_QtDefaultPngOfTheSamePictures)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BackupSave)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    // An offscreen platform only when the caller chose none.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Run each on its own to print the ratio the save has to meet (at most 0.3).
    struct Reporter : benchmark::ConsoleReporter {
        // Stays 0 until a baseline run is seen, so a save reported alone prints no ratio.
        double qt = 0;
        void ReportRuns(const std::vector<Run> &runs) override
        {
            ConsoleReporter::ReportRuns(runs);
            for (const Run &run : runs) {
                // Both runs are in milliseconds, so the ratio has no unit: a baseline of 3000 ms
                // and a save of 900 ms print 0.300, which meets the goal.
                const double t = run.GetAdjustedRealTime();
                if (run.benchmark_name().find("QtDefault") != std::string::npos)
                    qt = t;
                else if (qt > 0)
                    std::printf("backup save / Qt default PNG of the same pictures = %.3f (goal <= 0.3)\n", t / qt);
            }
        }
    } reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
