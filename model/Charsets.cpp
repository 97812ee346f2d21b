/*
 * Fills a connection's list of character sets and finds the default collation of each. Read takes
 * bare names from a server variable before version 40100 and full rows from SHOW CHARACTER SET
 * from then on, and sorts both by name. Each entry points back to its list, through which
 * GetDefaultCollation reaches the connection's collations.
 */
#include "model/Charsets.h"

#include "access/MySQLQuery.h"
#include "model/Collations.h"
#include "model/Connection.h"
#include "model/Variables.h"

#include <algorithm>

namespace vx {

namespace {

// The callable supplies the name, so one sort serves plain strings and owned TCCharset pointers
// alike.
void SortByName(auto &items, auto name)
{
    // Equal names keep their order.
    std::stable_sort(items.begin(), items.end(),
                     [&](const auto &a, const auto &b) { return name(a).toUpper() < name(b).toUpper(); });
}

} // namespace

TCCollation *TCCharset::GetDefaultCollation() const
{
    TCConnection *connection = Charsets ? Charsets->Connection() : nullptr;
    if (!connection || !connection->Collations)
        return nullptr;
    connection->Collations->Count();
    const auto &collations = connection->Collations->Items();
    // Walking from the end makes the last match win. Charset is compared by address, so an equal
    // name in another object doesn't match.
    for (auto it = collations.rbegin(); it != collations.rend(); ++it)
        if ((*it)->Charset == this && (*it)->Default)
            return it->get();
    return nullptr;
}

QStringList TCCharsets::NamesFromVariable(const QString &value)
{
    // Repeated blanks yield no empty names: "utf8  latin1 " gives latin1, utf8.
    QStringList names = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    SortByName(names, [](const QString &name) { return name; });
    return names;
}

void TCCharsets::Read()
{
    TCConnection &connection = *connection_;
    // The list owns its entries, so pointers to them from an earlier read are invalid from here
    // on.
    items_.clear();
    bool read = false;
    if (connection.ServerVersion < 40100) {
        if (const TCVariable *names = connection.VariableByName(QStringLiteral("character_sets"))) {
            for (const QString &name : NamesFromVariable(names->Value))
                items_.push_back(std::make_unique<TCCharset>(TCCharset{this, name, {}, {}, -1}));
            read = true;
        }
    } else {
        connection.ResetCharset();
        TCSilentSection silent(connection, false);
        TMySQLQuery query;
        if (connection.RunSQL(&query, QStringLiteral("SHOW CHARACTER SET;"))) {
            // Set before the columns are looked at: an answer without a Charset column counts as a
            // read that found nothing.
            read = true;
            if (query.FindField(QStringLiteral("Charset"))) {
                TField &name = query.FieldByName(QStringLiteral("Charset"));
                TField *description = query.FindField(QStringLiteral("Description"));
                TField *collation = query.FindField(QStringLiteral("Default collation"));
                TField *maxLength = query.FindField(QStringLiteral("Maxlen"));
                for (; !query.Eof(); query.Next()) {
                    bool ok = false;
                    // ok stays false when the column is missing or its text is no number, and the
                    // length is then stored as -1, unknown.
                    const int length = maxLength ? maxLength->AsString().toInt(&ok) : -1;
                    items_.push_back(std::make_unique<TCCharset>(
                        TCCharset{this, name.AsString(), description ? description->AsString() : QString(),
                                  collation ? collation->AsString() : QString(), ok ? length : -1}));
                }
            }
        }
    }
    // Sorted by name without regard to case; equal names keep their order.
    SortByName(items_, [](const auto &charset) { return charset->Name; });
    // A failed read is not marked as loaded.
    if (read)
        SetLoaded();
    else
        Reindex();
}

} // namespace vx
