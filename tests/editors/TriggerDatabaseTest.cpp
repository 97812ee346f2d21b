// The trigger and database editors as the user reaches them: through the client window's
// actions on the navigator's nodes, with what reached the server read on a second connection.

#include "access/MySQLMonitor.h"
#include "app/editor/SQLMemo.h"
#include "app/panes/NavigatorPane.h"
#include "editors/DDatabase.h"
#include "editors/DTrigger.h"
#include "editors/DropDownComboBox.h"
#include "editors/SourcePage.h"
#include "model/Connection.h"
#include "tests/editors/EditorWindowFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace Qt::StringLiterals;
using test::Press;

// Tests here run the same round. They prepare tables or databases through `side`, open a client,
// choose a node and Run an action with a list of handlers, which fill in the dialog and return the
// button to press. Where the result of Run is compared, it has to equal the number of handlers, so
// a dialog that comes back unexpectedly fails the test.
class TriggerDatabaseTest : public test::EditorWindowFixture {
protected:
    // name:order:statement of the database's triggers in their order.
    QString Triggers()
    {
        // The ORDER BY inside GROUP_CONCAT makes the string repeatable, so a test can compare the
        // whole set with one literal. Two triggers of the same timing and event stand in the order
        // in which the server fires them.
        return side.Value(u"SELECT GROUP_CONCAT(TRIGGER_NAME, ':', ACTION_TIMING, ' ', EVENT_MANIPULATION, ':', "
                          "ACTION_ORDER, ':', ACTION_STATEMENT ORDER BY ACTION_TIMING, EVENT_MANIPULATION, ACTION_ORDER "
                          "SEPARATOR '|') FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = '%1'"_s.arg(db.Name()));
    }
    QString Schema(const QString &database)
    {
        // Both defaults come back in one value, such as utf8mb4:utf8mb4_bin, so one comparison
        // covers charset and collation.
        return side.Value(u"SELECT CONCAT(DEFAULT_CHARACTER_SET_NAME, ':', DEFAULT_COLLATION_NAME) FROM "
                          "information_schema.SCHEMATA WHERE SCHEMA_NAME = '%1'"_s.arg(database));
    }
    static void TypeStatement(TSQLMemo *memo, const QString &text)
    {
        // The old text is selected and deleted first, otherwise the typed statement would be mixed
        // into it. Key events are used instead of setting the text, so the memo sees the same
        // input as from a user.
        memo->setFocus();
        memo->selectAll();
        QTest::keyClick(memo, Qt::Key_Delete);
        QTest::keyClicks(memo, text);
    }
    // This asks whether the tab is offered, not whether its page is in front: a page behind
    // another tab still counts as shown.
    static bool TabShown(QTabWidget *pages, QWidget *page) { return pages->isTabVisible(pages->indexOf(page)); }
};

