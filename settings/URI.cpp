#include "settings/URI.h"

#include "access/Errors.h"

#include <QDir>
#include <QStringList>
#include <QUrl>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

const QString kPrefix = u"mysql://"_s;
const QString kViews[] = {u"objects"_s, u"browser"_s, u"editor"_s, u"tools"_s};

// Longest parts an address may have, in UTF-8 bytes.
constexpr qsizetype kMaxScheme = 31;
constexpr qsizetype kMaxHost = 255;
constexpr qsizetype kMaxUser = 127;
constexpr qsizetype kMaxPassword = 127;
constexpr qsizetype kMaxPath = 2047;
constexpr qsizetype kMaxExtra = 2047;

[[noreturn]] void CannotParse(const QString &text)
{
    throw EConvertError(u"%1 could not be parsed"_s.arg(text));
}

QString AsciiLower(const QString &text)
{
    QString result = text;
    for (QChar &c : result) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return result;
}

qsizetype IndexOfAny(const QString &text, QStringView characters, qsizetype from = 0)
{
    for (qsizetype i = from; i < text.size(); ++i) {
        if (characters.contains(text[i]))
            return i;
    }
    return -1;
}

bool ContainsAny(const QString &text, QStringView characters) { return IndexOfAny(text, characters) >= 0; }

// Leaves the URL's own delimiters and any "%" escapes alone, so segments escaped before survive;
// only characters that may not stand in a URL at all are escaped.
QString EscapeUnsafe(const QString &text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const QByteArray bytes = text.toUtf8();
    QString result;
    result.reserve(bytes.size());
    for (const char ch : bytes) {
        // char may be signed; without the cast a byte such as 0xC3 could be negative and kHex[byte
        // >> 4] would read before the table. As unsigned bytes, "é" (0xC3 0xA9) becomes "%C3%A9".
        const auto byte = static_cast<unsigned char>(ch);
        if (byte <= 0x20 || byte >= 0x7F || QByteArrayView("\"<>\\^`{|}").contains(ch)) {
            result += u'%';
            result += QLatin1Char(kHex[byte >> 4]);
            result += QLatin1Char(kHex[byte & 0x0F]);
        } else {
            result += QLatin1Char(ch);
        }
    }
    return result;
}

// Name of a "name=value" query line; empty optional for a line without "=".
std::optional<QString> LineName(const QString &line)
{
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0)
        return std::nullopt;
    return line.left(equals);
}

QStringList ParamLines(const QString &param)
{
    // An empty query or a lone "?" gives no lines. Splitting the empty rest would give one empty
    // line, and SetParam would then write "?&a=1".
    if (param.size() <= 1)
        return {};
    return param.mid(1).split(u'&');
}

} // namespace

TUURI::TUURI() { Clear(); }

TUURI::TUURI(const QString &address)
{
    Clear();
    if (!address.startsWith(kPrefix))
        return;
    const QString rest = address.mid(kPrefix.size());

    qsizetype end = IndexOfAny(rest, u"/?#");
    if (end < 0)
        end = rest.size();
    const QString authority = rest.left(end);
    const QString remainder = rest.mid(end);
    qsizetype queryStart = IndexOfAny(remainder, u"?#");
    if (queryStart < 0)
        queryStart = remainder.size();
    const QString path = remainder.left(queryStart);
    const QString extra = remainder.mid(queryStart);

    // The last "@" ends the user part, so a password may hold an "@".
    QString user;
    QString password;
    QString hostPort = authority;
    if (const qsizetype at = authority.lastIndexOf(u'@'); at >= 0) {
        const QString userInfo = authority.left(at);
        hostPort = authority.mid(at + 1);
        const qsizetype colon = userInfo.indexOf(u':');
        user = colon < 0 ? userInfo : userInfo.left(colon);
        password = colon < 0 ? QString() : userInfo.mid(colon + 1);
    }
    QString host = hostPort;
    QString portText;
    if (hostPort.startsWith(u'[')) { // a bracketed IPv6 literal holds ":" of its own
        const qsizetype close = hostPort.indexOf(u']');
        if (close < 0)
            CannotParse(address);
        host = hostPort.left(close + 1);
        const QString after = hostPort.mid(close + 1);
        if (!after.isEmpty() && !after.startsWith(u':'))
            CannotParse(address);
        // Drops the ":"; for "[::1]" alone the rest is empty and the default port stays. The host
        // keeps its brackets, by which GetAddress tells its colons from the one before a port.
        portText = after.mid(1);
    } else if (const qsizetype colon = hostPort.lastIndexOf(u':'); colon >= 0) {
        host = hostPort.left(colon);
        portText = hostPort.mid(colon + 1);
    }
    quint16 port = 3306;
    if (!portText.isEmpty()) {
        // At most five ASCII digits keep toUInt from overflowing and rule out signs and spaces.
        // "65536" passes this test and fails the range check below; 0 is refused too, while "db:"
        // with nothing behind the colon gets 3306.
        bool ok = portText.size() <= 5;
        for (const QChar c : portText)
            ok = ok && c >= u'0' && c <= u'9';
        const uint number = ok ? portText.toUInt() : 0;
        if (number == 0 || number > 65535)
            CannotParse(address);
        port = quint16(number);
    }
    if (host.toUtf8().size() > kMaxHost || user.toUtf8().size() > kMaxUser ||
        password.toUtf8().size() > kMaxPassword || path.toUtf8().size() > kMaxPath ||
        extra.toUtf8().size() > kMaxExtra)
        CannotParse(address);

    Scheme = u"mysql"_s;
    Username = user;
    Password = password;
    Host = host;
    Port = port;
    SetPath(path.isEmpty() ? u"/"_s : path);
    Param = extra;
}

