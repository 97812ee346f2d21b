/*
 * Holds one column's definition and turns it into SQL text and back. DBTypeStr builds the type
 * text, EscapeValue turns what the user typed into a literal, and UnescapeValue turns a literal
 * into text to show. The connection is found through the column's list, table and database; it
 * supplies code pages, number separators and escaping, and each step has a fallback for a column
 * without one. The character set and its code page are set together.
 */
#include "model/Field.h"

#include "access/Errors.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/FieldTypes.h"
#include "model/Fields.h"
#include "model/Table.h"
#include "model/TextHelpers.h"

#include <QRegularExpression>

#include <typeinfo>

namespace vx {

namespace {

// The form the server prints string literals in, for a column without a connection.
QString QuotedLocally(const QString &value)
{
    // Quotes are doubled and the other special characters get a backslash: it's becomes 'it''s',
    // and a line feed becomes \n.
    QString out = QStringLiteral("'");
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'\\': out += u"\\\\"; break;
        case u'\'': out += u"''"; break;
        case 0: out += u"\\0"; break;
        case u'\n': out += u"\\n"; break;
        case u'\r': out += u"\\r"; break;
        case 26: out += u"\\Z"; break;
        default: out += c;
        }
    }
    return out + u'\'';
}

bool IsIntegerLiteral(const QString &value)
{
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    return integer.match(value).hasMatch();
}

bool IsBitLiteral(const QString &value)
{
    // The binary form may be empty (b''), while 0x needs at least one digit.
    static const QRegularExpression bits(QStringLiteral("^(?:[bB]'[01]*'|0x[0-9A-Fa-f]+)$"));
    return bits.match(value).hasMatch();
}

} // namespace

bool IsNumberLiteral(const QString &value)
{
    // Digits may be missing on one side of the point but not on both: "5.", ".5" and "1e-3" match,
    // "." and an empty text do not.
    static const QRegularExpression number(QStringLiteral("^[+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?$"));
    return number.match(value).hasMatch();
}

// The members start as Clear leaves them, but for the default: no second pass over them.
TCConnection *TCField::Connection() const
{
    if (!Fields || !Fields->Table || !Fields->Table->Database)
        return nullptr;
    return Fields->Table->Database->Connection();
}

void TCField::SetCharset(const QString &name)
{
    charset_ = name;
    TCConnection *connection = Connection();
    // 0 stands for unknown; GetCodePage then asks the table.
    codePage_ = connection && !name.isEmpty() ? connection->CharsetToCodePage(name) : 0;
}

unsigned int TCField::GetCodePage() const
{
    // The table's answer is kept in codePage_, so the table is asked again only while the value is
    // 0 or after SetCharset or Clear has put it back to 0.
    if (!codePage_ && Fields && Fields->Table)
        codePage_ = Fields->Table->GetCodePage();
    return codePage_;
}

int TCField::GetIndex() const { return Fields ? Fields->IndexOf(this) : -1; }

void TCField::Clear()
{
    Fields = nullptr;
    FieldBefore = nullptr;
    Name.clear();
    charset_.clear();
    Collation.clear();
    Comment.clear();
    codePage_ = 0;
    FieldType = mfInt;
    OtherType.clear();
    Size = 11;
    Decimals = 0;
    Items.clear();
    // The text NULL means DEFAULT NULL; an empty text would mean a column without a DEFAULT
    // clause.
    Default = QStringLiteral("NULL");
    NullAllowed = true;
    National = Unsigned = Zerofill = AutoIncrement = Binary = Ascii = Unicode = false;
    Extra.clear();
}

void TCField::Assign(const TCField &source)
{
    // A source without a list leaves this column in its own, so its connection stays reachable.
    if (source.Fields)
        Fields = source.Fields;
    FieldBefore = nullptr;
    // The source's own link when it is of its list: no search by name.
    if (Fields && source.Fields && source.FieldBefore)
        FieldBefore = source.FieldBefore->Fields == Fields ? source.FieldBefore
                                                           : Fields->FieldByName(source.FieldBefore->Name);
    Name = source.Name;
    // Needs Fields set above: the code page is looked up through the connection of that list's
    // table.
    SetCharset(source.charset_);
    Collation = source.Collation;
    FieldType = source.FieldType;
    OtherType = source.OtherType;
    Size = source.Size;
    Decimals = source.Decimals;
    Items = source.Items;
    Default = source.Default;
    Comment = source.Comment;
    National = source.National;
    Unsigned = source.Unsigned;
    Zerofill = source.Zerofill;
    // Copied as it is: a NOT NULL column without default stays NOT NULL.
    NullAllowed = source.NullAllowed;
    AutoIncrement = source.AutoIncrement;
    Binary = source.Binary;
    Ascii = source.Ascii;
    Unicode = source.Unicode;
    Extra = source.Extra;
}

