/*
 * Checks the rules that decide which actions are enabled for the focused navigator node and for
 * the selection in a list. Each check is a pure call: a focus or selection goes in together with a
 * set of facts about the server and model, and the returned states are compared with a table of
 * expected names. The facts start from one permissive baseline, and the gate tests change a single
 * aspect of it per row, so a failing row points at one rule. The navigator's enabled set is
 * compared in full, while list rows state only what must be on and what must be off. The last
 * tests cover the names cleared when focus leaves, and check that the names used exist as actions
 * or window items.
 */
#include "app/base/ActionEnabling.h"

#include "app/mainwindow/MainActions.h"

#include "model/MySQLFieldType.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using namespace vx;
using namespace Qt::StringLiterals;

// A modern server where every optional fact holds, so each gate can be switched off alone.
TEnablingFacts Rich()
{
    // Clipboard formats are not filled in here. The paste test depends on that: it passes this
    // baseline unchanged to show that nothing can be pasted from an empty clipboard.
    TEnablingFacts f;
    // The number packs major, minor and patch as two digits each after the major, so 80036 is
    // 8.0.36. It passes the lower bounds for views, routines and foreign keys but lies outside the
    // range in which databases can be renamed. That is why aERename is missing from the database
    // row of the navigator table below.
    f.ServerVersion = 80036;
    f.DatabaseHasEvents = true;
    f.DatabaseHasTriggers = true;
    f.TableIsInnoDB = true;
    // Any count above one lets a column be deleted. With 1 the column row of the navigator table
    // would lose aDDeleteField and aEDelete.
    f.TableColumnCount = 3;
    // An integer type can be charted, so the column rows below expect aFExportChart. A text type
    // here would remove it from the table, view and system view column rows alike.
    f.ColumnType = mfInt;
    // Emptying a column is offered only when it accepts NULL, so this flag is what puts aDEmpty in
    // the column row.
    f.ColumnAllowsNull = true;
    f.HostsAvailable = true;
    return f;
}

// Turns a set into one sorted, space-separated string. Set iteration order is not stable, so
// without the sort two equal sets could give different strings and the comparison would fail at
// random.
QString Names(const QSet<QString> &set)
{
    QStringList list(set.begin(), set.end());
    list.sort();
    return list.join(u' ');
}

// Goes through a set first, so the order in which a row lists its names does not matter and a
// repeated name counts once. The set argument selects the other overload, so this is not a
// recursive call.
QString Names(const QStringList &names)
{
    return Names(QSet<QString>(names.begin(), names.end()));
}

// Compares the whole enabled set per kind, so an action that is enabled by mistake fails just as a
// missing one does. A new action for a node must therefore be added to its row here. Kinds with an
// empty list, such as processes or variables, must enable nothing at all under the rich facts.
TEST(ActionEnabling, NavigatorEnablesExactlyTheActionsOfTheFocusedKind)
{
    struct Case {
        int Kind;
        QStringList Enabled;
    };
    // Expand and collapse are left out here (no child marker, not expanded).
    const Case cases[] = {
        {kind::None, {}},
        {kind::Server, {u"aFImportSQL"_s, u"aFExportSQL"_s, u"aFExportHTML"_s, u"aFExportXML"_s, u"aFPrint"_s,
                        u"aDCreateDatabase"_s, u"aDEditServer"_s}},
        {kind::Database, {u"aPOpenInNewWindow"_s, u"aFImportSQL"_s, u"aFImportODBC"_s, u"aFImportAccess"_s,
                          u"aFExportSQL"_s, u"aFExportCSV"_s, u"aFExportExcel"_s, u"aFExportHTML"_s,
                          u"aFExportXML"_s, u"aFPrint"_s, u"aECopy"_s, u"aDCreateTable"_s, u"aDCreateView"_s,
                          u"aDCreateRoutine"_s, u"aDCreateEvent"_s, u"aDDeleteDatabase"_s,
                          u"aDEditDatabase"_s, u"aDEmpty"_s, u"aEDelete"_s}},
        {kind::Table, {u"aPOpenInNewWindow"_s, u"aFImportCSV"_s, u"aFImportExcel"_s, u"aFImportODBC"_s,
                       u"aFImportAccess"_s, u"aFExportSQL"_s, u"aFExportCSV"_s, u"aFExportExcel"_s,
                       u"aFExportHTML"_s, u"aFExportXML"_s, u"aFPrint"_s, u"aECopy"_s, u"aERename"_s,
                       u"aDCreateTrigger"_s, u"aDCreateIndex"_s, u"aDCreateField"_s, u"aDCreateConstraint"_s,
                       u"aDDeleteTable"_s, u"aDEditTable"_s, u"aDEmpty"_s, u"aEDelete"_s}},
        {kind::Index, {u"aDDeleteIndex"_s, u"aDEditIndex"_s, u"aEDelete"_s}},
        {kind::Field, {u"aFExportChart"_s, u"aECopy"_s, u"aERename"_s, u"aDDeleteField"_s, u"aDEditField"_s,
                       u"aDEmpty"_s, u"aEDelete"_s}},
        {kind::ForeignKey, {u"aERename"_s, u"aDDeleteConstraint"_s, u"aDEditConstraint"_s, u"aEDelete"_s}},
        {kind::Processes, {}},
        {kind::Stati, {}},
        {kind::Users, {u"aDCreateUser"_s}},
        {kind::Variables, {}},
        {kind::Hosts, {u"aDCreateHost"_s}},
        {kind::View, {u"aPOpenInNewWindow"_s, u"aFExportSQL"_s, u"aFExportCSV"_s, u"aFExportExcel"_s,
                      u"aFExportHTML"_s, u"aFExportXML"_s, u"aFPrint"_s, u"aECopy"_s, u"aERename"_s,
                      u"aDDeleteView"_s, u"aDEditView"_s, u"aEDelete"_s}},
        {kind::ViewField, {u"aFExportChart"_s, u"aECopy"_s}},
        {kind::Procedure, {u"aFExportSQL"_s, u"aECopy"_s, u"aDDeleteRoutine"_s, u"aDEditRoutine"_s, u"aEDelete"_s}},
        {kind::Function, {u"aFExportSQL"_s, u"aECopy"_s, u"aDDeleteRoutine"_s, u"aDEditRoutine"_s, u"aEDelete"_s}},
        {kind::Trigger, {u"aFExportSQL"_s, u"aECopy"_s, u"aERename"_s, u"aDDeleteTrigger"_s, u"aDEditTrigger"_s,
                         u"aEDelete"_s}},
        {kind::SystemView, {u"aECopy"_s}},
        {kind::SystemViewField, {u"aFExportChart"_s, u"aECopy"_s}},
        {kind::Event, {u"aFExportSQL"_s, u"aECopy"_s, u"aERename"_s, u"aDDeleteEvent"_s, u"aDEditEvent"_s,
                       u"aEDelete"_s}},
    };
    // The names for which the rules claim to decide a state. An enabled name outside this list
    // would escape the spelling check in the last test, which walks only this list and the
    // focus-exit names.
    const QStringList governed = EnablingActionNames();
    for (const Case &c : cases) {
        // Only the kind is given, so the two node flags keep their defaults and neither aPExpand
        // nor aPCollapse enters the comparison.
        const TActionStates states = NavigatorEnabling({c.Kind}, Rich());
        EXPECT_EQ(Names(states.Enabled), Names(c.Enabled)) << "kind " << c.Kind;
        for (const QString &name : states.Enabled)
            EXPECT_TRUE(governed.contains(name)) << name.toStdString();
    }
}

