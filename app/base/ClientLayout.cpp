/*
 * Holds the client window's layout and key rules as functions that share no state and can be
 * called in any order. View, node kind and data set state go in; flags, a row number, an action
 * name or a kind come out. A kind with no action gives an empty name, while a kind with no width
 * row is an error.
 */
#include "app/base/ClientLayout.h"

#include "app/base/ObjectKinds.h"
#include "model/Databases.h"
#include "model/Processes.h"
#include "model/Stati.h"
#include "model/Variables.h"
#include "settings/forms/Dialogs_Ext.h"

#include <QWidget>

namespace vx {

TClientPanes ClientPanes(int view, int selectedKind, bool dataSetExists, bool dataSetOpen, int fieldCount)
{
    TClientPanes panes;
    // With a table selected, for example, the SQL view has no editor and so no splitter either.
    panes.Editor = view == vwSQLEditor
                   && (selectedKind == kind::Server || selectedKind == kind::Database || selectedKind == kind::None);
    panes.List = (view == vwObjectBrowser && !kind::IsTablePart(selectedKind))
                 || (view == vwDataBrowser && selectedKind == kind::Server);
    // An open data set without fields has nothing to show. In the SQL view with a database
    // selected and 3 fields open, Editor, Result and ResultSplitter are true and List is false.
    panes.Result = view != vwObjectBrowser && dataSetExists && dataSetOpen && fieldCount > 0;
    panes.ResultSplitter = panes.Editor && panes.Result;
    return panes;
}

int ContentWidthIndex(int k)
{
    // Tables and both sorts of view share row 2. Changing a number makes a list use another list's
    // widths.
    switch (k) {
    case kind::Server: return 0;
    case kind::Database: return 1;
    case kind::Table:
    case kind::View:
    case kind::SystemView: return 2;
    case kind::Hosts: return 3;
    case kind::Users: return 4;
    case kind::Processes: return 5;
    case kind::Stati: return 6;
    case kind::Variables: return 7;
    default: throw ERangeError(QStringLiteral("Invalid ImageIndex for ContentWidth"));
    }
}

QString DeleteActionForKind(int k)
{
    switch (k) {
    case kind::Database: return QStringLiteral("aDDeleteDatabase");
    case kind::Table: return QStringLiteral("aDDeleteTable");
    case kind::Index: return QStringLiteral("aDDeleteIndex");
    case kind::Field: return QStringLiteral("aDDeleteField");
    case kind::ForeignKey: return QStringLiteral("aDDeleteConstraint");
    case kind::UserItem: return QStringLiteral("aDDeleteUser");
    case kind::ProcessItem: return QStringLiteral("aDDeleteProcess");
    case kind::HostItem: return QStringLiteral("aDDeleteHost");
    case kind::View: return QStringLiteral("aDDeleteView");
    case kind::Procedure:
    case kind::Function: return QStringLiteral("aDDeleteRoutine");
    case kind::Trigger: return QStringLiteral("aDDeleteTrigger");
    case kind::Event: return QStringLiteral("aDDeleteEvent");
    default: return {};
    }
}

QString NavigatorInsertAction(int k)
{
    switch (k) {
    case kind::Server: return QStringLiteral("aDCreateDatabase");
    case kind::Database: return QStringLiteral("aDCreateTable");
    case kind::Users: return QStringLiteral("aDCreateUser");
    default: return {};
    }
}

QString ListInsertAction(int k)
{
    // Unlike the navigator, the list also adds fields to a table and hosts to the host list.
    switch (k) {
    case kind::Server: return QStringLiteral("aDCreateDatabase");
    case kind::Database: return QStringLiteral("aDCreateTable");
    case kind::Table: return QStringLiteral("aDCreateField");
    case kind::Users: return QStringLiteral("aDCreateUser");
    case kind::Hosts: return QStringLiteral("aDCreateHost");
    default: return {};
    }
}

// Compares exact types, so a class derived from one of these lists gives -1.
int ClassToImageIndex(std::type_index itemClass)
{
    // The lists the model has so far; each further list class joins with its own kind.
    if (itemClass == typeid(TCDatabases))
        return kind::Server;
    if (itemClass == typeid(TCVariables))
        return kind::Variables;
    if (itemClass == typeid(TCProcesses))
        return kind::Processes;
    if (itemClass == typeid(TCStati))
        return kind::Stati;
    return -1;
}

bool IsRTF(const QString &text)
{
    // "{{{\rtf1" shrinks to "{{\rtf1", then "{\rtf1", and passes. The size test keeps at(1) in
    // range for empty and one-character texts.
    QString rest = text;
    while (rest.size() > 1 && rest.at(1) == QLatin1Char('{'))
        rest.remove(1, 1);
    return rest.startsWith(QLatin1String("{\\rtf"));
}

bool IsXML(const QString &text)
{
    // The comparison is case-sensitive, so "<?XML" fails.
    return text.trimmed().startsWith(QLatin1String("<?xml"));
}

} // namespace vx
