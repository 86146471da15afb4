#pragma once

#include "platform/TemporaryClaim.h"

#include <QSettings>
#include <QString>
#include <QTemporaryFile>
#include <QVariant>
#include <QVariantMap>

#include <memory>

// The user-defaults store: values persisted in a settings file, with registered defaults held
// in memory only. A read finds the stored value first, then the registered default, then nothing.
//
// The file is only ever replaced whole (AtomicFile): the settings are worked on in a private
// copy beside it, and synchronize() writes that copy over the file, flushed before the rename. A
// write that fails (a full disk) leaves the old file as it was. A working copy that a killed run
// left is removed by the next start (TemporaryClaim tells it from one a running copy uses).
//
// The file is the user's: one that cannot be read (too large, not a file, no permission) is
// moved aside untouched, never overwritten, and the store starts from the defaults; problem()
// says so. A file that is a symbolic link is read and written through to its target, and the
// link stays.
class UserDefaults {
public:
    // A store backed by the given file (INI format).
    explicit UserDefaults(const QString &filePath);
    ~UserDefaults();

    // Where the application keeps its settings when it is told no other file: the platform's
    // configuration location for this application.
    static QString standardPath();

    void registerDefaults(const QVariantMap &defaults);

    QVariant objectForKey(const QString &key) const;
    qint64 integerForKey(const QString &key) const;
    bool boolForKey(const QString &key) const;
    // The value as a list, or an empty list when it is missing or not a list.
    QVariantList arrayForKey(const QString &key) const;

    void setInteger(qint64 value, const QString &key);
    void setObject(const QVariant &value, const QString &key);
    void removeObjectForKey(const QString &key);

    // Writes pending changes to disk; false when the file could not be written.
    bool synchronize();

    QString filePath() const;
    // For the user, in Chinese: what was wrong with the file at start; empty when nothing was.
    QString problem() const { return m_problem; }

    // Where a working copy is kept beside its file, as a name prefix.
    static QString workingCopyPrefix(const QString &filePath);

private:
    // The file that reads and writes go to: the path itself, or the target of a link there.
    static QString resolvedPath(const QString &filePath);
    void setAside(const QString &why);

    QString m_filePath;
    QString m_target;
    QString m_problem;
    std::unique_ptr<QTemporaryFile> m_workingCopy;
    std::unique_ptr<TemporaryClaim> m_claim;
    std::unique_ptr<QSettings> m_settings;
    QVariantMap m_registered;
};
