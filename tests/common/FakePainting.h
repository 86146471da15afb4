#pragma once

#include "session/PaintingDelegate.h"

#include <QImage>
#include <QObject>
#include <QPointF>
#include <QString>

#include <functional>
#include <vector>

// The painting screen as the toolkit, its panels, the stamp overlay and the sessions see it: it
// serves the pictures and the scroll view's place a test sets, and records every call, so that a
// test checks what reached the painting. A QObject as the real screen is, so that a holder that
// guards its delegate sees it go.
class FakePainting : public QObject, public PaintingDelegate {
public:
    struct Stamp {
        QImage image;
        float scale;
        QPointF at;
    };

    void newVorla() override { ++newPaintings; }
    void resetBgImageWithImage(const QImage &image) override { backgrounds.push_back(image); }
    Result<> saveToCameraRoll() override
    {
        ++cameraRollSaves;
        if (!failure.isEmpty())
            return fail(failure);
        return {};
    }
    Result<> saveToGallery() override
    {
        ++gallerySaves;
        if (!failure.isEmpty())
            return fail(failure);
        return onGallerySave ? onGallerySave() : Result<>{};
    }
    QImage getCanvasImageWithBg() override { return canvas; }
    QPointF contentOffsetForScrollView() const override { return offset; }
    float scaleForScrollView() const override { return zoom; }
    void drawStampView(const QImage &image, float scale, QPointF at) override
    {
        stamps.push_back({image, scale, at});
    }
    void undo() override { ++undoCount; }
    void redo() override { ++redoCount; }
    void updateUndoRedoState(bool newAction) override
    {
        stateRequests.push_back(newAction);
        if (onStateRequest)
            onStateRequest(newAction);
    }
    // The scroll view goes back to its whole-painting scale, as the screen's does.
    void resetScrollView(bool animated) override
    {
        scrollResets.push_back(animated);
        zoom = 1.0f;
    }
    QImage getThumbImage() override { return thumb; }
    // Held back until finish() while deferring, as a save beside the window ends later.
    void saveToGalleryInBackground(SaveDone done) override
    {
        if (!deferring) {
            done(saveToGallery());
            return;
        }
        pending.push_back(std::move(done));
    }
    // Ends the oldest save held back.
    void finish()
    {
        SaveDone done = std::move(pending.front());
        pending.erase(pending.begin());
        done(saveToGallery());
    }
    void updateUserAction(int action) override { userActions.push_back(action); }

    // What the painting serves.
    QImage canvas;
    QImage thumb;
    QPointF offset;
    float zoom = 1.0f;
    // Both saves fail with this reason when it is set.
    QString failure;
    // What a gallery save that does not fail also does, as writing into a store would.
    std::function<Result<>()> onGallerySave;
    // Background gallery saves wait in pending for finish().
    bool deferring = false;
    std::vector<SaveDone> pending;
    // How the history answers a request for the undo buttons' state.
    std::function<void(bool newAction)> onStateRequest;

    // What the painting was asked.
    int newPaintings = 0;
    int cameraRollSaves = 0;
    int gallerySaves = 0;
    int undoCount = 0;
    int redoCount = 0;
    std::vector<QImage> backgrounds;
    std::vector<Stamp> stamps;
    std::vector<bool> stateRequests;
    std::vector<bool> scrollResets;
    std::vector<int> userActions;
};
