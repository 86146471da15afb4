/*
 * Stands in for the app hub in tests. Its getters return plain fields that start at fixed values:
 * opacity 90, brush size 5, eraser size 50, a black brush and the eye dropper on. Each size or
 * opacity reset both stores the value and appends it to a list, so a test can check exactly which
 * values the panels sent, in order.
 */
#pragma once

#include "session/AppHub.h"

#include <QList>

// The hub with the settings' defaults, keeping what the panels send it.
class FakeHub : public AppHub {
public:
    int opacity() const override { return m_opacity; }
    int brushSize() const override { return m_brushSize; }
    int eraserSize() const override { return m_eraserSize; }
    Color brushColor() const override { return m_brushColor; }
    bool eyeDropperEnabled() const override { return m_eyeDropperEnabled; }
    void setEyeDropperEnabled(bool value) override { m_eyeDropperEnabled = value; }

    void resetBrushWithSize(int size) override
    {
        m_brushSize = size;
        sizeCalls << size;
    }
    void resetBrushWithOpacity(int opacity) override
    {
        m_opacity = opacity;
        opacityCalls << opacity;
    }
    void resetEraseWithSize(int size) override
    {
        m_eraserSize = size;
        eraserCalls << size;
    }
    // Colour changes are stored but not recorded, and notifications are dropped.
    void resetBrushWithColor(const Color &color) override { m_brushColor = color; }
    void notifyWithString(const QString &) override {}

    int m_opacity = 90;
    int m_brushSize = 5;
    int m_eraserSize = 50;
    Color m_brushColor = Color::black();
    bool m_eyeDropperEnabled = true;
    QList<int> sizeCalls;
    QList<int> opacityCalls;
    QList<int> eraserCalls;
};
