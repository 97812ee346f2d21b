/*
 * Checks how a connection passes change events to its clients, and how the server's version text
 * is read. Outside an update Notify() calls the clients at once; between BeginUpdate() and
 * EndUpdate() the events wait in a queue, where a later event replaces the ones it covers, and the
 * outermost EndUpdate() sends what is left in order. Most tests register a recorder through
 * Listen() and compare what it heard with a list of expected events.
 */
#include "model/Connection.h"
#include "model/Database.h"

#include <gtest/gtest.h>

#include <memory>
#include <typeindex>
#include <vector>

namespace {

using namespace vx;
using namespace Qt::StringLiterals;

// Stand-ins for the model's classes: the queue compares classes, nothing else of them.
struct Tables {};
struct BaseTable {};
struct Variables {};

// The four parts of an event in a form that can be compared, so whole vectors can be checked at
// once. The pointers are compared as addresses and not followed.
struct Sent {
    std::type_index itemClass;
    TCClientEventType type;
    TCDatabase *data;
    const void *item;
    bool operator==(const Sent &) const = default;
};

class NotificationTest : public ::testing::Test {
protected:
    NotificationTest() : session(nullptr, nullptr, u"notify"_s), connection(&session, {}) {}

    // Registers a client that records what it hears.
    void Listen(const void *client, std::vector<Sent> &into)
    {
        // The vector is captured by reference, so it has to live until the client is unregistered
        // or hears nothing more.
        connection.RegisterEventClient(
            client, [&into](const TCClientEvent &e) { into.push_back({e.ItemClass, e.EventType, e.Data, e.Item}); },
            {});
    }

