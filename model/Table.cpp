#include "model/Table.h"

#include "access/Errors.h"
#include "access/MySQLTable.h"
#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/TableDesktop.h"
#include "model/Tables.h"

#include <typeindex>

namespace vx {

TCTable::TCTable(TCDatabase *database, const QString &name)
    : Database(database), Name(name), fields_(std::make_unique<TCFields>(this))
{
    if (!name.isEmpty()) {
        if (database && database->Tables)
            XMLNode = database->Tables->TableNode(name);
        // After the element: the desktop converts what it finds there.
        Desktop = std::make_unique<TCTableDesktop>(this);
    }
}

TCTable::~TCTable() { FreeDataSet(); }

void TCTable::Clear(TCDatabase *database)
{
    if (database)
        Database = database;
    FreeDataSet();
    if (Desktop)
        Desktop->Clear();
    fields_->Clear();
}

void TCTable::Assign(TCTable &source, bool takeDatabase)
{
    Clear(takeDatabase ? source.Database : nullptr);
    if (takeDatabase)
        Database = source.Database;
    // This side as it is: a copy never reads its own definition.
    if (TCFields *sourceFields = source.GetFields(); sourceFields && FieldList())
        FieldList()->Assign(*sourceFields);
    SourceText = source.SourceText;
    Name = source.Name;
}

qint64 TCTable::CountRecords()
{
    if (!Database)
        return -1;
    TMySQLQuery query;
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + Database->EscapeIdentifier(Database->Name) + u'.'
        + Database->EscapeIdentifier(Name) + u';';
    if (!Database->RunSQL(&query, sql) || query.Eof() || query.Fields().empty())
        return -1;
    bool ok = false;
    const qint64 count = query.Fields().front()->AsString().toLongLong(&ok);
    return ok ? count : -1;
}

unsigned int TCTable::GetCodePage() const { return Database ? Database->CodePage() : 0; }

QDomElement TCTable::GetXMLNode()
{
    if (XMLNode.isNull() && Database && Database->Tables) {
        QDomElement tables = Database->Tables->GetXMLNode();
        if (!tables.isNull()) {
            XMLNode = tables.ownerDocument().createElement(QStringLiteral("table"));
            XMLNode.setAttribute(QStringLiteral("name"), Name);
            tables.appendChild(XMLNode);
        }
    }
    return XMLNode;
}

TMySQLTable *TCTable::GetDataSet()
{
    if (DataSet || !Database)
        return DataSet.get();
    TCConnection *connection = Database->Connection();
    auto dataSet = std::make_unique<TMySQLTable>();
    // The tunnel answers each block with a request of its own: it reads the rows at once.
    dataSet->LoadNextRecords = !connection || connection->Capabilities().StreamedResults;
    if (connection && connection->Session() && connection->Session()->Connection)
        dataSet->Charset = connection->Session()->Connection->Charset;
    // A server that keeps one character set per connection stays in it: switching to the
    // table's would garble every other table's text sent afterwards.
    if (dataSet->Charset.isEmpty() && connection && connection->SwitchesCharsets()) {
        if (auto *baseTable = dynamic_cast<TCBaseTable *>(this))
            dataSet->Charset = baseTable->GetDefaultCharset();
        else
            dataSet->Charset = Database->GetDefaultCharset();
    }
    dataSet->DatabaseName = Database->Name;
    dataSet->TableName = Name;
    const auto relay = [this](TCClientEventType eventType) { return [this, eventType](TDataSet &) { Relay(eventType); }; };
    dataSet->BeforeCancel = relay(ceBeforeCancel);
    dataSet->BeforeClose = relay(ceBeforeClose);
    dataSet->BeforeOpen = relay(ceBeforeOpen);
    dataSet->BeforeScroll = relay(ceBeforeScroll);
    dataSet->AfterOpen = relay(ceAfterOpen);
    dataSet->AfterScroll = relay(ceAfterScroll);
    dataSet->AfterCancel = relay(ceAfterCancel);
    dataSet->AfterClose = relay(ceAfterClose);
    dataSet->AfterPost = relay(ceAfterPost);
    dataSet->BeforePost = relay(ceBeforePost);
    DataSet = std::move(dataSet);
    return DataSet.get();
}

void TCTable::Relay(TCClientEventType eventType)
{
    if (TCConnection *connection = Database ? Database->Connection() : nullptr)
        connection->Notify(std::type_index(typeid(*this)), eventType, Database, this);
}

void TCTable::FreeDataSet()
{
    if (!DataSet)
        return;
    // Freeing is no close the windows are told of.
    for (TDataSetNotifyEvent *event :
         {&DataSet->BeforeCancel, &DataSet->BeforeClose, &DataSet->BeforeOpen, &DataSet->BeforeScroll,
          &DataSet->AfterOpen, &DataSet->AfterScroll, &DataSet->AfterCancel, &DataSet->AfterClose,
          &DataSet->AfterPost, &DataSet->BeforePost})
        *event = nullptr;
    DataSet.reset();
}

bool TCTable::DeleteRecords(const TCField &keyColumn, const QStringList &values)
{
    struct Free {
        TCTable &table;
        ~Free() { table.FreeDataSet(); }
    } free{*this};
    // No values: nothing to delete, and "IN ()" is no statement.
    if (!Database || values.isEmpty())
        return false;
    QStringList literals;
    literals.reserve(values.size());
    // Every value as a literal of the column, so a value never adds to the statement.
    for (const QString &value : values)
        literals << keyColumn.EscapeValue(value);
    return Database->ExecuteSQL(QStringLiteral("DELETE FROM ") + Database->EscapeIdentifier(Database->Name) + u'.'
                                + Database->EscapeIdentifier(Name) + QStringLiteral("\n  WHERE ")
                                + Database->EscapeIdentifier(keyColumn.Name) + QStringLiteral(" IN (")
                                + literals.join(u',') + QStringLiteral(");"));
}

bool TCTable::OpenData(const TBrowseQuery &query)
{
    TMySQLTable *dataSet = GetDataSet();
    if (!dataSet)
        return false;
    TCConnection *connection = Database->Connection();
    try {
        dataSet->Close();
        // The filter is sent as the text it is: statements go out in the connection's one
        // encoding, so no code page round trip applies.
        dataSet->SetQuery(query);
        dataSet->SetConnection(connection);
        dataSet->Open();
        if (dataSet->FieldCount() == 0)
            dataSet->Close();
        if (dataSet->Active() && Desktop) {
            if (!dataSet->FilterSQL().isEmpty())
                Desktop->AddFilter(dataSet->FilterSQL());
            if (Desktop->GetLimited() != (query.Limit > 0) || Desktop->GetLimit() != query.Limit) {
                Desktop->SetLimited(query.Limit > 0);
                Desktop->SetLimit(query.Limit);
            }
        }
    } catch (const EMySQLCancel &error) {
        if (connection) {
            connection->LastError = 1;
            connection->LastErrorMessage = error.Message();
        }
    }
    return dataSet->Active();
}

} // namespace vx