// Edits and deletes of hosts, processes, users and variables belong to the rows of their own
// lists. No navigator node may offer them, not even the Hosts or Users node, which only create.
TEST(ActionEnabling, NavigatorNeverOffersTheServerListEdits)
{
    // Sweeps the numbers 0 to 99 instead of naming kinds, so a kind added later within that range
    // is covered without touching the test. Both node flags are set to allow as much as possible.
    for (int k = 0; k < 100; ++k) {
        const TActionStates states = NavigatorEnabling({k, true, true}, Rich());
        for (const QString &name : {u"aDEditHost"_s, u"aDEditProcess"_s, u"aDEditUser"_s, u"aDEditVariable"_s,
                                   u"aDDeleteHost"_s, u"aDDeleteUser"_s, u"aDDeleteProcess"_s})
            EXPECT_FALSE(states.IsEnabled(name)) << name.toStdString() << " kind " << k;
    }
}

// The second member of the focus says whether the node is expanded, the third whether it has a
// child marker. Expanding needs a marker on a closed node, collapsing needs an open one, so the
// two are never expected together.
TEST(ActionEnabling, NavigatorExpandAndCollapseFollowTheNode)
{
    struct Case {
        TNavigatorFocus Focus;
        bool Expand, Collapse;
    };
    // The first three rows walk one database node through its states: closed with children gives
    // expand only, closed without children gives neither, open gives collapse only. The last two
    // show that the kind can overrule the flags, since a marker on kind::None still does not allow
    // expanding.
    const Case cases[] = {
        {{kind::Database, false, true}, true, false},
        {{kind::Database, false, false}, false, false},
        {{kind::Database, true, true}, false, true},
        {{kind::Server, true, true}, false, false},   // the root stays open
        {{kind::None, false, true}, false, false},
    };
    for (const Case &c : cases) {
        const TActionStates states = NavigatorEnabling(c.Focus, Rich());
        EXPECT_EQ(states.IsEnabled(u"aPExpand"_s), c.Expand) << "kind " << c.Focus.Kind;
        EXPECT_EQ(states.IsEnabled(u"aPCollapse"_s), c.Collapse) << "kind " << c.Focus.Kind;
    }
}

// One fact switched against the rich default, per row, on both sides where the rule exists.
struct GateCase {
    // Used only in the failure message, to tell rows apart that share an action and differ in one
    // fact.
    const char *What;
    // Edits the fresh baseline before the check. Empty braces leave the function unset, which
    // means the row runs on the rich facts as they are and serves as the positive partner of a row
    // that switches one off.
    std::function<void(TEnablingFacts &)> Change;
    int NavigatorKind;     // None: no navigator row
    TListSelection List;   // Container None: no list row
    QString Action;
    // One expected value serves both sides. Where the navigator and the list should differ, or
    // only one of them has the rule, the row must set the other side to kind::None.
    bool Enabled;
};

// Runs every row against the navigator, the list or both. A row with kind::None on both sides
// would check nothing and still pass, so each new row needs at least one side filled in.
void CheckGates(const std::vector<GateCase> &cases)
{
    for (const GateCase &c : cases) {
        // Built anew for each row, so a change made by one row cannot leak into the next.
        TEnablingFacts facts = Rich();
        // Calling an empty std::function throws std::bad_function_call, and rows that keep the
        // baseline rely on this test to skip the call.
        if (c.Change)
            c.Change(facts);
        if (c.NavigatorKind != kind::None) {
            EXPECT_EQ(NavigatorEnabling({c.NavigatorKind}, facts).IsEnabled(c.Action), c.Enabled)
                << "navigator: " << c.What;
        }
        if (c.List.Container != kind::None) {
            EXPECT_EQ(ListEnabling(c.List, facts).IsEnabled(c.Action), c.Enabled) << "list: " << c.What;
        }
    }
}

// Returns a change that sets the version and the server flavour together, so a row without the
// second argument explicitly means a server that is not MariaDB. The captures are by value because
// the returned lambda runs long after these parameters are gone.
auto Version(int v, bool mariaDB = false)
{
    return [=](TEnablingFacts &f) {
        f.ServerVersion = v;
        f.MariaDB = mariaDB;
    };
}

