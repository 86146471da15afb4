#pragma once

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
// copy, and synchronize() writes that copy over the file, flushed before the rename. A write
// that fails (a full disk) leaves the old file as it was.
class UserDefaults {
public:
    // A store backed by the given file (INI format).
    explicit UserDefaults(const QString &filePath);
    ~UserDefaults();

    // The application's store: the file set by setStandardPath(), else the platform's default
    // location for this application.
    static UserDefaults &standardUserDefaults();
    static void setStandardPath(const QString &filePath);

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

private:
    QString m_filePath;
    std::unique_ptr<QTemporaryFile> m_workingCopy;
    std::unique_ptr<QSettings> m_settings;
    QVariantMap m_registered;

    static inline QString s_standardPath;
    static inline std::unique_ptr<UserDefaults> s_standard;
};