void TUURI::Clear()
{
    Scheme = u"mysql"_s;
    Username.clear();
    Password.clear();
    Host.clear();
    Port = 0;
    Path = u"/"_s;
    Param.clear();
}

// The refused characters mirror the constructor's split. A user name may hold "@", because the
// last one is taken there, but no ":", since the first one ends the name; a password may hold
// both. An unbracketed host with ":" would have its tail read as a port. The error text leaves the
// password out.
QString TUURI::GetAddress() const
{
    // Parts that would move the host or the path of the composed address are refused: the
    // text would name another server or object.
    if (ContainsAny(Username, u":/?#") || ContainsAny(Password, u"/?#") || ContainsAny(Host, u"@/?#") ||
        (!Host.startsWith(u'[') && Host.contains(u':')) || ContainsAny(Scheme, u":/?#@") ||
        Scheme.toUtf8().size() > kMaxScheme)
        CannotParse(Scheme + u"://"_s + Username + u'@' + Host);

    QString result = Scheme + u"://"_s;
    if (!Username.isEmpty()) {
        result += Username;
        if (!Password.isEmpty())
            result += u':' + Password;
        result += u'@';
    }
    result += Host;
    if (Port != 0)
        result += u':' + QString::number(Port);
    // Path can lack its leading "/", as SetPath keeps such text; host "db" and path "shop" would
    // then run together as "dbshop".
    if (!Path.startsWith(u'/'))
        result += u'/';
    result += EscapeUnsafe(Path) + EscapeUnsafe(Param);
    return result;
}

QByteArray TUURI::Escape(const QString &text) const
{
    // Everything but the unreserved characters of RFC 3986.
    return text.toUtf8().toPercentEncoding();
}

QString TUURI::Unescape(const QByteArray &text) const
{
    // A "%" without two hexadecimal digits behind it stays as it is (Qt's own decoder would
    // turn "%zz" into some byte).
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    // Bytes are gathered first and decoded together, because one character may span several
    // escapes: "%C3%A9" is a single "é".
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // For "%2F" the digits give 2 * 16 + 15 = 47, which is "/". A "%4" at the end of the text
        // is copied as it stands.
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            bytes.append(char(hex(text[i + 1]) * 16 + hex(text[i + 2])));
            i += 2;
        } else {
            bytes.append(text[i]);
        }
    }
    return QString::fromUtf8(bytes);
}

void TUURI::SetScheme(const QString &scheme) { Scheme = AsciiLower(scheme); }

