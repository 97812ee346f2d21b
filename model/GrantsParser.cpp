#include "model/GrantsParser.h"

#include "access/Errors.h"
#include "model/UserData.h"

#include <QStringList>
#include <QStringView>

#include <vector>

namespace vx {

namespace {

enum class TKind : quint8 { Word, Name, String, Symbol };

struct TToken {
    TKind Kind;
    qsizetype Begin, End;
    // A name's or string's content; a word or symbol as written.
    QString Value;
};

bool IsWordChar(QChar c) { return c.unicode() >= 0x80 || c.isLetterOrNumber() || c == u'_' || c == u'$'; }

QChar Escaped(QChar c)
{
    switch (c.unicode()) {
    case u'n': return u'\n';
    case u't': return u'\t';
    case u'r': return u'\r';
    case u'0': return u'\0';
    case u'b': return u'\b';
    case u'Z': return QChar(0x1A);
    default: return c;
    }
}

// The content of the quoted text at I, I moved behind it (to the end when it stays open). A
// doubled quote stands for one; in strings a backslash escapes too.
QString Quoted(QStringView s, qsizetype &i)
{
    const QChar quote = s[i++];
    const bool backslash = quote == u'\'';
    QString value;
    while (i < s.size()) {
        const QChar c = s[i];
        if (backslash && c == u'\\' && i + 1 < s.size()) {
            value += Escaped(s[i + 1]);
            i += 2;
        } else if (c == quote && i + 1 < s.size() && s[i + 1] == quote) {
            value += quote;
            i += 2;
        } else if (c == quote) {
            ++i;
            return value;
        } else {
            value += c;
            ++i;
        }
    }
    return value;
}

std::vector<TToken> Tokens(QStringView s)
{
    std::vector<TToken> tokens;
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        const qsizetype begin = i;
        if (c.unicode() <= 0x20 || c.isSpace()) {
            ++i;
        } else if (c == u'\'' || c == u'`' || c == u'"') {
            QString value = Quoted(s, i);
            tokens.push_back({c == u'\'' ? TKind::String : TKind::Name, begin, i, std::move(value)});
        } else if (IsWordChar(c)) {
            // A number may hold one decimal point (MAX_STATEMENT_TIME 1.500000).
            bool digits = c.isDigit(), point = false;
            while (i < s.size() &&
                   (IsWordChar(s[i]) || (digits && !point && s[i] == u'.' && i + 1 < s.size() && s[i + 1].isDigit()))) {
                point = point || s[i] == u'.';
                digits = digits && (s[i].isDigit() || s[i] == u'.');
                ++i;
            }
            tokens.push_back({TKind::Word, begin, i, s.mid(begin, i - begin).toString()});
        } else {
            ++i;
            tokens.push_back({TKind::Symbol, begin, i, QString(c)});
        }
    }
    return tokens;
}

// One privilege of the list, with the columns it is given on (none: the whole object).
struct TItem {
    QString Name;
    QStringList Columns;
};

class TGrantReader {
public:
    TGrantReader(QStringView text, const TToken *first, const TToken *last, int serverVersion)
        : text_(text), t_(first), n_(last - first), version_(serverVersion)
    {}

    // False when the statement is no grant of privileges to a user at a host on a global,
    // database or table level.
    bool Read()
    {
        if (!IsWord(0, u"GRANT"))
            return false;
        qsizetype i = 1;
        if (!ReadItems(i) || !ReadObject(i) || !ReadAccount(i))
            return false;
        while (i < n_) {
            if (IsWord(i, u"IDENTIFIED")) {
                if (!ReadIdentified(++i))
                    return false;
            } else if (IsWord(i, u"WITH")) {
                ReadWith(++i);
            } else {
                // REQUIRE SSL and whatever else a server adds: kept as written.
                const qsizetype from = i++;
                while (i < n_ && !IsWord(i, u"IDENTIFIED") && !IsWord(i, u"WITH"))
                    ++i;
                options_.append(Raw(from, i));
            }
        }
        return true;
    }

