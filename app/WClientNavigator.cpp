// The navigator of the client window: the tree of the server's objects, its selection and the
// queries on it.

#include "app/WClient.h"

#include "access/MySQLDataSet.h"
#include "app/ObjectKinds.h"
#include "app/WMain.h"

#include <QModelIndex>
#include <QTreeView>

namespace vx {

using namespace Qt::StringLiterals;

// Placeholder state until the tree is built: the selection is held in fields.

void TWClient::CreateNavigator() {}

int TWClient::SelectedImageIndex() const { return selectedKind_; }
QString TWClient::SelectedDatabase() const { return selectedDatabase_; }
QString TWClient::SelectedTable() const { return selectedTable_; }
QString TWClient::SelectedNodeName() const
{
    if (kind::IsTableLike(selectedKind_))
        return selectedTable_;
    if (selectedKind_ == kind::Database)
        return selectedDatabase_;
    return {};
}

QModelIndex TWClient::FocusedNode() const { return {}; }
int TWClient::FocusedImageIndex() const { return selectedKind_; }
QString TWClient::FocusedDatabase() const { return selectedDatabase_; }
QString TWClient::FocusedTable() const { return selectedTable_; }
QString TWClient::FocusedName() const { return SelectedNodeName(); }

void TWClient::SelectDatabaseNode(const QString &name) { SelectNode(name.isEmpty() ? kind::Server : kind::Database, name); }
void TWClient::SelectTableNode(const QString &name) { SelectNode(name.isEmpty() ? kind::Database : kind::Table, selectedDatabase_, name); }
void TWClient::NavigatorRefresh(QObject *) {}

bool TWClient::NavigatorChanging()
{
    // The content may be left once the grid's row is posted; a failing post keeps it.
    if (gridDataSet_ && gridDataSet_->Active()) {
        try {
            gridDataSet_->CheckBrowseMode();
        } catch (const std::exception &error) {
            if (TWMain *main = MainWindow())
                main->ApplicationException(this, error);
            return false;
        }
    }
    return true;
}

void TWClient::SelectNode(int kind, const QString &database, const QString &table)
{
    selectedKind_ = kind;
    selectedDatabase_ = kind == kind::Server ? QString() : database;
    selectedTable_ = kind::IsTableLike(kind) || kind::IsTablePart(kind) ? table : QString();
    if (kind::IsTableLike(kind)) {
        LastDatabase = selectedDatabase_;
        LastTable = selectedTable_;
    }
}

} // namespace vx