// Each limit is tested on both of its edges, the last refused version beside the first accepted
// one. A comparison that is off by one, such as > for >=, then fails in exactly one row.
TEST(ActionEnabling, ServerVersionGates)
{
    const TListSelection oneDatabase{kind::Server, {kind::Database}, kind::Database};
    const TListSelection oneForeignKey{kind::Table, {kind::ForeignKey}, kind::ForeignKey};
    // A mixed selection exists only in a list, so its rows have no navigator side. The column is
    // the current item, but the foreign key beside it also has to be dropped: at 4.0.12 that is
    // impossible, so aDDeleteField is refused for the whole selection.
    const TListSelection fkAndColumn{kind::Table, {kind::ForeignKey, kind::Field}, kind::Field};
    const TListSelection emptyDatabase{kind::Database, {}, kind::None};
    // Database rename is a closed range, not a lower bound: 50107 and 50122 are accepted, 50106
    // and 50123 are not. The MariaDB row uses 50110, a number inside that range, to prove that the
    // flavour alone is enough to refuse. The view and routine limits differ, 50001 against 50004,
    // and both are repeated for a database selected in the server list, because creating there
    // aims at that database and must obey the same limits.
    CheckGates({
        // Databases could only be renamed on the few servers that had RENAME DATABASE.
        {"5.1.6 db rename", Version(50106), kind::Database, oneDatabase, u"aERename"_s, false},
        {"5.1.7 db rename", Version(50107), kind::Database, oneDatabase, u"aERename"_s, true},
        {"5.1.22 db rename", Version(50122), kind::Database, oneDatabase, u"aERename"_s, true},
        {"5.1.23 db rename", Version(50123), kind::Database, oneDatabase, u"aERename"_s, false},
        {"8.0 db rename", Version(80036), kind::Database, oneDatabase, u"aERename"_s, false},
        {"MariaDB db rename", Version(50110, true), kind::Database, oneDatabase, u"aERename"_s, false},
        {"10.11 db rename", Version(101106, true), kind::Database, oneDatabase, u"aERename"_s, false},
        // Foreign keys: renamed and dropped from 4.0.13 on.
        {"4.0.12 fk rename", Version(40012), kind::ForeignKey, oneForeignKey, u"aERename"_s, false},
        {"4.0.13 fk rename", Version(40013), kind::ForeignKey, oneForeignKey, u"aERename"_s, true},
        {"4.0.12 fk delete", Version(40012), kind::ForeignKey, oneForeignKey, u"aDDeleteConstraint"_s, false},
        {"4.0.13 fk delete", Version(40013), kind::ForeignKey, oneForeignKey, u"aDDeleteConstraint"_s, true},
        {"4.0.12 fk Delete key", Version(40012), kind::ForeignKey, oneForeignKey, u"aEDelete"_s, false},
        {"4.0.13 fk Delete key", Version(40013), kind::ForeignKey, oneForeignKey, u"aEDelete"_s, true},
        {"4.0.12 column with fk", Version(40012), kind::None, fkAndColumn, u"aDDeleteField"_s, false},
        {"4.0.13 column with fk", Version(40013), kind::None, fkAndColumn, u"aDDeleteField"_s, true},
        // Views and routines.
        {"5.0.0 view", Version(50000), kind::Database, emptyDatabase, u"aDCreateView"_s, false},
        {"5.0.1 view", Version(50001), kind::Database, emptyDatabase, u"aDCreateView"_s, true},
        {"5.0.3 routine", Version(50003), kind::Database, emptyDatabase, u"aDCreateRoutine"_s, false},
        {"5.0.4 routine", Version(50004), kind::Database, emptyDatabase, u"aDCreateRoutine"_s, true},
        {"5.0.1 view, server list", Version(50001), kind::None, oneDatabase, u"aDCreateView"_s, true},
        {"5.0.0 view, server list", Version(50000), kind::None, oneDatabase, u"aDCreateView"_s, false},
        {"5.0.4 routine, server list", Version(50004), kind::None, oneDatabase, u"aDCreateRoutine"_s, true},
        {"5.0.3 routine, server list", Version(50003), kind::None, oneDatabase, u"aDCreateRoutine"_s, false},
    });
}

