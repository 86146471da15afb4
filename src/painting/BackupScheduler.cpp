#include "painting/BackupScheduler.h"

#include <QtConcurrent/QtConcurrentRun>

BackupScheduler::BackupScheduler(QString folder, Snapshot snapshot, QObject *parent)
    : QObject(parent), m_folder(std::move(folder)), m_snapshot(std::move(snapshot))
{
    m_pause.setSingleShot(true);
    m_pause.setInterval(DefaultPauseMs);
    connect(&m_pause, &QTimer::timeout, this, &BackupScheduler::saveInBackground);
    connect(&m_watcher, &QFutureWatcherBase::finished, this,
            &BackupScheduler::finishBackgroundSave);
}

BackupScheduler::~BackupScheduler()
{
    m_pause.stop();
    if (m_running)
        m_running->waitForFinished();
}

void BackupScheduler::paintingChanged()
{
    m_dirty = true;
    // Every further change pushes the save back: a stroke in progress is never interrupted.
    m_pause.start();
}

void BackupScheduler::saveInBackground()
{
    m_pause.stop();
    if (!m_dirty)
        return;
    if (m_running) {
        m_again = true;
        return;
    }
    std::optional<PaintingBackup::Content> content = m_snapshot();
    if (!content)
        return;
    m_dirty = false;
    m_running = QtConcurrent::run(
        [folder = m_folder, content = std::move(*content)]() -> Result<> {
            return PaintingBackup(folder).save(content);
        });
    m_watcher.setFuture(*m_running);
}

void BackupScheduler::finishBackgroundSave()
{
    // Already taken by saveNow() or waitForIdle(), which could not wait for the event loop.
    if (!m_running || !m_running->isFinished())
        return;
    const Result<> result = m_running->result();
    m_running.reset();
    if (!result)
        m_dirty = true;
    emit backgroundSaveFinished(result);
    // The pause after a change ended while this save ran: that change is due now.
    if (m_again) {
        m_again = false;
        saveInBackground();
    }
}

void BackupScheduler::waitForIdle()
{
    if (!m_running)
        return;
    m_running->waitForFinished();
    finishBackgroundSave();
}

Result<> BackupScheduler::saveNow()
{
    m_pause.stop();
    m_again = false;
    waitForIdle();
    std::optional<PaintingBackup::Content> content = m_snapshot();
    if (!content)
        return {};
    m_dirty = false;
    Result<> saved = PaintingBackup(m_folder).save(*content);
    if (!saved)
        m_dirty = true;
    return saved;
}
