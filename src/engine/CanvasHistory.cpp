#include "engine/CanvasHistory.h"

#include "engine/RecordPainter.h"
#include "engine/TileReplay.h"

#include <cstring>
#include <utility>
#include <vector>

CanvasHistory::CanvasHistory(LayerObject &main, LayerObject &history, float contentsScale)
    : m_main(main), m_history(history), m_contentsScale(contentsScale)
{}

// --- stacks ---

std::int64_t CanvasHistory::olderMementoBytes() const
{
    std::int64_t bytes = 0;
    for (const Older &older : m_older)
        bytes += older.memento.byteCount();
    return bytes;
}

std::int64_t CanvasHistory::undoStackRecordBytes() const
{
    std::int64_t bytes = 0;
    for (const RecordPtr &record : m_undoStack)
        bytes += record->tiledImage().byteCount();
    return bytes;
}

bool CanvasHistory::keepMementoBelowTop(size_t below)
{
    if (!m_mementoRecord || m_mementoShowsAfter || m_undoStack.size() <= below ||
        m_undoStack[m_undoStack.size() - 1 - below] != m_mementoRecord || m_memento.isEmpty())
        return false;
    if (olderMementoBytes() + m_memento.byteCount() > undoStackRecordBytes())
        return false;
    m_memento.dropSpareBuffers();
    m_older.push_back({std::move(m_mementoRecord), std::move(m_memento)});
    m_memento = LayerMemento();
    forgetMemento();
    return true;
}

void CanvasHistory::setUndoStack(RecordStack stack)
{
    m_undoStack = std::move(stack);
    m_mainIsReplay = false;
    dropMementos();
}

void CanvasHistory::setRedoStack(RecordStack stack)
{
    m_redoStack = std::move(stack);
    dropStaleMemento();
}

void CanvasHistory::forgetMemento()
{
    m_memento.clear();
    m_mementoRecord.reset();
    m_mementoShowsAfter = false;
}

void CanvasHistory::dropMementos()
{
    forgetMemento();
    m_older.clear();
    m_recycled.clear();
    m_main.discardChanges();
}

void CanvasHistory::dropStaleMemento()
{
    // Kept only for the top of either stack: memory stays bounded by one action's area.
    const bool undoTop =
        !m_undoStack.empty() && m_undoStack.back() == m_mementoRecord && !m_mementoShowsAfter;
    const bool redoTop = !m_redoStack.empty() && m_redoStack.back() == m_mementoRecord;
    if (m_mementoRecord && !undoTop && !redoTop)
        forgetMemento();
}

void CanvasHistory::push(RecordPtr record)
{
    // A new action: what was undone before it can no longer be redone.
    m_redoStack.clear();
    m_undoStack.push_back(record);
    // The pixels kept while the action was drawn are its memento, provided the main layer was
    // the replay of the stack below it.
    if (m_mainIsReplay && hasLayers()) {
        m_memento = m_main.takeChanges();
        m_memento.dropSpareBuffers();
        m_mementoRecord = std::move(record);
        m_mementoShowsAfter = false;
        if (!m_memento.isWhole() && m_main.changesMost(m_memento.byteCount()))
            m_memento.makeWhole(m_main.image());
    } else {
        dropMementos();
    }
    // Normally one record at a time; a longer stack restored from elsewhere is brought back
    // within the depth here too.
    while (m_undoStack.size() > size_t(UndoDepth)) {
        if (hasLayers())
            render(historyImage(), *m_undoStack.front());
        if (!m_older.empty() && m_older.front().record == m_undoStack.front()) {
            // Its buffers serve the next action's pieces, as the top record's do when its memento
            // is not kept: a full stack then draws without fresh memory, as it did before mementos
            // stayed below the top.
            if (!m_older.front().memento.isWhole())
                m_recycled = std::move(m_older.front().memento);
            m_older.pop_front();
        }
        m_undoStack.erase(m_undoStack.begin());
    }
}

void CanvasHistory::render(QImage &target, const Record &record) const
{
    RecordPainter::render(target, m_contentsScale, record);
}

// --- undo and redo ---