// Covers the facts that come from the model rather than the version. Most rules appear as a pair,
// with the fact switched off and with the untouched baseline, so an action that is refused for
// some other reason cannot make the negative row pass unnoticed.
TEST(ActionEnabling, ModelFactGates)
{
    // Builds a change for any fact from a pointer to its member and a value. Both are copied into
    // the inner lambda, since they must outlive this call until CheckGates applies the change.
    const auto set = [](auto member, auto value) {
        return [=](TEnablingFacts &f) { f.*member = value; };
    };
    // The selections come in two forms. An empty selection makes the container itself the target,
    // and a single selected item makes that item the target. So a table's rules are tested both on
    // the table picked in its database's list and inside the table's own list with nothing
    // selected.
    const TListSelection emptyDatabase{kind::Database, {}, kind::None, false};
    const TListSelection oneTable{kind::Database, {kind::Table}, kind::Table, true};
    const TListSelection emptyTable{kind::Table, {}, kind::None};
    const TListSelection oneColumn{kind::Table, {kind::Field}, kind::Field, true};
    const TListSelection emptyHosts{kind::Hosts, {}, kind::None};
    const TListSelection oneHost{kind::Hosts, {kind::HostItem}, kind::HostItem, true};
    const TListSelection hostsEntry{kind::Server, {kind::Hosts}, kind::Hosts, true};
    const TListSelection viewColumn{kind::View, {kind::ViewField}, kind::ViewField, true};
    using F = TEnablingFacts;
    // The column count is tested at its edge: 1 refuses both aDDeleteField and aEDelete, 2 allows
    // both, so the menu action and the Delete key cannot drift apart. The chart rows use a table
    // column, a view column and a system view column to show that the type rule is shared. The
    // value -1 stands for a type outside the known ones and must be refused, not treated as a
    // number.
    CheckGates({
        {"no events", set(&F::DatabaseHasEvents, false), kind::Database, emptyDatabase, u"aDCreateEvent"_s, false},
        {"events", {}, kind::Database, emptyDatabase, u"aDCreateEvent"_s, true},
        {"no triggers", set(&F::DatabaseHasTriggers, false), kind::Table, oneTable, u"aDCreateTrigger"_s, false},
        {"no triggers, table list", set(&F::DatabaseHasTriggers, false), kind::None, emptyTable, u"aDCreateTrigger"_s, false},
        {"triggers", {}, kind::Table, oneTable, u"aDCreateTrigger"_s, true},
        {"MyISAM", set(&F::TableIsInnoDB, false), kind::Table, oneTable, u"aDCreateConstraint"_s, false},
        {"MyISAM, table list", set(&F::TableIsInnoDB, false), kind::None, emptyTable, u"aDCreateConstraint"_s, false},
        {"InnoDB", {}, kind::Table, oneTable, u"aDCreateConstraint"_s, true},
        {"InnoDB, table list", {}, kind::None, emptyTable, u"aDCreateConstraint"_s, true},
        // A table with a single column keeps it.
        {"one column", set(&F::TableColumnCount, 1), kind::Field, oneColumn, u"aDDeleteField"_s, false},
        {"one column, Delete key", set(&F::TableColumnCount, 1), kind::Field, oneColumn, u"aEDelete"_s, false},
        {"two columns", set(&F::TableColumnCount, 2), kind::Field, oneColumn, u"aDDeleteField"_s, true},
        {"two columns, Delete key", set(&F::TableColumnCount, 2), kind::Field, oneColumn, u"aEDelete"_s, true},
        {"NOT NULL column", set(&F::ColumnAllowsNull, false), kind::Field, oneColumn, u"aDEmpty"_s, false},
        {"NULL column", {}, kind::Field, oneColumn, u"aDEmpty"_s, true},
        // Bit is not chartable, Year is; text is not, and neither is a type the model does not know.
        {"bit", set(&F::ColumnType, int(mfBit)), kind::Field, oneColumn, u"aFExportChart"_s, false},
        {"year", set(&F::ColumnType, int(mfYear)), kind::Field, oneColumn, u"aFExportChart"_s, true},
        {"tinyint", set(&F::ColumnType, int(mfTinyInt)), kind::ViewField, viewColumn, u"aFExportChart"_s, true},
        {"decimal", set(&F::ColumnType, int(mfDecimal)), kind::SystemViewField, {}, u"aFExportChart"_s, true},
        {"char", set(&F::ColumnType, int(mfChar)), kind::ViewField, viewColumn, u"aFExportChart"_s, false},
        {"unknown", set(&F::ColumnType, -1), kind::Field, oneColumn, u"aFExportChart"_s, false},
        // Without host rows on the server nothing about hosts is offered.
        {"no host rows, create", set(&F::HostsAvailable, false), kind::Hosts, emptyHosts, u"aDCreateHost"_s, false},
        {"host rows, create", {}, kind::Hosts, emptyHosts, u"aDCreateHost"_s, true},
        {"no host rows, server list", set(&F::HostsAvailable, false), kind::None, hostsEntry, u"aDCreateHost"_s, false},
        {"host rows, server list", {}, kind::None, hostsEntry, u"aDCreateHost"_s, true},
        {"no host rows, delete", set(&F::HostsAvailable, false), kind::None, oneHost, u"aDDeleteHost"_s, false},
        {"no host rows, edit", set(&F::HostsAvailable, false), kind::None, oneHost, u"aDEditHost"_s, false},
        {"no host rows, Delete key", set(&F::HostsAvailable, false), kind::None, oneHost, u"aEDelete"_s, false},
        {"host rows, delete", {}, kind::None, oneHost, u"aDDeleteHost"_s, true},
        {"host rows, Delete key", {}, kind::None, oneHost, u"aEDelete"_s, true},
    });
}

// Paste is allowed when the clipboard holds something the target can contain: databases go into a
// server, tables and routines into a database, columns into a table. A view or a column takes no
// columns, and a matching name is not enough, since host data does not paste into the users list.
TEST(ActionEnabling, PasteFollowsTheTargetNodeAndTheClipboardFormat)
{
    struct Case {
        int Target;
        int Format;
        bool Enabled;
    };
    const Case cases[] = {
        {kind::Server, clipformat::Databases, true},
        {kind::Server, clipformat::Tables, false},
        {kind::Database, clipformat::Tables, true},
        {kind::Database, clipformat::Procedures, true},
        {kind::Database, clipformat::Functions, true},
        {kind::Database, clipformat::Databases, false},
        {kind::Database, clipformat::Fields, false},
        {kind::Table, clipformat::Fields, true},
        {kind::Table, clipformat::Tables, false},
        {kind::Hosts, clipformat::Hosts, true},
        {kind::Users, clipformat::Users, true},
        {kind::Users, clipformat::Hosts, false},
        {kind::View, clipformat::Fields, false},
        {kind::Field, clipformat::Fields, false},
    };
    // In a list the selected item does not matter: tables paste into a database whatever is
    // selected there.
    const QList<TListSelection> selections = {
        {kind::None, {}, kind::None},
        {kind::None, {kind::Procedure}, kind::Procedure, true},
        {kind::None, {kind::Table, kind::View}, kind::View, true},
    };
    // Each case runs once for the navigator and three times for the list, with the same expected
    // result. The clipboard is replaced by a single format, so no second format can be the reason
    // for a positive answer.
    for (const Case &c : cases) {
        TEnablingFacts facts = Rich();
        facts.ClipboardFormats = {c.Format};
        EXPECT_EQ(NavigatorEnabling({c.Target}, facts).IsEnabled(u"aEPaste"_s), c.Enabled)
            << "navigator " << c.Target << " " << c.Format;
        // Taken by value because the container is overwritten for each case. The kind::None
        // container in the table above is only a placeholder, and some resulting pairs, such as a
        // procedure selected in a server list, are unusual on purpose: the selection must have no
        // influence.
        for (TListSelection sel : selections) {
            sel.Container = c.Target;
            EXPECT_EQ(ListEnabling(sel, facts).IsEnabled(u"aEPaste"_s), c.Enabled)
                << "list " << c.Target << " " << c.Format << " current " << sel.Current;
        }
    }
    // The same host format on the same target is accepted in the table above, so HostsAvailable is
    // the one fact that makes the difference here, on both sides.
    TEnablingFacts noHosts = Rich();
    noHosts.HostsAvailable = false;
    noHosts.ClipboardFormats = {clipformat::Hosts};
    EXPECT_FALSE(NavigatorEnabling({kind::Hosts}, noHosts).IsEnabled(u"aEPaste"_s));
    EXPECT_FALSE(ListEnabling({kind::Hosts, {}, kind::None, false}, noHosts).IsEnabled(u"aEPaste"_s));
    EXPECT_FALSE(ListEnabling({kind::Database, {}, kind::None, false}, Rich()).IsEnabled(u"aEPaste"_s)) << "empty clipboard";
}