QString TCField::DBTypeStr() const
{
    QString s = National ? QStringLiteral("national ") : QString();
    // A type the model has no code for is written back as it was read.
    s += FieldType == mfOther ? OtherType : TCFieldTypes::Caption(FieldType).toLower();
    switch (FieldType) {
    case mfEnum:
    case mfSet: {
        QStringList items;
        items.reserve(Items.size());
        // Enum and set are neither integer nor decimal types, so EscapeValue quotes each item,
        // even one that looks like a number.
        for (const QString &item : Items)
            items.append(EscapeValue(item));
        s += u'(' + items.join(u',') + u')';
        break;
    }
    case mfFloat:
    case mfDouble:
    case mfDecimal: {
        QString part;
        // Size 10 with Decimals 2 gives "(10,2)", Size 10 with Decimals -1 gives "(10)", and -1
        // for both leaves the brackets out.
        if (Size >= 0)
            part = QString::number(Size);
        if (Decimals >= 0)
            part += u',' + QString::number(Decimals);
        if (!part.isEmpty())
            s += u'(' + part + u')';
        break;
    }
    case mfDate:
    case mfOther: break;
    default:
        // These types are written without a length, whatever Size holds.
        if (IsTextType(FieldType) || IsBlobType(FieldType) || IsGeometryType(FieldType))
            break;
        // Times keep their fraction digits (0 is the server's default); char(0) is a width.
        if (FieldType == mfDateTime || FieldType == mfTime || FieldType == mfTimeStamp ? Size > 0 : Size >= 0)
            s += u'(' + QString::number(Size) + u')';
    }
    if (Unsigned)
        s += QStringLiteral(" unsigned");
    if (Zerofill)
        s += QStringLiteral(" zerofill");
    if (Binary)
        s += QStringLiteral(" binary");
    return s;
}

bool TCField::Equal(const TCField *other) const
{
    // The typeid test keeps a table column and a view column from being equal even when all their
    // values match. Names and texts are compared with regard to case.
    return other && typeid(*other) == typeid(*this) && Name == other->Name && FieldType == other->FieldType
        && OtherType == other->OtherType && Size == other->Size && Decimals == other->Decimals
        && Items == other->Items && charset_ == other->charset_ && Collation == other->Collation
        && Default == other->Default && Comment == other->Comment && National == other->National
        && Unsigned == other->Unsigned && NullAllowed == other->NullAllowed && AutoIncrement == other->AutoIncrement
        && Zerofill == other->Zerofill && Binary == other->Binary && Ascii == other->Ascii
        && Unicode == other->Unicode && Extra == other->Extra;
}

QString TCField::EscapeValue(const QString &value) const
{
    // Numbers are first brought into the server's notation; the integer group includes BIT, which
    // may also be written as b'101' or 0x5.
    if (IsIntegerType(FieldType) || IsDecimalType(FieldType)) {
        QString number = value;
        if (IsDecimalType(FieldType)) {
            if (const TCConnection *connection = Connection()) {
                const TFormatSettings &locale = connection->LocaleFormat;
                // Thousand separators must go before the decimal separator becomes a point. With
                // "." for thousands and "," for decimals, "1.234,5" becomes "1234,5" and then
                // "1234.5"; in the other order both points would be removed.
                if (!locale.ThousandSeparator.isNull())
                    number.remove(locale.ThousandSeparator);
                number.replace(locale.DecimalSeparator, u'.');
            }
        }
        // An emptied number field means NULL, as a number has no empty value.
        if (number.isEmpty())
            return QStringLiteral("NULL");
        // Only a number literal goes in bare; anything else is a string the server converts.
        if (IsDecimalType(FieldType) ? IsNumberLiteral(number)
                                     : IsIntegerLiteral(number) || (FieldType == mfBit && IsBitLiteral(number)))
            return number;
        return QuoteText(number);
    }
    return QuoteText(value);
}

QString TCField::QuoteText(const QString &value) const
{
    const TCConnection *connection = Connection();
    // Escaping by the connection needs an open handle; without one the local form is used, so SQL
    // text can also be built offline.
    if (connection && connection->GetHandle()) {
        const unsigned int codePage = GetCodePage();
        // A code page of 0, unknown for both column and table, gives way to the connection's own.
        return connection->EscapeValueCP(value, codePage ? codePage : connection->CodePage());
    }
    return QuotedLocally(value);
}

QString TCField::UnescapeValue(const QString &literal) const
{
    // An integer's NULL is shown as an empty text, which EscapeValue turns back into NULL.
    if (IsIntegerType(FieldType) && literal == u"NULL")
        return {};
    if (literal.isEmpty())
        return {}; // no default at all, which is no NULL default
    QString value = literal;
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    if (value.size() >= 2 && value.front() == u'\'' && value.back() == u'\'')
        value = StringLiteralValue(value);
    if (IsDecimalType(FieldType)) {
        // The reverse of the replacement in EscapeValue: "1.5" is shown as "1,5" where the comma
        // is the decimal separator. Thousand separators are not put in.
        if (const TCConnection *connection = Connection())
            value.replace(u'.', connection->LocaleFormat.DecimalSeparator);
        if (value.isEmpty())
            return QStringLiteral("NULL");
    }
    return value;
}

} // namespace vx