void CanvasHistory::rebuildMainLayer()
{
    m_main.discardChanges();
    if (!hasLayers())
        return;
    rebuildInto(mainImage());
    m_mainIsReplay = true;
}

void CanvasHistory::rebuildInto(QImage &target) const
{
    const QImage &history = m_history.image();
    // Runs of stroke records are replayed together, the first one copying the history layer in
    // as it goes; dots and stamps are drawn one by one in between.
    bool copied = false;
    const size_t count = m_undoStack.size();
    for (size_t i = 0; i < count;) {
        if (TileReplay::isTileRecord(*m_undoStack[i])) {
            std::vector<const Record *> run;
            for (; i < count && TileReplay::isTileRecord(*m_undoStack[i]); ++i)
                run.push_back(m_undoStack[i].get());
            TileReplay::replay(target, copied ? nullptr : &history, run);
            copied = true;
            continue;
        }
        if (!copied) {
            std::memcpy(target.bits(), history.constBits(),
                        static_cast<size_t>(target.sizeInBytes()));
            copied = true;
        }
        render(target, *m_undoStack[i]);
        ++i;
    }
    if (!copied)
        std::memcpy(target.bits(), history.constBits(), static_cast<size_t>(target.sizeInBytes()));
}

void CanvasHistory::undo()
{
    if (m_undoStack.empty())
        return;
    const RecordPtr record = m_undoStack.back();
    m_redoStack.push_back(record);
    m_undoStack.pop_back();
    // Live drawing not recorded yet is not part of the replay: rebuild.
    if (hasLayers() && m_mainIsReplay && !liveActionPending() && m_mementoRecord == record &&
        !m_mementoShowsAfter) {
        if (m_memento.isWhole()) {
            m_memento.swapWith(mainImage());
            m_mementoShowsAfter = true;
        } else {
            m_memento.copyInto(mainImage());
        }
        return;
    }
    // Pixels kept for it while it was below the top: written back the same way.
    if (hasLayers() && m_mainIsReplay && !liveActionPending() && !m_older.empty() &&
        m_older.back().record == record) {
        LayerMemento kept = std::move(m_older.back().memento);
        m_older.pop_back();
        QImage &main = mainImage();
        // A whole buffer kept for the record above goes on serving the redo stack's top: it takes
        // the picture after this record, which its redo swaps back.
        QImage spare = !kept.isWhole() && m_memento.isWhole() ? m_memento.takeWhole() : QImage();
        forgetMemento();
        if (!spare.isNull() && spare.size() == main.size() && spare.format() == main.format()) {
            std::memcpy(spare.bits(), main.constBits(), static_cast<size_t>(main.sizeInBytes()));
            kept.copyInto(main);
            m_memento.keepWhole(std::move(spare));
            m_mementoRecord = record;
            m_mementoShowsAfter = true;
            return;
        }
        m_memento = std::move(kept);
        m_mementoRecord = record;
        if (m_memento.isWhole()) {
            m_memento.swapWith(mainImage());
            m_mementoShowsAfter = true;
        } else {
            m_memento.copyInto(mainImage());
            m_mementoShowsAfter = false;
        }
        return;
    }
    // A whole buffer kept for another record is of no more use, but its memory is: the rebuild
    // writes every pixel of the main layer anyway, so it goes there, and the buffer it replaces
    // shows the picture after the undone record, which is what its redo brings back.
    const bool mainWasReplay = hasLayers() && m_mainIsReplay && !liveActionPending();
    QImage spare = m_memento.isWhole() ? m_memento.takeWhole() : QImage();
    dropMementos();
    if (spare.isNull() || spare.size() != m_main.image().size() ||
        spare.format() != m_main.image().format()) {
        rebuildMainLayer();
        return;
    }
    rebuildInto(spare);
    mainImage().swap(spare);
    m_mainIsReplay = true;
    if (mainWasReplay) {
        m_memento.keepWhole(std::move(spare));
        m_mementoRecord = record;
        m_mementoShowsAfter = true;
    }
}