    // The order of these members matters: the connection takes the address of the session, and the
    // databases that of the connection. They are built in this order and destroyed in reverse.
    TSSession session;
    TCConnection connection;
    TCDatabase d{&connection, u"d"_s}, e{&connection, u"e"_s};
    // These serve as distinct addresses for items; their values play no part.
    int t1 = 0, t2 = 0, x = 0, y = 0;
};

TEST_F(NotificationTest, TheQueueKeepsOnlyTheLatestEventOfWhatItCovers)
{
    const std::type_index tables = typeid(Tables), table = typeid(BaseTable), variables = typeid(Variables);
    struct Case {
        const char *name;
        std::vector<Sent> notified, expected;
    };
    // An event replaces an earlier one of the same class, kind and database if it names the same
    // item or no item at all. Without a database the item does not matter: y replaces x, whereas
    // t1 and t2 in database d both stay. The replacement is appended, not put in the old place,
    // which the last case shows.
    const Case cases[] = {
        {"the same list twice", {{tables, ceItemsChanged, &d, nullptr}, {tables, ceItemsChanged, &d, nullptr}},
         {{tables, ceItemsChanged, &d, nullptr}}},
        {"classes differ", {{tables, ceItemsChanged, &d, nullptr}, {table, ceItemsChanged, &d, &t1}},
         {{tables, ceItemsChanged, &d, nullptr}, {table, ceItemsChanged, &d, &t1}}},
        {"a whole list covers its objects", {{table, ceItemsChanged, &d, &t1}, {table, ceItemsChanged, &d, nullptr}},
         {{table, ceItemsChanged, &d, nullptr}}},
        {"two objects", {{table, ceItemsChanged, &d, &t1}, {table, ceItemsChanged, &d, &t2}},
         {{table, ceItemsChanged, &d, &t1}, {table, ceItemsChanged, &d, &t2}}},
        {"server lists replace each other", {{variables, ceItemsChanged, nullptr, &x}, {variables, ceItemsChanged, nullptr, &y}},
         {{variables, ceItemsChanged, nullptr, &y}}},
        {"kinds differ", {{table, ceAfterPost, &d, &t1}, {table, ceAfterScroll, &d, &t1}},
         {{table, ceAfterPost, &d, &t1}, {table, ceAfterScroll, &d, &t1}}},
        {"databases differ", {{tables, ceItemsChanged, &d, nullptr}, {tables, ceItemsChanged, &e, nullptr}},
         {{tables, ceItemsChanged, &d, nullptr}, {tables, ceItemsChanged, &e, nullptr}}},
        {"the replacement goes last",
         {{tables, ceItemsChanged, &d, nullptr}, {variables, ceItemsChanged, nullptr, nullptr}, {tables, ceItemsChanged, &d, nullptr}},
         {{variables, ceItemsChanged, nullptr, nullptr}, {tables, ceItemsChanged, &d, nullptr}}},
    };
    int client = 0;
    for (const Case &c : cases) {
        std::vector<Sent> heard;
        Listen(&client, heard);
        connection.BeginUpdate();
        for (const Sent &s : c.notified)
            connection.Notify(s.itemClass, s.type, s.data, s.item);
        EXPECT_TRUE(heard.empty()) << c.name;
        connection.EndUpdate();
        EXPECT_EQ(heard, c.expected) << c.name;
        EXPECT_TRUE(connection.EventQueue().empty());
        // The vector ends with this pass of the loop, and the next pass registers the same client
        // again, which would then hear twice.
        connection.UnRegisterEventClient(&client);
    }
}

TEST_F(NotificationTest, NestedUpdatesSendOnceAtTheOutermostEnd)
{
    std::vector<Sent> heard;
    int client = 0;
    Listen(&client, heard);
    connection.EndUpdate(); // unbalanced: nothing happens
    EXPECT_EQ(connection.UpdateCount, 0);
    connection.BeginUpdate();
    connection.BeginUpdate();
    connection.Notify(typeid(Tables), ceItemsChanged, &d, nullptr);
    connection.Notify(typeid(BaseTable), ceItemsChanged, &d, &t1);
    // This takes the count from two to one, so nothing may go out yet; the next call brings it to
    // zero and sends both events.
    connection.EndUpdate();
    EXPECT_TRUE(heard.empty());
    connection.EndUpdate();
    EXPECT_EQ(heard, std::vector<Sent>({{typeid(Tables), ceItemsChanged, &d, nullptr},
                                        {typeid(BaseTable), ceItemsChanged, &d, &t1}}));
}

TEST_F(NotificationTest, ClientsRegisteredTwiceHearTwiceAndLeaveAtOnce)
{
    std::vector<Sent> heard;
    int client = 0;
    Listen(&client, heard);
    Listen(&client, heard);
    EXPECT_EQ(connection.EventClientCount(), 2);
    connection.Notify(typeid(Tables), ceItemsChanged, &d, nullptr);
    EXPECT_EQ(heard.size(), 2u);
    // One call removes both registrations, since they share the client's address.
    connection.UnRegisterEventClient(&client);
    EXPECT_EQ(connection.EventClientCount(), 0);
    connection.Notify(typeid(Tables), ceItemsChanged, &d, nullptr);
    EXPECT_EQ(heard.size(), 2u);

    // A connection without a session takes no clients.
    TCConnection temporary;
    temporary.RegisterEventClient(&client, [](const TCClientEvent &) {}, {});
    EXPECT_EQ(temporary.EventClientCount(), 0);
}

TEST_F(NotificationTest, ClientsMayNotifyAndUnregisterWhileTheyHear)
{
    // A notifies again while it hears the first event; B hears both, the nested one first.
    std::vector<Sent> heardByB;
    int a = 0, b = 0;
    // Makes A send its extra event once in each of the two parts of the test; it is set back
    // before the second.
    bool nested = false;
    connection.RegisterEventClient(&a, [&](const TCClientEvent &event) {
        if (!nested && event.ItemClass == typeid(Tables)) {
            nested = true;
            connection.Notify(typeid(Variables), ceItemsChanged, nullptr, nullptr);
        }
    }, {});
    // A was registered first and so hears first. Its nested Notify() runs through all clients
    // before the outer one reaches B, which is why B gets the later event earlier.
    Listen(&b, heardByB);
    connection.Notify(typeid(Tables), ceItemsChanged, &d, nullptr);
    EXPECT_EQ(heardByB, std::vector<Sent>({{typeid(Variables), ceItemsChanged, nullptr, nullptr},
                                           {typeid(Tables), ceItemsChanged, &d, nullptr}}));

    // While the queue goes out, a client starts and ends an update of its own: each event goes
    // out once, and the queue is empty afterwards.
    heardByB.clear();
    nested = false;
    connection.BeginUpdate();
    connection.Notify(typeid(Tables), ceItemsChanged, &d, nullptr);
    connection.Notify(typeid(BaseTable), ceItemsChanged, &d, &t1);
    connection.EndUpdate();
    // Two queued events and the one A sends while hearing the first make three. A queue sent again
    // from within would give more.
    EXPECT_EQ(heardByB.size(), 3u);
    EXPECT_TRUE(connection.EventQueue().empty());
    connection.UnRegisterEventClient(&a);

    // C closes D's window while it hears: D, gone, must not be called.
    auto windowOfD = std::make_unique<std::vector<Sent>>();
    int c = 0, dClient = 0;
    // C has to be registered before D, so that it runs first and D is still due when it is
    // removed.
    connection.RegisterEventClient(&c, [&](const TCClientEvent &) {
        connection.UnRegisterEventClient(&dClient);
        // If D were called after this, its function would go through an empty pointer.
        windowOfD.reset();
    }, {});
    connection.RegisterEventClient(&dClient, [&windowOfD](const TCClientEvent &event) {
        windowOfD->push_back({event.ItemClass, event.EventType, event.Data, event.Item});
    }, {});
    connection.Notify(typeid(Tables), ceItemsChanged, &d, nullptr);
    EXPECT_EQ(windowOfD, nullptr);
    // D's registration is gone as well, not just skipped for this event.
    EXPECT_EQ(connection.EventClientCount(), 2); // b and c
}

TEST_F(NotificationTest, TheSessionHearsOfTheClientsToo)
{
    int client = 0;
    int bookmarkChanges = 0;
    // The third argument is a second function, called for events of the session and not for those
    // of the connection. Unregistering the client ends it too, so the count stays at one
    // afterwards.
    connection.RegisterEventClient(&client, [](const TCClientEvent &) {}, [&](std::type_index) { ++bookmarkChanges; });
    session.SendEvent(typeid(Tables));
    EXPECT_EQ(bookmarkChanges, 1);
    connection.UnRegisterEventClient(&client);
    session.SendEvent(typeid(Tables));
    EXPECT_EQ(bookmarkChanges, 1);
}

TEST_F(NotificationTest, SilentSectionsPauseTheLogOnlyWhenAsked)
{
    ASSERT_NE(connection.Monitor, nullptr);
    EXPECT_TRUE(connection.Monitor->Active);
    connection.BeginSilent(true);
    EXPECT_FALSE(connection.Monitor->Active);
    // The inner section does not ask for a pause, but it must not end the outer one's either: the
    // count goes to two and back to one, and the log stays off until it reaches zero.
    connection.BeginSilent(false);
    connection.EndSilent();
    EXPECT_FALSE(connection.Monitor->Active);
    connection.EndSilent();
    EXPECT_TRUE(connection.Monitor->Active);
    EXPECT_EQ(connection.SilentCount, 0);
    // One call too many leaves the count at zero. A negative count would upset the next section.
    connection.EndSilent();
    EXPECT_EQ(connection.SilentCount, 0);
    connection.BeginSilent(false);
    EXPECT_TRUE(connection.Monitor->Active);
    connection.EndSilent();
}

} // namespace

