/*
 * Gives a benchmark settings of its own under a temporary folder. MakeSessions ties the steps
 * together: it gets the paths from PrivateSetup, builds the preferences and the session list on
 * them, fills a draft through SetServer and stores it. The XDG variables are set for the whole
 * process, so a later call with another folder redirects them for everything that reads them
 * afterwards.
 */
#include "bench/BenchSettings.h"

#include "access/MySQLLibrary.h"
#include "settings/Connection.h"
#include "settings/Session.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace vx::bench {

TPPreferencesSetup PrivateSetup(const QTemporaryDir &dir)
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    QDir().mkpath(dir.filePath(QStringLiteral("prog/Languages")));
    QDir().mkpath(dir.filePath(QStringLiteral("prog/Skins")));
    TPPreferencesSetup setup;
    setup.programFile = dir.filePath(QStringLiteral("prog/vellomarix"));
    setup.registryFile = dir.filePath(QStringLiteral("config/registry.json"));
    setup.version = QStringLiteral("1.0.0.0");
    return setup;
}

void SetServer(TSSession &draft, const Server &server)
{
    draft.Connection->Host = server.Host;
    // Only the low 16 bits are kept: 68842 would become 3306.
    draft.Connection->Port = quint16(server.Port);
    draft.Connection->User = server.User;
    draft.Connection->Password = server.Password;
    draft.Connection->SavePassword = true;
    draft.Connection->Timeout = 60;
    draft.Connection->LibraryType = ltDLL;
    draft.Connection->LibraryFilename = DefaultClientLibraryName;
}

PrivateSessions MakeSessions(const QTemporaryDir &dir, const Server &server, bool compression)
{
    PrivateSessions made;
    made.Preferences = std::make_unique<TPPreferences>(PrivateSetup(dir));
    // Built from the preferences, which must therefore exist first; both live on the heap, so
    // returning the struct does not move them.
    made.Sessions = std::make_unique<TSSessions>(*made.Preferences, made.Preferences->UserPath);
    TSSession draft(made.Sessions.get(), nullptr, QStringLiteral("bench"));
    SetServer(draft, server);
    draft.Connection->Charset = QStringLiteral("utf8mb4");
    draft.Connection->Compression = compression;
    made.Session = made.Sessions->AddSession(draft);
    if (!made.Session)
        throw std::runtime_error("no session");
    return made;
}

} // namespace vx::bench
