#pragma once

// Filtering, sorting and searching of cached records without the server: a filter expression
// compiled once and evaluated per record, the typed comparison of a local sort, and the match
// rule of a locate. Record values come in through the caller; nothing here knows a dataset.
//
// The filter language, weakest binding first: OR; AND; NOT; the comparisons = <> (or !=) < >
// <= >=, LIKE, IN (list), IS [NOT] NULL (also NOT LIKE, NOT IN); + and -; *, / and MOD; unary
// minus; then field names (bare, or quoted as [name], "name" or `name`), 'texts' ('' inside
// for a quote), numbers, NULL, TRUE, FALSE, parentheses and the functions UPPER, LOWER,
// SUBSTRING, TRIM, TRIMLEFT, TRIMRIGHT, GETDATE, YEAR, MONTH, DAY, HOUR, MINUTE, SECOND,
// DATE and TIME.
//
// LIKE masks: * any run, ? one character, [abc] [a-z] [!a-z] one character of a set; case is
// ignored and % and _ are plain characters. With the partial compare (the default), = and <>
// against a text ending in * compare the beginning only: Name = 'Sm*'.
//
// NULL: comparisons, LIKE, IN, AND and OR give False when an operand is NULL; NOT, arithmetic
// and functions give NULL. A value that cannot be compared or converted (a text that is no
// number against a number, a division by zero) makes the record no match, whatever surrounds
// it. Only a text that does not parse raises, when it is compiled.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace vx {

// A field's value: an invalid QVariant is NULL. qint64 (Integer, and Time as TMySQLTime
// microseconds), quint64, double, QString (Text, and the exact text of a Decimal), QDate,
// QDateTime, QByteArray. An invalid QDate or QDateTime stands for the zero date.
enum class TLocalValueKind { Text, Integer, Unsigned, Float, Decimal, Date, DateTime, Time, Bytes };
struct TLocalValue {
    QVariant Value;
    TLocalValueKind Kind = TLocalValueKind::Text;
};
// nullopt: the record has no such field (the record is then no match).
using TLocalFieldLookup = std::function<std::optional<TLocalValue>(const QString &fieldName)>;

// CaseInsensitive: texts are compared ignoring case. NoPartialCompare: a text ending in * is
// taken as it is by = and <>.
struct TFilterOptions {
    bool CaseInsensitive = false;
    bool NoPartialCompare = false;
};

class TLocalFilter {
public:
    // Raises EDatabaseError naming the problem and its position for a text that does not parse,
    // an unknown function, a wrong number of arguments, or more than 256 levels of parentheses,
    // function calls, NOTs and signs inside each other.
    TLocalFilter(const QString &expression, TFilterOptions options);
    ~TLocalFilter();
    TLocalFilter(TLocalFilter &&) noexcept;
    TLocalFilter &operator=(TLocalFilter &&) noexcept;

    // The field names the expression uses, each once, in order of appearance.
    QStringList FieldNames() const;
    // Never raises for the values of a record.
    bool Matches(const TLocalFieldLookup &lookup) const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> Impl;
};

// Three-way comparison (<0, 0, >0) of two values of one field for a local sort. NULL comes
// first; numbers compare by value (decimals exactly), dates and times in time order, texts by
// the default locale's collation with ties broken by code points, bytes by bytes. Values of
// different kinds order as numbers, dates, times, texts, bytes. A strict weak order, fit for
// std::stable_sort over keys read once per record.
int CompareLocalValues(const TLocalValue &a, const TLocalValue &b);

// Whether a record's value matches one searched key. A NULL value or key never matches.
// PartialKey: the key's text occurs anywhere in the value's text; CaseInsensitive compares
// texts ignoring case; with neither the values must be equal, and values that cannot be
// compared do not match.
struct TLocateOptions {
    bool CaseInsensitive = false;
    bool PartialKey = false;
};
bool LocateMatches(const TLocalValue &recordValue, const QVariant &searched, TLocateOptions options);

} // namespace vx
