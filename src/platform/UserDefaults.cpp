#include "platform/UserDefaults.h"

#include "platform/AtomicFile.h"
#include "platform/RegularFileReader.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Far more than every setting takes.
constexpr qint64 kMaxSettingsBytes = 4 * 1024 * 1024;

} // namespace

UserDefaults::UserDefaults(const QString &filePath)
    : m_filePath(filePath), m_workingCopy(std::make_unique<QTemporaryFile>(
                                QDir::tempPath() + QStringLiteral("/vorla-settings-XXXXXX.ini")))
{
    // QSettings writes its file by itself (when idle, when destroyed) and does not flush it
    // before the rename: it only ever writes the working copy.
    if (m_workingCopy->open()) {
        const Result<QByteArray, RegularFileReader::Status> stored =
            RegularFileReader::read(filePath, kMaxSettingsBytes);
        if (stored.ok())
            m_workingCopy->write(*stored);
        else if (stored.kind() != RegularFileReader::Status::Missing)
            qWarning("The settings in %s cannot be read: %s", qPrintable(filePath),
                     qPrintable(stored.error()));
        m_workingCopy->close();
        m_settings = std::make_unique<QSettings>(m_workingCopy->fileName(), QSettings::IniFormat);
    } else {
        // No temporary folder: work on the file itself.
        m_settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
    }
}

UserDefaults::~UserDefaults() = default;

UserDefaults &UserDefaults::standardUserDefaults()
{
    if (!s_standard) {
        QString path = s_standardPath;
        if (path.isEmpty())
            path = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
                   QStringLiteral("/preferences.ini");
        s_standard = std::make_unique<UserDefaults>(path);
    }
    return *s_standard;
}

void UserDefaults::setStandardPath(const QString &filePath)
{
    s_standardPath = filePath;
    s_standard.reset();
}

void UserDefaults::registerDefaults(const QVariantMap &defaults)
{
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        m_registered.insert(it.key(), it.value());
}

QVariant UserDefaults::objectForKey(const QString &key) const
{
    const QVariant stored = m_settings->value(key);
    if (stored.isValid())
        return stored;
    return m_registered.value(key);
}

qint64 UserDefaults::integerForKey(const QString &key) const
{
    bool ok = false;
    const QVariant value = objectForKey(key);
    // INI files hand numbers back as strings; a fraction truncates like a float read as integer.
    qint64 n = value.toLongLong(&ok);
    if (!ok)
        n = static_cast<qint64>(value.toDouble(&ok));
    return ok ? n : 0;
}

bool UserDefaults::boolForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    if (value.typeId() == QMetaType::QString) {
        const QString s = value.toString().trimmed().toLower();
        return s == QLatin1String("true") || s == QLatin1String("yes") || s.toLongLong() != 0;
    }
    return value.toBool();
}

QVariantList UserDefaults::arrayForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    if (value.typeId() == QMetaType::QVariantList)
        return value.toList();
    if (value.typeId() == QMetaType::QStringList) {
        QVariantList list;
        for (const QString &s : value.toStringList())
            list.append(s);
        return list;
    }
    return {};
}

void UserDefaults::setInteger(qint64 value, const QString &key)
{
    m_settings->setValue(key, value);
}

void UserDefaults::setObject(const QVariant &value, const QString &key)
{
    m_settings->setValue(key, value);
}

void UserDefaults::removeObjectForKey(const QString &key)
{
    m_settings->remove(key);
}

bool UserDefaults::synchronize()
{
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError)
        return false;
    if (m_settings->fileName() == m_filePath)
        return true;
    const Result<QByteArray, RegularFileReader::Status> copy =
        RegularFileReader::read(m_settings->fileName(), kMaxSettingsBytes);
    if (!copy.ok())
        return false;
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    const Result<> written = AtomicFile::write(m_filePath, *copy);
    if (!written) {
        qWarning("%s", qPrintable(written.error()));
        return false;
    }
    return true;
}

QString UserDefaults::filePath() const
{
    return m_filePath;
}
