#include "painting/PaintingRestorer.h"

#include "engine/Canvas.h"
#include "engine/CanvasEditor.h"

namespace {

using Part = PaintingBackup::Part;

// The picture at the layers' pixel size, as the canvas would stretch it.
QImage atLayerSize(const QImage &image, QSize size)
{
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (result.size() != size)
        result = result.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    result.setDevicePixelRatio(1.0);
    return result;
}

// Whether the undo stack can be replayed: it and the history layer it replays over were both
// read (a history layer saved as none is the empty one only under an empty stack).
bool isHistoryReadable(const PaintingBackup::Content &content)
{
    const bool undoEmpty = !content.undoStack || content.undoStack->empty();
    return content.undoPart != Part::Damaged &&
           (content.historyLayerPart == Part::Read ||
            (content.historyLayerPart == Part::Absent && undoEmpty));
}

// The redo stack when it was read, with the furthest records beyond the depth left out.
std::optional<RecordStack> takeRedo(PaintingBackup::Content &content,
                                    PaintingRestorer::Outcome &outcome)
{
    std::optional<RecordStack> redo;
    if (content.redoPart == Part::Read && content.redoStack) {
        redo = std::move(*content.redoStack);
        if (redo->size() > size_t(Canvas::UndoDepth)) {
            // The back of the stack is the next redo: the furthest ones go.
            outcome.notes.append(QStringLiteral("kept the %1 nearest of %2 redo records")
                                     .arg(Canvas::UndoDepth)
                                     .arg(redo->size()));
            redo->erase(redo->begin(), redo->end() - Canvas::UndoDepth);
        }
    }
    return redo;
}

// Starts the outcome with what the backup itself reported.
PaintingRestorer::Outcome startOutcome(const PaintingBackup::Content &content)
{
    PaintingRestorer::Outcome outcome;
    for (const QString &reason : content.droppedRecords)
        outcome.notes.append(QStringLiteral("left out %1").arg(reason));
    outcome.historyLost = !content.droppedRecords.isEmpty() || !content.setAsideFolder.isEmpty();
    if (!isHistoryReadable(content) || content.redoPart == Part::Damaged)
        outcome.historyLost = true;
    return outcome;
}

} // namespace

RecordValidator::Painting PaintingRestorer::paintingOf(const CanvasEditor &view)
{
    const Canvas &canvas = view.canvas();
    return {canvas.mLayer().pixelSize(), canvas.contentsScale()};
}

PaintingRestorer::Outcome PaintingRestorer::apply(PaintingBackup::Content &content,
                                                  CanvasEditor &view)
{
    Outcome outcome = startOutcome(content);
    const Canvas &canvas = view.canvas();
    const QSize layerSize = canvas.mLayer().pixelSize();
    RecordStack undo = content.undoStack.value_or(RecordStack());
    const bool historyReadable = isHistoryReadable(content);
    std::optional<RecordStack> redo = takeRedo(content, outcome);

    // Without a history layer the picture is the history's base too.
    if (!historyReadable || content.historyLayerPart != Part::Read) {
        // The picture is the floor; without one, the history layer is the best there is.
        const QImage floor =
            content.canvasPart == Part::Read ? content.canvas : content.historyLayer;
        if (floor.isNull()) {
            if (content.canvasPart != Part::Absent || !historyReadable)
                outcome.notes.append(QStringLiteral("nothing of the painting could be read"));
            return outcome;
        }
        if (!historyReadable)
            outcome.notes.append(QStringLiteral(
                "the history could not be read: it starts from the restored picture"));
        view.resetWithImage(floor);
        if (content.canvasPart == Part::Read && redo)
            view.restoreWithUndoStack(std::nullopt, std::move(redo));
        return outcome;
    }

    QImage history = content.historyLayerPart == Part::Read ? content.historyLayer : QImage();
    if (undo.size() > size_t(Canvas::UndoDepth) || content.canvasPart != Part::Read) {
        if (history.isNull()) {
            history = QImage(layerSize, QImage::Format_ARGB32_Premultiplied);
            history.fill(0);
        }
        history = atLayerSize(history, layerSize);
    }
    if (undo.size() > size_t(Canvas::UndoDepth)) {
        const size_t excess = undo.size() - size_t(Canvas::UndoDepth);
        outcome.notes.append(
            QStringLiteral("flattened the %1 oldest of %2 undo records into the history layer")
                .arg(excess)
                .arg(undo.size()));
        for (size_t i = 0; i < excess; ++i)
            canvas.renderRecordWithContext(history, *undo[i]);
        undo.erase(undo.begin(), undo.begin() + static_cast<std::ptrdiff_t>(excess));
    }

    if (content.canvasPart == Part::Read) {
        view.restoreWithImage(content.canvas);
    } else {
        // No picture: the history, replayed, is the painting.
        QImage replayed = history;
        replayed.detach();
        for (const RecordPtr &record : undo)
            canvas.renderRecordWithContext(replayed, *record);
        if (content.canvasPart == Part::Damaged)
            outcome.notes.append(
                QStringLiteral("the picture could not be read: rebuilt it from the history"));
        view.restoreWithImage(replayed);
    }
    view.restoreWithHistoryLayer(history);
    view.restoreWithUndoStack(content.undoStack ? std::optional<RecordStack>(std::move(undo))
                                                : std::nullopt,
                              std::move(redo));
    return outcome;
}

