// Stubs until the table list and the table statements land.
#include "model/BaseTable.h"
#include "model/Database.h"
#include "model/Tables.h"
#include "model/View.h"

namespace vx {

TCTables::TCTables(TCDatabase *database) : Database(database) {}
TCTables::~TCTables() = default;
int TCTables::GetCount() { return loaded_ ? int(tables_.size()) : -1; }
TCBaseTable *TCTables::GetBaseTable(int index) const { return dynamic_cast<TCBaseTable *>(GetTable(index)); }
TCTable *TCTables::Add(TCTable &) { return nullptr; }
void TCTables::Assign(TCTables &) {}
void TCTables::Clear() { tables_.clear(); }
bool TCTables::ReadSources(TCTable *) { return false; }
int TCTables::IndexOf(const TCTable *) const { return -1; }
TCTable *TCTables::TableByName(const QString &) { return nullptr; }
QDomElement TCTables::GetXMLNode() { return xmlNode_; }
QDomElement TCTables::TableNode(const QString &) const { return {}; }
void TCTables::Load() {}

TCView::TCView(TCDatabase *database, const QString &name) : TCTable(database, name) {}
TCView::~TCView() = default;
void TCView::Clear(TCDatabase *database) { TCTable::Clear(database); }
TCFields *TCView::GetFields() { return fields_.get(); }
QString TCView::GetSourceText() { return SourceText; }
QString TCView::GetSource(bool) { return SourceText; }
void TCView::Assign(TCTable &source, bool takeDatabase) { TCTable::Assign(source, takeDatabase); }

} // namespace vx
