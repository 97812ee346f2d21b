/*
 * Builds the text for the error box. The overload for exceptions reads the number and the
 * connection's details out of an EMySQLError and passes them to the overload for numbers, which
 * picks a language text and lets Fill put the values in. Before an address is used, its login part
 * is cut out, and the same part is removed from the message too. Nothing here keeps state, so a
 * result depends only on the arguments and the language texts.
 */
#include "app/mainwindow/ErrorTexts.h"

#include "access/Errors.h"
#include "access/MySQLConnection.h"

#include <QUrl>

#include <cstddef>
#include <initializer_list>

namespace vx {

namespace {

// One pass, so a message that holds "%2" itself stays as it is.
QString Fill(const QString &pattern, std::initializer_list<QString> values)
{
    QString result;
    result.reserve(pattern.size());
    // The digit after "%" selects the value: with two values, "%1" takes the first, while "%3"
    // gives index 2, which is out of range and stays in the text as written. A "%" at the very end
    // is copied too.
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'%' && i + 1 < pattern.size() && pattern[i + 1] >= u'1' && pattern[i + 1] <= u'9') {
            const auto index = std::size_t(pattern[i + 1].unicode() - u'1');
            if (index < values.size()) {
                result += values.begin()[index];
                ++i;
                continue;
            }
        }
        result += c;
    }
    return result;
}

// The "user:password@" of an URL, cut out textually; empty when there is none.
QString UserInfoPart(const QString &address)
{
    const qsizetype schemeEnd = address.indexOf(u"://");
    if (schemeEnd < 0)
        return {};
    const qsizetype start = schemeEnd + 3;
    qsizetype end = address.size();
    for (const QChar stop : {u'/', u'?', u'#'})
        if (const qsizetype at = address.indexOf(stop, start); at >= 0 && at < end)
            end = at;
    const qsizetype at = address.lastIndexOf(u'@', end - 1);
    return at >= start ? address.mid(start, at + 1 - start) : QString();
}

} // namespace

QString AddressWithoutUserInfo(const QString &address)
{
    const QString userInfo = UserInfoPart(address);
    if (userInfo.isEmpty())
        return address;
    const QUrl url(address, QUrl::TolerantMode);
    if (url.isValid()) {
        const QString shown = url.toString(QUrl::RemoveUserInfo);
        // An "@" may remain in the path even after QUrl dropped the login; such an address goes to
        // the textual cut below.
        if (!shown.contains(u'@'))
            return shown;
    }
    // Not an address QUrl takes apart cleanly: cut the part out as written.
    QString shown = address;
    return shown.remove(shown.indexOf(userInfo), userInfo.size());
}

QString ErrorBoxText(int errorNumber, const QString &message, const QString &host, quint16 port,
                     const QString &libraryName, const QString &programFolder, const TLanguageText &text)
{
    const QString library = AddressWithoutUserInfo(libraryName);
    // The tunnel may have named its own address in the message.
    QString said = message;
    if (const QString userInfo = UserInfoPart(libraryName); !userInfo.isEmpty())
        said.remove(userInfo);
    const QString twoBreaks = QStringLiteral("\n\n");
    switch (errorNumber) {
    case 1044:
        return Fill(text(165), {QString::number(errorNumber), said}) + twoBreaks + text(497);
    case 1045:
        return Fill(text(165), {QString::number(errorNumber), said}) + twoBreaks + text(496);
    case 1126:
        return Fill(text(570), {library, programFolder});
    case 2002: // what libmariadb says where older libraries said 2003
    case 2003:
    case 2006:
        // The port is named only when it is not MySQL's default: host "db" gives "db" at 3306 and
        // "db:3307" at 3307.
        return Fill(text(495), {port == 3306 ? host : host + u':' + QString::number(port)});
    case 2004:
        return said;
    case 2005:
        return Fill(text(706), {host});
    case 2008:
        return text(733);
    case 2013:
        return Fill(text(806), {host});
    case 2200:
        return said + QStringLiteral("  (") + library + u')';
    case 2201:
        return Fill(text(659), {library});
    case 2203:
        return text(651) + QStringLiteral("  (") + library + QStringLiteral("):") + said;
    default:
        return Fill(text(165), {QString::number(errorNumber), said});
    }
}

QString ErrorBoxText(const std::exception &error, const QString &programFolder, const TLanguageText &text)
{
    const QString message = QString::fromUtf8(error.what());
    const auto *mysql = dynamic_cast<const EMySQLError *>(&error);
    if (!mysql || mysql->ErrorCode == 0)
        return message; // no number to name
    QString host, libraryName;
    quint16 port = 3306;
    // The cast gives null when the connection is gone or is of another class. Host and library
    // then stay empty and the port stays 3306, so no port is added to the text.
    if (const auto *connection = qobject_cast<const TMySQLConnection *>(mysql->Connection.data())) {
        host = connection->Host;
        port = connection->Port;
        libraryName = connection->LibraryName;
    }
    return ErrorBoxText(mysql->ErrorCode, message, host, port, libraryName, programFolder, text);
}

} // namespace vx
