// Drags of navigator nodes and object-list items between the windows: copied at once
// within a session, through the transfer wizard from another one; names into the SQL editor.

#include "app/panes/NavigatorPane.h"

#include "access/MySQLDataSet.h"
#include "app/base/ActionBinder.h"
#include "app/base/ClientLayout.h"
#include "app/base/EventHook.h"
#include "app/navigator/NavigatorModel.h"
#include "app/navigator/ObjectDrag.h"
#include "app/base/ObjectKinds.h"
#include "app/navigator/ObjectListModel.h"
#include "app/base/TransferDialog.h"
#include "app/base/ProgramServices.h"
#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/ForeignKey.h"
#include "model/Function.h"
#include "model/Index.h"
#include "model/Procedure.h"
#include "settings/Preferences.h"
#include "settings/forms/UIFunctions.h"

#include <QMainWindow>
#include <QAbstractItemView>
#include <QDropEvent>
#include <QListView>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QTreeView>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

// Finds the open window a drag came from by its number. findChildren searches at any depth below
// the main frame, so it does not matter where a window is nested. Null before the program's
// services exist and for a window closed since the drag began, so each caller tests the result.
TNavigatorPane *PaneOfId(quint64 id)
{
    TProgramServices *main = ProgramServices();
    if (!main)
        return nullptr;
    for (TNavigatorPane *pane : main->Frame()->findChildren<TNavigatorPane *>())
        if (pane->WindowId() == id)
            return pane;
    return nullptr;
}

// The format is tested first, so foreign data never gets as far as being decoded. drag is only to
// be used when the result is true.
bool Decode(const QMimeData &data, TObjectDrag &drag)
{
    return data.hasFormat(TObjectDrag::MimeType()) && TObjectDrag::Decode(data.data(TObjectDrag::MimeType()), drag);
}

// Where a dragged object is: its kind, database, table (of a column) and name.
struct TDraggedObject {
    int Kind = kind::None;
    QString Database, Table, Name;
};

// Reads an object from its path, which runs from the server down: with server > shop > orders >
// id, At(1) is the database shop, At(2) the table orders and the last caption the name id. Only
// columns get a Table; for a table, its own caption is already the Name. The path must have at
// least one caption, since last() needs one.
TDraggedObject ObjectOf(const TDropNode &node)
{
    TDraggedObject object{node.Kind(), node.At(1), {}, node.Path.last()};
    if (object.Kind == kind::Field || object.Kind == kind::SystemViewField)
        object.Table = node.At(2);
    return object;
}

} // namespace

// Counts up before returning, so the first window gets 1 and 0 stays unused. A closed window's
// number is not handed out again, so a drag from it cannot be taken for one from a newer window.
quint64 TNavigatorPane::NextWindowId()
{
    static quint64 last = 0;
    return ++last;
}

// Walks from the node up to the root and prepends at each step, so both lists end up in root-first
// order and stay parallel. An invalid index gives an empty node, which is how free space under the
// mouse is represented.
TDropNode TNavigatorPane::NodeOf(const QModelIndex &node) const
{
    TDropNode result;
    for (QModelIndex index = node; index.isValid(); index = index.parent()) {
        result.Kinds.prepend(navigatorModel_->Kind(index));
        result.Path.prepend(navigatorModel_->Caption(index));
    }
    return result;
}

// Gives both models the function that encodes a drag and hooks the drag events of the three views.
// The views are used without a test, so they must exist by now, along with the models.
void TNavigatorPane::CreateObjectDrag()
{
    if (!navigatorModel_ || !listModel_)
        return;
    // The drag carries kinds and captions with the window's number, not indexes or pointers, so it
    // stays readable in another window and after the tree was rebuilt.
    navigatorModel_->DragData = [this](const QModelIndex &node) {
        TObjectDrag drag;
        drag.Window = windowId_;
        drag.Node = NodeOf(node);
        return drag.Encode();
    };
    listModel_->DragData = [this](const QList<int> &rows) {
        TObjectDrag drag;
        drag.Window = windowId_;
        drag.FromList = true;
        // A list item is a child of the navigator's selected node, so its path is that node's path
        // plus its own caption: with server > shop selected, the item orders gives server > shop >
        // orders. Only the first row is named; Count tells how many rows are dragged, which must
        // be at least one.
        drag.Node = NodeOf(SelectedNode());
        drag.Node.Kinds.append(listModel_->ItemKind(rows.first()));
        drag.Node.Path.append(listModel_->Caption(rows.first()));
        drag.Count = int(rows.size());
        return drag.Encode();
    };
    for (QAbstractItemView *view :
         {static_cast<QAbstractItemView *>(fNavigator_), static_cast<QAbstractItemView *>(fList_),
          static_cast<QAbstractItemView *>(fListIcons_)}) {
        view->setDragDropMode(QAbstractItemView::DragDrop);
        // Copy rather than move: after a move Qt's item views remove the dragged rows from the
        // source.
        view->setDefaultDropAction(Qt::CopyAction);
        // Only drag events reach the window: the viewport has events of its own while it goes.
        view->viewport()->installEventFilter(new TEventHook(view, [this, view](QObject *, QEvent *event) {
            const QEvent::Type type = event->type();
            return (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) &&
                   ObjectDragEvent(view, event);
        }));
    }
}