TEST_F(TriggerDatabaseTest, AnEditedTriggerKeepsItsPlaceAndAFailedOneIsPutBack)
{
    side.Query(u"CREATE TABLE `%1`.t (a int, b int)"_s.arg(db.Name()));
    side.Query(u"CREATE TRIGGER `%1`.tr1 BEFORE INSERT ON `%1`.t FOR EACH ROW SET NEW.a = 1"_s.arg(db.Name()));
    // FOLLOWS gives tr2 action order 2 behind tr1. Both share BEFORE INSERT, so a tr1 that was
    // dropped and simply created again would land behind tr2, and the order in Triggers() would
    // show it.
    side.Query(u"CREATE TRIGGER `%1`.tr2 BEFORE INSERT ON `%1`.t FOR EACH ROW FOLLOWS tr1 SET NEW.b = 2"_s.arg(db.Name()));
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    test::Boxes boxes;
    // The trigger's row in the table's object list, as a click selects it.
    const auto chooseFirst = [&](const QString &name) {
        // The table has to be chosen first, because that fills the list being searched. Kind and
        // caption must both match, so an item of another kind with the same caption is not picked.
        Choose(client, db.Name(), {{u"t"_s, kind::Table}});
        SelectListItems(client, [&](int row) {
            return client->Navigator()->ListModel()->ItemKind(row) == kind::Trigger &&
                   client->Navigator()->ListModel()->Caption(row) == name;
        });
    };
    chooseFirst(u"tr1"_s);
    EXPECT_EQ(Run<TDTrigger>("aDEditTrigger", {[&](TDTrigger *d) {
                  EXPECT_EQ(d->FName->text(), u"tr1"_s);
                  EXPECT_TRUE(d->FBefore->isChecked());
                  EXPECT_TRUE(d->FInsert->isChecked());
                  EXPECT_EQ(d->FStatement->text(), u"SET NEW.a = 1"_s);
                  // Nothing has been edited yet, so there is nothing to send and OK is off. Typing
                  // a different statement below turns it on.
                  EXPECT_FALSE(d->FBOk->isEnabled());
                  EXPECT_TRUE(TabShown(d->PageControl, d->TSSource));
                  EXPECT_TRUE(TabShown(d->PageControl, d->TSInformations));
                  TypeStatement(d->FStatement, u"SET NEW.a = 10"_s);
                  EXPECT_TRUE(d->FBOk->isEnabled());
                  EXPECT_FALSE(TabShown(d->PageControl, d->TSSource)) << "the stored text no longer matches";
                  return Press::Ok;
              }}),
              1);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
    // The same literal serves twice: as the result of this edit, and after the refused edit as
    // proof that nothing moved or changed.
    const QString ordered = u"tr1:BEFORE INSERT:1:SET NEW.a = 10|tr2:BEFORE INSERT:2:SET NEW.b = 2"_s;
    EXPECT_EQ(Triggers(), ordered);

    // The server refuses the new text: the old trigger stays in its place, the dialog comes
    // back with what was typed.
    chooseFirst(u"tr1"_s);
    // Two handlers for one action: the first sends a statement with a syntax error, the second
    // gets the dialog that opens again after the refusal. Run must therefore count 2.
    EXPECT_EQ(Run<TDTrigger>("aDEditTrigger", {[&](TDTrigger *d) {
                                                   TypeStatement(d->FStatement, u"SET NEW.a = = 3"_s);
                                                   return Press::Ok;
                                               },
                                               [&](TDTrigger *d) {
                                                   // The one error text is already there when the
                                                   // second dialog appears, so the user has been told
                                                   // before being asked again.
                                                   EXPECT_EQ(boxes.texts.size(), 1);
                                                   EXPECT_EQ(d->FStatement->text(), u"SET NEW.a = = 3"_s);
                                                   return Press::Cancel;
                                               }}),
              2);
    // Replacing a trigger means the old one must go before the new one can take its name. After
    // the refusal tr1 must be back with = 10 and still with order 1, ahead of tr2.
    EXPECT_EQ(Triggers(), ordered);

    // A new name, typed with blanks around it.
    boxes.texts.clear();
    chooseFirst(u"tr1"_s);
    Run<TDTrigger>("aDEditTrigger", {[&](TDTrigger *d) {
                       // The blanks must not become part of the name: " first " is stored as
                       // first. The renamed trigger also keeps order 1 and its statement from the
                       // first edit.
                       Type(d->FName, u" first "_s);
                       return Press::Ok;
                   }});
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
    EXPECT_EQ(Triggers(), u"first:BEFORE INSERT:1:SET NEW.a = 10|tr2:BEFORE INSERT:2:SET NEW.b = 2"_s);
}

