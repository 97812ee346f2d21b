// The account editors as the user reaches them: the client window's actions on the list of
// accounts open the user editor, whose Hosts and Rights pages open the host entry and privilege
// dialogs; what reached the server is read on a second connection, and logins are tried anew.

#include "access/MySQLConnection.h"
#include "access/MySQLMonitor.h"
#include "app/editor/LogMemo.h"
#include "app/panes/NavigatorPane.h"
#include "app/navigator/ObjectDialogs.h"
#include "editors/DHost.h"
#include "editors/DUser.h"
#include "editors/DUserHost.h"
#include "editors/DUserRight.h"
#include "editors/DropDownComboBox.h"
#include "model/Connection.h"
#include "model/Hosts.h"
#include "model/Privilege.h"
#include "tests/access/ConnectionFixture.h"
#include "tests/editors/EditorWindowFixture.h"
#include "tests/support/HookGuards.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace Qt::StringLiterals;
using test::Press;

// 0 when the account logs in with exactly that password, else the server's error.
int SignIn(const QString &user, const QString &password)
{
    // A fresh connection for each call, so the login is checked against the account as the server
    // holds it now. It closes again when the function returns.
    std::unique_ptr<TMySQLConnection> connection = test::NewTestConnection();
    connection->SetUserName(user);
    connection->Password = password;
    try {
        connection->Open();
    } catch (const EMySQLError &error) {
        // Only the server's own errors become a return value. Any other exception leaves the
        // function and fails the calling test.
        return error.ErrorCode;
    }
    // The -1 keeps an Open that returns without a connection apart from a successful login.
    return connection->Connected() ? 0 : -1;
}

// Accounts belong to the server, not to a test's database, so this fixture keeps its own list of
// them and drops them by name. The helpers press real buttons and keys, so the enabled state of a
// control counts as it does for a user.
class AccountEditorsTest : public test::EditorWindowFixture {
protected:
    void TearDown() override
    {
        // The drops use the inherited side connection, so they come before the base class's
        // TearDown. The try stands inside the loop: one failed drop stops neither the next one nor
        // the base class's cleanup.
        for (const QString &account : accounts_) {
            try {
                side.Query(u"DROP USER IF EXISTS "_s + account);
            } catch (const std::exception &) {
            }
        }
        EditorWindowFixture::TearDown();
    }

    // A user name of this test's own; its accounts at these hosts are dropped at the end.
    QString Name(const QString &tag, const QStringList &hosts = {u"%"_s})
    {
        // The process id keeps test runs at the same server apart: process 4711 and tag "new" give
        // vxa4711_new.
        const QString name = u"vxa%1_%2"_s.arg(QCoreApplication::applicationPid()).arg(tag);
        // Recorded before the account exists. A test that stops early does no harm, since the drop
        // says IF EXISTS.
        for (const QString &host : hosts)
            accounts_.append(u"'%1'@'%2'"_s.arg(name, host));
        return name;
    }
    QString Grants(const QString &user, const QString &host = u"%"_s)
    {
        // SHOW GRANTS answers with one statement per row. Joined by line breaks, they let a test
        // look for a fragment without knowing which row holds it.
        QStringList rows;
        for (const QStringList &row : side.Query(u"SHOW GRANTS FOR '%1'@'%2'"_s.arg(user, host)))
            rows.append(row.at(0));
        return rows.join(u'\n');
    }

    // The window on the list of accounts, that account selected when one is named.
    TWClient *OpenUsers(const QString &select = {})
    {
        // Gives nullptr when no client window opened, so callers must assert on the result before
        // using it.
        TWClient *client = OpenClient();
        if (!client)
            return nullptr;
        client->Navigator()->SelectNode(kind::Users);
        // Events posted by the change of node are handled before the list's rows are searched by
        // caption.
        QCoreApplication::processEvents();
        if (!select.isEmpty())
            SelectListItems(client, [&](int row) { return client->Navigator()->ListModel()->Caption(row) == select; });
        return client;
    }

    // Space on the focused button, as a keyboard user would press it. A disabled button ignores
    // the key, which Tick then notices.
    static void Hit(QAbstractButton *button)
    {
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
    }
    static void Tick(QAbstractButton *box, bool on)
    {
        // A press toggles, so a box already in the wanted state must be left alone, or ticking it
        // would clear it.
        if (box->isChecked() != on)
            Hit(box);
        EXPECT_EQ(box->isChecked(), on) << box->objectName().toStdString();
    }

