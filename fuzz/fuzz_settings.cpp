// Feeds arbitrary bytes to the settings store as its file, and reads every kind of value the
// app reads from it. (Writing back is left out: its flush to disk would make each run slow.)
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

QTemporaryDir *folder()
{
    static auto *dir = new QTemporaryDir;
    return dir;
}

void readEverything(const UserDefaults &store)
{
    // The app's own keys, and a key of each shape the file may give.
    for (const char *key : {"AppOpacity", "AppBrushSize", "AppBrushColor", "AppCustomColor1",
                            "AppEyeDropper", "WechatAppId", "General/x", "a/b/c"}) {
        const QString name = QString::fromLatin1(key);
        static_cast<void>(store.objectForKey(name));
        static_cast<void>(store.integerForKey(name));
        static_cast<void>(store.boolForKey(name));
        static_cast<void>(store.arrayForKey(name));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString path = folder()->filePath(QStringLiteral("settings.ini"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }
    {
        UserDefaults store(path);
        readEverything(store);
        store.setInteger(5, QStringLiteral("AppBrushSize"));
        readEverything(store);
    }
    // A file set aside is not read again.
    for (const QString &name : QDir(folder()->path()).entryList(QDir::Files | QDir::Hidden))
        QFile::remove(folder()->filePath(name));
    return 0;
}
