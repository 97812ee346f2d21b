// The host row editor where the server has host rows: a 5.0-layout table made in the server's
// own mysql database (this binary holds a lock of its own for it), and the connection taken for
// a 5.0 server. Rows are added and changed as the window does with the dialog's working copy.

#include "editors/DHost.h"
#include "editors/DServer.h"
#include "editors/DropDownComboBox.h"
#include "model/Connection.h"
#include "model/Host.h"
#include "model/Hosts.h"
#include "tests/editors/EditorWindowFixture.h"
#include "tests/support/HostTable50.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeView>

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace Qt::StringLiterals;
using test::HostTable50;
using test::Press;

// Adds nothing to EditorWindowFixture but a suite name. Its tests write through the client's
// connection and check the result through side, a second connection, so an expectation reads what
// reached the server and not what the client's model holds.
class HostDialogTest : public test::EditorWindowFixture {};

// The client's connection taken for a 5.0 server with a host table; both undone at the end.
class Host50Server {
public:
    // The real version is copied in the initializer list, before the body overwrites it. Hosts is
    // cleared last, once both the version and the table are in place, so that rows are next looked
    // up under the new conditions.
    Host50Server(TCConnection &connection, test::SideConnection &side)
        : connection_(connection), side_(side), version_(connection.ServerVersion), text_(connection.ServerVersionStr)
    {
        connection.ServerVersion = 50045;
        connection.ServerVersionStr = u"5.0.45-log"_s;
        side.Query(HostTable50);
        // This one row is what both tests build on: its name makes the dialog propose NewHost2,
        // and it is the single entry the server dialog lists at first.
        side.Query(u"INSERT INTO mysql.host (Host, Db) VALUES ('NewHost', '')"_s);
        connection.Hosts->Clear();
    }
    // Runs as well when a failed ASSERT leaves the test early, so neither the false version nor
    // the table reaches a later test. Hosts is cleared again, since its rows came from the table
    // just dropped.
    ~Host50Server()
    {
        connection_.ServerVersion = version_;
        connection_.ServerVersionStr = text_;
        side_.Query(u"DROP TABLE IF EXISTS mysql.host"_s);
        connection_.Hosts->Clear();
    }

private:
    // Neither object is owned, and the destructor uses both, so they must outlive this one.
    TCConnection &connection_;
    test::SideConnection &side_;
    int version_;
    QString text_;
};

TEST_F(HostDialogTest, ARowIsAddedWithoutPrivilegesAndThenGivenSome)
{
    // A table left by an interrupted run would get in the way of making it anew. It goes before
    // the client connects.
    side.Query(u"DROP TABLE IF EXISTS mysql.host"_s);
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    TCConnection &connection = *client->Connection();
    Host50Server server(connection, side);
    ASSERT_TRUE(connection.Hosts->Available());

    TDHost dialog(main_->Preferences(), main_.get());
    dialog.IsNew = true;
    dialog.Connection = &connection;
    // The first function opens the dialog and the second acts on it while it is open. The result
    // is asserted because the steps after it need the NewObject that OK leaves behind.
    ASSERT_TRUE(test::RunDialog<TDHost>(
        [&] { return dialog.Execute(); },
        [&](TDHost *d) {
            // The free name, no database, and no privileges for a row not yet there.
            EXPECT_EQ(d->FHost->text(), u"NewHost2"_s);
            EXPECT_TRUE(d->FAll->isChecked());
            EXPECT_FALSE(d->GRights->isVisible());
            // Taken by the existing row, in other letters too.
            EXPECT_TRUE(d->FBOk->isEnabled());
            // Differs from NewHost in case alone, so the refusal shows that names are compared
            // without regard to case.
            EditorWindowFixture::Type(d->FHost, u"newhost"_s);
            EXPECT_FALSE(d->FBOk->isEnabled());
            EditorWindowFixture::Type(d->FHost, u"h1.example"_s);
            d->FDatabase->setFocus();
            // Space chooses the focused button as a user would, so the dialog's own reaction to
            // the change of scope runs too.
            QTest::keyClick(d->FDatabase, Qt::Key_Space);
            EXPECT_FALSE(d->FBOk->isEnabled()) << "a database scope without its name";
            EditorWindowFixture::Type(d->FDatabases->lineEdit(), u"db1"_s);
            EXPECT_TRUE(d->FBOk->isEnabled());
        }));
    ASSERT_TRUE(dialog.NewObject);
    // Closing the dialog has only filled NewObject. This call writes the row.
    ASSERT_TRUE(connection.AddHost(*dialog.NewObject));
    // Both privileges come back as one string, Select first, so NN means neither was granted. The
    // Db condition also proves that the typed scope was stored.
    EXPECT_EQ(side.Value(u"SELECT CONCAT(Select_priv, Insert_priv) FROM mysql.host WHERE Host='h1.example' AND Db='db1'"_s),
              u"NN"_s);

    TCHost *row = connection.HostByName(u"h1.example"_s);
    ASSERT_NE(row, nullptr);
    dialog.IsNew = false;
    // The dialog edits a copy, so row keeps the stored values and UpdateHost can be given both the
    // old state and the new one.
    dialog.NewObject = std::make_unique<TCHost>(connection.Hosts.get());
    dialog.NewObject->Assign(*row);
    ASSERT_TRUE(test::RunDialog<TDHost>([&] { return dialog.Execute(); },
                                        [&](TDHost *d) {
                                            EXPECT_TRUE(d->GRights->isVisible());
                                            EXPECT_EQ(d->FDatabases->currentText(), u"db1"_s);
                                            QCheckBox *select = d->Boxes[hpSelect];
                                            select->setFocus();
                                            // One toggle from the stored N, with Insert left
                                            // alone, which is why the query below expects YN.
                                            QTest::keyClick(select, Qt::Key_Space);
                                            // The row itself is no duplicate.
                                            EXPECT_TRUE(d->FBOk->isEnabled());
                                        }));
    ASSERT_TRUE(connection.UpdateHost(row, *dialog.NewObject));
    EXPECT_EQ(side.Value(u"SELECT CONCAT(Select_priv, Insert_priv) FROM mysql.host WHERE Host='h1.example' AND Db='db1'"_s),
              u"YN"_s);
}

