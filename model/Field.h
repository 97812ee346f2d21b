#pragma once

// A column of a table or view in the model.

#include "model/MySQLFieldType.h"

#include <QString>
#include <QStringList>

namespace vx {

class TCConnection;
class TCFields;

// A number in the server's notation: a sign, digits with one ".", an exponent.
bool IsNumberLiteral(const QString &value);

class TCField {
public:
    explicit TCField(TCFields *fields = nullptr) : Fields(fields) {}
    virtual ~TCField() = default;
    TCField(const TCField &) = delete;
    TCField &operator=(const TCField &) = delete;

    // The list the column resolves names against; a working copy shares its source's list.
    TCFields *Fields = nullptr;
    TCField *FieldBefore = nullptr;
    QString Name;
    // The type text as read for mfOther ("uuid", "inet6", ...), written back as it is.
    QString OtherType;
    QString Collation;
    // The numbers and flags lie together: a table read holds thousands of columns.
    TCMySQLFieldType FieldType = mfInt;
    // Length, display width, precision or fraction digits; -1 not given.
    int Size = 11;
    // Scale of the decimal types; -1 not given.
    int Decimals = 0;
    bool National = false;
    bool Unsigned = false;
    bool Zerofill = false;
    bool NullAllowed = true;
    bool AutoIncrement = false;
    bool Binary = false;
    bool Ascii = false;
    bool Unicode = false;
    // Set by the readers; copies and comparisons leave them out.
    bool InPrimaryKey = false;
    bool InUniqueKey = false;
    // The server's literal text as it was printed ("0", "'it''s'", "b'101'",
    // "current_timestamp(6)", "NULL"), then " ON UPDATE " and its value where there is one.
    // Empty: no DEFAULT clause, which is not the same as DEFAULT NULL.
    QString Default = QStringLiteral("NULL");
    QString Comment;
    // The ENUM or SET values, unquoted and unescaped.
    QStringList Items;
    // Clauses of the definition the model holds nothing for (INVISIBLE, GENERATED ..., COMPRESSED,
    // CHECK, ROW START/END), as read, so that a rewritten column keeps them.
    QString Extra;

    const QString &Charset() const { return charset_; }
    // Also sets the code page when the column knows its connection.
    void SetCharset(const QString &name);
    // The same with the code page already known (a reader looks each name up once).
    void SetCharset(const QString &name, unsigned int codePage)
    {
        charset_ = name;
        codePage_ = codePage;
    }
    // The column's code page, else its table's; 0 unknown.
    unsigned int GetCodePage() const;
    // The connection of the column's table; none for a stand-alone column.
    TCConnection *Connection() const;

    virtual int GetIndex() const;
    virtual void Assign(const TCField &source);
    virtual void Clear();
    // The column type text: "int(11) unsigned", "enum('a','b')", "datetime(6)".
    virtual QString DBTypeStr() const;
    virtual bool Equal(const TCField *other) const;
    // A value as the user sees it in SQL form: numbers only as number literals, all else
    // quoted and escaped.
    virtual QString EscapeValue(const QString &value) const;
    virtual QString UnescapeValue(const QString &literal) const;

private:
    // A quoted, escaped string literal in the column's code page.
    QString QuoteText(const QString &value) const;

    QString charset_;
    mutable unsigned int codePage_ = 0;
};

} // namespace vx
