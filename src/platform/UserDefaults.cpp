#include "platform/UserDefaults.h"

#include "platform/AtomicFile.h"
#include "platform/RegularFileReader.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

// Far more than every setting takes.
constexpr qint64 kMaxSettingsBytes = 4 * 1024 * 1024;

// Whether the file may hold a value that QSettings would decode as a serialised QVariant
// ("@Variant(...)"): its decoder trusts the lengths inside, so a few bytes can make it allocate
// gigabytes. The app never writes one, nor a numeric escape ("\x40", "\100") that could spell
// one, so either means the file is not the app's to decode.
bool holdsEncodedValues(const QByteArray &data)
{
    if (data.contains("@Variant("))
        return true;
    for (qsizetype i = 0; i + 1 < data.size(); ++i) {
        if (data[i] != '\\')
            continue;
        const char next = data[i + 1];
        if (next == 'x' || (next >= '0' && next <= '7'))
            return true;
        ++i; // an escaped character, perhaps a backslash
    }
    return false;
}

} // namespace

UserDefaults::UserDefaults(const QString &filePath)
    : m_filePath(filePath), m_target(resolvedPath(filePath))
{
    const QString resolved = m_target;
    const QString folder = QFileInfo(resolved).absolutePath();
    // What killed runs left; copies that running apps still use are claimed and stay.
    TemporaryClaim::removeUnclaimed(folder, QFileInfo(workingCopyPrefix(resolved)).fileName());

    const Result<QByteArray, RegularFileReader::Status> stored =
        RegularFileReader::read(m_target, kMaxSettingsBytes);
    if (!stored.ok() && stored.kind() != RegularFileReader::Status::Missing)
        setAside(stored.error());
    const bool decodable = stored.ok() && !holdsEncodedValues(*stored);
    if (stored.ok() && !decodable)
        setAside(QStringLiteral("it holds encoded values that this app never writes"));

    // QSettings writes its file by itself (when idle, when destroyed) and does not flush it
    // before the rename: it only ever writes the working copy, in place, so that its claim
    // stays on the same file.
    QDir().mkpath(folder);
    m_workingCopy =
        std::make_unique<QTemporaryFile>(workingCopyPrefix(resolved) + QStringLiteral("XXXXXX"));
    if (m_workingCopy->open()) {
        m_claim = std::make_unique<TemporaryClaim>(m_workingCopy->fileName());
        if (decodable)
            m_workingCopy->write(*stored);
        m_workingCopy->close();
        m_settings = std::make_unique<QSettings>(m_workingCopy->fileName(), QSettings::IniFormat);
        m_settings->setAtomicSyncRequired(false);
    } else {
        // A folder that cannot be written: the settings are read, and cannot be saved anyway.
        // A file that was not read is never given to QSettings, which would write it.
        m_workingCopy.reset();
        m_settings = std::make_unique<QSettings>(m_target, QSettings::IniFormat);
    }
}

QString UserDefaults::resolvedPath(const QString &filePath)
{
    // A link is how the user keeps the file elsewhere (a dotfile manager): it is followed, and
    // the file is replaced at its target, never the link itself.
    // A link to anything but a file (a device, a FIFO) is not followed: it is what gets
    // moved aside.
    const QString path = QFileInfo(filePath).absoluteFilePath();
    QString target = path;
    for (int hops = 0; hops < 16 && QFileInfo(target).isSymLink(); ++hops)
        target = QFileInfo(target).symLinkTarget();
    struct stat info {};
    if (QFileInfo(target).isSymLink() ||
        (::stat(QFile::encodeName(target).constData(), &info) == 0 && !S_ISREG(info.st_mode)))
        return path;
    return target;
}

QString UserDefaults::workingCopyPrefix(const QString &filePath)
{
    const QFileInfo info(filePath);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() +
           QStringLiteral(".working-");
}

void UserDefaults::setAside(const QString &why)
{
    QString aside = m_target + QStringLiteral(".unreadable");
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = m_target + QStringLiteral(".unreadable-%1").arg(n);
    if (::rename(QFile::encodeName(m_target).constData(), QFile::encodeName(aside).constData()) !=
        0) {
        // Not even moved: then it must not be written over either.
        qWarning("The settings in %s cannot be read (%s) nor moved aside: %s", qPrintable(m_target),
                 qPrintable(why), std::strerror(errno));
        m_target.clear();
        m_problem = QStringLiteral("无法读取设置文件，本次使用默认设置，所做的更改不会保存。");
        return;
    }
    qWarning("The settings in %s cannot be read (%s); kept as %s", qPrintable(m_target),
             qPrintable(why), qPrintable(aside));
    m_problem = QStringLiteral("无法读取设置文件，已将它另存为 %1，本次使用默认设置。")
                    .arg(QFileInfo(aside).fileName());
}

UserDefaults::~UserDefaults() = default;

QString UserDefaults::standardPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           QStringLiteral("/preferences.ini");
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
    if (m_target.isEmpty())
        return false;
    if (!m_workingCopy)
        return true;
    const Result<QByteArray, RegularFileReader::Status> copy =
        RegularFileReader::read(m_settings->fileName(), kMaxSettingsBytes);
    if (!copy.ok())
        return false;
    QDir().mkpath(QFileInfo(m_target).absolutePath());
    const Result<> written = AtomicFile::write(m_target, *copy);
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