    // Plays the privilege dialog that the button opens.
    static void PlayRight(QPushButton *opener, const std::function<test::Press(TDUserRight *)> &turn)
    {
        // The click is passed in as a function, so that PlayDialogs runs it with the turn already
        // at hand. The count of 1 also fails the test when the button opened nothing.
        EXPECT_EQ(test::PlayDialogs<TDUserRight>([opener] { QTest::mouseClick(opener, Qt::LeftButton); }, {turn}), 1);
    }
    static void PlayHost(QPushButton *opener, const std::function<test::Press(TDUserHost *)> &turn)
    {
        EXPECT_EQ(test::PlayDialogs<TDUserHost>([opener] { QTest::mouseClick(opener, Qt::LeftButton); }, {turn}), 1);
    }

    // Quoted as 'name'@'host', ready to be put behind DROP USER.
    QStringList accounts_;
};

TEST_F(AccountEditorsTest, ANewAccountWithTwoHostsAndAColumnRightLogsInWithItsExactPassword)
{
    side.Query(u"CREATE TABLE `%1`.t (a INT, b INT)"_s.arg(db.Name()));
    // Both hosts are named here because the dialog will create two accounts, one per host entry,
    // and each needs its own drop.
    const QString user = Name(u"new"_s, {u"%"_s, u"192.0.2.7"_s});
    // 40 characters with blanks outside.
    const QString password = u"  Forty-characters-long-password-here!  "_s;
    // Two blanks, 36 visible characters, two blanks. The blanks matter: the trimmed form must fail
    // to log in later.
    ASSERT_EQ(password.size(), 40);
    TWClient *client = OpenUsers();
    ASSERT_NE(client, nullptr);
    QStringList boxes;
    // Message boxes are answered with OK and their texts kept, so an error shown on the way turns
    // up in the check after the dialog closes.
    test::MsgBoxHookGuard hook{[&](const QString &text, const QString &, int) {
        boxes.append(text);
        return IDOK;
    }};

    EXPECT_EQ(Run<TDUser>("aDCreateUser",
                          {[&](TDUser *d) {
                              EXPECT_TRUE(d->FName->text().startsWith(u"NewUser"_s));
                              EXPECT_EQ(d->FPassword->echoMode(), QLineEdit::Password);
                              Type(d->FName, user);
                              Type(d->FPassword, password);
                              // No right yet.
                              EXPECT_FALSE(d->FBOk->isEnabled());
                              ShowPage(d->PageControl, d->TSRights);
                              // The first right stays at the scope the dialog starts with, all
                              // databases, and so becomes the grant on *.* checked below.
                              PlayRight(d->FBRightsNew, [&](TDUserRight *r) {
                                  EXPECT_TRUE(r->FAll->isChecked());
                                  EXPECT_FALSE(r->Boxes[prExecute]->isChecked());
                                  Tick(r->Boxes[prSelect], true);
                                  return Press::Ok;
                              });
                              PlayRight(d->FBRightsNew, [&](TDUserRight *r) {
                                  // The scope is never clicked: typing database, table and column
                                  // in turn has to move the choice to the column by itself.
                                  Type(r->FDatabases->lineEdit(), db.Name());
                                  Type(r->FTables->lineEdit(), u"t"_s);
                                  Type(r->FFields->lineEdit(), u"a"_s);
                                  EXPECT_TRUE(r->FField->isChecked());
                                  // A column takes only the column privileges.
                                  EXPECT_FALSE(r->Boxes[prAlter]->isEnabled());
                                  EXPECT_TRUE(r->Boxes[prInsert]->isEnabled());
                                  Tick(r->Boxes[prSelect], true);
                                  Tick(r->Boxes[prInsert], true);
                                  return Press::Ok;
                              });
                              ShowPage(d->PageControl, d->TSHosts);
                              PlayHost(d->FBHostsNew, [&](TDUserHost *h) {
                                  Type(h->FHost, u"192.0.2.7"_s);
                                  return Press::Ok;
                              });
                              // The test adds one host, so the second row is the one a new account
                              // starts with, "%".
                              EXPECT_EQ(d->FHosts->topLevelItemCount(), 2);
                              EXPECT_TRUE(d->FBOk->isEnabled());
                              return Press::Ok;
                          }}),
              1);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
    // The server writes the columns behind each privilege, so a right for SELECT and INSERT on one
    // column reads SELECT (`a`), INSERT (`a`).
    const QString grants = Grants(user);
    EXPECT_TRUE(grants.contains(u"GRANT SELECT ON *.*"_s)) << grants.toStdString();
    EXPECT_TRUE(grants.contains(u"GRANT SELECT (`a`), INSERT (`a`) ON `%1`.`t`"_s.arg(db.Name()))) << grants.toStdString();
    // Rights are entered once for the user and must reach the account at the second host too.
    EXPECT_TRUE(Grants(user, u"192.0.2.7"_s).contains(u"GRANT SELECT ON *.*"_s));
    EXPECT_EQ(SignIn(user, password), 0);
    EXPECT_NE(SignIn(user, password.trimmed()), 0);
    // Flushed first, so that lines still waiting are in the text that is searched.
    client->Log()->Flush();
    // The trimmed password is searched for, as it is found whether or not the blanks around it
    // were kept.
    EXPECT_FALSE(client->Log()->text().contains(password.trimmed())) << "the password reached the SQL log";
    // Shows that the statements were logged at all; in an empty log the check for the password
    // would pass for nothing.
    EXPECT_TRUE(client->Log()->text().contains(user));
    // The typed password left the working copy.
    auto *dialog = dynamic_cast<TDUser *>(DUser());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->FPassword->text().isEmpty());
}