bool PaintingRestorer::showPicture(const PaintingBackup::Content &content, CanvasEditor &view)
{
    if (content.canvasPart != Part::Read || content.canvas.isNull())
        return false;
    view.resetWithImage(content.canvas);
    return true;
}

PaintingRestorer::Outcome PaintingRestorer::applyHistory(PaintingBackup::Content &content,
                                                         CanvasEditor &view)
{
    Outcome outcome = startOutcome(content);
    const Canvas &canvas = view.canvas();
    // The actions made since the picture was shown, over a history layer that is the picture
    // with the oldest of them flattened into it.
    RecordStack mine = view.getUndoStack();
    const bool drewMeanwhile = !mine.empty();
    std::optional<RecordStack> redo = takeRedo(content, outcome);
    // New actions leave nothing to redo.
    if (drewMeanwhile)
        redo.reset();

    if (!isHistoryReadable(content)) {
        outcome.notes.append(
            QStringLiteral("the history could not be read: it starts from the restored picture"));
        if (redo)
            view.restoreWithUndoStack(std::nullopt, std::move(redo));
        return outcome;
    }
    RecordStack undo = content.undoStack.value_or(RecordStack());
    // Without a history layer (and so without undo records) the picture is the history's base,
    // as it is already; the same when the user's own actions fill the whole depth, as the
    // restored records would all be flattened under them into what the picture shows.
    if (content.historyLayerPart != Part::Read || undo.empty() ||
        mine.size() >= size_t(Canvas::UndoDepth)) {
        if (redo)
            view.restoreWithUndoStack(std::nullopt, std::move(redo));
        return outcome;
    }

    QImage history = content.historyLayer;
    const size_t total = undo.size() + mine.size();
    if (total > size_t(Canvas::UndoDepth)) {
        const size_t excess = total - size_t(Canvas::UndoDepth);
        history = atLayerSize(history, canvas.mLayer().pixelSize());
        if (undo.size() > size_t(Canvas::UndoDepth))
            outcome.notes.append(
                QStringLiteral("flattened the %1 oldest of %2 undo records into the history layer")
                    .arg(undo.size() - size_t(Canvas::UndoDepth))
                    .arg(undo.size()));
        for (size_t i = 0; i < excess; ++i)
            canvas.renderRecordWithContext(history, *undo[i]);
        undo.erase(undo.begin(), undo.begin() + static_cast<std::ptrdiff_t>(excess));
    }
    undo.insert(undo.end(), mine.begin(), mine.end());
    view.restoreWithHistoryLayer(history);
    view.restoreWithUndoStack(std::move(undo), std::move(redo));
    return outcome;
}
