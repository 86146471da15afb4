#pragma once

// What the canvas view tells the outside world. Held by the view as a non-owning pointer.
class CanvasViewDelegate {
public:
    virtual ~CanvasViewDelegate() = default;

    // The history changed: whether undo and redo are possible now.
    virtual void updateButtonsWithUndoEnabled(bool undoEnabled, bool redoEnabled) = 0;

    // The layers have just come into being (once per canvas): feed the saved painting back now.
    virtual void restorePainting() = 0;
};
