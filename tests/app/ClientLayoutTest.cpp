// The client window's rules that need no window: panes per view, rows of widths, the keys'
// actions, the burst record of change events and the blob viewer's page tests.

#include "app/base/ClientLayout.h"
#include "app/base/ObjectKinds.h"
#include "app/client/PendingUpdate.h"
#include "model/Databases.h"
#include "model/Processes.h"
#include "model/Stati.h"
#include "model/Variables.h"
#include "settings/forms/Dialogs_Ext.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace Qt::StringLiterals;

// Runs plain functions and one small record over fixed inputs, so nothing here opens a window or a
// connection. Most tests loop over a table of inputs and expected results. The checks are EXPECT
// ones, so a failing row doesn't stop the others, and the streamed values name the row that
// failed. Only the burst test at the end carries state from one call to the next.
TEST(ClientLayoutTest, EachViewShowsItsPanesForTheSelectedKind)
{
    struct Case {
        int view, kind;
        bool exists, open;
        // An open result needs at least one field to be shown: in the data browser an open table
        // with 3 fields gets the result pane, an open view with 0 fields gets no pane at all. The
        // object browser ignores both and keeps the result hidden. The splitter appears only where
        // editor and result are both visible, as for a database in the SQL editor with 2 fields.
        int fields;
        TClientPanes panes; // editor, list, result, splitter
    } cases[] = {
        {vwObjectBrowser, kind::Server, false, false, 0, {false, true, false, false}},
        {vwObjectBrowser, kind::Table, true, true, 3, {false, true, false, false}},
        {vwObjectBrowser, kind::Index, false, false, 0, {false, false, false, false}},
        {vwObjectBrowser, kind::Field, false, false, 0, {false, false, false, false}},
        {vwObjectBrowser, kind::ForeignKey, false, false, 0, {false, false, false, false}},
        {vwObjectBrowser, kind::None, false, false, 0, {false, true, false, false}},
        // The data browser on the server shows the list instead of a grid.
        {vwDataBrowser, kind::Server, false, false, 0, {false, true, false, false}},
        {vwDataBrowser, kind::Table, true, true, 3, {false, false, true, false}},
        {vwDataBrowser, kind::Table, true, false, 0, {false, false, false, false}},
        {vwDataBrowser, kind::View, true, true, 0, {false, false, false, false}},
        {vwSQLEditor, kind::Database, true, true, 2, {true, false, true, true}},
        {vwSQLEditor, kind::Server, true, false, 0, {true, false, false, false}},
        {vwSQLEditor, kind::None, false, false, 0, {true, false, false, false}},
        {vwSQLEditor, kind::Table, true, true, 1, {false, false, true, false}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ClientPanes(c.view, c.kind, c.exists, c.open, c.fields), c.panes)
            << "view " << c.view << " kind " << c.kind << " open " << c.open;
}

TEST(ClientLayoutTest, ContentWidthRowsAndTheirLimit)
{
    // Tables, views and system views share row 2, so a width changed for one applies to all three.
    const std::pair<int, int> rows[] = {{kind::Server, 0}, {kind::Database, 1}, {kind::Table, 2},
                                        {kind::View, 2},   {kind::SystemView, 2}, {kind::Hosts, 3},
                                        {kind::Users, 4},  {kind::Processes, 5},  {kind::Stati, 6},
                                        {kind::Variables, 7}};
    for (const auto &[k, row] : rows)
        EXPECT_EQ(ContentWidthIndex(k), row) << k;
    // A kind without a row must throw rather than return an index, since a caller would use that
    // index to pick a row of widths.
    for (int other : {kind::None, kind::Index, kind::Trigger, 0, 100}) {
        try {
            ContentWidthIndex(other);
            // Reached only when nothing was thrown. An exception of another type passes the catch
            // and fails the test as well.
            ADD_FAILURE() << other;
        } catch (const ERangeError &error) {
            EXPECT_EQ(error.Message(), u"Invalid ImageIndex for ContentWidth"_s);
        }
    }
}

TEST(ClientLayoutTest, DelAndInsRunTheActionOfTheKind)
{
    // An empty name means that Del does nothing. Single users can be deleted, the Users list
    // can't; procedures and functions share one action.
    const std::pair<int, const char *> deletes[] = {
        {kind::Database, "aDDeleteDatabase"}, {kind::Table, "aDDeleteTable"},   {kind::Index, "aDDeleteIndex"},
        {kind::Field, "aDDeleteField"},       {kind::ForeignKey, "aDDeleteConstraint"},
        {kind::UserItem, "aDDeleteUser"},     {kind::ProcessItem, "aDDeleteProcess"},
        {kind::HostItem, "aDDeleteHost"},     {kind::View, "aDDeleteView"},     {kind::Procedure, "aDDeleteRoutine"},
        {kind::Function, "aDDeleteRoutine"},  {kind::Trigger, "aDDeleteTrigger"}, {kind::Event, "aDDeleteEvent"},
        {kind::Server, ""},                   {kind::Users, ""},                {kind::None, ""},
    };
    for (const auto &[k, action] : deletes)
        EXPECT_EQ(DeleteActionForKind(k), QLatin1String(action)) << k;

    // Ins on a table node of the navigator does nothing; on the list it creates a field.
    EXPECT_EQ(NavigatorInsertAction(kind::Server), u"aDCreateDatabase"_s);
    EXPECT_EQ(NavigatorInsertAction(kind::Database), u"aDCreateTable"_s);
    EXPECT_EQ(NavigatorInsertAction(kind::Users), u"aDCreateUser"_s);
    // QString compares a null and an empty string as equal, so either result passes here.
    EXPECT_EQ(NavigatorInsertAction(kind::Table), QString());
    EXPECT_EQ(NavigatorInsertAction(kind::Hosts), QString());
    EXPECT_EQ(ListInsertAction(kind::Table), u"aDCreateField"_s);
    // Hosts differ in the same way as tables: Ins creates a host on the list but does nothing in
    // the navigator.
    EXPECT_EQ(ListInsertAction(kind::Hosts), u"aDCreateHost"_s);
    EXPECT_EQ(ListInsertAction(kind::Trigger), QString());
}

TEST(ClientLayoutTest, ListClassesGiveTheKindOfTheirNode)
{
    EXPECT_EQ(ClassToImageIndex(typeid(TCDatabases)), kind::Server);
    EXPECT_EQ(ClassToImageIndex(typeid(TCVariables)), kind::Variables);
    EXPECT_EQ(ClassToImageIndex(typeid(TCProcesses)), kind::Processes);
    EXPECT_EQ(ClassToImageIndex(typeid(TCStati)), kind::Stati);
    EXPECT_TRUE(kind::IsServerList(ClassToImageIndex(typeid(TCVariables))));
    EXPECT_TRUE(kind::IsServerList(ClassToImageIndex(typeid(TCProcesses))));
    // An unknown class gives -1 instead of an exception, unlike ContentWidthIndex, so callers have
    // to check for it.
    EXPECT_EQ(ClassToImageIndex(typeid(int)), -1);
}

TEST(ClientLayoutTest, BlobPagesAreToldByTheirFirstCharacters)
{
    // Several opening braces may come before \rtf, but no space or other character, and the case
    // must match.
    const std::pair<const char *, bool> rtf[] = {
        {"{\\rtf1\\ansi hello}", true}, {"{{{\\rtf1}", true},  {"{\\RTF1}", false},
        {" {\\rtf1}", false},           {"x{\\rtf", false},   {"", false},
    };
    for (const auto &[text, expected] : rtf)
        EXPECT_EQ(IsRTF(QString::fromLatin1(text)), expected) << text;
    // Leading white space is skipped here, unlike for RTF. The declaration itself is required: a
    // bare <a/> doesn't count as XML.
    const std::pair<const char *, bool> xml[] = {
        {"<?xml version=\"1.0\"?><a/>", true}, {"  \n<?xml?>  ", true}, {"<?XML?>", false},
        {"<a/>", false},                        {"", false},
    };
    for (const auto &[text, expected] : xml)
        EXPECT_EQ(IsXML(QString::fromLatin1(text)), expected) << text;
}

// Change events of one burst narrow the record: what differs goes with all below it.
TEST(ClientLayoutTest, ABurstOfChangeEventsKeepsWhatAllOfThemShare)
{
    // Made-up addresses that serve only as identities. Following either pointer would be undefined
    // behaviour, so the record may only store and compare them.
    auto *db1 = reinterpret_cast<TCDatabase *>(0x10);
    auto *db2 = reinterpret_cast<TCDatabase *>(0x20);
    const int a = 1, b = 2;
    const std::type_index databases = typeid(TCDatabases), variables = typeid(TCVariables);
    // Event type and sender stay the same in every case, so only class, data and item can narrow
    // the record.
    const auto event = [](std::type_index cls, TCDatabase *data, const void *item) {
        return TCClientEvent{cls, ceItemsChanged, nullptr, data, item};
    };
    // The expected values hold after the whole burst. Class, data and item form a chain: in "other
    // data" both events carry &a, yet the item is dropped because db1 and db2 differ. In "other
    // class, same rest" data and item go too, although they match.
    struct Case {
        const char *name;
        std::vector<TCClientEvent> events;
        bool hasClass;
        TCDatabase *data;
        const void *item;
    } cases[] = {
        {"one event", {event(databases, db1, &a)}, true, db1, &a},
        {"same twice", {event(databases, db1, &a), event(databases, db1, &a)}, true, db1, &a},
        {"other item", {event(databases, db1, &a), event(databases, db1, &b)}, true, db1, nullptr},
        {"other data", {event(databases, db1, &a), event(databases, db2, &a)}, true, nullptr, nullptr},
        {"other class", {event(databases, db1, &a), event(variables, db1, &b)}, false, nullptr, nullptr},
        {"other class, same rest", {event(databases, db1, &a), event(variables, db1, &a)}, false, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        TPendingUpdate pending;
        int posts = 0;
        // Take returns true when the caller has to post an update; later events of the burst are
        // merged and return false, so two events still count one post.
        for (const TCClientEvent &e : c.events)
            posts += pending.Take(e) ? 1 : 0;
        EXPECT_EQ(posts, 1) << c.name;
        EXPECT_EQ(pending.Class().has_value(), c.hasClass) << c.name;
        EXPECT_EQ(pending.Data(), c.data) << c.name;
        EXPECT_EQ(pending.Item(), c.item) << c.name;
        // Done ends the burst. Without it the next Take would merge into the old record and return
        // false.
        pending.Done();
        EXPECT_TRUE(pending.Take(c.events.front())) << c.name << ": a new burst posts again";
    }
}

} // namespace
} // namespace vx