    // The rights of the statement, one per column and one for the whole object when a
    // privilege is given on it; false when one of them was there already.
    bool AddTo(TCUserData &data) const
    {
        QStringList columns;
        for (const TItem &item : items_)
            for (const QString &column : item.Columns.isEmpty() ? QStringList{QString()} : item.Columns)
                if (!columns.contains(column))
                    columns.append(column);
        // GRANT OPTION belongs to the whole object, also where only columns are given.
        if (columns.isEmpty() || (grantOption_ && !columns.contains(QString())))
            columns.prepend(QString());

        bool all = true;
        for (const QString &column : columns) {
            TCUserRight right;
            right.Host = host_ == u"%" ? QString() : host_;
            right.Database = database_;
            right.Table = table_;
            right.Field = column;
            for (const TItem &item : items_)
                if (item.Columns.isEmpty() ? column.isEmpty() : item.Columns.contains(column))
                    SetPrivilege(right, item.Name);
            right.Privileges[prGrantOption] = grantOption_ && column.isEmpty();
            right.PasswordHash = hash_;
            right.Plugin = plugin_;
            right.AuthString = authString_;
            right.MaxQueries = maxQueries_;
            right.MaxUpdates = maxUpdates_;
            right.MaxConnections = maxConnections_;
            right.MaxUserConnections = maxUserConnections_;
            right.OtherOptions = options_;
            all = data.Rights->AddRight(right) && all;
        }
        data.Name = user_;
        if ((host_.isEmpty() || host_ == u"%") && !hash_.isEmpty())
            data.PasswordHash = hash_;
        return all;
    }

private:
    bool IsWord(qsizetype i, QStringView word) const
    {
        return i < n_ && t_[i].Kind == TKind::Word && t_[i].Value.compare(word, Qt::CaseInsensitive) == 0;
    }
    bool IsSymbol(qsizetype i, char16_t c) const
    {
        return i < n_ && t_[i].Kind == TKind::Symbol && t_[i].Value.front() == c;
    }
    // A user, host, object or plugin name in any quoting, or bare.
    bool IsName(qsizetype i) const { return i < n_ && t_[i].Kind != TKind::Symbol; }
    QString Raw(qsizetype from, qsizetype to) const
    {
        return text_.mid(t_[from].Begin, t_[to - 1].End - t_[from].Begin).toString();
    }

    // Privileges up to ON, each one or more words, maybe with a column list.
    bool ReadItems(qsizetype &i)
    {
        while (true) {
            TItem item;
            QStringList words;
            while (i < n_ && t_[i].Kind == TKind::Word && !IsWord(i, u"ON") && !IsWord(i, u"TO"))
                words.append(t_[i++].Value.toUpper());
            if (words.isEmpty())
                return false; // a role granted (GRANT `r` TO ...), or nothing readable
            item.Name = words.join(u' ');
            if (item.Name == u"PROXY")
                return false;
            if (IsSymbol(i, u'(')) {
                for (++i; i < n_ && !IsSymbol(i, u')'); ++i)
                    if (!IsSymbol(i, u','))
                        item.Columns.append(t_[i].Value);
                if (!IsSymbol(i++, u')') || item.Columns.isEmpty())
                    return false;
            }
            items_.push_back(item);
            if (IsSymbol(i, u',')) {
                ++i;
                continue;
            }
            if (!IsWord(i, u"ON"))
                return false;
            ++i;
            return true;
        }
    }

    // *.*, db.*, db.table, TABLE db.table; routines are left to OtherGrants.
    bool ReadObject(qsizetype &i)
    {
        if (IsWord(i, u"TABLE"))
            ++i;
        const auto part = [&](QString &value) {
            if (IsSymbol(i, u'*')) {
                value.clear();
            } else if (IsName(i) && !IsWord(i, u"TO")) {
                value = t_[i].Value;
            } else {
                return false;
            }
            ++i;
            return true;
        };
        if (!part(database_))
            return false;
        if (IsSymbol(i, u'.')) {
            ++i;
            if (!part(table_))
                return false;
        } else if (!database_.isEmpty()) {
            return false; // a routine (PROCEDURE `db`.`p`) or an object of the current database
        }
        return IsWord(i++, u"TO");
    }

    // user@host; an account without host is a role or PUBLIC.
    bool ReadAccount(qsizetype &i)
    {
        if (!IsName(i) || !IsSymbol(i + 1, u'@') || !IsName(i + 2))
            return false;
        user_ = t_[i].Value;
        host_ = t_[i + 2].Value;
        i += 3;
        return true;
    }

    // BY [PASSWORD] 'hash', or VIA (WITH) plugin [USING (AS) 'string'] [OR ...].
    bool ReadIdentified(qsizetype &i)
    {
        if (IsWord(i, u"BY")) {
            ++i;
            if (IsWord(i, u"PASSWORD") && !IsSymbol(i + 1, u'('))
                ++i;
            if (i >= n_ || t_[i].Kind != TKind::String)
                return false;
            hash_ = t_[i++].Value;
            return true;
        }
        if (!IsWord(i, u"VIA") && !IsWord(i, u"WITH"))
            return false;
        ++i;
        if (!IsName(i))
            return false;
        plugin_ = t_[i++].Value;
        if ((IsWord(i, u"USING") || IsWord(i, u"AS")) && i + 1 < n_ && t_[i + 1].Kind == TKind::String) {
            authString_ = t_[i + 1].Value;
            i += 2;
        }
        // Further ways to authenticate, as written.
        if (IsWord(i, u"OR")) {
            const qsizetype from = i;
            while (i < n_ && !IsWord(i, u"WITH") && !IsWord(i, u"REQUIRE"))
                ++i;
            options_.append(Raw(from, i));
        }
        return true;
    }

    void ReadWith(qsizetype &i)
    {
        while (i < n_) {
            if (IsWord(i, u"GRANT") && IsWord(i + 1, u"OPTION")) {
                grantOption_ = true;
                i += 2;
            } else if (const int limit = Limit(i); limit >= 0) {
                ++i;
                QString number;
                if (IsSymbol(i, u'-'))
                    number = t_[i++].Value;
                if (i < n_)
                    number += t_[i++].Value;
                SetLimit(limit, number);
            } else {
                const qsizetype from = i++;
                while (i < n_ && Limit(i) < 0 && !(IsWord(i, u"GRANT") && IsWord(i + 1, u"OPTION")))
                    ++i;
                options_.append(Raw(from, i));
            }
        }
    }

