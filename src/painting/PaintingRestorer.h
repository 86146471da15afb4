#pragma once

#include "engine/RecordValidator.h"
#include "painting/PaintingBackup.h"

#include <QStringList>

class CanvasEditor;

// Puts a restored backup onto the canvas view so that no undo can go below what the user saw:
// the restored picture is the floor. When the parts that undo replays (the history layer and
// the undo stack) cannot be read, or do not belong to a readable picture, the history starts
// from the picture (history layer = the picture, the unreadable stacks empty). A picture that
// cannot be read is rebuilt from the history where that can be read.
//
// The history is brought within what the painting keeps: at most Canvas::UndoDepth undo records
// (older ones flattened into the history layer, as a push would) and as many redo records.
class PaintingRestorer {
public:
    struct Outcome {
        QStringList notes;        // what was done about damage or excess, for the log
        bool historyLost = false; // some of the saved history could not be used
    };

    // The painting the canvas view's layers hold (they must exist).
    static RecordValidator::Painting paintingOf(const CanvasEditor &view);

    static Outcome apply(PaintingBackup::Content &content, CanvasEditor &view);
};