namespace {

using namespace vx;
using namespace Qt::StringLiterals;

TEST(ServerVersion, TheVersionTextGivesNumberAndFlavour)
{
    struct Case {
        QString text;
        int number;
        bool mariaDB;
    };
    // The number is major * 10000 + minor * 100 + patch, so 10.11.19 gives 100000 + 1100 + 19 =
    // 101119. MariaDB servers may put "5.5.5-" in front of their real version, which is skipped:
    // 5.5.5-10.11.6 gives 101106. The real 5.5.68 has no such prefix and gives 50568.
    const Case cases[] = {
        {u"10.11.19-MariaDB-0+deb12u1"_s, 101119, true},
        {u"5.5.5-10.11.6-MariaDB-log"_s, 101106, true},
        {u"5.5.68-MariaDB"_s, 50568, true},
        {u"5.1.73-log"_s, 50173, false},
        {u"8.0.36"_s, 80036, false},
        {u"4.0.27-standard"_s, 40027, false},
        {u"3.23.58"_s, 32358, false},
    };
    TCConnection connection;
    for (const Case &c : cases) {
        connection.ServerVersionStr = c.text;
        EXPECT_EQ(ParseVersionText(c.text), c.number) << c.text.toStdString();
        EXPECT_EQ(connection.IsMariaDB(), c.mariaDB) << c.text.toStdString();
    }
    // The answer follows a text changed in place or replaced.
    connection.ServerVersionStr = QString::fromLatin1("5.1.73-log");
    EXPECT_FALSE(connection.IsMariaDB());
    // Appending alters the same string object, so an answer remembered from the call above would
    // now be wrong.
    connection.ServerVersionStr.append(u"-MariaDB"_s);
    EXPECT_TRUE(connection.IsMariaDB());
    connection.ServerVersionStr = QString::fromLatin1("8.0.36");
    EXPECT_FALSE(connection.IsMariaDB());
}

} // namespace
