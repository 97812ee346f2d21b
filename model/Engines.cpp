/*
 * Fills the list of storage engines from SHOW ENGINES, or for servers up to 40101 works it out
 * from the version and a few variables. Each engine keeps a pointer back to its list, through
 * which it reaches the connection's field types to tell what column types it supports.
 */
#include "model/Engines.h"

#include "access/MySQLQuery.h"
#include "model/Connection.h"
#include "model/FieldTypes.h"
#include "model/Variables.h"

namespace vx {

// Engines must be set: Read does so for the engines it makes, but the default is null.
bool TCEngine::IsFieldTypeSupported(TCMySQLFieldType type) const
{
    return Engines->Connection()->FieldTypes->IsSupported(Name, type);
}

TCMySQLFieldType TCEngine::SupportedFieldType(TCMySQLFieldType type) const
{
    return Engines->Connection()->FieldTypes->SupportedType(Name, type);
}

bool TCEngine::IsInnoDB() const { return Name.toUpper() == QLatin1String("INNODB"); }

bool TCEngine::IsMerge() const
{
    const QString upper = Name.toUpper();
    return upper == QLatin1String("MERGE") || upper == QLatin1String("MRG_ISAM") ||
           upper == QLatin1String("MRG_MYISAM");
}

TCEngine *TCEngines::GetDefaultEngine()
{
    Count();
    // Searching from the back makes the last marked engine win.
    for (auto it = items_.rbegin(); it != items_.rend(); ++it)
        if ((*it)->Default)
            return it->get();
    return nullptr;
}

std::vector<TCEngines::TOldEngine> TCEngines::OldServerEngines(int serverVersion,
                                                               const QHash<QString, QString> &variables)
{
    // Only "YES" in either case counts; a missing variable or another value means the engine is
    // left out.
    const auto has = [&](const char *name) {
        const auto it = variables.constFind(QString::fromLatin1(name));
        return it != variables.constEnd() && it->toUpper() == QLatin1String("YES");
    };
    std::vector<TOldEngine> engines;
    if (serverVersion > 32333 && has("have_bdb"))
        engines.push_back({QStringLiteral("BDB")});
    engines.push_back({QStringLiteral("HEAP")});
    if (has("have_innodb"))
        engines.push_back({QStringLiteral("InnoDB")});
    if (has("have_isam"))
        engines.push_back({QStringLiteral("ISAM")});
    if (serverVersion > 32324)
        engines.push_back({QStringLiteral("MERGE")});
    engines.push_back({QStringLiteral("MyISAM")});
    const auto tableType = variables.constFind(QStringLiteral("table_type"));
    // Without table_type, or with a name not in the list, no engine is the default. For example,
    // version 32400 with have_innodb "YES" and table_type "innodb" gives HEAP, InnoDB, MERGE and
    // MyISAM, with InnoDB marked.
    if (tableType != variables.constEnd())
        for (TOldEngine &engine : engines)
            engine.Default = engine.Name.toUpper() == tableType->toUpper();
    return engines;
}

void TCEngines::Read()
{
    TCConnection &connection = *connection_;
    items_.clear();
    // The bound is inclusive: 40101 itself still takes this way.
    if (connection.ServerVersion <= 40101) {
        QHash<QString, QString> variables;
        for (const char *name : {"have_bdb", "have_innodb", "have_isam", "table_type"})
            if (const TCVariable *variable = connection.VariableByName(QString::fromLatin1(name)))
                variables.insert(QString::fromLatin1(name), variable->Value);
        for (TOldEngine &old : OldServerEngines(connection.ServerVersion, variables))
            items_.push_back(std::make_unique<TCEngine>(TCEngine{this, old.Name, {}, old.Default}));
        SetLoaded();
        return;
    }
    TCSilentSection silent(connection, false);
    TMySQLQuery query;
    if (!connection.RunSQL(&query, QStringLiteral("SHOW ENGINES;"))) {
        // Not marked as loaded, so a failed query is not taken for a server without engines.
        Reindex();
        return;
    }
    TField *name = query.FindField(QStringLiteral("Engine"));
    TField *support = query.FindField(QStringLiteral("Support"));
    TField *comment = query.FindField(QStringLiteral("Comment"));
    // Both columns are needed to judge a row; if one is missing, the list counts as read but stays
    // empty.
    if (name && support)
        for (; !query.Eof(); query.Next()) {
            // Engines the server cannot use now are left out. "DEFAULT" stands in place of "YES",
            // so it both keeps the engine and marks it.
            const QString supported = support->AsString().toUpper();
            if (supported == QLatin1String("NO") || supported == QLatin1String("DISABLED"))
                continue;
            items_.push_back(
                std::make_unique<TCEngine>(TCEngine{this, name->AsString(), comment ? comment->AsString() : QString(),
                                                    supported == QLatin1String("DEFAULT")}));
        }
    SetLoaded();
}

} // namespace vx