TEST_F(TriggerDatabaseTest, ANewTriggerOnTheTableTakesAFreeNameAndOneStatement)
{
    side.Query(u"CREATE TABLE `%1`.t (a int, b int)"_s.arg(db.Name()));
    // This trigger occupies the name NewTrigger, so the dialog has to propose NewTrigger2.
    side.Query(u"CREATE TRIGGER `%1`.NewTrigger BEFORE INSERT ON `%1`.t FOR EACH ROW SET NEW.a = 1"_s.arg(db.Name()));
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    test::Boxes boxes;
    Choose(client, db.Name(), {{u"t"_s, kind::Table}});
    EXPECT_EQ(Run<TDTrigger>("aDCreateTrigger", {[&](TDTrigger *d) {
                  EXPECT_EQ(d->FName->text(), u"NewTrigger2"_s);
                  EXPECT_FALSE(TabShown(d->PageControl, d->TSInformations));
                  EXPECT_FALSE(TabShown(d->PageControl, d->TSSource));
                  EXPECT_FALSE(d->FBOk->isEnabled()) << "no statement yet";
                  // OK depends on the text being exactly one statement that can serve as a trigger
                  // body. This text splits at the semicolon into two, so it is turned down before
                  // anything reaches the server.
                  TypeStatement(d->FStatement, u"SET NEW.a = 1; SET NEW.b = 2"_s);
                  EXPECT_FALSE(d->FBOk->isEnabled()) << "two statements";
                  TypeStatement(d->FStatement, u"CREATE TRIGGER x BEFORE INSERT ON t FOR EACH ROW SET NEW.a = 1"_s);
                  EXPECT_FALSE(d->FBOk->isEnabled()) << "a whole CREATE TRIGGER";
                  // The semicolons within BEGIN and END belong to the compound statement, so this
                  // counts as one although it contains several.
                  TypeStatement(d->FStatement, u"BEGIN SET NEW.a = 1; SET NEW.b = 2; END"_s);
                  EXPECT_TRUE(d->FBOk->isEnabled());
                  // With UPDATE chosen the new trigger is the first of its event and gets order 1.
                  // Left at INSERT it would share the event with NewTrigger and come second.
                  QTest::mouseClick(d->FUpdate, Qt::LeftButton);
                  Type(d->FName, u"newtrigger"_s);
                  EXPECT_FALSE(d->FBOk->isEnabled()) << "taken in other case";
                  // The free name has to be typed again, since OK stays off while the name is
                  // taken.
                  Type(d->FName, u"NewTrigger2"_s);
                  return Press::Ok;
              }}),
              1);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
    EXPECT_EQ(Triggers(), u"NewTrigger:BEFORE INSERT:1:SET NEW.a = 1|"
                          "NewTrigger2:BEFORE UPDATE:1:BEGIN SET NEW.a = 1; SET NEW.b = 2; END"_s);
}

