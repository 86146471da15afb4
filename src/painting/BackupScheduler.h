#pragma once

#include "painting/PaintingBackup.h"
#include "platform/Result.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

// When the backup is written: by itself shortly after the user pauses, and when the window loses
// activation, so that a crash costs only the last moments; and at once when the app leaves the
// foreground or ends.
//
// The pictures and the history are copied on this thread; encoding and writing them, the slow
// part, runs on a worker so that the window never waits. Saves never overlap: a change during a
// save is saved after it, and a save made at once first waits for the one under way. Each save
// keeps the backup's all-or-nothing guarantee.
class BackupScheduler : public QObject {
    Q_OBJECT
public:
    // The painting as it is now, sharing nothing that the painting goes on changing; nothing
    // when there is nothing to save yet (before the painting has read its backup back).
    using Snapshot = std::function<std::optional<PaintingBackup::Content>()>;

    static constexpr int DefaultPauseMs = 1500;

    BackupScheduler(QString folder, Snapshot snapshot, QObject *parent = nullptr);
    // Waits for a save under way: it must not go on writing after the app is gone.
    ~BackupScheduler() override;

    void setPauseMs(int ms) { m_pause.setInterval(ms); }

    // The painting changed: it is saved once the user has paused for a while.
    void paintingChanged();
    // Saves the unsaved changes without waiting for the pause, off this thread.
    void saveInBackground();
    // Saves the painting on this thread, after any save under way, whether or not it changed.
    Result<> saveNow();

    bool hasUnsavedChanges() const { return m_dirty; }
    bool isSaving() const { return m_running.has_value(); }
    // Blocks until no save is under way (its result is reported as usual).
    void waitForIdle();

signals:
    // A save made off this thread finished; a failed one leaves the changes unsaved.
    void backgroundSaveFinished(const Result<> &result);

private:
    void finishBackgroundSave();

    QString m_folder;
    Snapshot m_snapshot;
    QTimer m_pause;
    std::optional<QFuture<Result<>>> m_running;
    QFutureWatcher<Result<>> m_watcher;
    bool m_dirty = false;
    // A change came while a save was under way.
    bool m_again = false;
};
