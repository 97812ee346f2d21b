#pragma once

// The connection settings of a stored session. QtCore and QtXml only.

#include "access/MySQLLibrary.h"
#include "settings/IniFile.h"
#include "settings/Registry.h"
#include "settings/SettingsTable.h"

#include <QDomElement>
#include <QString>

namespace vx {

class TSSession;

// Stored provider numbers: 0 built-in client, 1 client library, 2 HTTP tunnel; any other
// number reads as the built-in client.
TMySQLLibraryType IntToLibraryType(int value);
int LibraryTypeToInt(TMySQLLibraryType value);

// The connection settings of a session.
class TSConnection {
public:
    explicit TSConnection(TSSession *session);
    virtual ~TSConnection() = default;
    TSConnection(const TSConnection &) = delete;
    TSConnection &operator=(const TSConnection &) = delete;

    virtual void LoadFromRegistry(Registry &registry);
    virtual void SaveToRegistry(Registry &registry);
    virtual void LoadFromIni(const IniFile &file, const QString &section);
    // The older version's registry export, its session section.
    virtual void LoadFromRegFile(const IniFile &file, const QString &section);
    virtual void SaveToIni(IniFile &file, const QString &section);
    // The "connection" element of the summary file. Never writes a password.
    virtual void SaveToXML(QDomElement &node);

    void Assign(const TSConnection &other);
    QString GetRegistryKey() const;
    TSSession *Session() const { return session_; }

    // The stored values with their names and defaults; the password is stored beside them.
    static const TSettingsTable<TSConnection> &Settings();

    QString Host;
    QString Database; // the databases to show, separated by ","; empty: all
    QString Charset;
    QString User;
    QString Password; // in the clear, memory only
    bool SavePassword;
    int Port;
    int Timeout;
    TMySQLLibraryType LibraryType;
    QString LibraryFilename;
    QString PHPTunnelURI;
    // What the chosen provider loads: the library file, the relay's address, nothing built in.
    QString ProviderLibraryName() const;
    bool Compression;
    bool SSL;

private:
    // Both the session's wish and the global preference.
    bool MayStorePassword() const;

    TSSession *session_;
    // A stored password that does not decrypt here (damaged or replaced per-user secret, another
    // machine): written back as it was until a new password replaces it, so restoring the
    // secret brings it back.
    QString unreadablePwd_;
};

} // namespace vx