// Keeps the path as written and derives the other three from it. "/objects/shop/items/" gives view
// "objects", database "shop" and table "items"; "/shop/items" gives database "shop" and no table.
void TUURI::SetPath(const QString &path)
{
    Path = path;
    View.clear();
    for (const QString &view : kViews) {
        // A whole segment must match, so "/toolsets/" is a database and not the view "tools".
        if (Path == u'/' + view || Path.startsWith(u'/' + view + u'/')) {
            View = view;
            break;
        }
    }
    Database.clear();
    Table.clear();
    if (!Path.startsWith(u'/'))
        return;
    QString rest = Path.mid(1);
    if (!View.isEmpty()) {
        rest.remove(0, View.size());
        if (rest.startsWith(u'/'))
            rest.remove(0, 1);
    }
    QString database;
    QString table;
    if (const qsizetype slash = rest.indexOf(u'/'); slash >= 0) {
        database = rest.left(slash);
        const QString after = rest.mid(slash + 1);
        // A table segment counts only when a "/" follows it.
        if (const qsizetype next = after.indexOf(u'/'); next >= 0)
            table = after.left(next);
    } else {
        database = rest;
    }
    // Unescaped only after the split, so an escaped "/" stays inside its name: "/a%2Fb/" gives the
    // database "a/b".
    Database = Unescape(database.toUtf8());
    Table = Unescape(table.toUtf8());
}

// The path is made again from View, Database and Table rather than cut by the lengths of the
// old segments, which goes wrong for a path such as "/db" that lacks its closing "/".
void TUURI::RebuildPath()
{
    QString path = u"/"_s;
    if (!View.isEmpty())
        path += View + u'/';
    // A table without a database is left out, since written alone it would be read back as a
    // database. Each segment gets a closing "/", which SetPath needs to recognise a table.
    if (!Database.isEmpty()) {
        path += QString::fromLatin1(Escape(Database)) + u'/';
        if (!Table.isEmpty())
            path += QString::fromLatin1(Escape(Table)) + u'/';
    }
    Path = path;
}

void TUURI::SetView(const QString &view)
{
    View = AsciiLower(view);
    RebuildPath();
}

void TUURI::SetDatabase(const QString &name)
{
    Database = name;
    if (Database.isEmpty())
        Table.clear(); // a table lives in a database
    RebuildPath();
}

void TUURI::SetTable(const QString &name)
{
    Table = name;
    RebuildPath();
}

std::optional<QString> TUURI::GetParam(const QString &name) const
{
    const QStringList lines = ParamLines(Param);
    for (const QString &line : lines) {
        const std::optional<QString> lineName = LineName(line);
        if (!lineName || lineName->compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const QString value = line.mid(lineName->size() + 1);
        if (!value.isEmpty())
            return Unescape(value.toUtf8());
        // The first line with the name decides; a later duplicate is not looked at. For "?A=&a=1"
        // and the name "a" the search ends here, and the case-sensitive test below finds no "a=",
        // so the result is absent.
        break;
    }
    if (lines.contains(name + u'='))
        return QString(u""_s);
    return std::nullopt;
}

void TUURI::SetParam(const QString &name, const QString &value)
{
    // Works on the first matching line, the one GetParam reads. With "?a=1&b=2", setting "A" to "x
    // y" gives "?A=x%20y&b=2"; an empty value would leave "?b=2".
    QStringList lines = ParamLines(Param);
    qsizetype index = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::optional<QString> lineName = LineName(lines[i]);
        if (lineName && lineName->compare(name, Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    }
    if (value.isEmpty()) {
        if (index >= 0)
            lines.removeAt(index);
    } else {
        const QString line = name + u'=' + QString::fromLatin1(Escape(value));
        if (index >= 0)
            lines[index] = line;
        else
            lines.append(line);
    }
    const QString joined = lines.join(u'&').trimmed();
    Param = joined.isEmpty() ? QString() : u'?' + joined;
}

// Zero becomes the text "0", so a number never removes the parameter.
void TUURI::SetParam(const QString &name, qint64 value) { SetParam(name, QString::number(value)); }

QString FilenameToURL(const QString &path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        CannotParse(path);
    return QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded());
}

QString URLToFilename(const QString &url)
{
    QUrl parsed(url, QUrl::TolerantMode);
    if (!parsed.isValid() || !parsed.isLocalFile())
        CannotParse(url);
    if (parsed.host().compare(u"localhost"_s, Qt::CaseInsensitive) == 0)
        parsed.setHost(QString());
    // toLocalFile would turn another host into a "//host/..." path, which passes the absolute test
    // below.
    if (!parsed.host().isEmpty())
        CannotParse(url);
    const QString fileName = parsed.toLocalFile();
    if (fileName.isEmpty() || !QDir::isAbsolutePath(fileName))
        CannotParse(url);
    return fileName;
}

} // namespace vx
