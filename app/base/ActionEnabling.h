#pragma once

// Which object actions and popup items a client window offers for what is focused or selected
// in its navigator or object list. Pure: the window gathers the facts, this decides, and the
// window pushes the result into its actions and menus.

#include "app/base/ObjectKinds.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace vx {

// The object formats a copy puts on the clipboard.
namespace clipformat {
constexpr int Databases = 512;
constexpr int Tables = 513;
constexpr int Procedures = 514;
constexpr int Functions = 515;
constexpr int Fields = 516;
constexpr int Hosts = 517;
constexpr int Users = 518;
// The MIME type that carries the format on the clipboard.
QString MimeType(int format);
} // namespace clipformat

// What the model and the connection say about the objects in question: the focused node's
// database, table or column on the navigator side; on the list side the list's database or
// table, or the current item's database, table or column where a rule is about that item.
struct TEnablingFacts {
    int ServerVersion = 0;             // 50107 for 5.1.7
    bool MariaDB = false;
    QSet<int> ClipboardFormats;        // of clipformat
    bool DatabaseHasEvents = false;    // the server knows events
    bool DatabaseHasTriggers = false;  // the server knows triggers
    bool TableIsInnoDB = false;
    int TableColumnCount = 0;
    int ColumnType = -1;               // TCMySQLFieldType; -1: no column or an unknown type
    bool ColumnAllowsNull = false;
    bool HostsAvailable = false;       // the server has the host privilege rows
};

struct TNavigatorFocus {
    int Kind = kind::None;             // of the focused node
    bool Expanded = false;
    bool HasChildren = false;          // shows the child marker
};

struct TListSelection {
    int Container = kind::None;        // kind of the navigator node the list shows
    // One per selected item. Sequences and system-versioned tables come as kind::Table: they
    // are dropped, emptied and edited like any base table.
    QList<int> SelectedKinds;
    // The item the selection event reported (selected or just deselected); otherwise the
    // list's selected item; None when there is no such item.
    int Current = kind::None;
    bool CurrentSelected = false;      // the event reported the current item as selected
};

struct TActionStates {
    // Names of the enabled actions, and of the popup item "mlOpen" when it is offered; every
    // other name of EnablingActionNames() is to be disabled.
    QSet<QString> Enabled;
    // The edit action of the properties item and its tool button; empty: none.
    QString PropertiesAction;
    bool PropertiesDefault = false;    // the properties item is the popup's default item
    bool OpenDefault = false;          // "mlOpen" is the default item
    // nullopt: the edit shortcuts stay as they are; empty: all cleared; else the edit action
    // that alone holds Alt+Enter.
    std::optional<QString> AltEnterAction;

    bool IsEnabled(const QString &name) const { return Enabled.contains(name); }
};

// Column types a chart can be drawn from: integer, floating point, decimal, date and time.
bool IsChartableType(int fieldType);

// Every action and popup item the two functions below decide.
const QStringList &EnablingActionNames();

// The edit action for an object of the kind; empty for kinds without one.
QString EditActionOfKind(int kind);

// The window's own actions among the decided names; the rest are the main window's, but for
// the list's popup item "mlOpen".
bool IsClientActionName(const QString &name);

TActionStates NavigatorEnabling(const TNavigatorFocus &focus, const TEnablingFacts &facts);
TActionStates ListEnabling(const TListSelection &selection, const TEnablingFacts &facts);

// The actions a control disables when it loses the focus (the navigator also disables copy
// and paste).
QStringList FocusExitDisabledActions(bool navigator);

} // namespace vx
