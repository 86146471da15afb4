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

    // The restore in two steps, for a history read after the painting is shown.
    //
    // showPicture() puts the picture on the view as a painting without history; false (and
    // nothing done) when there is no picture to show before the history is read, in which case
    // the restore is done as a whole by apply() once it is.
    static bool showPicture(const PaintingBackup::Content &content, CanvasEditor &view);
    // Places the history under what the view holds now: the actions the user made since
    // showPicture() stay on top of the restored ones, within Canvas::UndoDepth (older ones are
    // flattened into the history layer), and, if there are any, leave nothing to redo. A
    // history that cannot be used leaves the view as it is, the picture being its floor.
    static Outcome applyHistory(PaintingBackup::Content &content, CanvasEditor &view);
};
