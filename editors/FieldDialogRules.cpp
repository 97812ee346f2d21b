/*
 * Sorts column types into classes and decides by class, naming single types only where a class is
 * too coarse. On a type change FieldControls says whether a length applies at all, and
 * SizeAfterTypeChange then keeps, cuts or replaces the old one with the help of MaxFieldSize and
 * ProposedSize. Defaults travel both ways: ReadDefault splits the model's literal into a kind and
 * a readable text, and DefaultLiteral or NowLiteral produces a literal again. Results follow from
 * the arguments alone, except that ProposedDefault reads the current date for a YEAR.
 */
#include "editors/FieldDialogRules.h"

#include "model/Field.h"
#include "model/TextHelpers.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>

namespace vx {

using namespace Qt::StringLiterals;

TFieldClass FieldClass(TCMySQLFieldType type)
{
    switch (type) {
    case mfBit: return TFieldClass::Bit;
    case mfTinyInt:
    case mfSmallInt:
    case mfMediumInt:
    case mfInt:
    case mfBigInt: return TFieldClass::Integer;
    case mfFloat:
    case mfDouble:
    case mfDecimal: return TFieldClass::Float;
    case mfDate:
    case mfDateTime:
    case mfTimeStamp:
    case mfTime:
    case mfYear: return TFieldClass::Date;
    case mfChar:
    case mfVarChar: return TFieldClass::Char;
    case mfBinary:
    case mfVarBinary: return TFieldClass::Binary;
    case mfTinyText:
    case mfText:
    case mfMediumText:
    case mfLongText: return TFieldClass::Text;
    case mfEnum:
    case mfSet: return TFieldClass::Union;
    // A type not listed above gets no type-dependent control, because FieldControls leaves every
    // flag false for Other.
    default: return TFieldClass::Other;
    }
}

bool IsTimeWithFractions(TCMySQLFieldType type) { return type == mfTime || type == mfDateTime || type == mfTimeStamp; }

TFieldControls FieldControls(TCMySQLFieldType type, const TFieldServer &server)
{
    const TFieldClass c = FieldClass(type);
    // For the time types the length field holds the number of fraction digits, so it appears only
    // when the server takes them.
    const bool fractions = IsTimeWithFractions(type) && server.Fractions();
    TFieldControls s;
    s.size = c == TFieldClass::Bit || c == TFieldClass::Integer || c == TFieldClass::Float || c == TFieldClass::Char
        || c == TFieldClass::Binary || fractions;
    // Float types show the length together with the decimals and go without the separate length
    // label.
    s.sizeLabel = s.size && c != TFieldClass::Float;
    s.decimals = c == TFieldClass::Float;
    // TIME shows either its format choice or the fraction digits, never both.
    s.formatDate = type == mfTime && !fractions;
    s.formatYear = type == mfYear;
    s.formatTimestamp = type == mfTimeStamp && server.version < 40100;
    s.members = c == TFieldClass::Union;
    // ENUM and SET are left out because they have default controls of their own below; the Text
    // class gets no default control at all.
    s.defaultValue = c == TFieldClass::Bit || c == TFieldClass::Integer || c == TFieldClass::Float
        || c == TFieldClass::Date || c == TFieldClass::Char || c == TFieldClass::Binary;
    // The thresholds differ by type: at version 50604 a MySQL DATETIME has fraction digits but no
    // radios yet, and at 50605 it has both.
    s.timestampRadios = s.defaultValue
        && ((type == mfTimeStamp && server.version > 40101) || (type == mfDateTime && server.DateTimeNow()));
    s.enumDefault = type == mfEnum;
    s.setDefault = type == mfSet;
    // From 40100 on, Char types choose a character set; below that they show the binary and
    // national flags instead.
    s.charset = (c == TFieldClass::Char || c == TFieldClass::Text) && server.version > 40099;
    s.autoIncrement = s.zerofill = c == TFieldClass::Integer;
    s.unsignedFlag = c == TFieldClass::Integer || c == TFieldClass::Float;
    s.binary = s.national = c == TFieldClass::Char && server.version < 40100;
    s.ascii = type == mfChar && server.version < 40100;
    s.unicode = type == mfChar && server.version < 40101;
    return s;
}

int MaxFieldSize(TCMySQLFieldType type, bool isUnsigned, const TFieldServer &server)
{
    // This has to come before the switch, which holds other limits for TIME and TIMESTAMP. A TIME
    // gets 6 where fractions are supported and 10 where they are not.
    if (IsTimeWithFractions(type) && server.Fractions())
        return 6;
    switch (type) {
    case mfBit: return 64;
    // The server shows a signed TINYINT as tinyint(4).
    case mfTinyInt: return 4;
    case mfSmallInt: return isUnsigned ? 5 : 6;
    case mfMediumInt: return isUnsigned ? 8 : 9;
    case mfInt: return 11;
    case mfBigInt: return 20;
    case mfFloat:
    case mfDouble: return 255;
    case mfDecimal: return 65;
    case mfTime: return 10;
    case mfTimeStamp: return 14;
    case mfYear: return 4;
    case mfChar:
    case mfBinary: return 255;
    case mfVarChar:
    // The larger limit starts at version 50003. It is only the field's upper bound; the character
    // set plays no part in it.
    case mfVarBinary: return server.version > 50002 ? 65535 : 255;
    default: return 0;
    }
}

int MaxFieldDecimals(TCMySQLFieldType type)
{
    return type == mfDecimal ? 38 : type == mfFloat || type == mfDouble ? 30 : 0;
}

QString ProposedSize(TCMySQLFieldType type, bool isUnsigned)
{
    switch (type) {
    case mfBit: return u"1"_s;
    case mfTinyInt: return isUnsigned ? u"3"_s : u"4"_s;
    case mfSmallInt: return isUnsigned ? u"5"_s : u"6"_s;
    case mfMediumInt: return isUnsigned ? u"8"_s : u"9"_s;
    case mfInt: return u"11"_s;
    case mfBigInt: return u"20"_s;
    case mfDecimal: return u"10"_s;
    case mfChar:
    case mfBinary: return u"1"_s;
    case mfVarChar:
    case mfVarBinary: return u"255"_s;
    default: return {};
    }
}

QString ProposedDecimals(TCMySQLFieldType type) { return type == mfDecimal ? u"2"_s : QString(); }

QString SizeAfterTypeChange(TCMySQLFieldType from, TCMySQLFieldType to, const QString &size, bool isUnsigned,
                            const TFieldServer &server)
{
    // A target type without a length field drops the old length. Past this point a time type as
    // target implies that the server takes fraction digits.
    if (!FieldControls(to, server).size)
        return {};
    // Time types with fractions count as one kind, so 3 digits survive a change from TIME to
    // TIMESTAMP. The rest of the Date class is excluded, since a YEAR's length is no fraction
    // count.
    const bool sameKind = IsTimeWithFractions(from) && IsTimeWithFractions(to)
        ? true
        : FieldClass(from) == FieldClass(to) && FieldClass(to) != TFieldClass::Date;
    bool number = false;
    const int value = size.trimmed().toInt(&number);
    // A signed INT of 11 changed to SMALLINT becomes min(11, 6) = 6, while a VARCHAR of 200
    // changed to CHAR stays 200. Empty, negative or non-numeric text falls through to the
    // proposal.
    if (sameKind && number && value >= 0)
        return QString::number(qMin(value, MaxFieldSize(to, isUnsigned, server)));
    return IsTimeWithFractions(to) ? QString() : ProposedSize(to, isUnsigned);
}

QStringList ParseMembers(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    // The first character decides how the whole text is read. Unquoted parts are neither trimmed
    // nor dropped: "a, b,,c" gives "a", " b", "" and "c".
    if (!t.startsWith(u'\''))
        return t.split(u',');
    QStringList members;
    qsizetype i = 0;
    while (i < t.size()) {
        // Runs of spaces and commas count as one separator here, so an empty member has to be
        // written as ''.
        while (i < t.size() && (t[i].isSpace() || t[i] == u','))
            ++i;
        if (i >= t.size())
            break;
        if (t[i] != u'\'') {
            // Unquoted among quoted: up to the next ",".
            const qsizetype end = t.indexOf(u',', i);
            members.append(t.mid(i, end < 0 ? -1 : end - i).trimmed());
            // Stopping on the comma rather than after it is fine, as the skip loop above consumes
            // it on the next round.
            i = end < 0 ? t.size() : end;
            continue;
        }
        QString member;
        ++i;
        while (i < t.size()) {
            // Escapes are handled before the quote test, so \' adds a quote instead of ending the
            // member. An unknown escape yields the character itself, and a lone backslash at the
            // very end is kept.
            if (t[i] == u'\\' && i + 1 < t.size()) {
                const QChar c = t[i + 1];
                member += c == u'n' ? u'\n' : c == u'r' ? u'\r' : c == u't' ? u'\t' : c == u'0' ? QChar(0) : c;
                i += 2;
            } else if (t[i] == u'\'') {
                // A doubled quote stands for one: 'it''s' becomes it's. A single quote closes the
                // member; if none follows, the member runs to the end of the text.
                if (i + 1 < t.size() && t[i + 1] == u'\'') {
                    member += u'\'';
                    i += 2;
                } else {
                    ++i;
                    break;
                }
            } else {
                member += t[i++];
            }
        }
        members.append(member);
    }
    return members;
}

QString MembersText(const QStringList &members)
{
    QStringList quoted;
    // The copy is needed because replace edits in place. Backslashes are doubled as well as
    // quotes, since ParseMembers would otherwise read them as escapes and the members would not
    // survive a round trip.
    for (QString member : members)
        quoted.append(u'\'' + member.replace(u"\\"_s, u"\\\\"_s).replace(u"'"_s, u"''"_s) + u'\'');
    return quoted.join(u',');
}

TDefaultView ReadDefault(const QString &literal)
{
    // Both patterns are anchored, so an expression that merely contains current_timestamp stays a
    // Value. The optional parentheses accept CURRENT_TIMESTAMP, current_timestamp() and
    // CURRENT_TIMESTAMP(3). The digits are not returned; a caller writing the literal again passes
    // them to NowLiteral.
    static const QRegularExpression insert(uR"(^current_timestamp\s*(\(\s*\d*\s*\))?$)"_s,
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression update(
        uR"(^current_timestamp\s*(\(\s*\d*\s*\))?\s+on\s+update\s+current_timestamp\s*(\(\s*\d*\s*\))?$)"_s,
        QRegularExpression::CaseInsensitiveOption);
    const QString t = literal.trimmed();
    if (t.isEmpty())
        return {TDefaultKind::None, {}};
    // Only the bare word counts. A quoted 'NULL' reaches the string branch below and is an
    // ordinary value.
    if (t.compare(u"NULL"_s, Qt::CaseInsensitive) == 0)
        return {TDefaultKind::Null, {}};
    if (insert.match(t).hasMatch())
        return {TDefaultKind::Insert, {}};
    if (update.match(t).hasMatch())
        return {TDefaultKind::Update, {}};
    // The length test keeps a single quote character from serving as both opening and closing
    // quote.
    if (t.size() >= 2 && t.front() == u'\'' && t.back() == u'\'')
        return {TDefaultKind::Value, StringLiteralValue(t)};
    return {TDefaultKind::Value, t};
}

QString NowLiteral(int fractions)
{
    return fractions > 0 ? u"CURRENT_TIMESTAMP(%1)"_s.arg(fractions) : u"CURRENT_TIMESTAMP"_s;
}

namespace {

// The locale's decimal separator read as "."; a text with none stays as it is.
QString PointNumber(const QString &text, QChar decimalSeparator, QChar thousandSeparator)
{
    QString number = text.trimmed();
    // Thousand separators go only when a decimal separator is present: with "," and "." the text
    // "1.234,5" becomes 1234.5, but "1.234" stays and its point reads as decimal. They must be
    // removed before the replacement, or the new point would be removed with them.
    if (decimalSeparator != u'.' && !decimalSeparator.isNull() && number.contains(decimalSeparator)) {
        if (!thousandSeparator.isNull())
            number.remove(thousandSeparator);
        number.replace(decimalSeparator, u'.');
    }
    return number;
}

} // namespace

QString DefaultLiteral(TCMySQLFieldType type, const QString &text, QChar decimalSeparator, QChar thousandSeparator,
                       const std::function<QString(const QString &)> &quote)
{
    const TFieldClass c = FieldClass(type);
    if (c == TFieldClass::Integer || c == TFieldClass::Float) {
        const QString number = PointNumber(text, decimalSeparator, thousandSeparator);
        // Text that is no number goes to quote below, exactly as typed, rather than being refused
        // here.
        if (IsNumberLiteral(number))
            return number;
    } else if (c == TFieldClass::Bit) {
        // Bare forms for BIT are b'101', 0x1F and plain decimal digits, so 101 typed alone means
        // one hundred and one, not a bit pattern.
        static const QRegularExpression bits(uR"(^(?:[bB]'[01]*'|0x[0-9A-Fa-f]+|[0-9]+)$)"_s);
        if (bits.match(text.trimmed()).hasMatch())
            return text.trimmed();
    }
    return quote(text);
}

QString FloatDefaultText(const QString &text, int decimals, QChar decimalSeparator)
{
    // No thousand separator is passed, so "1.234,5" turns into "1.234.5", fails to parse and is
    // returned unchanged. With "," as separator and 2 decimals, "1,5" gives 1.50.
    const QString number = PointNumber(text, decimalSeparator, {});
    bool ok = false;
    const double value = QLocale::c().toDouble(number, &ok);
    if (!ok || decimals < 0 || !IsNumberLiteral(number))
        return text;
    return QString::number(value, 'f', decimals);
}

QString ZeroPadded(const QString &text, int size)
{
    // An empty default stays empty instead of turning into zeros, and text already at the length
    // is not cut. With length 5, "42" becomes "00042".
    if (text.isEmpty() || size <= text.size())
        return text;
    return QString(size - text.size(), u'0') + text;
}

QString ProposedDefault(TCMySQLFieldType type, bool autoIncrement)
{
    switch (FieldClass(type)) {
    case TFieldClass::Integer:
    // An auto-increment column gets no default, as the server assigns its values.
    case TFieldClass::Float: return autoIncrement ? QString() : u"0"_s;
    default: break;
    }
    switch (type) {
    case mfYear: return QString::number(QDate::currentDate().year());
    case mfDate: return u"0000-00-00"_s;
    case mfDateTime:
    case mfTimeStamp: return u"0000-00-00 00:00:00"_s;
    case mfTime: return u"00:00:00"_s;
    default: return {};
    }
}

bool FieldOkAllowed(const TFieldOkInput &input)
{
    if (input.name.isEmpty())
        return false;
    // Length and decimals go together: both filled or both empty pass, while a length of 10
    // without decimals blocks OK.
    if (FieldClass(input.type) == TFieldClass::Float && input.size.trimmed().isEmpty() != input.decimals.trimmed().isEmpty())
        return false;
    if (FieldClass(input.type) == TFieldClass::Union && input.members.isEmpty())
        return false;
    if (input.type == mfEnum && !input.enumDefaultChosen)
        return false;
    // A taken name is accepted only when it is the existing column's own, compared without case,
    // so changing just the case of a name is possible. A new column has no such exception.
    return !input.nameTaken || (!input.isNew && input.name.compare(input.ownName, Qt::CaseInsensitive) == 0);
}

TFieldRefusal FieldRefusal(TCMySQLFieldType type, bool isUnsigned, const QString &defaultText, bool defaultShown,
                           const QString &size)
{
    const TFieldClass c = FieldClass(type);
    // A default that isn't shown is ignored, so text left in a hidden field can't block OK. This
    // check comes first and wins when both refusals apply.
    if (defaultShown && isUnsigned && (c == TFieldClass::Integer || c == TFieldClass::Float || type == mfTimeStamp)
        && defaultText.contains(u'-'))
        return TFieldRefusal::MinusInUnsignedDefault;
    if (type == mfVarChar && size.trimmed().isEmpty())
        return TFieldRefusal::VarCharWithoutLength;
    return TFieldRefusal::None;
}

} // namespace vx
