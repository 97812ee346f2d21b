/*
 * Exercises a connection list against a real server: opening with and without reuse, lookup,
 * deletion, and the login retry after a failed connect. Open() passes the list two callbacks built
 * in SetUp: one connects and reports errors, the other answers for the login prompt. Tests steer
 * both through the fixture's flags and afterwards read what was recorded in opens, shown, logins
 * and cancelled. The flags are read when a callback runs, so a test may change them between two
 * opens.
 */
#include "model/Connections.h"
#include "tests/model/ModelFixture.h"

namespace {

using namespace vx;
using namespace vx::test;
using namespace Qt::StringLiterals;

// A connection list whose open callback connects as the main window's connect dialog does:
// errors are shown (recorded here) and the connection answers whether it is usable.
class ConnectionsTest : public ModelFixture {
protected:
    void SetUp() override
    {
        ModelFixture::SetUp();
        list = std::make_unique<TCConnections>([this](TCConnection &connection, const QString &database, bool &cancelled) {
            ++opens;
            if (cancelConnect) {
                // Giving up and failing both return false; this flag is the difference, and with
                // it set the list asks for no login.
                cancelled = true;
                return false;
            }
            try {
                return connection.Connect(database, cancelled) && connection.Connected();
            } catch (const EMySQLError &error) {
                shown.push_back(error.ErrorCode);
                // Cleared so that a server error counts as a failed connect, which leads on to the
                // login callback, and not as the user giving up.
                cancelled = false;
                return false;
            }
        });
        login = [this](TSSession &session, bool first) {
            logins.push_back(first);
            // The password goes into the session before the answer is returned, so a true answer
            // lets the next connect round use it.
            session.Connection->Password = loginPassword;
            return loginAnswer;
        };
    }
    TCConnection *Open(bool reuse, const QString &database = {})
    {
        return list->Open(session_, database, reuse, login, {}, cancelled);
    }

    std::unique_ptr<TCConnections> list;
    TSessionLoginEvent login;
    int opens = 0;
    bool cancelConnect = false;
    bool cancelled = false;
    std::vector<int> shown;
    std::vector<bool> logins;
    bool loginAnswer = false;
    QString loginPassword;
};

TEST_F(ConnectionsTest, ASessionsConnectionIsSharedAndFreedWithItsLastClient)
{
    TCConnection *first = Open(true);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->Connected());
    EXPECT_EQ(first->MaxDisplayWidth(), preferences_->GridMaxColumnWidth);
    int window1 = 0, window2 = 0;
    first->RegisterEventClient(&window1, {}, {});
    TCConnection *second = Open(true);
    EXPECT_EQ(second, first);
    second->RegisterEventClient(&window2, {}, {});
    EXPECT_EQ(opens, 1);
    // Counts clients, not connects: two opens shared one connection, so this is 2 while opens
    // stays at 1.
    EXPECT_EQ(session_->OpenConnections, 2);

    // The first window closes: the other still holds the connection.
    first->UnRegisterEventClient(&window1);
    list->Release(first);
    EXPECT_EQ(session_->OpenConnections, 1);
    EXPECT_EQ(list->Count(), 1);
    second->UnRegisterEventClient(&window2);
    // Release takes the pointer by reference and clears it once the last client is gone.
    list->Release(second);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(session_->OpenConnections, 0);

    // Without reuse every open makes and connects a connection of its own.
    TCConnection *a = Open(false);
    TCConnection *b = Open(false);
    EXPECT_NE(a, b);
    EXPECT_EQ(list->Count(), 2);
    EXPECT_EQ(opens, 3);
}

TEST_F(ConnectionsTest, FindPrefersTheSessionsConnectionOnThatDatabase)
{
    TSSession *other = AddSession(u"Other"_s, ltDLL);
    TCConnection *onA = list->Add(session_, {});
    TCConnection *onB = list->Add(session_, {});
    TCConnection *otherOnA = list->Add(other, {});
    onA->SetDatabaseName(u"a"_s);
    onB->SetDatabaseName(u"b"_s);
    otherOnA->SetDatabaseName(u"a"_s);
    EXPECT_EQ(list->Find(session_, u"a"_s), onA);
    // No connection is on z, so the session's later one is returned: onB at index 1, not onA at
    // index 0.
    EXPECT_EQ(list->Find(session_, u"z"_s), onB);
    // The session outweighs the database: onB is on b but belongs to another session.
    EXPECT_EQ(list->Find(other, u"b"_s), otherOnA);
    // Session names are matched without regard to case.
    EXPECT_EQ(list->FindBySessionName(u"OTHER"_s), otherOnA);
    EXPECT_EQ(list->IndexOf(onB), 1);
    // Deleting index 0 clears the caller's pointer and moves onB from 1 to 0.
    list->Delete(onA);
    EXPECT_EQ(onA, nullptr);
    EXPECT_EQ(list->IndexOf(onB), 0);
}

TEST_F(ConnectionsTest, AFailedConnectAsksTheLoginAndACancelledOneDoesNot)
{
    const QString password = session_->Connection->Password;
    session_->Connection->Password = u"wrong"_s;

    // Failed, then the user cancels the login: nothing open, cancelled.
    EXPECT_EQ(Open(true), nullptr);
    EXPECT_TRUE(cancelled);
    // One 1045, the server's access denied error, means one connect round: a false login answer
    // stops the retry.
    EXPECT_EQ(shown, std::vector<int>({1045}));
    EXPECT_EQ(logins, std::vector<bool>({false}));
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(session_->OpenConnections, 0);

    // Failed, then the user corrects the password: the second round connects.
    logins.clear();
    loginAnswer = true;
    loginPassword = password;
    TCConnection *connection = Open(true);
    ASSERT_NE(connection, nullptr);
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(logins, std::vector<bool>({false}));
    EXPECT_EQ(list->Count(), 1);

    // The user gives the connect up: no login prompt follows.
    logins.clear();
    cancelConnect = true;
    EXPECT_EQ(Open(false), nullptr);
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(logins.empty());
    // The one connection left is that of the previous step; the abandoned open added none.
    EXPECT_EQ(list->Count(), 1);
}

} // namespace