TEST_F(AccountEditorsTest, EditsKeepWhatTheDialogDoesNotShowAndAnUntouchedPassword)
{
    side.Query(u"CREATE TABLE `%1`.t (a INT)"_s.arg(db.Name()));
    const QString user = Name(u"edit"_s);
    const QString role = Name(u"role"_s, {});
    accounts_.removeLast();
    side.Query(u"CREATE ROLE %1"_s.arg(role));
    accounts_.append(role);
    side.Query(u"CREATE USER '%1'@'%' IDENTIFIED BY 'Pw-One-1'"_s.arg(user));
    side.Query(u"GRANT ALTER, TRIGGER ON `%1`.t TO '%2'@'%'"_s.arg(db.Name(), user));
    // A name starting with a digit, because "1" sorts before the "<" of "<All>" and so pushes the
    // global right off the first row.
    side.Query(u"GRANT SELECT ON `1db%1`.* TO '%2'@'%'"_s.arg(QCoreApplication::applicationPid()).arg(user));
    side.Query(u"GRANT %1 TO '%2'@'%'"_s.arg(role, user));
    const QString tableRight = db.Name() + u".t"_s;
    const QString oneDb = u"1db%1"_s.arg(QCoreApplication::applicationPid());
    // Limits as a "." locale groups them.
    const QLocale previous;
    // The old default was copied above, before this call, since a default-constructed QLocale
    // takes the default of that moment.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // A destructor puts the locale back even when an ASSERT leaves the test early, so later tests
    // don't read numbers the German way.
    struct Restore {
        QLocale locale;
        ~Restore() { QLocale::setDefault(locale); }
    } restore{previous};
    TWClient *client = OpenUsers(user);
    ASSERT_NE(client, nullptr);
    QStringList boxes;
    test::MsgBoxHookGuard hook{[&](const QString &text, const QString &, int) {
        boxes.append(text);
        return IDOK;
    }};

    EXPECT_EQ(Run<TDUser>("aDEditUser",
                          {[&](TDUser *d) {
                              EXPECT_EQ(d->FName->text(), user);
                              EXPECT_TRUE(d->FPassword->text().isEmpty());
                              ShowPage(d->PageControl, d->TSRights);
                              // The global right is kept by kind, though "1db" sorts first.
                              EXPECT_EQ(d->FRights->topLevelItem(0)->text(0), oneDb);
                              // The first row can be deleted and "<All>" further down cannot, so
                              // the button must go by the kind of right and not by the row's
                              // position.
                              ClickRow(d->FRights, oneDb);
                              EXPECT_TRUE(d->FBRightsDelete->isEnabled());
                              ClickRow(d->FRights, u"<All>"_s);
                              EXPECT_FALSE(d->FBRightsDelete->isEnabled());
                              ClickRow(d->FRights, tableRight);
                              PlayRight(d->FBRightsEdit, [&](TDUserRight *r) {
                                  EXPECT_TRUE(r->FTable->isChecked());
                                  EXPECT_TRUE(r->Boxes[prAlter]->isChecked());
                                  EXPECT_TRUE(r->Boxes[prTrigger]->isChecked());
                                  // Only SELECT is added. ALTER and TRIGGER must survive the save,
                                  // as the grant expected below lists all three.
                                  Tick(r->Boxes[prSelect], true);
                                  return Press::Ok;
                              });
                              ShowPage(d->PageControl, d->TSHosts);
                              ClickRow(d->FHosts, u"<All Hosts>"_s);
                              PlayHost(d->FBHostsEdit, [&](TDUserHost *h) {
                                  // The stored password is not shown, only stood for.
                                  EXPECT_TRUE(h->FPassword->text().isEmpty());
                                  // The asterisks are a placeholder and the text itself is empty,
                                  // so a typed password can be told from an untouched one.
                                  EXPECT_EQ(h->FPassword->placeholderText(), QString(16, u'*'));
                                  // First text that is no number, which must block OK, then a
                                  // grouped 1.000, which must be read as 1000 and not as 1.
                                  Type(h->FQueries, u"1.0x0"_s);
                                  EXPECT_FALSE(h->FBOk->isEnabled());
                                  Type(h->FQueries, u"1.000"_s);
                                  EXPECT_TRUE(h->FBOk->isEnabled());
                                  return Press::Ok;
                              });
                              return Press::Ok;
                          }}),
              1);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
    const QString grants = Grants(user);
    EXPECT_TRUE(grants.contains(u"GRANT SELECT, ALTER, TRIGGER ON `%1`.`t`"_s.arg(db.Name()))) << grants.toStdString();
    EXPECT_TRUE(grants.contains(u"MAX_QUERIES_PER_HOUR 1000"_s)) << grants.toStdString();
    EXPECT_TRUE(grants.contains(u"GRANT `%1` TO"_s.arg(role))) << grants.toStdString();
    EXPECT_EQ(SignIn(user, u"Pw-One-1"_s), 0) << "an untouched host entry lost its password";

    // Sixteen typed asterisks are a password like any other.
    const QString stars(16, u'*');
    // The first run left its dialog behind, so the window and the client are made active again and
    // the account is selected anew.
    QApplication::setActiveWindow(main_.get());
    Activate(client);
    SelectListItems(client, [&](int row) { return client->Navigator()->ListModel()->Caption(row) == user; });
    // The typed text equals the placeholder in length and characters. The login below works only
    // if it was stored as a password and not taken for "unchanged".
    EXPECT_EQ(Run<TDUser>("aDEditUser", {[&](TDUser *d) {
                                             ShowPage(d->PageControl, d->TSHosts);
                                             ClickRow(d->FHosts, u"<All Hosts>"_s);
                                             PlayHost(d->FBHostsEdit, [&](TDUserHost *h) {
                                                 Type(h->FPassword, stars);
                                                 return Press::Ok;
                                             });
                                             return Press::Ok;
                                         }}),
              1);
    EXPECT_EQ(SignIn(user, stars), 0);
}

