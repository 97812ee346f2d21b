/*
 * Fills the connection's list of databases, from the session's fixed names or else from the
 * server, and finds databases by name. The lookups and ReadSources call Count() first, so that the
 * list and its hashes are filled before they are used. items_ owns the databases, apart from an
 * information_schema held separately when a fixed list lacks it. The connection's
 * InformationSchema only points at one of these, so Clear and the destructor take it back before
 * its owner goes.
 */
#include "model/Databases.h"

#include "access/MySQLDataSet.h"
#include "access/MySQLQuery.h"
#include "model/Connection.h"
#include "settings/XMLNodeByPath.h"

#include <algorithm>

namespace vx {

namespace {

const QString InformationSchemaName = QStringLiteral("information_schema");

} // namespace

TCDatabases::TCDatabases(TCConnection *connection) : TCServerList(connection) {}

TCDatabases::~TCDatabases()
{
    // Without telling anybody: the connection is going away.
    ForgetInformationSchema();
}

void TCDatabases::ForgetInformationSchema()
{
    // A list without a connection has no pointer to take back.
    if (!connection_)
        return;
    // The connection's pointer is reset only when it leads to a database of this list. The search
    // compares with items_, so it has to run before they are dropped.
    if (separateInformationSchema_ || std::any_of(items_.begin(), items_.end(), [this](const auto &database) {
            return database.get() == connection_->InformationSchema;
        }))
        connection_->InformationSchema = nullptr;
    separateInformationSchema_.reset();
}

void TCDatabases::Clear()
{
    // Kept from before the drop: the windows are told only when there was a read list to lose.
    const bool wasLoaded = loaded_;
    ForgetInformationSchema();
    Drop();
    if (wasLoaded)
        NotifyListCleared(connection_, typeid(*this));
}

void TCDatabases::Reindexed()
{
    // The hashes hold plain pointers into items_, so they are rebuilt from nothing whenever the
    // items change. An insert replaces an equal key: of "Shop" and "shop", both under "SHOP" in
    // upperIndex_, the later one stays.
    upperIndex_.clear();
    lowerIndex_.clear();
    for (const auto &database : items_) {
        upperIndex_.insert(database->Name.toUpper(), database.get());
        lowerIndex_.insert(database->Name.toLower(), database.get());
    }
}

int TCDatabases::IndexByName(const QString &name)
{
    Count();
    // The hash gives the database but not its place, which the loop then looks up by pointer. An
    // unknown name gives null, the loop does not run and the result is -1.
    const TCDatabase *database = upperIndex_.value(name.toUpper(), nullptr);
    for (int i = int(items_.size()) - 1; database && i >= 0; --i)
        if (items_[size_t(i)].get() == database)
            return i;
    return -1;
}

TCDatabase *TCDatabases::DatabaseByName(const QString &name)
{
    if (name.isEmpty())
        return nullptr;
    Count();
    // On such a server "Shop" and "shop" are the same database; on others they may be two, and the
    // base class's index by unchanged name tells them apart.
    if (connection_->LowerCaseTableNames)
        return lowerIndex_.value(name.toLower(), nullptr);
    return Index().value(name, nullptr);
}

void TCDatabases::Adopt(std::unique_ptr<TCDatabase> database)
{
    // The pointer is taken before the move below, which leaves the local one empty.
    if (database->Name == InformationSchemaName)
        connection_->InformationSchema = database.get();
    items_.push_back(std::move(database));
}

void TCDatabases::Read()
{
    TCConnection &connection = *connection_;
    Drop();
    connection.ResetCharset();
    const TSSession *session = connection.Session();
    const QString fixed = session && session->Connection ? session->Connection->Database : QString();

    if (!fixed.isEmpty()) {
        // Both separators count: "shop; crm;" gives "shop" and "crm", the empty piece after the
        // last separator being dropped. An empty piece in the middle, as in "a,,b", stays as a
        // database without a name.
        QStringList names = QString(fixed).replace(QLatin1Char(';'), QLatin1Char(',')).split(QLatin1Char(','));
        if (names.size() > 1 && names.last().trimmed().isEmpty())
            names.removeLast();
        for (const QString &name : names)
            Adopt(std::make_unique<TCDatabase>(&connection, name.trimmed()));
        // Held outside items_, it is reached through the connection but is neither counted nor
        // found by name in this list.
        if (!connection.InformationSchema && connection.ServerVersion >= 50000) {
            separateInformationSchema_ = std::make_unique<TCDatabase>(&connection, InformationSchemaName);
            separateInformationSchema_->SetDefaultCharset(QStringLiteral("utf8"));
            connection.InformationSchema = separateInformationSchema_.get();
        }
        // Returning here skips the sort below: fixed names keep the session's order.
        SetLoaded();
        return;
    }

    const bool schemata = connection.ServerVersion >= 50006;
    const QString sql = schemata ? QStringLiteral("SELECT * FROM ") + connection.EscapeIdentifier(InformationSchemaName)
                                       + QLatin1Char('.') + connection.EscapeIdentifier(QStringLiteral("SCHEMATA"))
                                       + QLatin1Char(';')
                                 : QStringLiteral("SHOW DATABASES;");
    TCSilentSection silent(connection, false);
    TMySQLQuery query;
    const bool success = connection.RunSQL(&query, sql);
    // SHOW DATABASES is read by its first column, and its databases get no charset or collation,
    // as both fields stay null.
    if (query.FieldCount() > 0) {
        TField &name = schemata && query.FindField(QStringLiteral("SCHEMA_NAME"))
                           ? query.FieldByName(QStringLiteral("SCHEMA_NAME"))
                           : *query.Fields().front();
        TField *charset = schemata ? query.FindField(QStringLiteral("DEFAULT_CHARACTER_SET_NAME")) : nullptr;
        TField *collation = schemata ? query.FindField(QStringLiteral("DEFAULT_COLLATION_NAME")) : nullptr;
        for (; !query.Eof(); query.Next()) {
            auto database = std::make_unique<TCDatabase>(&connection, name.AsString());
            if (charset)
                database->SetDefaultCharset(charset->AsString());
            if (collation)
                database->DefaultCollation = collation->AsString();
            Adopt(std::move(database));
        }
    }
    // Sorted by name without regard to case, equal names in the order they came.
    std::stable_sort(items_.begin(), items_.end(),
                     [](const auto &a, const auto &b) { return a->Name.toUpper() < b->Name.toUpper(); });
    // After a failure the list is not marked as loaded, but its index must still match what items_
    // now holds.
    if (success)
        SetLoaded();
    else
        Reindex();
}

bool TCDatabases::ReadSources()
{
    TCConnection &connection = *connection_;
    const int version = connection.ServerVersion;
    // Older servers are not asked for the text, and that is no failure.
    if (version < 40101)
        return true;
    Count();
    if (!loaded_)
        return false;
    // The three lists run in step: the result, the query and the database at one index belong to
    // the same statement. Skipped databases must therefore enter none of them.
    std::vector<std::unique_ptr<TMySQLDataSet>> results;
    std::vector<TCDatabase *> targets;
    TMySQLQueries queries;
    QString script;
    for (const auto &database : items_) {
        // A fixed list may hold an empty name: the server would refuse the whole batch for it.
        if (!database->Source.isEmpty() || database->Name.isEmpty())
            continue;
        // The first servers with information_schema cannot show how it was made.
        if (version >= 50000 && version <= 50007 && database.get() == connection.InformationSchema)
            continue;
        results.push_back(std::make_unique<TMySQLDataSet>());
        queries.push_back(results.back().get());
        targets.push_back(database.get());
        script += QStringLiteral("SHOW CREATE DATABASE ") + connection.EscapeIdentifier(database->Name) +
                  QStringLiteral(";\r\n");
    }
    if (script.isEmpty())
        return true;
    if (!connection.ExecuteSQLs(script, queries))
        return false;
    // A result without a row or without the column leaves Source empty, so the next call asks for
    // that database again.
    for (size_t i = 0; i < results.size(); ++i) {
        TMySQLDataSet &result = *results[i];
        result.Open();
        if (!result.Eof() && result.FindField(QStringLiteral("Create Database")))
            targets[i]->Source = result.FieldByName(QStringLiteral("Create Database")).AsString() + u';';
    }
    return true;
}

QDomElement TCDatabases::GetXMLNode()
{
    TSSession *session = connection_ ? connection_->Session() : nullptr;
    if (!session)
        return {};
    // Looked up once and then kept; without a session nothing is stored, and a later call tries
    // again.
    if (xmlNode_.isNull())
        xmlNode_ = XMLNodeByPath(session->GetDesktopNode(), QStringLiteral("databrowser\\databases"), true).toElement();
    return xmlNode_;
}

} // namespace vx