// In the navigator the Properties item and Alt+Enter must lead to the same edit action. Procedures
// and functions share aDEditRoutine, and kinds without an editor expect an empty name.
TEST(ActionEnabling, NavigatorPropertiesTakeTheEditActionOfTheKind)
{
    struct Case {
        int Kind;
        QString Action;
    };
    const Case cases[] = {
        {kind::Server, u"aDEditServer"_s},     {kind::Database, u"aDEditDatabase"_s},
        {kind::Table, u"aDEditTable"_s},       {kind::Index, u"aDEditIndex"_s},
        {kind::Field, u"aDEditField"_s},       {kind::ForeignKey, u"aDEditConstraint"_s},
        {kind::View, u"aDEditView"_s},         {kind::Procedure, u"aDEditRoutine"_s},
        {kind::Function, u"aDEditRoutine"_s},  {kind::Trigger, u"aDEditTrigger"_s},
        {kind::Event, u"aDEditEvent"_s},       {kind::SystemView, {}},
        {kind::Users, {}},                     {kind::Hosts, {}},
        {kind::None, {}},
    };
    for (const Case &c : cases) {
        const TActionStates states = NavigatorEnabling({c.Kind}, Rich());
        EXPECT_EQ(states.PropertiesAction, c.Action) << "kind " << c.Kind;
        // The fallback "-" matches no expected name. An unset value therefore fails even for kinds
        // without an editor, where the rule has to set an empty name instead of leaving the value
        // unset.
        EXPECT_EQ(states.AltEnterAction.value_or(u"-"_s), c.Action) << "kind " << c.Kind;
    }
}

// ---- list side ----

struct ListCase {
    const char *What;
    // Holds, in order, the kind of the list's container, the kinds of the selected items with one
    // entry per item, the kind of the current item, and whether that item is selected. Two entries
    // of the same kind mean two selected items.
    TListSelection Selection;
    QStringList On;
    QStringList Off;
};

// Checks both name lists of each row against a single evaluation. The facts default to the rich
// baseline, so an action in an off list is refused because of the selection and not because of a
// missing fact.
void CheckList(const std::vector<ListCase> &cases, const TEnablingFacts &facts = Rich())
{
    for (const ListCase &c : cases) {
        const TActionStates states = ListEnabling(c.Selection, facts);
        for (const QString &name : c.On)
            EXPECT_TRUE(states.IsEnabled(name)) << c.What << ": " << name.toStdString();
        for (const QString &name : c.Off)
            EXPECT_FALSE(states.IsEnabled(name)) << c.What << ": " << name.toStdString();
    }
}

// A delete works on one kind at a time in a database's list. Two tables, two views or two
// functions can be dropped together, but a table with a view, or a procedure with a function,
// cannot.
TEST(ActionEnabling, DatabaseListDeletesOnlyWhatItsOperationDrops)
{
    using namespace kind;
    // The first two rows hold the same selection with a different current item, and both refuse
    // deletion: the answer depends on all selected kinds, not just on the reported one. Several
    // events cannot be deleted together although one can. Two tables keep aDEditTable, while two
    // views lose aDEditView. A system view in the selection turns off copy, export and print for
    // the table beside it too.
    CheckList({
        {"two tables and a view",
         {Database, {Table, Table, View}, View, true},
         {u"aFExportCSV"_s, u"aFExportSQL"_s, u"aFPrint"_s, u"aECopy"_s},
         {u"aDDeleteTable"_s, u"aDDeleteView"_s, u"aEDelete"_s, u"aDEmpty"_s, u"aDEditTable"_s}},
        {"two tables and a view, a table reported",
         {Database, {Table, Table, View}, Table, true},
         {u"aFExportCSV"_s, u"aFPrint"_s},
         {u"aDDeleteTable"_s, u"aDDeleteView"_s, u"aEDelete"_s, u"aDEmpty"_s}},
        {"two tables",
         {Database, {Table, Table}, Table, true},
         {u"aDDeleteTable"_s, u"aEDelete"_s, u"aDEmpty"_s, u"aDEditTable"_s, u"aFExportCSV"_s},
         {u"aDDeleteView"_s, u"aPOpenInNewWindow"_s, u"mlOpen"_s, u"aERename"_s}},
        {"two views",
         {Database, {View, View}, View, true},
         {u"aDDeleteView"_s, u"aEDelete"_s},
         {u"aDDeleteTable"_s, u"aDEditView"_s, u"aDEmpty"_s}},
        {"a procedure and a function",
         {Database, {Procedure, Function}, Function, true},
         {u"aECopy"_s, u"aFExportSQL"_s},
         {u"aDDeleteRoutine"_s, u"aEDelete"_s, u"aDEditRoutine"_s, u"aFPrint"_s}},
        {"two functions",
         {Database, {Function, Function}, Function, true},
         {u"aDDeleteRoutine"_s, u"aEDelete"_s},
         {u"aDEditRoutine"_s}},
        {"two events",
         {Database, {Event, Event}, Event, true},
         {u"aECopy"_s, u"aFExportSQL"_s},
         {u"aDDeleteEvent"_s, u"aDEditEvent"_s, u"aEDelete"_s}},
        {"one event",
         {Database, {Event}, Event, true},
         {u"aDDeleteEvent"_s, u"aDEditEvent"_s, u"aEDelete"_s, u"aERename"_s},
         {}},
        {"a table and a system view",
         {Database, {Table, SystemView}, Table, true},
         {},
         {u"aDDeleteTable"_s, u"aEDelete"_s, u"aECopy"_s, u"aFExportSQL"_s, u"aFPrint"_s, u"aDEmpty"_s}},
        {"a trigger and a table",
         {Database, {Trigger, Table}, Trigger, true},
         {u"aFExportSQL"_s},
         {u"aECopy"_s, u"aFExportCSV"_s, u"aDDeleteTable"_s, u"aEDelete"_s}},
    });
}