TEST_F(AccountEditorsTest, WithoutHostRowsTheHostEditorOpensNothingAndSendsNothing)
{
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    // The test needs a server without these host rows; elsewhere it stops here.
    ASSERT_FALSE(client->Connection()->Hosts->Available());
    QStringList sent;
    // Declared after the list its callback writes to, so it is destroyed first and cannot write to
    // a list that is gone.
    TMySQLMonitor monitor;
    monitor.Active = true;
    monitor.OnMonitor = [&](TMySQLConnection *, const QString &text) { sent << text; };
    monitor.SetConnection(client->Connection());
    // The dialog is called directly because the window's action for it is disabled, as the last
    // check shows.
    auto *dialog = DHost();
    ASSERT_NE(dialog, nullptr);
    dialog->IsNew = true;
    dialog->Connection = client->Connection();
    EXPECT_FALSE(dialog->Execute());
    EXPECT_FALSE(dynamic_cast<TDHost *>(dialog)->isVisible());
    // Other statements may pass; only those naming mysql.host in any letter case count.
    EXPECT_TRUE(sent.filter(u"mysql.host"_s, Qt::CaseInsensitive).isEmpty()) << sent.join(u'\n').toStdString();
    EXPECT_FALSE(Action(u"aDCreateHost"_s)->isEnabled());
}

} // namespace
} // namespace vx