// Decides on one drag event and, for an accepted drop, schedules the work. It returns true on
// every path, refused events included, so the hook gets the same answer whether or not the data is
// an object drag.
bool TNavigatorPane::ObjectDragEvent(QAbstractItemView *view, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Qt derives the enter and move events from QDropEvent, so the cast holds for the three types
    // the hook lets through.
    auto *dropEvent = static_cast<QDropEvent *>(event);
    TObjectDrag drag;
    if (!dropEvent->mimeData() || !Decode(*dropEvent->mimeData(), drag)) {
        dropEvent->ignore();
        return true;
    }
    TNavigatorPane *source = PaneOfId(drag.Window);
    // Only the program's own drags: another program's has no source here, even with our type.
    if (!source || !source->IsObjectView(dropEvent->source())) {
        dropEvent->ignore();
        return true;
    }
    const bool ontoList = view != fNavigator_;
    // The hook sits on the viewport, so the position is already in the coordinates indexAt
    // expects.
    const QModelIndex index = view->indexAt(dropEvent->position().toPoint());
    const TDropNode selected = NodeOf(SelectedNode());
    TDropNode target;
    if (!ontoList) {
        target = NodeOf(index);
    } else if (index.isValid() && listModel_ && index.row() < listModel_->rowCount()) {
        // The row under the mouse is described like a dragged item, by the selected node's path
        // plus its caption. Over the list's free space target stays empty, and the selected node
        // alone tells where the drop goes.
        target = selected;
        target.Kinds.append(listModel_->ItemKind(index.row()));
        target.Path.append(listModel_->Caption(index.row()));
    }
    // Entering takes any object drag: whether it may be dropped changes with the place.
    const bool accepted =
        type == QEvent::DragEnter ||
        (connection_ && DropAccepted(drag, source->Connection() == connection_, ontoList, target, selected));
    if (!accepted) {
        dropEvent->ignore();
        return true;
    }
    dropEvent->setDropAction(Qt::CopyAction);
    dropEvent->accept();
    if (type == QEvent::Drop) {
        // Questions and the wizard come once the drag is over.
        const quint64 sourceWindow = drag.Window;
        // Everything is captured by value, as the event and its data are gone when the call runs.
        // The source goes by number because its window may close in between, and with this as
        // context the call is dropped if the pane is destroyed first.
        QTimer::singleShot(0, this, [this, sourceWindow, drag, ontoList, target, selected] {
            ObjectDrop(sourceWindow, drag, ontoList, target, selected);
        });
    }
    return true;
}

// Works out where the object goes, then chooses between the wizard and a direct copy. Both windows
// are checked again, since either may have given its connection back since the drop.
void TNavigatorPane::ObjectDrop(quint64 sourceWindow, const TObjectDrag &drag, bool ontoList, const TDropNode &target,
                          const TDropNode &selected)
{
    TNavigatorPane *source = PaneOfId(sourceWindow);
    if (!source || !source->Connection() || !connection_)
        return;
    const bool same = source->Connection() == connection_;
    const TDraggedObject object = ObjectOf(drag.Node);
    const bool column = object.Kind == kind::Field;
    // Stays empty for anything but a table, so the wizard is then preset with the database alone.
    const QString masterTable = object.Kind == kind::Table ? object.Name : QString();

    // The database and table the object goes into.
    QString database, table;
    if (!ontoList) {
        if (target.Kind() != kind::Server)
            database = target.At(1);
        if (target.Kind() == kind::Table)
            table = target.At(2);
    } else {
        // A database row under the mouse is itself the destination; otherwise it is the database
        // the list is showing. With the server selected and the row shop hit, target gives shop;
        // with shop selected and the row orders hit, the selection gives it.
        database = target.Kind() == kind::Database ? target.At(1) : selected.At(1);
        // A table row takes a table or a column dropped on it. A column dropped elsewhere goes
        // into the selected table: with shop > orders selected and the row id hit, that is orders.
        if (target.Kind() == kind::Table && (object.Kind == kind::Table || column))
            table = target.At(2);
        else if (column)
            table = selected.At(2);
    }

    if (!ontoList) {
        // Table onto table goes to the wizard even within a session, with Transfer off there and
        // on between sessions. Only a table dropped on itself is refused with a beep.
        if (object.Kind == kind::Table && target.Kind() == kind::Table) {
            if (same && object.Database == database && object.Name == table) {
                Beep();
                return;
            }
            if (RunTransferWizard(!same, source->Connection(), object.Database, object.Name, database, table))
                emit ContentRefreshNeeded();
            return;
        }
        if (!same) {
            RunTransferWizard(true, source->Connection(), object.Database, masterTable, database, table);
            return;
        }
    } else if (!same || target.Kind() == object.Kind) {
        // The wizard runs first, and the view is looked at after it has ended. The content is read
        // again only in the data browser, and only when its grid has no active data set.
        if (RunTransferWizard(!same, source->Connection(), object.Database, masterTable, database, table) &&
            sight_.View() == vwDataBrowser && !(sight_.GridDataSet() && sight_.GridDataSet()->Active()))
            emit ContentRefreshNeeded();
        return;
    }
    // Left for the direct copy are drops within one session: in the navigator all but table onto
    // table, in the list those where the row hit is of another kind or there is none.
    CopyDroppedObject(object.Kind, object.Database, object.Table, object.Name, database, table);
}