// Shows how the target moves from the container to the item. With nothing selected, actions such
// as aDCreateTable and aDEditDatabase apply to the database. Once one table is selected they give
// way to the table's own, such as aDCreateIndex and aDEditTable. A system view can be opened but
// not changed, copied or printed.
TEST(ActionEnabling, DatabaseListSingleItemsAndNoSelection)
{
    using namespace kind;
    CheckList({
        {"nothing selected",
         {Database, {}, None},
         {u"aFImportSQL"_s, u"aFImportODBC"_s, u"aFImportAccess"_s, u"aFExportSQL"_s, u"aFExportCSV"_s,
          u"aFPrint"_s, u"aDCreateTable"_s, u"aDCreateView"_s, u"aDCreateRoutine"_s, u"aDCreateEvent"_s,
          u"aDEditDatabase"_s},
         {u"aECopy"_s, u"aFImportCSV"_s, u"aDCreateIndex"_s, u"aDCreateTrigger"_s, u"aEDelete"_s, u"mlOpen"_s,
          u"aERename"_s}},
        {"one table",
         {Database, {Table}, Table, true},
         {u"aPOpenInNewWindow"_s, u"mlOpen"_s, u"aFImportCSV"_s, u"aFImportExcel"_s, u"aFImportODBC"_s,
          u"aDCreateIndex"_s, u"aDCreateField"_s, u"aDCreateConstraint"_s, u"aDCreateTrigger"_s, u"aERename"_s,
          u"aDEditTable"_s},
         {u"aFImportSQL"_s, u"aDCreateTable"_s, u"aDEditDatabase"_s, u"aDCreateView"_s}},
        {"one system view",
         {Database, {SystemView}, SystemView, true},
         {u"mlOpen"_s, u"aPOpenInNewWindow"_s},
         {u"aFPrint"_s, u"aECopy"_s, u"aDDeleteTable"_s, u"aDEditTable"_s, u"aERename"_s, u"aEDelete"_s}},
        {"one view",
         {Database, {View}, View, true},
         {u"mlOpen"_s, u"aDEditView"_s, u"aDDeleteView"_s, u"aERename"_s},
         {u"aFImportCSV"_s, u"aDCreateIndex"_s, u"aDEmpty"_s}},
        {"one procedure",
         {Database, {Procedure}, Procedure, true},
         {u"aDEditRoutine"_s, u"aDDeleteRoutine"_s, u"aECopy"_s},
         {u"mlOpen"_s, u"aERename"_s, u"aFPrint"_s}},
        {"one trigger",
         {Database, {Trigger}, Trigger, true},
         {u"aFExportSQL"_s, u"aERename"_s},
         {u"aECopy"_s, u"aEDelete"_s, u"aDDeleteTrigger"_s}},
    });
}

// Dropping or emptying from the server's list requires that every selected entry is a database.
// Creating inside a database needs exactly one of them: aDCreateTable is on for one database and
// off for two, while aDDeleteDatabase stays on for both.
TEST(ActionEnabling, ServerListNeedsOnlyDatabasesToDropOrEmpty)
{
    using namespace kind;
    CheckList({
        {"nothing selected",
         {Server, {}, None},
         {u"aDCreateDatabase"_s, u"aDEditServer"_s, u"aFImportSQL"_s, u"aFExportSQL"_s, u"aFPrint"_s},
         {u"aDDeleteDatabase"_s, u"aECopy"_s, u"aEDelete"_s, u"mlOpen"_s, u"aDCreateTable"_s}},
        {"one database",
         {Server, {Database}, Database, true},
         {u"aPOpenInNewWindow"_s, u"aFExportCSV"_s, u"aDCreateTable"_s, u"aDCreateEvent"_s, u"aECopy"_s,
          u"aDDeleteDatabase"_s, u"aDEditDatabase"_s, u"aDEmpty"_s, u"aEDelete"_s, u"mlOpen"_s,
          u"aFImportODBC"_s},
         {u"aDCreateDatabase"_s, u"aDEditServer"_s}},
        {"two databases",
         {Server, {Database, Database}, Database, true},
         {u"aDDeleteDatabase"_s, u"aDEmpty"_s, u"aEDelete"_s, u"aECopy"_s, u"aFExportSQL"_s},
         {u"aPOpenInNewWindow"_s, u"mlOpen"_s, u"aDCreateTable"_s, u"aERename"_s}},
        // The users entry carries a caption a database could have: it must not be dropped.
        {"a database and the users entry",
         {Server, {Database, Users}, Database, true},
         {u"aFExportSQL"_s},
         {u"aDDeleteDatabase"_s, u"aDEmpty"_s, u"aEDelete"_s, u"aECopy"_s}},
        {"the users entry",
         {Server, {Users}, Users, true},
         {u"aDCreateUser"_s, u"mlOpen"_s},
         {u"aDDeleteDatabase"_s, u"aEDelete"_s, u"aECopy"_s, u"aFExportSQL"_s, u"aDCreateHost"_s}},
        {"the hosts entry",
         {Server, {Hosts}, Hosts, true},
         {u"aDCreateHost"_s},
         {u"aDCreateUser"_s}},
    });
}

// Keys, columns and foreign keys are all parts of the table and may be deleted in one go. Triggers
// may be deleted only among themselves. The rich facts matter for the mixed row, since a server
// before 4.0.13 would refuse it because of its foreign key.
TEST(ActionEnabling, TableListDeletesKeysColumnsAndForeignKeysTogether)
{
    using namespace kind;
    // When a mix may be deleted, the current item picks the action: with a column current it is
    // aDDeleteField, with a key current it is aDDeleteIndex and aDDeleteField stays off. Columns
    // beside a trigger can still be copied when a column is current, but not deleted. The
    // deselected row reports a column as current while only a key is selected, so the kind of the
    // current item alone must not enable aDEmpty.
    CheckList({
        {"a key, two columns and a foreign key",
         {Table, {Index, Field, Field, ForeignKey}, Field, true},
         {u"aDDeleteField"_s, u"aEDelete"_s},
         {u"aDEditField"_s, u"aECopy"_s, u"aERename"_s}},
        {"a key reported",
         {Table, {Index, Field}, Index, true},
         {u"aDDeleteIndex"_s, u"aEDelete"_s},
         {u"aDDeleteField"_s, u"aDEditIndex"_s}},
        {"a column and a trigger",
         {Table, {Field, Trigger}, Field, true},
         {u"aECopy"_s},
         {u"aDDeleteField"_s, u"aDDeleteTrigger"_s, u"aEDelete"_s}},
        {"a trigger and a column",
         {Table, {Field, Trigger}, Trigger, true},
         {u"aFExportSQL"_s},
         {u"aDDeleteField"_s, u"aDDeleteTrigger"_s, u"aEDelete"_s}},
        {"two triggers",
         {Table, {Trigger, Trigger}, Trigger, true},
         {u"aDDeleteTrigger"_s, u"aEDelete"_s, u"aECopy"_s},
         {u"aDEditTrigger"_s}},
        {"nothing selected",
         {Table, {}, None},
         {u"aFImportCSV"_s, u"aFExportCSV"_s, u"aDCreateIndex"_s, u"aDCreateField"_s, u"aDEditTable"_s,
          u"aFExportSQL"_s},
         {u"aEDelete"_s, u"aECopy"_s, u"aFPrint"_s}},
        {"one key",
         {Table, {Index}, Index, true},
         {u"aDDeleteIndex"_s, u"aDEditIndex"_s},
         {u"aERename"_s, u"aECopy"_s, u"aDEditTable"_s, u"aFExportSQL"_s}},
        {"one column",
         {Table, {Field}, Field, true},
         {u"aDDeleteField"_s, u"aDEditField"_s, u"aFExportChart"_s, u"aDEmpty"_s, u"aERename"_s, u"aECopy"_s},
         {u"aDEditTable"_s}},
        // The event reported the column as deselected: nothing to empty.
        {"column just deselected",
         {Table, {Index}, Field, false},
         {},
         {u"aDEmpty"_s}},
        {"one foreign key",
         {Table, {ForeignKey}, ForeignKey, true},
         {u"aDDeleteConstraint"_s, u"aDEditConstraint"_s, u"aERename"_s},
         {u"aECopy"_s}},
    });
}

