/*
 * Turns lists of name parts into one clipboard string and back, and finds a free name for a pasted
 * copy. JoinItems escapes the parts and joins them; SplitItems undoes this in a single pass, and
 * FitParts then brings an item to the number of parts its format has. Nothing is kept between
 * calls, and the text itself does not tell its format, so the caller has to know it.
 */
#include "app/navigator/ObjectClipboard.h"

#include "app/base/ActionEnabling.h"
#include "app/base/ObjectKinds.h"

namespace vx::objclip {

using namespace Qt::StringLiterals;

namespace {

QString Escape(const QString &part)
{
    QString result;
    result.reserve(part.size());
    for (const QChar c : part) {
        // The backslash is escaped as well; otherwise a name that ends in one would take away the
        // meaning of the separator after it.
        if (c == u'\\' || c == u'.' || c == u',')
            result += u'\\';
        result += c;
    }
    return result;
}

// %1 and %2 in one pass, so a name holding "%2" stays as it is.
QString Fill(const QString &text, const QString &name, int number)
{
    // With "%1 copy (%2)", the name "t" and the number 3 the result is "t copy (3)". A "%" before
    // any other character is copied unchanged.
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'%' && i + 1 < text.size() && (text[i + 1] == u'1' || text[i + 1] == u'2')) {
            result += text[i + 1] == u'1' ? name : QString::number(number);
            ++i;
        } else {
            result += text[i];
        }
    }
    return result;
}

} // namespace

int FormatOfKind(int k)
{
    switch (k) {
    case kind::Database:
        return clipformat::Databases;
    case kind::Table:
        return clipformat::Tables;
    case kind::Procedure:
        return clipformat::Procedures;
    case kind::Function:
        return clipformat::Functions;
    case kind::Field:
    case kind::SystemViewField:
        return clipformat::Fields;
    case kind::HostItem:
        return clipformat::Hosts;
    case kind::UserItem:
        return clipformat::Users;
    default:
        return 0;
    }
}

int PartCount(int format)
{
    switch (format) {
    case clipformat::Databases:
    case clipformat::Hosts:
    case clipformat::Users:
        return 2;
    case clipformat::Fields:
        return 4;
    default:
        // Session, database and name, as tables, procedures and functions have them.
        return 3;
    }
}

QString ItemText(const QStringList &parts)
{
    QStringList escaped;
    for (const QString &part : parts)
        escaped.append(Escape(part));
    return escaped.join(u'.');
}

QString JoinItems(const QList<QStringList> &items)
{
    QStringList texts;
    for (const QStringList &parts : items)
        texts.append(ItemText(parts));
    return texts.join(u',');
}

QList<QStringList> SplitItems(const QString &text)
{
    QList<QStringList> items;
    QStringList parts;
    QString part;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // The character after a backslash is taken as it is, whichever it is. A backslash at the
        // very end has nothing to escape and stays in the part.
        if (c == u'\\' && i + 1 < text.size()) {
            part += text[++i];
        } else if (c == u'.') {
            parts.append(part);
            part.clear();
        } else if (c == u',') {
            parts.append(part);
            items.append(parts);
            parts.clear();
            part.clear();
        } else {
            part += c;
        }
    }
    // No separator follows the last item, so it is closed here. Empty text therefore gives one
    // item with one empty part, not an empty list.
    parts.append(part);
    items.append(parts);
    return items;
}

QStringList FitParts(const QStringList &parts, int format)
{
    const int count = PartCount(format);
    QStringList result = parts.mid(0, count);
    while (result.size() < count)
        result.append(QString());
    // With a count of 2 the parts "s", "a", "b" become "s" and "a.b", so a database name with an
    // unescaped dot comes back whole.
    if (parts.size() > count)
        result.last() = parts.mid(count - 1).join(u'.');
    return result;
}

QString FreeName(const QString &name, const std::function<bool(const QString &)> &taken, const QString &copyText,
                 const QString &copyNumberText, bool lowerCase)
{
    QString result = name;
    // The bound only ends a lookup that finds every name taken.
    for (int retry = 1; retry < 100000 && taken(result); ++retry) {
        // Each attempt starts from the original name, not from the previous attempt. If "orders"
        // and "orders_copy" are taken, the texts "%1 copy" and "%1 copy (%2)" lead to
        // "orders_copy_(2)". A name that is free at once skips this step and keeps its blanks and
        // its case.
        result = retry == 1 ? Fill(copyText, name, retry) : Fill(copyNumberText, name, retry);
        result.replace(u' ', u'_');
        if (lowerCase)
            result = result.toLower();
    }
    return result;
}

} // namespace vx::objclip
