/*
 * Moves a session's connection settings between memory and the registry, settings files, the older
 * version's formats and the XML summary. The plain values go through one table, which also gives
 * the defaults and the copying. The password is handled beside it: encrypted as "Pwd", under the
 * machine's key number in the registry and under key number 0 in a settings file. A registry
 * password that cannot be decrypted is kept in its stored form, so that loading and saving again
 * does not destroy it.
 */
#include "settings/Connection.h"

#include "settings/PasswordCipher.h"
#include "settings/Preferences.h"
#include "settings/Session.h"
#include "settings/Sessions.h"
#include "settings/XMLFile.h"

namespace vx {

using namespace Qt::StringLiterals;

namespace {

const QString kConnection = u"Connection"_s;

// The older version's export: value names stand in double quotes.
QString Quoted(const QString &name) { return u'"' + name + u'"'; }

} // namespace

TMySQLLibraryType IntToLibraryType(int value)
{
    switch (value) {
    case 1: return ltDLL;
    case 2: return ltPHP;
    default: return ltDirect;
    }
}

// The enum values are the stored numbers, so ltDLL has to stay 1 and ltPHP 2 for IntToLibraryType
// to read them back.
int LibraryTypeToInt(TMySQLLibraryType value) { return int(value); }

// The reset gives the numbers and flags their first values; the class declares them without any.
TSConnection::TSConnection(TSSession *session) : session_(session) { Settings().Reset(*this); }

// The one list of stored fields. A field without a row here gets no default and is not loaded,
// saved or copied by the methods that use the table.
const TSettingsTable<TSConnection> &TSConnection::Settings()
{
    using namespace setting;
    using C = TSConnection;
    static const TSettingsTable<C> table(
        String(u"Host", &C::Host).Xml(u"host"),
        String(u"Database", &C::Database).Xml(u"database"),
        String(u"Charset", &C::Charset).Xml(u"character_set"),
        String(u"User", &C::User).Xml(u"user"),
        Bool(u"SavePassword", &C::SavePassword, false).Xml(u"savepassword"),
        Int(u"Port", &C::Port, 3306).Xml(u"port"),
        Int(u"Timeout", &C::Timeout, 30).Xml(u"timeout"),
        Member(u"Type", &C::LibraryType, ltDirect, IntCoded(LibraryTypeToInt, IntToLibraryType))
            .Xml(u"library\\type",
                 [](const C &c) {
                     // The summary names the provider by a word, where the other stores hold its
                     // number; the built-in client gives a null text.
                     return c.LibraryType == ltDLL ? u"File"_s : c.LibraryType == ltPHP ? u"Tunnel"_s : QString();
                 }),
        String(u"LibraryFilename", &C::LibraryFilename, DefaultClientLibraryName).Xml(u"library\\filename"),
        String(u"PHPTunnelURI", &C::PHPTunnelURI).Xml(u"library\\tunnel_url"),
        Bool(u"Compression", &C::Compression, true).Xml(u"compression"),
        Bool(u"SSL", &C::SSL, false));
    return table;
}

// The session stays its own. Both password members are outside the table and are copied by hand;
// without the unreadable one, saving the copy would lose the stored password.
void TSConnection::Assign(const TSConnection &other)
{
    Settings().Assign(*this, other);
    Password = other.Password;
    unreadablePwd_ = other.unreadablePwd_;
}

QString TSConnection::ProviderLibraryName() const
{
    switch (LibraryType) {
    case ltDLL: return LibraryFilename;
    case ltPHP: return PHPTunnelURI;
    default: return {};
    }
}

QString TSConnection::GetRegistryKey() const { return session_->GetRegistryKey() + u'\\' + kConnection; }

bool TSConnection::MayStorePassword() const
{
    const TSSessions *owner = session_->Owner();
    // Without an owner there is no global preference, and the session's own wish decides.
    return SavePassword && (!owner || owner->Preferences().SavePasswords);
}

void TSConnection::LoadFromRegistry(Registry &registry)
{
    const TSSessions *owner = session_->Owner();
    // During migration the values come from the older version's key, where they have other names
    // and forms, and the table is not used.
    if (owner && owner->Migrating()) {
        if (!registry.OpenKey(TSSessions::OldServersKey.toString() + u'\\' + session_->Name, false))
            return;
        Host = registry.ReadStringIfPresent(u"Host"_s).value_or(QString());
        User = registry.ReadStringIfPresent(u"User"_s).value_or(QString());
        if (const auto scrambled = registry.ReadStringIfPresent(u"Password"_s))
            Password = UnscrambleOldPassword(*scrambled);
        // The older key is not asked for such a flag; it follows from whether there is a password.
        SavePassword = !Password.isEmpty();
        // The older list is separated by semicolons: "shop;crm" becomes "shop,crm".
        if (const auto onlyDBs = registry.ReadStringIfPresent(u"OnlyDBs"_s))
            Database = QString(*onlyDBs).replace(u';', u',');
        bool ok = false;
        // The comma expression runs toInt for its ok flag. Only a whole number replaces the port:
        // "3307" does, while "abc" or a missing value leaves it as it was.
        if (const auto port = registry.ReadStringIfPresent(u"Port"_s); port && (port->toInt(&ok), ok))
            Port = port->toInt();
        if (const auto timeout = registry.ReadStringIfPresent(u"Timeout"_s); timeout && (timeout->toInt(&ok), ok))
            Timeout = timeout->toInt();
        registry.CloseKey();
        return;
    }

    // Without the key everything held stays, host and user included.
    if (!registry.OpenKey(GetRegistryKey(), false))
        return;
    // A missing host or user reads as empty, not as the value held.
    Host.clear();
    User.clear();
    Settings().Load(*this, registry);
    // A password in the clear is only the fallback: "Pwd", read next, replaces it whenever
    // present, even when it cannot be decrypted. SaveToRegistry deletes the clear one.
    if (const auto plain = registry.ReadStringIfPresent(u"Password"_s))
        Password = *plain;
    // A value kept from an earlier load must not be written back over what this load finds.
    unreadablePwd_.clear();
    if (const auto stored = registry.ReadStringIfPresent(u"Pwd"_s)) {
        // A value that does not decrypt here (another machine, another name) is no password:
        // the login is asked rather than garbage sent.
        const auto password = session_->DecryptPassword(*stored, MachineKeyNumber());
        Password = password.value_or(QString());
        if (!password) {
            unreadablePwd_ = *stored;
            session_->Report(u"The stored password of the session \"%1\" cannot be read on this machine; it will be "
                             u"asked at login, and the stored value is kept."_s
                                 .arg(session_->Name));
        }
    }
    registry.CloseKey();
}

void TSConnection::SaveToRegistry(Registry &registry)
{
    if (!registry.OpenKey(GetRegistryKey(), true))
        return;
    Settings().Save(*this, registry);
    bool stored = false;
    // An empty password beside a kept value means that no new one was entered since the failed
    // load, so the value goes back unchanged. A newly entered password takes the next branch.
    if (MayStorePassword() && Password.isEmpty() && !unreadablePwd_.isEmpty()) {
        registry.WriteString(u"Pwd"_s, unreadablePwd_);
        stored = true;
    } else if (MayStorePassword()) {
        try {
            // Without the per-user secret the store would hold a password anyone can read.
            const quint64 keyNumber = MachineKeyNumber();
            // Thrown into the handler below, so a missing secret and a failed encryption are
            // reported alike and both fall back to the kept value.
            if (keyNumber == 0)
                throw EPasswordCipherError(u"the per-user secret is not available"_s);
            registry.WriteString(u"Pwd"_s, session_->EncryptPassword(Password, keyNumber));
            stored = true;
            // Given up only after the new password is written; until then it is the fallback.
            unreadablePwd_.clear();
        } catch (const EPasswordCipherError &e) {
            session_->Report(
                u"The password of the session \"%1\" is not stored: %2"_s.arg(session_->Name, e.Message()));
            if (!unreadablePwd_.isEmpty()) {
                registry.WriteString(u"Pwd"_s, unreadablePwd_);
                stored = true;
            }
        }
    } else {
        unreadablePwd_.clear(); // the user chose not to keep a password
    }
    // Covers a password that may not be stored and one that could not be encrypted with nothing
    // kept: an earlier "Pwd" must not outlive either.
    if (!stored)
        registry.DeleteValue(u"Pwd"_s);
    registry.DeleteValue(u"Password"_s);
    registry.CloseKey();
}

void TSConnection::LoadFromIni(const IniFile &file, const QString &section)
{
    Settings().Load(*this, file, section);
    Password = file.ReadString(section, u"Password"_s, Password);
    if (file.ValueExists(section, u"Pwd"_s)) {
        // Key number 0 matches SaveToIni and does not depend on the machine, so an exported file
        // can be read elsewhere.
        const auto password = session_->DecryptPassword(file.ReadString(section, u"Pwd"_s, QString()), 0);
        Password = password.value_or(QString());
        if (!password)
            session_->Report(
                u"The password of the session \"%1\" in the settings file cannot be read; it will be asked at login."_s
                    .arg(session_->Name));
    }
}

void TSConnection::LoadFromRegFile(const IniFile &file, const QString &section)
{
    Host = file.ReadString(section, Quoted(u"Host"_s), Host);
    User = file.ReadString(section, Quoted(u"User"_s), User);
    Password = UnscrambleOldPassword(file.ReadString(section, Quoted(u"Password"_s), QString()));
    SavePassword = !Password.isEmpty();
    if (file.ValueExists(section, Quoted(u"OnlyDBs"_s)))
        Database = file.ReadString(section, Quoted(u"OnlyDBs"_s), QString()).replace(u';', u',');
    bool ok = false;
    // A missing value gives an empty text, which is no number, so the port keeps its value; the
    // timeout below works the same way.
    const int port = file.ReadString(section, Quoted(u"Port"_s), QString()).trimmed().toInt(&ok);
    if (ok)
        Port = port;
    const int timeout = file.ReadString(section, Quoted(u"Timeout"_s), QString()).trimmed().toInt(&ok);
    if (ok)
        Timeout = timeout;
}

void TSConnection::SaveToIni(IniFile &file, const QString &section)
{
    Settings().Save(*this, file, section);
    // Key number 0 mixes in no secret: whoever has the file can read the password. So it is
    // exported only when both the session and the global setting allow stored passwords.
    // A password that could not be read is not exported as an empty one.
    if (MayStorePassword() && !(Password.isEmpty() && !unreadablePwd_.isEmpty()))
        file.WriteString(section, u"Pwd"_s, session_->EncryptPassword(Password, 0));
    else
        file.DeleteKey(section, u"Pwd"_s);
}

void TSConnection::SaveToXML(QDomElement &node)
{
    // The table has no row for the password, so this writes none; the loop after it removes those
    // the node already held, starting again from the first after each removal.
    Settings().SaveToXML(*this, [&node](const QString &path, const QString &text) { SetTextAt(node, path, text); });
    // The summary file is never read back: a password there would only be a copy to steal.
    for (QDomElement p = node.firstChildElement(u"password"_s); !p.isNull(); p = node.firstChildElement(u"password"_s))
        node.removeChild(p);
}

} // namespace vx