// Rows of these lists can be deleted in numbers but edited one at a time, as the process and user
// rows show. Creating belongs to the empty selection: aDCreateUser is on with no user selected and
// off with two. Variables can be edited but not deleted, and status values offer none of the
// checked actions.
TEST(ActionEnabling, ServerObjectListsEnableOnlyTheirOwnActions)
{
    using namespace kind;
    CheckList({
        {"one process",
         {Processes, {ProcessItem}, ProcessItem, true},
         {u"aDDeleteProcess"_s, u"aDEditProcess"_s, u"aEDelete"_s},
         {u"aECopy"_s, u"aERename"_s, u"aDDeleteUser"_s}},
        {"two processes",
         {Processes, {ProcessItem, ProcessItem}, ProcessItem, true},
         {u"aDDeleteProcess"_s, u"aEDelete"_s},
         {u"aDEditProcess"_s}},
        {"no process",
         {Processes, {}, None},
         {},
         {u"aDDeleteProcess"_s, u"aEDelete"_s}},
        {"two users",
         {Users, {UserItem, UserItem}, UserItem, true},
         {u"aDDeleteUser"_s, u"aECopy"_s, u"aEDelete"_s},
         {u"aDEditUser"_s, u"aDCreateUser"_s, u"aERename"_s}},
        {"no user",
         {Users, {}, None},
         {u"aDCreateUser"_s},
         {u"aDDeleteUser"_s, u"aECopy"_s, u"aEDelete"_s}},
        {"one variable",
         {Variables, {VariableItem}, VariableItem, true},
         {u"aDEditVariable"_s},
         {u"aEDelete"_s, u"aECopy"_s}},
        {"one status value",
         {Stati, {StatusItem}, StatusItem, true},
         {},
         {u"aEDelete"_s, u"aECopy"_s, u"aERename"_s}},
        {"one host",
         {Hosts, {HostItem}, HostItem, true},
         {u"aDEditHost"_s, u"aDDeleteHost"_s, u"aECopy"_s, u"aEDelete"_s},
         {u"aDCreateHost"_s}},
        {"a system view's columns",
         {SystemView, {SystemViewField}, SystemViewField, true},
         {},
         {u"aECopy"_s, u"aFExportChart"_s}},
        {"a view's columns",
         {View, {ViewField, ViewField}, ViewField, true},
         {u"aECopy"_s},
         {u"aFExportChart"_s}},
    });
    // A server-object action left over from its own list must not reach items of another one.
    const QStringList own = {u"aDDeleteProcess"_s, u"aDEditHost"_s, u"aDEditProcess"_s, u"aDEditUser"_s,
                             u"aDEditVariable"_s};
    // Uses the same selected table in containers that do not hold processes, hosts, users or
    // variables. The pair need not be realistic, because the container has to rule these actions
    // out whatever is selected.
    for (int container : {Server, Database, Table, View, SystemView, Stati}) {
        const TActionStates states = ListEnabling({container, {Table}, Table, true}, Rich());
        for (const QString &name : own)
            EXPECT_FALSE(states.IsEnabled(name)) << container << " " << name.toStdString();
    }
}

