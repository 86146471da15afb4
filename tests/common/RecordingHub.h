#pragma once

#include "engine/CanvasEditorDelegate.h"
#include "session/AppHub.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

// The hub the screens are handed in tests: it keeps the settings it is given, as the app's does,
// and records every call a screen makes, so that a test checks what reached the hub. The fields
// start at the stored defaults of the brush panel; a fixture sets other values before it builds
// its screens. Also the canvas's delegate, as the app's hub is: the undo buttons' state is kept,
// and the backup is fed back through restore, when a fixture sets one.
class RecordingHub : public AppHub, public CanvasEditorDelegate {
public:
    int opacity() const override { return opacityValue; }
    int brushSize() const override { return brushSizeValue; }
    int eraserSize() const override { return eraserSizeValue; }
    Color brushColor() const override { return brush; }
    bool eyeDropperEnabled() const override { return eyeDropper; }
    void setEyeDropperEnabled(bool value) override
    {
        eyeDropper = value;
        calls << (value ? QStringLiteral("eyeDropper on") : QStringLiteral("eyeDropper off"));
    }
    Color customColor(int slot) const override { return custom[slot - 1]; }
    void setCustomColor(int slot, const Color &color) override
    {
        custom[slot - 1] = color;
        customCalls.push_back(slot);
    }

    void resetBrushWithSize(int size) override
    {
        brushSizeValue = size;
        sizeCalls << size;
    }
    void resetBrushWithOpacity(int value) override
    {
        opacityValue = value;
        opacityCalls << value;
    }
    void resetEraseWithSize(int size) override
    {
        eraserSizeValue = size;
        eraserCalls << size;
    }
    void resetBrushWithColor(const Color &color) override
    {
        brush = color;
        colorCalls << color;
    }
    void notifyWithString(const QString &text) override { banners << text; }

    bool wechatReq() const override { return wechatPending; }
    void uploadToWechat() override { calls << QStringLiteral("uploadToWechat"); }
    void respToWechat() override { calls << QStringLiteral("respToWechat"); }
    bool weiboReq() const override { return weiboPending; }
    bool uploadToWeibo() override
    {
        calls << QStringLiteral("uploadToWeibo");
        return true;
    }
    bool respToWeibo() override
    {
        calls << QStringLiteral("respToWeibo");
        return true;
    }

    void updateButtonsWithUndoEnabled(bool undo, bool redo) override { buttons = {undo, redo}; }
    void restorePainting() override
    {
        if (restore)
            restore();
    }

    int opacityValue = 90;
    int brushSizeValue = 5;
    int eraserSizeValue = 50;
    Color brush = Color::black();
    bool eyeDropper = true;
    Color custom[5] = {Color::white(), Color::white(), Color::white(), Color::white(),
                       Color::white()};
    bool wechatPending = false;
    bool weiboPending = false;
    std::function<void()> restore;

    QList<int> sizeCalls;
    QList<int> opacityCalls;
    QList<int> eraserCalls;
    QList<Color> colorCalls;
    std::vector<int> customCalls;
    QStringList banners;
    QStringList calls;
    std::pair<bool, bool> buttons{false, false};
};