void TNavigatorPane::CopyDroppedObject(int objectKind, const QString &databaseName, const QString &tableName,
                                 const QString &name, const QString &targetDatabaseName, const QString &targetTableName)
{
    TCDatabase *database = connection_->DatabaseByName(databaseName);
    TCDatabase *targetDatabase = connection_->DatabaseByName(targetDatabaseName);
    if (!actions_.Preferences() || !database || !targetDatabase)
        return;
    TPPreferences &prefs = *actions_.Preferences();
    // Asks only when the name is taken, and only Yes goes on; No and Cancel both leave the target
    // as it is.
    const auto replace = [&](bool exists, int text) {
        return !exists ||
               MsgBox(prefs.LoadStr(text, name), prefs.LoadStr(101), MB_YESNOCANCEL | MB_ICONQUESTION) == IDYES;
    };
    switch (objectKind) {
    case kind::Table:
        // The source must be a base table, but the clash is looked up with TableByName, which
        // finds views too, so a view of that name also brings up the question.
        if (TCBaseTable *source = database->BaseTableByName(name);
            source && replace(targetDatabase->TableByName(name) != nullptr, 700))
            targetDatabase->CloneTable(*source, name, true);
        break;
    case kind::Field: {
        // Each lookup may fail, for instance when the source column was dropped meanwhile; the
        // copy then silently does not happen.
        TCBaseTable *table = database->BaseTableByName(tableName);
        TCField *source = table ? table->FieldByName(name) : nullptr;
        TCBaseTable *targetTable = targetDatabase->BaseTableByName(targetTableName);
        // The target's columns are read first: an unread table would hide the one to replace.
        const TCFields *targetFields = targetTable ? targetTable->GetFields() : nullptr;
        if (source && targetFields && replace(targetFields->FieldByName(name) != nullptr, 701))
            targetTable->CopyField(source, name);
        break;
    }
    case kind::Procedure:
        if (TCProcedure *source = database->ProcedureByName(name);
            source && replace(targetDatabase->ProcedureByName(name) != nullptr, 777))
            targetDatabase->CloneRoutine(*source, name);
        break;
    case kind::Function:
        if (TCFunction *source = database->FunctionByName(name);
            source && replace(targetDatabase->FunctionByName(name) != nullptr, 778))
            targetDatabase->CloneRoutine(*source, name);
        break;
    default:
        // A database of the same session is not copied by a drop.
        break;
    }
}

// Runs the wizard from the given master to this window's connection, which is always the slave
// side. Without the program's services or the dialog it beeps and returns false, which callers
// treat like a run that changed nothing.
bool TNavigatorPane::RunTransferWizard(bool transfer, TCConnection *master, const QString &masterDatabase,
                                 const QString &masterTable, const QString &slaveDatabase, const QString &slaveTable)
{
    TProgramServices *main = ProgramServices();
    TTransferDialog *dialog = TransferDialog();
    if (!main || !dialog) {
        Beep();
        return false;
    }
    // Every preset, so nothing of an earlier run or launch is left.
    dialog->Transfer = transfer;
    dialog->MasterConnection = master;
    dialog->MasterDatabaseName = masterDatabase;
    dialog->MasterTableName = masterTable;
    dialog->SlaveConnection = connection_;
    dialog->SlaveDatabaseName = slaveDatabase;
    dialog->SlaveTableName = slaveTable;
    dialog->OnExecute = [main](TMySQLConnection &connection, const std::shared_ptr<TMySQLThread> &thread) {
        return main->ConnectionExecute(connection, thread);
    };
    dialog->OnDBLogin = [main](TSSession &session, bool firstAttempt) { return main->DBLogin(session, firstAttempt); };
    return dialog->Execute();
}