// Follows four answers that can differ for one selection: the action behind the Properties item,
// whether that item or Open is the default, and the action for Alt+Enter. No row expects both
// defaults at once, and routines, events and triggers in a database's list have neither.
TEST(ActionEnabling, ListPropertiesItemDefaultAndAltEnter)
{
    using namespace kind;
    struct Case {
        const char *What;
        TListSelection Selection;
        QString Properties;
        bool PropertiesDefault;
        bool OpenDefault;
        // Three outcomes are kept apart. Unset goes with rows that have no current item, an empty
        // name with an item that has no edit action, such as the users entry or a system view, and
        // a name with an item that can be edited.
        std::optional<QString> AltEnter;
    };
    // The Properties name does not promise an enabled action: a system view gives aDEditTable,
    // which an earlier test expects to be off. Alt+Enter follows the kind of the current item and
    // not the number selected, so two processes still give aDEditProcess while their Properties
    // name is empty.
    const Case cases[] = {
        {"server list, nothing", {Server, {}, None}, u"aDEditServer"_s, true, false, std::nullopt},
        {"server list, database", {Server, {Database}, Database, true}, u"aDEditDatabase"_s, false, true,
         u"aDEditDatabase"_s},
        {"server list, users entry", {Server, {Users}, Users, true}, u"aDEditDatabase"_s, false, true, u""_s},
        {"database list, nothing", {Database, {}, None}, u"aDEditDatabase"_s, true, false, std::nullopt},
        {"database list, table", {Database, {Table}, Table, true}, u"aDEditTable"_s, false, true, u"aDEditTable"_s},
        {"database list, system view", {Database, {SystemView}, SystemView, true}, u"aDEditTable"_s, false, true,
         u""_s},
        {"database list, view", {Database, {View}, View, true}, u"aDEditView"_s, false, true, u"aDEditView"_s},
        {"database list, function", {Database, {Function}, Function, true}, u"aDEditRoutine"_s, false, false,
         u"aDEditRoutine"_s},
        {"database list, event", {Database, {Event}, Event, true}, u"aDEditEvent"_s, false, false,
         u"aDEditEvent"_s},
        {"database list, trigger", {Database, {Trigger}, Trigger, true}, {}, false, false, u"aDEditTrigger"_s},
        // With a table focused in the navigator, a key in its list is what the tool button edits.
        {"table list, key", {Table, {Index}, Index, true}, u"aDEditIndex"_s, true, false, u"aDEditIndex"_s},
        {"table list, nothing", {Table, {}, None}, u"aDEditTable"_s, true, false, std::nullopt},
        {"table list, foreign key", {Table, {ForeignKey}, ForeignKey, true}, u"aDEditConstraint"_s, true, false,
         u"aDEditConstraint"_s},
        {"processes, one", {Processes, {ProcessItem}, ProcessItem, true}, u"aDEditProcess"_s, true, false,
         u"aDEditProcess"_s},
        {"processes, two", {Processes, {ProcessItem, ProcessItem}, ProcessItem, true}, {}, false, false,
         u"aDEditProcess"_s},
        {"users, one", {Users, {UserItem}, UserItem, true}, u"aDEditUser"_s, true, false, u"aDEditUser"_s},
        {"users, none", {Users, {}, None}, {}, false, false, std::nullopt},
        {"variables, none", {Variables, {}, None}, u"aDEditVariable"_s, true, false, std::nullopt},
        {"variables, one", {Variables, {VariableItem}, VariableItem, true}, u"aDEditVariable"_s, true, false,
         u"aDEditVariable"_s},
        {"hosts, none", {Hosts, {}, None}, u"aDEditHost"_s, true, false, std::nullopt},
        {"hosts, one", {Hosts, {HostItem}, HostItem, true}, u"aDEditHost"_s, true, false, u"aDEditHost"_s},
    };
    for (const Case &c : cases) {
        const TActionStates states = ListEnabling(c.Selection, Rich());
        EXPECT_EQ(states.PropertiesAction, c.Properties) << c.What;
        EXPECT_EQ(states.PropertiesDefault, c.PropertiesDefault) << c.What;
        EXPECT_EQ(states.OpenDefault, c.OpenDefault) << c.What;
        // Compares the optional itself, not its content, so an unset value and an empty name count
        // as different. Falling back to an empty string here would hide a mix-up of the two.
        EXPECT_EQ(states.AltEnterAction, c.AltEnter) << c.What;
    }
}

// Rename needs one selected item that is also current, and a kind that can be renamed. One
// selected table without a current item is refused, and so are a key and a user even when they are
// alone.
TEST(ActionEnabling, RenameInTheListNeedsOneCurrentItem)
{
    using namespace kind;
    CheckList({
        {"two tables", {Database, {Table, Table}, Table, true}, {}, {u"aERename"_s}},
        {"selected but no current item", {Database, {Table}, None}, {}, {u"aERename"_s}},
        {"one column", {Table, {Field}, Field, true}, {u"aERename"_s}, {}},
        {"one trigger", {Table, {Trigger}, Trigger, true}, {u"aERename"_s}, {}},
        {"one key", {Table, {Index}, Index, true}, {}, {u"aERename"_s}},
        {"one user", {Users, {UserItem}, UserItem, true}, {}, {u"aERename"_s}},
    });
}

// The flag tells whether focus leaves the navigator or a list. The names in the first loop must be
// disabled in both cases.
TEST(ActionEnabling, FocusExitLeavesTheProcessAndServerListEditsAlone)
{
    const QStringList list = FocusExitDisabledActions(false);
    const QStringList navigator = FocusExitDisabledActions(true);
    for (const QString &name : {u"aFImportSQL"_s, u"aFExportChart"_s, u"aFPrint"_s, u"aERename"_s,
                               u"aDCreateUser"_s, u"aDDeleteHost"_s, u"aDEditTrigger"_s, u"aDEmpty"_s}) {
        EXPECT_TRUE(list.contains(name)) << name.toStdString();
        EXPECT_TRUE(navigator.contains(name)) << name.toStdString();
    }
    // These must survive when a list loses focus: the edits that belong to the server-object
    // lists, and copy and paste.
    for (const QString &name : {u"aDDeleteProcess"_s, u"aDEditHost"_s, u"aDEditProcess"_s, u"aDEditUser"_s,
                               u"aDEditVariable"_s, u"aECopy"_s, u"aEPaste"_s})
        EXPECT_FALSE(list.contains(name)) << name.toStdString();
    // Leaving the navigator does disable copy and paste, which is the difference between the two
    // variants. Deleting a process stays untouched in both.
    EXPECT_TRUE(navigator.contains(u"aECopy"_s));
    EXPECT_TRUE(navigator.contains(u"aEPaste"_s));
    EXPECT_FALSE(navigator.contains(u"aDDeleteProcess"_s));
}

// A misspelt name would leave its action in whatever state it had.
TEST(ActionEnabling, EveryDecidedNameIsAMainActionOrAWindowItem)
{
    // Collected as strings because the entries hold plain Latin-1 names, while the rules work with
    // QString.
    QSet<QString> main;
    for (const TMainActionEntry &entry : MainActionEntries())
        main.insert(QString::fromLatin1(entry.Name));
    // Items that the rules decide but that are not required to be among the main actions. A new
    // item of this sort has to be added here, or the check below reports its name as unknown.
    const QSet<QString> window = {u"aPExpand"_s, u"aPCollapse"_s, u"aPOpenInNewWindow"_s, u"mlOpen"_s};
    for (const QString &name : EnablingActionNames())
        EXPECT_TRUE(main.contains(name) || window.contains(name)) << name.toStdString();
    // Stricter than the loop above: a name disabled on focus exit has to be a main action, and the
    // window items are not accepted.
    for (const QString &name : FocusExitDisabledActions(true))
        EXPECT_TRUE(main.contains(name)) << name.toStdString();
}

} // namespace