    // The limit keyword at I: 0 to 3 in the order of the fields, -1 for none.
    int Limit(qsizetype i) const
    {
        static const char16_t *const keywords[] = {u"MAX_QUERIES_PER_HOUR", u"MAX_UPDATES_PER_HOUR",
                                                   u"MAX_CONNECTIONS_PER_HOUR", u"MAX_USER_CONNECTIONS"};
        for (int k = 0; k < 4; ++k)
            if (IsWord(i, keywords[k]))
                return k;
        return -1;
    }

    // The hourly limits are unsigned 64-bit numbers on the server; MAX_USER_CONNECTIONS is signed.
    void SetLimit(int limit, const QString &number)
    {
        bool ok = false;
        if (limit == 3) {
            maxUserConnections_ = number.toLongLong(&ok);
        } else {
            const quint64 value = number.toULongLong(&ok);
            (limit == 0 ? maxQueries_ : limit == 1 ? maxUpdates_ : maxConnections_) = value;
        }
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(number));
    }

    void SetPrivilege(TCUserRight &right, const QString &name) const
    {
        if (name == u"USAGE")
            return;
        const TCPrivilegeScope scope = right.Database.isEmpty() ? psGlobal
                                       : right.Table.isEmpty()  ? psDatabase
                                       : right.Field.isEmpty()  ? psTable
                                                                : psColumn;
        if (name == u"ALL PRIVILEGES" || name == u"ALL") {
            // Only what the object's scope takes; ALL itself stands for the rest.
            for (int p = 0; p < PrivilegeCount; ++p)
                if (PrivilegeKnown(TCPrivilege(p), version_) && PrivilegeAtScope(TCPrivilege(p), scope) &&
                    p != prGrantOption)
                    right.Privileges[size_t(p)] = true;
            right.All = true;
            return;
        }
        const TCPrivilege privilege = PrivilegeByKeyword(name, version_);
        if (privilege != PrivilegeCount && PrivilegeKnown(privilege, version_))
            right.Privileges[privilege] = true;
        else if (!right.OtherPrivileges.contains(name))
            right.OtherPrivileges.append(name);
    }

    QStringView text_;
    const TToken *t_;
    qsizetype n_;
    int version_;

    std::vector<TItem> items_;
    QString database_, table_, user_, host_, hash_, plugin_, authString_;
    QStringList options_;
    bool grantOption_ = false;
    quint64 maxQueries_ = 0, maxUpdates_ = 0, maxConnections_ = 0;
    qint64 maxUserConnections_ = 0;
};

bool IsWordToken(const std::vector<TToken> &tokens, size_t i, QStringView word)
{
    return i < tokens.size() && tokens[i].Kind == TKind::Word &&
           tokens[i].Value.compare(word, Qt::CaseInsensitive) == 0;
}

} // namespace

QStringList AccountOptions(const QString &createUser)
{
    const std::vector<TToken> tokens = Tokens(createUser);
    QStringList options;
    for (size_t i = 0; i < tokens.size(); ++i) {
        size_t end = i;
        if (IsWordToken(tokens, i, u"ACCOUNT") && IsWordToken(tokens, i + 1, u"LOCK")) {
            end = i + 2;
        } else if (IsWordToken(tokens, i, u"PASSWORD") && IsWordToken(tokens, i + 1, u"EXPIRE")) {
            end = i + 2;
            if (IsWordToken(tokens, end, u"NEVER") || IsWordToken(tokens, end, u"DEFAULT"))
                ++end;
            else if (IsWordToken(tokens, end, u"INTERVAL") && IsWordToken(tokens, end + 2, u"DAY"))
                end += 3;
        }
        if (end > i) {
            options.append(createUser.mid(tokens[i].Begin, tokens[end - 1].End - tokens[i].Begin));
            i = end - 1;
        }
    }
    return options;
}

void ParseGrants(const QString &text, int serverVersion, TCUserData &data)
{
    if (text.trimmed().isEmpty())
        return;
    data.Rights->Clear();
    data.Hosts->Clear();
    data.OtherGrants.clear();
    data.Source = text;

    const std::vector<TToken> tokens = Tokens(text);
    size_t from = 0;
    for (size_t i = 0; i <= tokens.size(); ++i) {
        if (i < tokens.size() && !(tokens[i].Kind == TKind::Symbol && tokens[i].Value == u";"))
            continue;
        if (i > from) {
            TGrantReader reader(text, tokens.data() + from, tokens.data() + i, serverVersion);
            if (!reader.Read() || !reader.AddTo(data))
                data.OtherGrants.append(text.mid(tokens[from].Begin, tokens[i - 1].End - tokens[from].Begin));
        }
        from = i + 1;
    }
}

} // namespace vx
