#pragma once

// What the canvas editor tells the outside world. Held by the editor as a non-owning pointer.
class CanvasEditorDelegate {
public:
    virtual ~CanvasEditorDelegate() = default;

    // The history changed: whether undo and redo are possible now.
    virtual void updateButtonsWithUndoEnabled(bool undoEnabled, bool redoEnabled) = 0;

    // The layers have just come into being (once per canvas): feed the saved painting back now.
    virtual void restorePainting() = 0;
};
