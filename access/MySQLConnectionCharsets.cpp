// The connection's character sets and code pages, and the quoting that follows them.

#include "access/MySQLConnection.h"

#include "access/CodePage.h"
#include "access/Collations.h"
#include "access/Errors.h"
#include "access/MySQLDataSet.h"
#include "access/SQLUtils.h"
#include "access/MySQLConnectionRules.h"
#include "access/ScopeExit.h"
#include "access/tunnel/TunnelProvider.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <thread>
#include <utility>

namespace vx {

namespace {

// MySQL names whose code page the character set database knows by another name.
struct CharsetAlias {
    const char *mysqlName;
    const char *lookupName; // empty: the MySQL name itself
};
constexpr CharsetAlias CharsetAliases[] = {
    {"utf7", "utf-7"},       {"utf8", "utf-8"},          {"czech", "latin2"},
    {"dec8", ""},            {"dos", ""},                {"german1", "latin1"},
    {"hp8", ""},             {"koi8_ru", "koi8-ru"},     {"swe7", ""},
    {"usa7", "ascii"},       {"ujis", ""},               {"sjis", "csShiftJIS"},
    {"cp1251", "x-cp1251"},  {"danish", "latin1"},       {"win1251", "windows-1251"},
    {"tis620", ""},          {"euc_kr", "euc-kr"},       {"estonia", "latin7"},
    {"hungarian", "latin2"}, {"koi8_ukr", "koi8-r"},     {"win1251ukr", "x-cp1251"},
    {"win1250", "windows-1250"}, {"croat", "latin2"},    {"cp1257", "windows-1257"},
    {"latin1_de", "latin1"},
};

} // namespace

quint16 MySQLCharsetToCodePage(const QString &name)
{
    if (name == QLatin1String("utf8") || name == QLatin1String("utf8mb3") || name == QLatin1String("utf8mb4"))
        return CP_UTF8;
    if (name == QLatin1String("utf7"))
        return CP_UTF7;
    QString lookup = name;
    for (const auto &alias : CharsetAliases) // the last matching row counts
        if (name == QLatin1String(alias.mysqlName))
            lookup = *alias.lookupName ? QString::fromLatin1(alias.lookupName) : name;
    if (lookup.isEmpty())
        return 0;
    return quint16(CodePage::MimeCharsetToCodePage(lookup));
}

void TMySQLConnection::SetConnectCharset(const TConnectCharset &charset)
{
    connectCharset_ = charset;
    if (!Connected())
        charset_.clear(); // the next connect is a fresh one
}

QString TMySQLConnection::LibraryCharset() const
{
    MYSQL *mysql = GetHandle();
    if (!lib_ || !lib_->mysql_character_set_name || !mysql)
        return QString();
    const QString name = CodePage::DecodeProviderText(lib_->mysql_character_set_name(mysql));
    const qsizetype underscore = name.indexOf(QLatin1Char('_'));
    return underscore < 0 ? name : name.left(underscore);
}

void TMySQLConnection::SetCharset(const QString &name)
{
    if (name.isEmpty() || name.compare(charset_, Qt::CaseInsensitive) == 0 || !Connected())
        return;
    // The name goes into a statement unquoted.
    if (!IsValidCharsetName(name))
        throw EMySQLError(QStringLiteral("\"%1\" is not a valid character set name").arg(name), 1115, this);
    // Without a session the provider sends the set with every request (below).
    if (ServerVersion >= 40101 && Capabilities().Session) {
        const QString sql = QStringLiteral("SET NAMES ") + name + QLatin1Char(';');
        if (lib_->mysql_set_character_set) {
            // The client library's escaper follows the character set only when it is told.
            WriteMonitor(sql, ttQuery);
            const QByteArray latin = name.toLatin1();
            if (CallOnWorker([latin](const TMySQLLibrary &lib, MYSQL *mysql) {
                    return lib.mysql_set_character_set(mysql, latin.constData());
                }) != 0) {
                execution_.ErrorSQL = sql;
                RaiseFromHandle();
            }
        } else {
            ExecuteSQL(sql);
        }
    }
    charset_ = name;
    codePage_ = CharsetToCodePage(name);
    if (libraryType_ == ltPHP && lib_->mysql_options)
        lib_->mysql_options(GetHandle(), MYSQL_OPT_TUNNEL_CHARSET, LibEncode(name).constData());
}

bool TMySQLConnection::AddCharset(const QString &name, int number, int maxLen)
{
    for (const auto &translation : Translations)
        if (translation.Number == number)
            return false;
    Translations.push_back({name, quint16(number), MySQLCharsetToCodePage(name), quint8(maxLen)});
    return true;
}

quint16 TMySQLConnection::CharsetToCodePage(const QString &name) const
{
    // Compared in place: a copy of every name per look-up costs more than the look-up.
    for (auto it = Translations.rbegin(); it != Translations.rend(); ++it)
        if (it->Name.size() == name.size() && it->Name.compare(name, Qt::CaseInsensitive) == 0)
            return it->CodePage;
    // A bare connection registers no character sets; its texts must still use the right one.
    return MySQLCharsetToCodePage(name.toLower());
}

// Numbers not registered fall back to the collations the program knows, so that a bare
// connection still decodes its columns right.
quint16 TMySQLConnection::CharsetNrToCodePage(int number) const
{
    for (auto it = Translations.rbegin(); it != Translations.rend(); ++it)
        if (it->Number == number)
            return it->CodePage;
    if (const auto *collation = FindCollation(number))
        return MySQLCharsetToCodePage(QString::fromLatin1(collation->Charset));
    return 0;
}

quint8 TMySQLConnection::CharsetNrToMaxLen(int number) const
{
    for (auto it = Translations.rbegin(); it != Translations.rend(); ++it)
        if (it->Number == number)
            return it->MaxLen;
    if (const auto *collation = FindCollation(number))
        return quint8(collation->MaxLen);
    return 1;
}

QString TMySQLConnection::EscapeIdentifier(const QString &name) const
{
    return EscapeIdentifierCP(name, codePage_);
}

QString TMySQLConnection::EscapeIdentifierCP(const QString &name, unsigned int codePage) const
{
    // Through the code page and back: a name the wire cannot carry is refused here.
    const QString wireName = CodePage::Decode(CodePage::Encode(name, codePage), codePage);
    QString doubled = wireName;
    doubled.replace(IdentifierQuoter, QString(2, IdentifierQuoter));
    return IdentifierQuoter + doubled + IdentifierQuoter;
}

QString TMySQLConnection::EscapeString(const QString &text) const
{
    return EscapeStringCP(text, codePage_);
}

QString TMySQLConnection::EscapeStringCP(const QString &text, unsigned int codePage) const
{
    if (!lib_ || !GetHandle() || !lib_->mysql_real_escape_string)
        throw EDatabaseError(QStringLiteral("A value can be quoted only on an open connection"));
    const QByteArray bytes = CodePage::Encode(text, codePage);
    QByteArray escaped(bytes.size() * 2 + 1, Qt::Uninitialized);
    const unsigned long written =
        lib_->mysql_real_escape_string(GetHandle(), escaped.data(), bytes.constData(), bytes.size());
    return QLatin1Char('\'') + CodePage::Decode(QByteArrayView(escaped.constData(), qsizetype(written)), codePage)
        + QLatin1Char('\'');
}

QString TMySQLConnection::UnescapeIdentifier(const QString &text) const
{
    QString result = text.trimmed();
    if (result.size() >= 2 && result.front() == IdentifierQuoter && result.back() == IdentifierQuoter) {
        result = result.mid(1, result.size() - 2);
        result.replace(QString(2, IdentifierQuoter), QString(IdentifierQuoter));
    }
    result.replace(QLatin1String("\\_"), QLatin1String("_"));
    return result;
}

QString TMySQLConnection::UnescapeString(const QString &text) const
{
    if (text.size() > 1 && text.front() == QLatin1Char('\'') && text.back() == QLatin1Char('\''))
        return text.mid(1, text.size() - 2);
    return text;
}

} // namespace vx
