#include "model/Database.h"

#include "model/Connection.h"
#include "model/Databases.h"
#include "model/Tables.h"

#include <QDomDocument>

namespace vx {

TCDatabase::TCDatabase(TCConnection *connection, const QString &name)
    : Name(name), Tables(std::make_unique<TCTables>(this)), connection_(connection)
{
}

TCDatabase::~TCDatabase() = default;

std::unique_ptr<TCDatabase> TCDatabase::CreateEmpty(TCConnection *connection)
{
    auto database = std::make_unique<TCDatabase>(connection, QString());
    database->Tables.reset();
    return database;
}

QString TCDatabase::GetDefaultCharset() { return defaultCharset_; }
QString TCDatabase::GetDefaultCollation() { return DefaultCollation; }

void TCDatabase::SetDefaultCharset(const QString &name)
{
    defaultCharset_ = name;
    codePage_ = connection_ && !name.isEmpty() ? connection_->CharsetToCodePage(name) : 0;
}

void TCDatabase::SwitchCharset()
{
    if (connection_ && connection_->SwitchesCharsets() && !connection_->SessionFixesCharset())
        connection_->SetCharset(defaultCharset_);
}

unsigned int TCDatabase::StatementCodePage() const
{
    // From 4.1.1 on the connection keeps its one character set whatever the database.
    if (!connection_->SwitchesCharsets() || !codePage_)
        return connection_->CodePage();
    return codePage_;
}

bool TCDatabase::RunSQL(TMySQLQuery *dataSet, const QString &sql)
{
    SwitchCharset();
    return connection_->RunSQL(dataSet, sql);
}

bool TCDatabase::ExecuteSQL(const QString &sql, TMySQLResultReceiver *query)
{
    SwitchCharset();
    return connection_->ExecuteSQL(sql, query);
}

bool TCDatabase::ExecuteSQLs(const QString &sql, TMySQLQueries &queries, TMySQLCreatedDataSets *createdDataSets)
{
    SwitchCharset();
    return connection_->ExecuteSQLs(sql, queries, createdDataSets);
}

QString TCDatabase::EscapeIdentifier(const QString &name) const
{
    return connection_->EscapeIdentifierCP(name, StatementCodePage());
}

QString TCDatabase::EscapeValue(const QString &value) const
{
    return connection_->EscapeStringCP(value, StatementCodePage());
}

QDomElement TCDatabase::GetXMLNode()
{
    if (!connection_ || !connection_->Session())
        return {};
    if (!xmlSearched_) {
        xmlSearched_ = true;
        const QDomElement databases = connection_->Databases->GetXMLNode();
        const QString upper = Name.toUpper();
        for (QDomElement child = databases.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
            if (child.attribute(QStringLiteral("name")).toUpper() == upper)
                xmlNode_ = child; // the last match wins
    }
    if (xmlNode_.isNull()) {
        QDomElement databases = connection_->Databases->GetXMLNode();
        if (databases.isNull())
            return {};
        xmlNode_ = databases.ownerDocument().createElement(QStringLiteral("database"));
        xmlNode_.setAttribute(QStringLiteral("name"), Name);
        databases.appendChild(xmlNode_);
    }
    return xmlNode_;
}

} // namespace vx