void CanvasHistory::redo()
{
    if (m_redoStack.empty())
        return;
    const RecordPtr record = m_redoStack.back();
    m_undoStack.push_back(record);
    m_redoStack.pop_back();
    if (!hasLayers()) {
        dropMementos();
        return;
    }
    // While the main layer is the replay of the undo stack, replaying one more record on top of
    // it gives the same pixels as replaying them all.
    if (!m_mainIsReplay || liveActionPending()) {
        dropMementos();
        rebuildMainLayer();
        return;
    }
    if (m_mementoRecord == record) {
        if (m_mementoShowsAfter) {
            m_memento.swapWith(mainImage());
            m_mementoShowsAfter = false;
        } else {
            // The memento still holds the pixels before the record, which its undo wrote back.
            render(mainImage(), *record);
        }
        return;
    }
    redoKeepingBefore(record);
}

void CanvasHistory::redoKeepingBefore(const RecordPtr &record)
{
    QImage &main = mainImage();
    const std::vector<QRect> rects = RecordPainter::touchedRects(*record, m_contentsScale, 2);
    const bool tiles = TileReplay::isTileRecord(*record);
    std::int64_t bytes = 0;
    for (const QRect &r : rects) {
        const QRect clipped = r & main.rect();
        bytes += std::int64_t(clipped.width()) * clipped.height() * 4;
    }
    // The memento of the record below, which the new top leaves in place.
    keepMementoBelowTop(1);
    QImage spare = tiles && m_main.changesMost(bytes) ? m_main.spareBuffer() : QImage();
    m_memento.clear();
    m_mementoRecord = record;
    m_mementoShowsAfter = false;
    if (!spare.isNull()) {
        // The replay writes the next state into another buffer as it copies the main layer in,
        // and the main layer's own buffer becomes the memento: nothing is copied twice.
        TileReplay::replay(spare, &main, {record.get()});
        main.swap(spare);
        m_memento.keepWhole(std::move(spare));
        return;
    }
    for (const QRect &r : rects) {
        if (tiles)
            m_memento.keepTiles(main, r);
        else
            m_memento.keepRect(main, r);
    }
    if (m_main.changesMost(m_memento.byteCount()))
        m_memento.makeWhole(main);
    render(main, *record);
}

// --- live drawing ---

void CanvasHistory::layersCreated()
{
    m_main.setKeepsChanges(true);
    m_main.setFirstChangeHandler([this](LayerMemento &pending) { startLiveAction(pending); });
    m_main.setSpareBufferSource([this] { return spareMainBuffer(); });
}

void CanvasHistory::startLiveAction(LayerMemento &pending)
{
    // Once the main layer changes, what is kept for the top record is of no more use: an undo
    // before the new record is pushed rebuilds (the layer has changes), and the push replaces
    // it. Its buffers serve the new action's pieces.
    pending.reuseBuffersOf(std::move(m_recycled));
    if (keepMementoBelowTop(0))
        return;
    if (m_mementoRecord) {
        if (!m_memento.isWhole())
            pending.reuseBuffersOf(std::move(m_memento));
        forgetMemento();
    }
}

QImage CanvasHistory::spareMainBuffer()
{
    // The buffer kept for the current top record: the new state makes it stale anyway, unless it
    // stays with its record below the new one.
    if (keepMementoBelowTop(0))
        return {};
    if (m_memento.isWhole()) {
        m_mementoRecord.reset();
        m_mementoShowsAfter = false;
        return m_memento.takeWhole();
    }
    return {};
}

// --- pictures from elsewhere ---

void CanvasHistory::loadLayer(LayerObject &layer, const std::function<void(QImage &)> &load)
{
    load(layer.imageToRestore({}));
    layersLoaded();
}

void CanvasHistory::layersLoaded()
{
    m_mainIsReplay = false;
    dropMementos();
}

void CanvasHistory::layersReset()
{
    m_mainIsReplay = m_undoStack.empty();
    dropMementos();
}

void CanvasHistory::resetHistoryLayer()
{
    if (!hasLayers())
        return;
    std::memcpy(historyImage().bits(), m_main.image().constBits(),
                static_cast<size_t>(m_main.image().sizeInBytes()));
    layersReset();
}
