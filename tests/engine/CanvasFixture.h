#pragma once

#include "engine/Canvas.h"
#include "engine/CanvasEditor.h"
#include "engine/CanvasEditorDelegate.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <memory>
#include <utility>
#include <vector>

// Records what the canvas editor reports.
struct FakeDelegate : CanvasEditorDelegate {
    std::vector<std::pair<bool, bool>> reports;
    int restores = 0;
    std::function<void()> onRestore;

    void updateButtonsWithUndoEnabled(bool undo, bool redo) override
    {
        reports.emplace_back(undo, redo);
    }
    void restorePainting() override
    {
        ++restores;
        if (onRestore)
            onRestore();
    }
};

// A canvas editor of a screen's size and scale, layers created, redraw requests collected.
class CanvasFixture : public ::testing::Test {
public:
    void makeView(QSizeF bounds = {320, 480}, qreal scale = 2.0, bool createLayers = true)
    {
        m_scale = scale;
        delegate.reports.clear();
        delegate.restores = 0;
        delegate.onRestore = nullptr;
        displayed.clear();
        view = std::make_unique<CanvasEditor>(QRectF(QPointF(0, 0), bounds), scale);
        view->setDelegate(&delegate);
        view->setDisplayHandler([this](const QRectF &r) { displayed.push_back(r); });
        if (createLayers)
            view->initLayers();
    }

    void SetUp() override { makeView(); }

    Canvas &canvas() { return view->canvas(); }
    const QImage &mainLayer() { return canvas().mLayer().image(); }
    qreal scale() const { return m_scale; }

    // The main layer as the history says it must be: history layer + replay of the undo stack.
    QImage replayed()
    {
        QImage image = canvas().mHistoryLayer().image().copy();
        for (const RecordPtr &record : canvas().undoStack())
            canvas().renderRecordWithContext(image, *record);
        return image;
    }
    void expectMainEqualsReplay(const char *when = "")
    {
        EXPECT_EQ(testsupport::maxChannelDifference(mainLayer(), replayed()), 0) << when;
    }

    // A pan through the points with the tool (0 brush, 1 eraser), ended unless cancelled.
    void stroke(int tool, const std::vector<QPointF> &points, bool end = true)
    {
        for (size_t i = 1; i < points.size(); ++i) {
            if (tool == 1)
                view->eraseFrom(points[i - 1], points[i]);
            else
                view->brushFrom(points[i - 1], points[i]);
        }
        if (end)
            view->handlePanEnd(tool);
    }

    // Alpha of the main layer at a canvas point.
    int alphaAt(const QImage &image, QPointF points)
    {
        return testsupport::pixelAt(image, int(points.x() * scale()), int(points.y() * scale())).a;
    }

    // Device pixels along a row or column whose alpha crosses half: the visible thickness.
    static int countRun(const QImage &image, int x, int y, bool vertical, bool cleared)
    {
        int n = 0;
        const int length = vertical ? image.height() : image.width();
        for (int i = 0; i < length; ++i) {
            const int a = vertical ? testsupport::pixelAt(image, x, i).a
                                   : testsupport::pixelAt(image, i, y).a;
            n += cleared ? a < 128 : a >= 128;
        }
        return n;
    }

    // Paints the whole canvas opaque, as one recorded stroke.
    void paintEverything(const Color &color = Color(0.2f, 0.6f, 0.4f, 1.0f))
    {
        const float oldSize = view->brushSize();
        const Color oldColor = view->brushColor();
        view->setBrushColor(color);
        view->setBrushSize(float(4000 * scale()));
        stroke(0, {{0, 0}, {1, 1}});
        view->setBrushSize(oldSize);
        view->setBrushColor(oldColor);
    }

    FakeDelegate delegate;
    std::vector<QRectF> displayed;
    std::unique_ptr<CanvasEditor> view;

private:
    qreal m_scale = 2.0;
};