bool TNavigatorPane::IsObjectView(const QObject *widget) const
{
    // The null test comes first, because a view not made yet is null as well and would otherwise
    // match a null widget.
    return widget && (widget == fNavigator_ || widget == fList_ || widget == fListIcons_);
}

// The three answers differ for the editor: nullopt means the data is no object drag, false refuses
// one, and true takes it.
std::optional<bool> TNavigatorPane::EditorDataDragOver(const QMimeData &data, const QObject *source)
{
    if (!data.hasFormat(TObjectDrag::MimeType()))
        return std::nullopt;
    // Names come from this window's navigator only, by its own drag.
    TObjectDrag drag;
    if (source != fNavigator_ || !Decode(data, drag))
        return false;
    const int k = drag.Node.Kind();
    // The ranges rely on the order of the kind constants: a kind inserted between their ends is
    // accepted here and in NavigatorDragOver without further change. List items are refused even
    // from this window.
    return drag.Window == windowId_ && !drag.FromList &&
           ((k >= kind::Database && k <= kind::ForeignKey) || (k >= kind::View && k <= kind::SystemViewField) ||
            k == kind::Event);
}

void TNavigatorPane::EditorDataDrop(const QMimeData &data, const QObject *source)
{
    TObjectDrag drag;
    // The check is repeated at the drop, and the data decoded once more, since EditorDataDragOver
    // gives back only its verdict.
    if (EditorDataDragOver(data, source).value_or(false) && Decode(data, drag))
        InsertNodeName(drag.Node.Kind(), drag.Node.At(1), drag.Node.At(2), drag.Node.Path.last());
}

// The source may be the tree or a direct child of it, such as its viewport, and must not be null.
// The node pressed counts before the current one, because a drag can start on a node that is not
// selected. NavigatorDrop picks its node in the same way, and the two must stay alike.
bool TNavigatorPane::NavigatorDragOver(QObject *source) const
{
    if (source != fNavigator_ && source->parent() != fNavigator_)
        return false;
    const QModelIndex node = pressedNode_.isValid() ? QModelIndex(pressedNode_) : fNavigator_->currentIndex();
    const int kind = navigatorModel_->Kind(node);
    return (kind >= kind::Database && kind <= kind::ForeignKey)
           || (kind >= kind::View && kind <= kind::SystemViewField) || kind == kind::Event;
}

void TNavigatorPane::NavigatorDrop(QObject *source)
{
    if (!NavigatorDragOver(source))
        return;
    const QModelIndex node = pressedNode_.isValid() ? QModelIndex(pressedNode_) : fNavigator_->currentIndex();
    // Parent and grandparent are the table and database only for a table's parts. For a table node
    // they are one level off, which does no harm: InsertNodeName reads them just for indexes and
    // foreign keys.
    const QModelIndex tableNode = node.parent();
    InsertNodeName(navigatorModel_->Kind(node), navigatorModel_->Caption(tableNode.parent()),
                   navigatorModel_->Caption(tableNode), navigatorModel_->Caption(node));
}

// The caption serves as the name except for indexes and foreign keys, which are looked up in their
// table and give their real name. When the database, base table or key is not found, the caption
// is used as it stands.
void TNavigatorPane::InsertNodeName(int nodeKind, const QString &database, const QString &table, const QString &caption)
{
    if (!connection_)
        return;
    QString name = caption;
    if (nodeKind == kind::Index || nodeKind == kind::ForeignKey) {
        TCDatabase *owner = connection_->DatabaseByName(database);
        // TableByName may return a view, which has no keys to look up; the cast then gives null
        // and the caption stays.
        auto *baseTable = owner ? dynamic_cast<TCBaseTable *>(owner->TableByName(table)) : nullptr;
        if (baseTable && nodeKind == kind::Index) {
            if (TCIndex *index = baseTable->IndexByCaption(name))
                name = index->Name;
        } else if (baseTable) {
            if (TCForeignKey *key = baseTable->ForeignKeyByName(name))
                name = key->Name;
        }
    }
    // Quoting comes last, since the lookups above need the bare caption.
    emit NameDropped(connection_->EscapeIdentifier(name));
}

} // namespace vx
