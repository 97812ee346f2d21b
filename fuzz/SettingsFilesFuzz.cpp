// libFuzzer target: the readers of the settings files a user keeps or hands over: the INI
// settings export (also language files and skins), the registry's file, a session's XML
// documents with their bookmarks, and a session's part of a settings export with its stored
// password.
//
// Input: byte 0 picks the reader (low 2 bits: 0 INI, 1 registry file, 2 session XML, 3 a
// session from an INI file); the rest is the file.

#include "settings/Bookmarks.h"
#include "settings/IniFile.h"
#include "settings/Registry.h"
#include "settings/Session.h"
#include "settings/Window.h"
#include "settings/XMLFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace vx;

namespace {

// A folder of its own, emptied before each input: a damaged file is set aside, not deleted.
const QString &Folder()
{
    static QTemporaryDir *dir = [] {
        auto *d = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/vxfuzz-XXXXXX"));
        if (!d->isValid())
            std::abort();
        qputenv("XDG_CONFIG_HOME", d->filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", d->filePath(QStringLiteral("data")).toUtf8());
        return d;
    }();
    static const QString folder = dir->filePath(QStringLiteral("files"));
    return folder;
}

QString WriteFile(const QString &name, const uint8_t *data, size_t size)
{
    QDir(Folder()).removeRecursively();
    QDir().mkpath(Folder());
    const QString path = Folder() + u'/' + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        std::abort();
    return path;
}

void ReadIni(const QString &path)
{
    IniFile ini(path);
    for (const QString &section : ini.ReadSections()) {
        for (const QString &key : ini.ReadSection(section)) {
            ini.ReadString(section, key, {});
            ini.ReadInteger(section, key, 0, -5, 5);
            ini.ReadBool(section, key, false);
            ini.ReadDateTime(section, key, {});
        }
        ini.ReadSectionValues(section);
    }
    IniFile::PeekString(path, QStringLiteral("Font"), QStringLiteral("CodePage"));
}

void ReadRegistryKey(Registry &registry, int depth)
{
    for (const QString &name : registry.GetValueNames()) {
        registry.ReadStringIfPresent(name);
        registry.ReadIntegerIfPresent(name);
        registry.ReadBoolIfPresent(name);
        registry.ReadBinaryIfPresent(name);
        registry.ReadFloatIfPresent(name);
    }
    if (depth > 8)
        return;
    const QString path = registry.CurrentPath();
    for (const QString &key : registry.GetKeyNames()) {
        if (!registry.OpenKeyReadOnly(key))
            continue;
        ReadRegistryKey(registry, depth + 1);
        registry.OpenKeyReadOnly(u'\\' + path);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    switch (data[0] & 3) {
    case 0:
        ReadIni(WriteFile(QStringLiteral("settings.ini"), data + 1, size - 1));
        break;
    case 1: {
        Registry registry(WriteFile(QStringLiteral("registry.json"), data + 1, size - 1));
        registry.OpenKeyReadOnly(QStringLiteral("\\"));
        ReadRegistryKey(registry, 0);
        break;
    }
    case 2: {
        const QString path = WriteFile(QStringLiteral("Bookmarks.xml"), data + 1, size - 1);
        TXMLFile document;
        document.Load(path, QStringLiteral("utf-8"), [](const QString &) {});
        TSSession session(nullptr, nullptr, QString());
        session.Window->Bookmarks->LoadFromXML(document.Root(QStringLiteral("bookmarks")));
        break;
    }
    default: {
        const IniFile ini(WriteFile(QStringLiteral("settings.ini"), data + 1, size - 1));
        for (const QString &section : ini.ReadSections()) {
            TSSession session(nullptr, nullptr, QString());
            LoadSessionFromIni(session, ini, section);
            LoadSessionFromRegFile(session, ini, section);
            for (const QString &key : ini.ReadSection(section))
                session.DecryptPassword(ini.ReadString(section, key, {}), 0);
        }
        break;
    }
    }
    return 0;
}
