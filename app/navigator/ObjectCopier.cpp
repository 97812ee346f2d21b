/*
 * Copies the focused or selected objects to the clipboard as paths of names, and pastes such paths
 * by cloning the objects within the same session. CopyObjects settles on one kind, database and
 * table and writes one item per name. PasteObjects chooses the format that suits the target node,
 * splits the text into items and looks up each source by its name. The clipboard holds names and
 * not the objects, so a source that no longer exists by then is passed over. The name of a copy is
 * checked against the objects already at the target.
 */
#include "app/navigator/ObjectCopier.h"

#include "app/base/ActionBinder.h"
#include "app/base/ActionEnabling.h"
#include "app/navigator/ObjectClipboard.h"
#include "app/base/ObjectKinds.h"
#include "app/navigator/ObjectListModel.h"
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

namespace vx {

using namespace Qt::StringLiterals;

TObjectCopier::TObjectCopier(TActionBinder &actions, TObjectCopySight sight)
    : actions_(actions), sight_(std::move(sight))
{
}

void TObjectCopier::CopyObjects()
{
    TCConnection *connection = sight_.Connection();
    TSSession *session = sight_.Session();
    if (!connection || !session)
        return;
    // Without a focused source there is nothing to copy, and the clipboard keeps its content.
    const std::optional<TObjectSource> source = sight_.FocusedSource();
    if (!source)
        return;
    int objectKind = kind::None;
    QString database, table;
    QStringList names;
    if (*source == TObjectSource::Navigator) {
        const TObjectPlace focused = sight_.FocusedNode();
        objectKind = focused.Kind;
        database = focused.Database;
        table = focused.Table;
        names.append(focused.Name);
    } else {
        const QList<int> rows = sight_.SelectedListRows();
        const TObjectPlace selected = sight_.SelectedNode();
        database = selected.Database;
        table = selected.Table;
        // A list without a selected row stands for the node whose content it shows, so that node
        // is copied.
        if (rows.isEmpty()) {
            objectKind = selected.Kind;
            names.append(selected.Name);
        } else {
            TObjectListModel *list = sight_.List();
            // The clipboard data has a single format, so the first row decides the kind and rows
            // of other kinds are left out. Of a table, a procedure and a second table, the two
            // tables are copied.
            objectKind = list->ItemKind(rows.first());
            for (int row : rows)
                if (list->ItemKind(row) == objectKind)
                    names.append(list->Caption(row));
            if (sight_.ListKind() == kind::Server && objectKind == kind::Database)
                database = names.first();
            else if (sight_.ListKind() == kind::Database && kind::IsTableLike(objectKind))
                table = names.first();
        }
    }
    // Leaving before the clipboard is touched keeps its earlier content when the chosen node has
    // no name.
    if (names.isEmpty() || names.first().isEmpty())
        return;

    // The clipboard takes ownership in setMimeData below, so a return added in between would have
    // to delete the object.
    auto *mime = new QMimeData;
    if (const int format = objclip::FormatOfKind(objectKind)) {
        QList<QStringList> items;
        for (const QString &name : std::as_const(names)) {
            // The order and number of the parts have to agree with PartCount and with what
            // PasteObjects reads. Field "id" of table "orders" in database "shop", copied in
            // session "local", becomes "local.shop.orders.id".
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
    // A single object also goes in as plain text, quoted as an identifier, for pasting into an
    // editor. This applies to kinds without a format as well.
    if (names.size() == 1)
        mime->setText(connection->EscapeIdentifier(names.first()));
    // Several objects without a format of their own leave an empty clipboard.
    QApplication::clipboard()->setMimeData(mime);

    // Paste follows the clipboard.
    sight_.ClipboardChanged(*source);
}

void TObjectCopier::PasteObjects()
{
    TCConnection *connection = sight_.Connection();
    TSSession *session = sight_.Session();
    TPPreferences *preferences = actions_.Preferences();
    if (!connection || !session || !preferences)
        return;
    // The selected node is the target when the list has the focus, and also when neither control
    // has it.
    const TObjectPlace place =
        sight_.FocusedSource() == TObjectSource::Navigator ? sight_.FocusedNode() : sight_.SelectedNode();
    const int target = place.Kind;
    const QString &targetDatabaseName = place.Database;
    const QString &targetTableName = place.Table;
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    // Covers a null mime pointer too, so the data is read below only after this test has
    // succeeded.
    const auto has = [mime](int format) { return mime && mime->hasFormat(clipformat::MimeType(format)); };

    int format = 0;
    switch (target) {
    case kind::Server:
        format = clipformat::Databases;
        break;
    case kind::Database:
        // If the clipboard offers several of these formats, tables come before procedures.
        // Functions are chosen without a test; if they are not there either, the text stays empty
        // and the check below beeps.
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

    TPPreferences &prefs = *preferences;
    // The texts with their placeholders, which the free name fills.
    const QString copyText = prefs.LoadStr(680, u"%1"_s);
    const QString copyNumberText = prefs.LoadStr(681, u"%1"_s, u"%2"_s);
    const bool lowerCase = connection->LowerCaseTableNames;
    // caseRule is true for databases and tables, whose made names follow the connection's
    // LowerCaseTableNames: a copy of "Orders" then becomes "orders_copy" with the text "%1 copy".
    // The other kinds pass false and keep their case.
    const auto freeName = [&](const QString &name, bool caseRule, const std::function<bool(const QString &)> &taken) {
        return objclip::FreeName(name, taken, copyText, copyNumberText, caseRule && lowerCase);
    };

    for (const QStringList &item : objclip::SplitItems(text)) {
        // FitParts pads a short item with empty parts, so at(1), and at(2) for fields, stay within
        // range whatever text the clipboard holds.
        const QStringList parts = objclip::FitParts(item, format);
        // Objects are looked up in this window's session only.
        if (parts.first() != session->Name) {
            Beep();
            // An item of another session is passed over with a beep, and the items after it are
            // still tried.
            continue;
        }
        const QString &name = parts.last();
        // A clone reads the lists again: the objects are found anew for each item.
        TCDatabase *targetDatabase = targetDatabaseName.isEmpty() ? nullptr : connection->DatabaseByName(targetDatabaseName);
        TCBaseTable *targetTable = targetDatabase && !targetTableName.isEmpty()
                                       ? targetDatabase->BaseTableByName(targetTableName)
                                       : nullptr;
        // For databases, hosts and users the second part is the object's own name and not a
        // database, so there is nothing to look up.
        TCDatabase *database = format == clipformat::Databases || format == clipformat::Hosts || format == clipformat::Users
                                   ? nullptr
                                   : connection->DatabaseByName(parts.at(1));
        switch (format) {
        case clipformat::Databases:
            if (TCDatabase *source = connection->DatabaseByName(name))
                connection->CloneDatabase(*source, freeName(name, true, [connection](const QString &n) {
                    return connection->DatabaseByName(n) != nullptr;
                }));
            break;
        case clipformat::Tables:
            // The source is sought in the database named on the clipboard, the free name in the
            // target database. A table pasted into another database therefore keeps its name if it
            // is free there, while a paste into its own database gets the copy text.
            if (TCBaseTable *source = database ? database->BaseTableByName(name) : nullptr; source && targetDatabase)
                targetDatabase->CloneTable(*source, freeName(name, true, [targetDatabase](const QString &n) {
                    return targetDatabase->TableByName(n) != nullptr;
                }), true);
            break;
        case clipformat::Procedures:
            // MySQL lets a procedure and a function of one database share a name, so each is
            // checked against its own sort only.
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
            // The third part names the source table. The target table may be the same one; its
            // field "id" is then taken and the copy becomes "id_copy" with the text "%1 copy".
            TCBaseTable *table = database ? database->BaseTableByName(parts.at(2)) : nullptr;
            if (TCField *source = table ? table->FieldByName(name) : nullptr; source && targetTable)
                targetTable->CopyField(source, freeName(name, false, [targetTable](const QString &n) {
                    return targetTable->FieldByName(n) != nullptr;
                }));
            break;
        }
        case clipformat::Users: {
            // CopyObjects writes captions for list rows, so the text is tried as a caption first
            // and as a plain name after that.
            TCUser *source = connection->UserByCaption(name);
            if (!source)
                source = connection->UserByName(name);
            if (source)
                connection->CloneUser(*source, freeName(name, false, [connection](const QString &n) {
                    return connection->UserByName(n) != nullptr;
                }));
            break;
        }
        case clipformat::Hosts: {
            // Caption before name, for the same reason as with users. A host found by neither is
            // passed over without a beep.
            TCHost *source = connection->HostByCaption(name);
            if (!source)
                source = connection->HostByName(name);
            if (source)
                connection->CloneHost(*source, freeName(name, false, [connection](const QString &n) {
                    return connection->HostByName(n) != nullptr;
                }));
            break;
        }
        default:
            break;
        }
    }
}

} // namespace vx