TEST_F(HostDialogTest, TheServerDialogsHostsPageEditsAddsAndDeletesRows)
{
    side.Query(u"DROP TABLE IF EXISTS mysql.host"_s);
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    Host50Server server(*client->Connection(), side);
    QStringList questions;
    // Answers Yes to each message box, so the deletion goes on without waiting for a user, and
    // keeps the text to be checked.
    test::MsgBoxHookGuard hook{[&](const QString &text, const QString &, int) {
        questions.append(text);
        return IDYES;
    }};
    Choose(client, QString());
    EXPECT_EQ(Run<TDServer>("aDEditServer", {[&](TDServer *d) {
                                ShowPage(d->PageControl, d->TSHosts);
                                QTreeView *list = d->FHosts;
                                // The steps below need a current row. Without one the test records
                                // the failure and cancels, so that the dialog closes and Run can
                                // return.
                                if (list->model()->rowCount() != 1 || !list->currentIndex().isValid()) {
                                    ADD_FAILURE() << "the host rows are not listed";
                                    return Press::Cancel;
                                }
                                EXPECT_EQ(list->currentIndex().data().toString(), u"NewHost"_s);
                                list->setFocus();
                                // Return on the list opens the editor for the current row. Cancel
                                // leaves that row as it was for the deletion that follows.
                                EXPECT_EQ(test::PlayDialogs<TDHost>([&] { QTest::keyClick(list, Qt::Key_Return); },
                                                                    {[&](TDHost *h) {
                                                                        EXPECT_EQ(h->FHost->text(), u"NewHost"_s);
                                                                        return Press::Cancel;
                                                                    }}),
                                          1);
                                QTest::keyClick(list, Qt::Key_Delete);
                                EXPECT_EQ(questions, QStringList{main_->Preferences().LoadStr(429, u"NewHost"_s)});
                                EXPECT_EQ(list->model()->rowCount(), 0);
                                EXPECT_TRUE(d->miAdd->isEnabled());
                                EXPECT_EQ(test::PlayDialogs<TDHost>([&] { QTest::keyClick(list, Qt::Key_Insert); },
                                                                    {[&](TDHost *h) {
                                                                        EditorWindowFixture::Type(h->FHost, u"h2"_s);
                                                                        return Press::Ok;
                                                                    }}),
                                          1);
                                EXPECT_EQ(list->model()->rowCount(), 1);
                                // EXPECT_EQ does not stop the test, so the row is read only if it
                                // is there.
                                if (list->model()->rowCount() == 1) {
                                    EXPECT_EQ(list->model()->index(0, 0).data().toString(), u"h2"_s);
                                }
                                EXPECT_EQ(d->FBCancel->text(), main_->Preferences().LoadStr(231));
                                // Cancel takes nothing back: the deletion and the new row were
                                // written when they were made, as the query after the dialog
                                // confirms.
                                return Press::Cancel;
                            }}),
              1);
    // GROUP_CONCAT joins the names of all rows, so a plain h2 also proves that NewHost is gone. It
    // must run before server is destroyed, which drops the table.
    EXPECT_EQ(side.Value(u"SELECT GROUP_CONCAT(Host) FROM mysql.host"_s), u"h2"_s);
}

} // namespace
} // namespace vx