TEST_F(TriggerDatabaseTest, DatabasesAreCreatedAndChangedButNeverRenamedOnThisServer)
{
    // The destructor runs on any way out of the test, including the return inside a failed ASSERT.
    // These databases have fixed names of their own beside the fixture's database, so they are
    // removed here.
    struct Drop {
        test::SideConnection &side;
        ~Drop()
        {
            for (const char *name : {"NewDatabase", "NewDatabase2", "NewDatabase3"})
                side.Query(u"DROP DATABASE IF EXISTS `%1`"_s.arg(QString::fromLatin1(name)));
        }
    } drop{side};
    side.Query(u"CREATE DATABASE IF NOT EXISTS NewDatabase"_s);
    // With NewDatabase and NewDatabase2 both taken, the first free proposal is NewDatabase3.
    side.Query(u"CREATE DATABASE IF NOT EXISTS NewDatabase2"_s);
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    test::Boxes boxes;

    Choose(client, QString());
    EXPECT_EQ(Run<TDDatabase>("aDCreateDatabase", {[&](TDDatabase *d) {
                  EXPECT_EQ(d->FName->text(), u"NewDatabase3"_s);
                  EXPECT_TRUE(d->FBOk->isEnabled());
                  EXPECT_FALSE(TabShown(d->PageControl, d->TSInformations));
                  Type(d->FName, u"NewDatabase2"_s);
                  EXPECT_FALSE(d->FBOk->isEnabled()) << "taken";
                  Type(d->FName, u"NewDatabase3"_s);
                  // The charset goes in before the collation, because a collation belongs to one
                  // charset: utf8mb4_unicode_ci fits only once utf8mb4 is chosen.
                  test::SetField(d, u"FDefaultCharset"_s, u"utf8mb4"_s);
                  test::SetField(d, u"FCollation"_s, u"utf8mb4_unicode_ci"_s);
                  return Press::Ok;
              }}),
              1);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
    EXPECT_EQ(Schema(u"NewDatabase3"_s), u"utf8mb4:utf8mb4_unicode_ci"_s);

    // An existing one: its name stays, its collation changes, no rename is sent.
    QStringList sent;
    // The monitor is attached after the database was created, so `sent` holds the statements of
    // the edit and not those of the creation. `sent` is declared first because the callback writes
    // to it by reference.
    TMySQLMonitor monitor;
    monitor.Active = true;
    monitor.OnMonitor = [&](TMySQLConnection *, const QString &text) { sent << text; };
    monitor.SetConnection(client->Connection());
    Choose(client, u"NewDatabase3"_s);
    Run<TDDatabase>("aDEditDatabase", {[&](TDDatabase *d) {
                        EXPECT_FALSE(d->FName->isEnabled());
                        EXPECT_FALSE(d->FBOk->isEnabled());
                        EXPECT_EQ(d->FCollation->currentText(), u"utf8mb4_unicode_ci"_s);
                        // The page is brought to the front before its size label is read.
                        ShowPage(d->PageControl, d->TSInformations);
                        EXPECT_TRUE(d->FSize->text().endsWith(u" KB"_s)) << d->FSize->text().toStdString();
                        test::SetField(d, u"FCollation"_s, u"utf8mb4_bin"_s);
                        EXPECT_TRUE(d->FBOk->isEnabled());
                        return Press::Ok;
                    }});
    // Detached here, so that opening information_schema below adds nothing to `sent`.
    monitor.SetConnection(nullptr);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
    EXPECT_EQ(Schema(u"NewDatabase3"_s), u"utf8mb4:utf8mb4_bin"_s);
    EXPECT_FALSE(sent.join(u'\n').contains(u"RENAME"_s, Qt::CaseInsensitive)) << sent.join(u'\n').toStdString();
    // This also guards the check above it: if the monitor had recorded nothing, the missing RENAME
    // would prove nothing.
    EXPECT_TRUE(sent.join(u'\n').contains(u"ALTER DATABASE"_s, Qt::CaseInsensitive)) << sent.join(u'\n').toStdString();

    // information_schema has no figures to show.
    Choose(client, u"information_schema"_s);
    Run<TDDatabase>("aDEditDatabase", {[&](TDDatabase *d) {
                        EXPECT_FALSE(TabShown(d->PageControl, d->TSInformations));
                        EXPECT_TRUE(TabShown(d->PageControl, d->TSSource));
                        return Press::Cancel;
                    }});
}

TEST_F(TriggerDatabaseTest, ARefusedNewDatabaseReopensWithTheTypedName)
{
    // Built from the test database's name, so it does not collide with the fixed names used in the
    // test above.
    const QString name = db.Name() + u"_fresh"_s;
    struct Drop {
        test::SideConnection &side;
        QString name;
        // IF EXISTS lets this run even when the test stops before the database was created.
        ~Drop() { side.Query(u"DROP DATABASE IF EXISTS `%1`"_s.arg(name)); }
    } drop{side, name};
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    test::Boxes boxes;
    Choose(client, QString());
    EXPECT_EQ(Run<TDDatabase>("aDCreateDatabase", {[&](TDDatabase *d) {
                                                       // The name is typed while it is still free, so the
                                                       // dialog accepts it. The database is created behind
                                                       // its back only afterwards, which leaves the refusal
                                                       // to the server.
                                                       Type(d->FName, name);
                                                       // Meanwhile another session takes the name.
                                                       side.Query(u"CREATE DATABASE `%1`"_s.arg(name));
                                                       return Press::Ok;
                                                   },
                                                   [&](TDDatabase *d) {
                                                       EXPECT_EQ(boxes.texts.size(), 1);
                                                       // The dialog must come back with the typed name, not
                                                       // with a fresh proposal, and after one message.
                                                       EXPECT_EQ(d->FName->text(), name);
                                                       return Press::Cancel;
                                                   }}),
              2);
}

} // namespace
} // namespace vx
