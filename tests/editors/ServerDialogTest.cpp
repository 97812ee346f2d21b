// The server dialog as the user opens it from the server node: processes killed from the list,
// variables changed through the variable editor, the defaults as the account's rights allow, and
// the error log's tail; what reached the server is read on a second connection.

#include "app/editor/SQLMemo.h"
#include "app/dialogs/DStatement.h"
#include "editors/DServer.h"
#include "editors/DUser.h"
#include "editors/DVariable.h"
#include "model/Connection.h"
#include "settings/forms/TextTableModel.h"
#include "tests/editors/EditorWindowFixture.h"
#include "tests/support/HookGuards.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

#include <thread>

namespace vx {
namespace {

using namespace Qt::StringLiterals;
using test::Press;

TEST(ServerDialogParts, TheErrorLogShowsAtMostItsTailFromALineStart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"err.log"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray line(99, 'x');
    for (int i = 0; i < 50000; ++i)
        file.write(line + '\n');
    file.write("the last line\n");
    file.close();
    const QString tail = FileTail(path, 4 * 1024 * 1024);
    EXPECT_LE(tail.size(), 4 * 1024 * 1024);
    EXPECT_GT(tail.size(), 4 * 1024 * 1024 - 200);
    EXPECT_TRUE(tail.endsWith(u"the last line\n"_s));
    EXPECT_TRUE(tail.startsWith(QString::fromLatin1(line) + u'\n'));
    EXPECT_EQ(FileTail(path, 1 << 30).size(), 50000 * 100 + 14);
    EXPECT_TRUE(FileTail(dir.filePath(u"none"_s), 100).isEmpty());
}

class ServerDialogTest : public test::EditorWindowFixture {
protected:
    // Opens the dialog on the server node and plays the turn on it.
    int OpenServer(TWClient *client, const std::function<Press(TDServer *)> &turn)
    {
        Choose(client, QString());
        return Run<TDServer>("aDEditServer", {turn});
    }
    // The row's index in the list's first column; invalid when no row reads caption.
    static QModelIndex Row(QTreeView *list, const QString &caption)
    {
        const int row = TDServer::Rows(list)->Find(caption);
        return row < 0 ? QModelIndex() : list->model()->index(row, 0);
    }
    // The text the row shows in that column.
    static QString Shown(QTreeView *list, const QString &caption, int column)
    {
        const QModelIndex row = Row(list, caption);
        return row.isValid() ? row.siblingAtColumn(column).data().toString() : QString();
    }
    static void Select(QTreeView *list, const QString &caption)
    {
        const QModelIndex row = Row(list, caption);
        ASSERT_TRUE(row.isValid()) << caption.toStdString();
        list->scrollTo(row);
        list->setFocus();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
    }
};

TEST_F(ServerDialogTest, ASideSessionIsShownAndKilledFromTheListButNotTheDialogsOwn)
{
    test::SideConnection sleeper;
    const QString id = sleeper.Value(u"SELECT CONNECTION_ID()"_s);
    std::thread sleeping([&sleeper] {
        try {
            sleeper.Query(u"SELECT SLEEP(60)"_s);
        } catch (const std::exception &) {
        }
    });
    ASSERT_TRUE(test::Eventually(5000, [&] {
        return side.Value(u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1 AND INFO LIKE 'SELECT SLEEP%'"_s.arg(id)) ==
               u"1"_s;
    }));
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    test::Boxes questions(IDYES);
    const QString own = QString::number(client->Connection()->ThreadId);
    EXPECT_EQ(OpenServer(client,
                         [&](TDServer *d) {
                             ShowPage(d->PageControl, d->TSProcesses);
                             Select(d->FProcesses, own);
                             EXPECT_FALSE(d->miDelete->isEnabled());
                             QTest::keyClick(d->FProcesses, Qt::Key_Delete);
                             EXPECT_TRUE(questions.texts.isEmpty());
                             Select(d->FProcesses, id);
                             // Its properties: the statement it runs.
                             EXPECT_EQ(test::PlayDialogs<TDStatement>(
                                           [&] { QTest::keyClick(d->FProcesses, Qt::Key_Return); },
                                           {[&](TDStatement *s) {
                                               EXPECT_EQ(s->FId->text(), id);
                                               EXPECT_EQ(s->FSource->text().trimmed(), u"SELECT SLEEP(60);"_s);
                                               return Press::Cancel;
                                           }}),
                                       1);
                             EXPECT_TRUE(d->miDelete->isEnabled());
                             QTest::keyClick(d->FProcesses, Qt::Key_Delete);
                             EXPECT_EQ(questions.texts.size(), 1);
                             EXPECT_TRUE(Row(d->FProcesses, own).isValid());
                             EXPECT_EQ(d->FBCancel->text(), main_->Preferences().LoadStr(231));
                             return Press::Cancel;
                         }),
              1);
    sleeping.join();
    EXPECT_TRUE(test::Eventually(5000, [&] {
        return side.Value(u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1"_s.arg(id)) == u"0"_s;
    }));
}

TEST_F(ServerDialogTest, AccountsAreEditedAndDroppedFromTheListButNeverTheSessionsOwn)
{
    const QString other = u"vxd%1_other"_s.arg(QCoreApplication::applicationPid());
    side.Query(u"CREATE USER '%1'@'%' IDENTIFIED BY 'Other-1'"_s.arg(other));
    struct Drop {
        test::SideConnection &side;
        QString user;
        ~Drop() { side.Query(u"DROP USER IF EXISTS '%1'@'%'"_s.arg(user)); }
    } drop{side, other};
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    const QString own = test::TestServer().User;
    test::Boxes questions(IDYES);
    EXPECT_EQ(OpenServer(client,
                         [&](TDServer *d) {
                             ShowPage(d->PageControl, d->TSUsers);
                             // Hosts have no table on this server: no page.
                             EXPECT_FALSE(d->PageControl->isTabVisible(d->PageControl->indexOf(d->TSHosts)));
                             Select(d->FUsers, own);
                             EXPECT_FALSE(d->miDelete->isEnabled());
                             QTest::keyClick(d->FUsers, Qt::Key_Delete);
                             EXPECT_TRUE(questions.texts.isEmpty());
                             Select(d->FUsers, other);
                             EXPECT_TRUE(d->miProperties->isEnabled());
                             EXPECT_FALSE(d->miAdd->isEnabled());
                             EXPECT_EQ(test::PlayDialogs<TDUser>([&] { QTest::keyClick(d->FUsers, Qt::Key_Return); },
                                                                 {[&](TDUser *u) {
                                                                     EXPECT_EQ(u->FName->text(), other);
                                                                     return Press::Cancel;
                                                                 }}),
                                       1);
                             EXPECT_NE(d->FBCancel->text(), main_->Preferences().LoadStr(231));
                             Select(d->FUsers, other);
                             QTest::keyClick(d->FUsers, Qt::Key_Delete);
                             EXPECT_EQ(questions.texts, QStringList{main_->Preferences().LoadStr(428, other)});
                             EXPECT_FALSE(Row(d->FUsers, other).isValid());
                             EXPECT_TRUE(Row(d->FUsers, own).isValid());
                             EXPECT_EQ(d->FBCancel->text(), main_->Preferences().LoadStr(231));
                             // Nothing selected: Ins creates an account.
                             d->FUsers->clearSelection();
                             EXPECT_EQ(test::PlayDialogs<TDUser>(
                                           [&] { QTest::keyClick(d->FUsers, Qt::Key_Insert); }, {[&](TDUser *u) {
                                               EXPECT_EQ(u->windowTitle(), main_->Preferences().LoadStr(286));
                                               return Press::Cancel;
                                           }}),
                                       1);
                             return Press::Cancel;
                         }),
              1);
    EXPECT_EQ(side.Value(u"SELECT COUNT(*) FROM mysql.user WHERE User = '%1'"_s.arg(other)), u"0"_s);
}

TEST_F(ServerDialogTest, VariablesChangeGloballyAndBackToTheirDefault)
{
    const QString before = side.Value(u"SELECT @@GLOBAL.long_query_time"_s);
    struct Restore {
        test::SideConnection &side;
        QString value;
        ~Restore() { side.Query(u"SET GLOBAL long_query_time = "_s + value); }
    } restore{side, before};
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    test::Boxes boxes;
    const auto edit = [&](TDServer *d, const QString &name, const QString &value, bool global) {
        Select(d->FVariables, name);
        EXPECT_EQ(test::PlayDialogs<TDVariable>(
                      [&] { QTest::keyClick(d->FVariables, Qt::Key_Return); },
                      {[&](TDVariable *v) {
                          Type(v->FValue, value);
                          QCheckBox *scope = global ? v->FGlobal : v->FSession;
                          scope->setFocus();
                          QTest::keyClick(scope, Qt::Key_Space);
                          EXPECT_TRUE(v->FBOk->isEnabled());
                          return Press::Ok;
                      }}),
                  1);
    };
    EXPECT_EQ(OpenServer(client,
                         [&](TDServer *d) {
                             ShowPage(d->PageControl, d->TSVariables);
                             edit(d, u"long_query_time"_s, u"2.5"_s, true);
                             edit(d, u"div_precision_increment"_s, u"9"_s, false);
                             const auto shown = [&] { return Shown(d->FVariables, u"div_precision_increment"_s, 1); };
                             EXPECT_EQ(shown(), u"9"_s);
                             edit(d, u"div_precision_increment"_s, u"default"_s, false);
                             EXPECT_EQ(shown(), side.Value(u"SELECT @@GLOBAL.div_precision_increment"_s));
                             EXPECT_EQ(d->FBCancel->text(), main_->Preferences().LoadStr(231));
                             return Press::Cancel;
                         }),
              1);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
    EXPECT_EQ(side.Value(u"SELECT @@GLOBAL.long_query_time"_s).toDouble(), 2.5);
}

TEST_F(ServerDialogTest, TheVariablesPageShowsTheValuesTheServerHoldsAfterAChange)
{
    const QString before = side.Value(u"SELECT @@GLOBAL.slow_launch_time"_s);
    const QString sortLength = side.Value(u"SELECT @@GLOBAL.max_sort_length"_s);
    struct Restore {
        test::SideConnection &side;
        QString value, sortLength;
        ~Restore()
        {
            side.Query(u"SET GLOBAL slow_launch_time = "_s + value);
            side.Query(u"SET GLOBAL max_sort_length = "_s + sortLength);
        }
    } restore{side, before, sortLength};
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    test::Boxes boxes;
    const auto edit = [&](TDServer *d, const QString &name, const QString &value, QCheckBox *TDVariable::*scope) {
        Select(d->FVariables, name);
        EXPECT_EQ(test::PlayDialogs<TDVariable>([&] { QTest::keyClick(d->FVariables, Qt::Key_Return); },
                                                {[&](TDVariable *v) {
                                                    Type(v->FValue, value);
                                                    (v->*scope)->setFocus();
                                                    QTest::keyClick(v->*scope, Qt::Key_Space);
                                                    return Press::Ok;
                                                }}),
                  1);
    };
    const auto shown = [](TDServer *d, const QString &name) { return Shown(d->FVariables, name, 1); };
    const QString changed = before == u"7"_s ? u"8"_s : u"7"_s;
    EXPECT_EQ(OpenServer(client,
                         [&](TDServer *d) {
                             ShowPage(d->PageControl, d->TSVariables);
                             // A global-only variable: its new global value.
                             edit(d, u"slow_launch_time"_s, changed, &TDVariable::FGlobal);
                             EXPECT_EQ(shown(d, u"slow_launch_time"_s), changed);
                             // A session change: the session's new value.
                             edit(d, u"div_precision_increment"_s, u"11"_s, &TDVariable::FSession);
                             EXPECT_EQ(shown(d, u"div_precision_increment"_s), u"11"_s);
                             // The page lists the session's values: a global change of a
                             // variable with both scopes leaves the session's value shown.
                             const QString session = shown(d, u"max_sort_length"_s);
                             edit(d, u"max_sort_length"_s, session == u"2048"_s ? u"2000"_s : u"2048"_s,
                                  &TDVariable::FGlobal);
                             EXPECT_EQ(shown(d, u"max_sort_length"_s), session);
                             return Press::Cancel;
                         }),
              1);
    EXPECT_EQ(side.Value(u"SELECT @@GLOBAL.slow_launch_time"_s), changed);
    EXPECT_NE(side.Value(u"SELECT @@GLOBAL.max_sort_length"_s), sortLength);
    // Shown again: the same values.
    EXPECT_EQ(OpenServer(client,
                         [&](TDServer *d) {
                             ShowPage(d->PageControl, d->TSVariables);
                             EXPECT_EQ(shown(d, u"slow_launch_time"_s), changed);
                             EXPECT_EQ(shown(d, u"div_precision_increment"_s), u"11"_s);
                             return Press::Cancel;
                         }),
              1);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
}

TEST_F(ServerDialogTest, ATextVariableTakesItsValueAsTyped)
{
    // A text variable nothing here uses: it runs only when a replica starts.
    struct Restore {
        test::SideConnection &side;
        ~Restore() { side.Query(u"SET GLOBAL init_slave = ''"_s); }
    } restore{side};
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    test::Boxes boxes;
    for (const QString &value : {u" lead and trail "_s, u"007"_s}) {
        SCOPED_TRACE(value.toStdString());
        EXPECT_EQ(OpenServer(client,
                             [&](TDServer *d) {
                                 ShowPage(d->PageControl, d->TSVariables);
                                 Select(d->FVariables, u"init_slave"_s);
                                 EXPECT_EQ(test::PlayDialogs<TDVariable>(
                                               [&] { QTest::keyClick(d->FVariables, Qt::Key_Return); },
                                               {[&](TDVariable *v) {
                                                   Type(v->FValue, value);
                                                   v->FGlobal->setFocus();
                                                   QTest::keyClick(v->FGlobal, Qt::Key_Space);
                                                   return Press::Ok;
                                               }}),
                                           1);
                                 return Press::Cancel;
                             }),
                  1);
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
        boxes.texts.clear();
        EXPECT_EQ(side.Value(u"SELECT @@GLOBAL.init_slave"_s), value);
    }
}

TEST_F(ServerDialogTest, AnAccountWithoutSuperSeesTheDefaultsDisabled)
{
    const QString user = u"vxd%1_limited"_s.arg(QCoreApplication::applicationPid());
    side.Query(u"CREATE USER '%1'@'%' IDENTIFIED BY 'Limited-1'"_s.arg(user));
    struct Drop {
        test::SideConnection &side;
        QString user;
        ~Drop() { side.Query(u"DROP USER IF EXISTS '%1'@'%'"_s.arg(user)); }
    } drop{side, user};
    side.Query(u"GRANT SELECT ON *.* TO '%1'@'%'"_s.arg(user));
    TWClient *client = Open(AddSession(u"Limited"_s, user, u"Limited-1"_s));
    ASSERT_NE(client, nullptr);
    QApplication::setActiveWindow(main_.get());
    Activate(client);
    EXPECT_EQ(OpenServer(client,
                         [&](TDServer *d) {
                             EXPECT_FALSE(d->FDefaultCharset->isEnabled());
                             EXPECT_FALSE(d->FAutostart->isEnabled());
                             EXPECT_FALSE(d->FBOk->isEnabled());
                             return Press::Cancel;
                         }),
              1);
    // The test's own account has SUPER: the defaults are offered.
    TWClient *admin = OpenClient();
    ASSERT_NE(admin, nullptr);
    EXPECT_EQ(OpenServer(admin,
                         [&](TDServer *d) {
                             EXPECT_TRUE(d->FDefaultCharset->isEnabled());
                             EXPECT_TRUE(d->FAutostart->isEnabled());
                             const QString log = client->Connection()->GetErrorLogFile();
                             if (QFile::exists(log)) {
                                 ShowPage(d->PageControl, d->TSErrors);
                                 const QString tail = FileTail(log, 1 << 20).trimmed();
                                 EXPECT_TRUE(d->FErrors->toPlainText().trimmed().endsWith(tail.right(200)));
                             }
                             return Press::Cancel;
                         }),
              1);
}

} // namespace
} // namespace vx
