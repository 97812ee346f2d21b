#include "model/Charsets.h"

#include "access/MySQLQuery.h"
#include "model/Connection.h"
#include "model/Variables.h"

#include <algorithm>

namespace vx {

void TCCharsets::Read()
{
    TCConnection &connection = *connection_;
    items_.clear();
    bool read = false;
    if (connection.ServerVersion < 40100) {
        if (const TCVariable *names = connection.VariableByName(QStringLiteral("character_sets"))) {
            for (const QString &name : names->Value.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                items_.push_back(std::make_unique<TCCharset>(TCCharset{name, {}, {}, -1}));
            read = true;
        }
    } else {
        connection.ResetCharset();
        TCSilentSection silent(connection, false);
        TMySQLQuery query;
        if (connection.RunSQL(&query, QStringLiteral("SHOW CHARACTER SET;"))) {
            read = true;
            if (query.FindField(QStringLiteral("Charset"))) {
                TField &name = query.FieldByName(QStringLiteral("Charset"));
                TField *description = query.FindField(QStringLiteral("Description"));
                TField *collation = query.FindField(QStringLiteral("Default collation"));
                TField *maxLength = query.FindField(QStringLiteral("Maxlen"));
                for (; !query.Eof(); query.Next()) {
                    bool ok = false;
                    const int length = maxLength ? maxLength->AsString().toInt(&ok) : -1;
                    items_.push_back(std::make_unique<TCCharset>(
                        TCCharset{name.AsString(), description ? description->AsString() : QString(),
                                  collation ? collation->AsString() : QString(), ok ? length : -1}));
                }
            }
        }
    }
    // Sorted by name without regard to case; equal names keep their order.
    std::stable_sort(items_.begin(), items_.end(),
                     [](const auto &a, const auto &b) { return a->Name.toUpper() < b->Name.toUpper(); });
    if (read)
        SetLoaded();
    else
        Reindex();
}

} // namespace vx
