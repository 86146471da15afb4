#pragma once

#include "engine/LayerMemento.h"
#include "engine/LayerObject.h"
#include "engine/Record.h"

#include <QImage>
#include <QRect>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

// The history of a painting: the undo and redo stacks of records over the history layer, which
// holds everything older than the undo stack. The main layer equals the history layer with the
// undo stack replayed on top of it, oldest first, bit for bit (the live action in progress
// aside). Past UndoDepth records the oldest is drawn into the history layer for good.
//
// Undo of the newest action costs in proportion to the area it changed: beside the top record the
// history keeps the main-layer pixels that action changed, as they were before it, and writes
// them back. They are exact because main = history + replay: the main layer before an action is
// what the stack below it replays to. The kept pixels stay with that record on the redo stack, so
// that redo replays the record once and its undo is again a copy; they are dropped as soon as the
// record is neither the undo stack's top nor the redo stack's. Older actions are undone by
// rebuilding the main layer from the history layer and the stack.
//
// The pixels kept for a top record are not thrown away when a new action is drawn over it: they
// stay with their record while it is below the top (m_older), for as long as all that is kept
// takes no more memory than the records on the undo stack themselves. Undo further back then
// writes them back too, instead of replaying the stack. They stay exact: the pixels before a
// record depend only on what lies below it, which undo and redo above it do not change.
//
// The history does not rely on the drawing code for those pixels: the main layer keeps them itself,
// copy-on-write, as anything draws into it (LayerObject's changes), and push() takes them as the
// new record's memento. push() alone also empties the redo stack, as every new action must.
class CanvasHistory {
public:
    static constexpr int UndoDepth = 10;

    // main and history are the canvas's layers, null until it creates them; scale in device pixels
    // per point.
    CanvasHistory(LayerObject &main, LayerObject &history, float contentsScale);

    const RecordStack &undoStack() const { return m_undoStack; }
    const RecordStack &redoStack() const { return m_redoStack; }
    // Replaces the undo stack; the main layer is then no longer taken for its replay.
    void setUndoStack(RecordStack stack);
    void setRedoStack(RecordStack stack);

    // Pushes a record whose action the main layer already shows; past UndoDepth the oldest
    // record is flattened into the history layer.
    void push(RecordPtr record);
    void undo();
    void redo();
    // Replays one record into a layer-sized ARGB32_Premultiplied image.
    void render(QImage &target, const Record &record) const;

    // The canvas has created its layers: the main layer starts keeping what each action changes.
    void layersCreated();

    // --- pictures from elsewhere ---
    // The main or history layer was loaded from outside: main is no longer taken for the replay
    // of the undo stack until the next rebuild.
    void layersLoaded();
    // Loads the main or history layer from outside: load writes its pixels, which are kept for
    // no undo (a picture loaded is not an action); then as layersLoaded().
    void loadLayer(LayerObject &layer, const std::function<void(QImage &)> &load);
    // Both layers were cleared or made equal: main is the replay when the undo stack is empty.
    void layersReset();
    // Makes the history layer a copy of the main layer; the stacks are left alone.
    void resetHistoryLayer();

    // The main layer is known to be the history layer with the undo stack replayed on it.
    bool mainIsReplay() const { return m_mainIsReplay; }
    // Bytes kept for undoing the top action or redoing the last undone one.
    std::int64_t mementoBytes() const { return m_memento.byteCount(); }
    // Bytes kept for undoing the actions below the top.
    std::int64_t olderMementoBytes() const;

private:
    bool hasLayers() const { return !m_main.isNull(); }
    // The layers' pixels, written without keeping: the history puts back what it kept.
    QImage &mainImage() { return m_main.imageToRestore({}); }
    QImage &historyImage() { return m_history.imageToRestore({}); }
    void rebuildMainLayer();
    void rebuildInto(QImage &target) const;
    void redoKeepingBefore(const RecordPtr &record);
    void forgetMemento();
    void dropMementos();
    void dropStaleMemento();
    // Keeps the memento with its record (the top of the undo stack, or the record that many places
    // below it) as a new top goes over it, when memory allows; true if kept.
    bool keepMementoBelowTop(size_t below);
    std::int64_t undoStackRecordBytes() const;
    void startLiveAction(LayerMemento &pending);
    QImage spareMainBuffer();
    bool liveActionPending() const { return m_main.hasChanges(); }

    LayerObject &m_main;
    LayerObject &m_history;
    float m_contentsScale;
    RecordStack m_undoStack;
    RecordStack m_redoStack;
    bool m_mainIsReplay = true;

    // Main-layer pixels as they were before the action of m_mementoRecord (after it, once a whole
    // buffer has been swapped back in by its undo: m_mementoShowsAfter).
    LayerMemento m_memento;
    RecordPtr m_mementoRecord;
    bool m_mementoShowsAfter = false;
    // Pixels as they were before records below the top of the undo stack, in stack order; each
    // shows the state before its record (never a buffer swapped back).
    struct Older {
        RecordPtr record;
        LayerMemento memento;
    };
    // A deque: the oldest leaves at every action once the stack is full, and moving the others
    // down would move each one's buffers.
    std::deque<Older> m_older;
    // The pixel buffers of the memento that left with the oldest record, lent to the next action.
    LayerMemento m_recycled;
};
