// The client window's copy and paste of objects: references on the clipboard, looked up again
// in the window's session and cloned under free names.

#include "app/WClient.h"

#include "app/ActionEnabling.h"
#include "app/ObjectClipboard.h"
#include "app/ObjectKinds.h"
#include "app/ObjectListModel.h"
#include "app/WMain.h"
#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Function.h"
#include "model/Host.h"
#include "model/Procedure.h"
#include "model/User.h"
#include "settings/Preferences.h"
#include "settings/Session.h"
#include "settings/forms/UIFunctions.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTreeView>

namespace vx {

using namespace Qt::StringLiterals;

// The focused control decides what is copied: the navigator gives its focused node, an object list
// its selected rows. With the focus elsewhere the clipboard keeps its content.
void TWClient::CopyObjects()
{
    TSSession *session = Session();
    if (!connection_ || !session)
        return;
    QWidget *control = focusWidget();
    int objectKind = kind::None;
    QString database, table;
    QStringList names;
    if (control == NavigatorView()) {
        objectKind = FocusedImageIndex();
        database = FocusedDatabase();
        table = FocusedTable();
        names.append(FocusedName());
    } else if (IsObjectList(control)) {
        const QList<int> rows = SelectedListRows();
        // A list without selected rows stands for the object it belongs to, so the selected node
        // itself is copied.
        if (rows.isEmpty()) {
            objectKind = SelectedImageIndex();
            database = SelectedDatabase();
            table = SelectedTable();
            names.append(SelectedNodeName());
        } else {
            // One copy holds one kind, and the first selected row decides which. With a table, a
            // procedure and another table selected, in that order, the two tables are copied.
            objectKind = ListModel()->ItemKind(rows.first());
            database = SelectedDatabase();
            table = SelectedTable();
            for (int row : rows)
                if (ListModel()->ItemKind(row) == objectKind)
                    names.append(ListModel()->Caption(row));
            if (ListKind() == kind::Server && objectKind == kind::Database)
                database = names.first();
            else if (ListKind() == kind::Database && kind::IsTableLike(objectKind))
                table = names.first();
        }
    } else {
        return;
    }
    if (names.isEmpty() || names.first().isEmpty())
        return;

    auto *mime = new QMimeData;
    // A kind without a clipboard format gives 0 and is offered as text at most.
    if (const int format = objclip::FormatOfKind(objectKind)) {
        QList<QStringList> items;
        for (const QString &name : std::as_const(names)) {
            // Each item is a path that starts with the session and ends with the object's name, as
            // PasteObjects expects: session and name for objects of the whole server, session,
            // database, table and name for fields, and session, database and name for the rest.
            switch (format) {
            case clipformat::Databases:
            case clipformat::Hosts:
            case clipformat::Users:
                items.append({session->Name, name});
                break;
            case clipformat::Fields:
                items.append({session->Name, database, table, name});
                break;
            default:
                items.append({session->Name, database, name});
                break;
            }
        }
        mime->setData(clipformat::MimeType(format), objclip::JoinItems(items).toUtf8());
    }
    // A single name is also offered as plain text, escaped so that it can be pasted into a
    // statement.
    if (names.size() == 1)
        mime->setText(connection_->EscapeIdentifier(names.first()));
    // Several objects without a format of their own leave an empty clipboard.
    QApplication::clipboard()->setMimeData(mime);

    // Paste follows the clipboard.
    if (control == NavigatorView())
        FNavigatorSetMenuItems();
    else
        FListSelectItem(-1, false);
}

// The kind of the target decides which format is looked for on the clipboard. Each item found is
// then resolved to a live object and cloned into the target under a name not yet taken.
void TWClient::PasteObjects()
{
    TSSession *session = Session();
    TWMain *main = MainWindow();
    if (!connection_ || !session || !main)
        return;
    const bool navigator = focusWidget() == NavigatorView();
    const int target = navigator ? FocusedImageIndex() : SelectedImageIndex();
    const QString targetDatabaseName = navigator ? FocusedDatabase() : SelectedDatabase();
    const QString targetTableName = navigator ? FocusedTable() : SelectedTable();
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    // The clipboard may return no data at all, so the pointer is checked with every question about
    // a format.
    const auto has = [mime](int format) { return mime && mime->hasFormat(clipformat::MimeType(format)); };

    int format = 0;
    switch (target) {
    case kind::Server:
        format = clipformat::Databases;
        break;
    case kind::Database:
        // The formats are tried in this order and one is chosen. Functions need no test: if they
        // are missing too, the text below stays empty and the paste ends with a beep.
        format = has(clipformat::Tables) ? clipformat::Tables
                 : has(clipformat::Procedures) ? clipformat::Procedures
                                                : clipformat::Functions;
        break;
    case kind::Table:
        format = clipformat::Fields;
        break;
    case kind::Users:
        format = clipformat::Users;
        break;
    case kind::Hosts:
        format = clipformat::Hosts;
        break;
    default:
        Beep();
        return;
    }
    const QString text = has(format) ? QString::fromUtf8(mime->data(clipformat::MimeType(format))) : QString();
    if (text.isEmpty()) {
        Beep();
        return;
    }

    TPPreferences &prefs = main->Preferences();
    // The texts with their placeholders, which the free name fills.
    const QString copyText = prefs.LoadStr(680, u"%1"_s);
    const QString copyNumberText = prefs.LoadStr(681, u"%1"_s, u"%2"_s);
    const bool lowerCase = connection_->LowerCaseTableNames;
    // Wraps FreeName with the two texts; taken tells whether a candidate is in use. Only databases
    // and tables pass true for caseRule, because among the kinds pasted here the server's lower
    // case setting concerns just their names.
    const auto freeName = [&](const QString &name, bool caseRule, const std::function<bool(const QString &)> &taken) {
        return objclip::FreeName(name, taken, copyText, copyNumberText, caseRule && lowerCase);
    };

    for (const QStringList &item : objclip::SplitItems(text)) {
        // The fixed positions read below, at(1) for the database and at(2) for the table, rely on
        // FitParts returning as many parts as the format needs.
        const QStringList parts = objclip::FitParts(item, format);
        // Objects are looked up in this window's session only.
        if (parts.first() != session->Name) {
            Beep();
            // An item of another session is skipped with a beep, and the remaining items are still
            // pasted.
            continue;
        }
        const QString &name = parts.last();
        // A clone reads the lists again: the objects are found anew for each item.
        TCDatabase *targetDatabase = targetDatabaseName.isEmpty() ? nullptr : connection_->DatabaseByName(targetDatabaseName);
        TCBaseTable *targetTable = targetDatabase && !targetTableName.isEmpty()
                                       ? targetDatabase->BaseTableByName(targetTableName)
                                       : nullptr;
        // Databases, hosts and users have no database part: their second part is the object's own
        // name, which must not be looked up as a database.
        TCDatabase *database = format == clipformat::Databases || format == clipformat::Hosts || format == clipformat::Users
                                   ? nullptr
                                   : connection_->DatabaseByName(parts.at(1));
        switch (format) {
        case clipformat::Databases:
            // A source that no longer exists is passed over without a message, here and in the
            // other cases.
            if (TCDatabase *source = connection_->DatabaseByName(name))
                connection_->CloneDatabase(*source, freeName(name, true, [this](const QString &n) {
                    return connection_->DatabaseByName(n) != nullptr;
                }));
            break;
        case clipformat::Tables:
            // The source may be in another database than the target. The free name is checked with
            // TableByName rather than BaseTableByName, because in MySQL a view and a base table
            // cannot share a name.
            if (TCBaseTable *source = database ? database->BaseTableByName(name) : nullptr; source && targetDatabase)
                targetDatabase->CloneTable(*source, freeName(name, true, [targetDatabase](const QString &n) {
                    return targetDatabase->TableByName(n) != nullptr;
                }), true);
            break;
        case clipformat::Procedures:
            // Procedures are checked against procedures and functions against functions: MySQL
            // keeps the two apart, so a procedure may bear a function's name.
            if (TCProcedure *source = database ? database->ProcedureByName(name) : nullptr; source && targetDatabase)
                targetDatabase->CloneRoutine(*source, freeName(name, false, [targetDatabase](const QString &n) {
                    return targetDatabase->ProcedureByName(n) != nullptr;
                }));
            break;
        case clipformat::Functions:
            if (TCFunction *source = database ? database->FunctionByName(name) : nullptr; source && targetDatabase)
                targetDatabase->CloneRoutine(*source, freeName(name, false, [targetDatabase](const QString &n) {
                    return targetDatabase->FunctionByName(n) != nullptr;
                }));
            break;
        case clipformat::Fields: {
            TCBaseTable *table = database ? database->BaseTableByName(parts.at(2)) : nullptr;
            // The source table comes from the item and the target table from the selection. They
            // may be the same, in which case the field is duplicated under a free name.
            if (TCField *source = table ? table->FieldByName(name) : nullptr; source && targetTable)
                targetTable->CopyField(source, freeName(name, false, [targetTable](const QString &n) {
                    return targetTable->FieldByName(n) != nullptr;
                }));
            break;
        }
        case clipformat::Users: {
            // The copied name can be the caption of a list row, so the caption is tried first and
            // the plain name after it. Whether a new name is taken is asked by name alone.
            TCUser *source = connection_->UserByCaption(name);
            if (!source)
                source = connection_->UserByName(name);
            if (source)
                connection_->CloneUser(*source, freeName(name, false, [this](const QString &n) {
                    return connection_->UserByName(n) != nullptr;
                }));
            break;
        }
        case clipformat::Hosts: {
            // Hosts are resolved like users, by caption and then by name.
            TCHost *source = connection_->HostByCaption(name);
            if (!source)
                source = connection_->HostByName(name);
            if (source)
                connection_->CloneHost(*source, freeName(name, false, [this](const QString &n) {
                    return connection_->HostByName(n) != nullptr;
                }));
            break;
        }
        default:
            break;
        }
    }
}

} // namespace vx
