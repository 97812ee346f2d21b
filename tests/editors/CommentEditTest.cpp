// Comments and descriptions are shown folded into one line: an edit made there reaches the
// server as that edit alone, every line break, tab and character the user left alone kept. Each
// editor is reached through the client window's actions, and the result read on a second
// connection.

#include "app/panes/NavigatorPane.h"
#include "editors/DEvent.h"
#include "editors/DField.h"
#include "editors/DPartition.h"
#include "editors/DRoutine.h"
#include "editors/DTable.h"
#include "editors/DUser.h"
#include "editors/ListPage.h"
#include "model/Connection.h"
#include "tests/editors/EditorWindowFixture.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace Qt::StringLiterals;
using test::Press;

// CR LF, LF, blanks around line breaks, a tab, quotes, a backslash and a letter beyond ASCII.
const QString Comment = u"q'\\ \"\r\n \u00fc\tline\nend  \n  x"_s;
// What one typed character after the "ü" makes of it.
const QString Edited = u"q'\\ \"\r\n \u00fcZ\tline\nend  \n  x"_s;

// The comment as a string literal of the server's.
QString Literal(const QString &text)
{
    QString s = text;
    s.replace(u'\\', u"\\\\"_s).replace(u'\'', u"\\'"_s).replace(u'\r', u"\\r"_s).replace(u'\n', u"\\n"_s);
    return u'\'' + s + u'\'';
}

class CommentEditTest : public test::EditorWindowFixture {
protected:
    void TearDown() override
    {
        // The account and mysql.user_info lie outside the test's database and are dropped by name.
        // Only the test of the description sets user_, so the others skip this.
        if (!user_.isEmpty()) {
            side.Query(u"DROP USER IF EXISTS '%1'@'%'"_s.arg(user_));
            side.Query(u"DROP TABLE IF EXISTS mysql.user_info"_s);
        }
        EditorWindowFixture::TearDown();
    }

    // The folded comment is shown; Home, arrow keys and one typed character change it.
    static void EditOneCharacter(QLineEdit *edit)
    {
        // Each line break folds into one blank together with the blanks around it: the two blanks,
        // line feed and two blanks before the "x" become one. The tab stays.
        EXPECT_EQ(edit->text(), u"q'\\ \" \u00fc\tline end x"_s);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Home);
        // The "ü" is at index 6 of the folded text, so seven steps put the cursor behind it. In
        // the full comment that place is index 9, because CR LF and a blank were folded into one;
        // the editor has to map one to the other.
        for (qsizetype i = 0, after = edit->text().indexOf(u'\u00fc') + 1; i < after; ++i)
            QTest::keyClick(edit, Qt::Key_Right);
        QTest::keyClicks(edit, u"Z"_s);
    }

    // The statement names the database as %1, which is filled in here.
    QString Value(const QString &sql) { return side.Value(sql.arg(db.Name())); }

    QString user_;
};

TEST_F(CommentEditTest, TheTableItsColumnAndItsPartitionKeepTheirLineBreaks)
{
    // Both arguments go into one arg call, which fills the markers in a single pass; text in the
    // comment could not be taken for a marker. The same comment is used three times, so an edit
    // landing in the wrong place shows.
    side.Query(u"CREATE TABLE `%1`.t (id int, c int COMMENT %2) COMMENT %2 PARTITION BY RANGE (id) "
               "(PARTITION p0 VALUES LESS THAN (10) COMMENT %2, PARTITION p1 VALUES LESS THAN (20))"_s.arg(db.Name(),
                                                                                                          Literal(Comment)));
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    test::Boxes boxes;
    const QString table = u"SELECT TABLE_COMMENT FROM information_schema.TABLES WHERE TABLE_SCHEMA = '%1' AND TABLE_NAME = 't'"_s;
    const QString column = u"SELECT COLUMN_COMMENT FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '%1' "
                           "AND TABLE_NAME = 't' AND COLUMN_NAME = 'c'"_s;
    const QString partition = u"SELECT PARTITION_COMMENT FROM information_schema.PARTITIONS WHERE TABLE_SCHEMA = '%1' "
                              "AND TABLE_NAME = 't' AND PARTITION_NAME = 'p0'"_s;
    // Proves that the literal reached the server unchanged; without this the later comparisons
    // would say nothing about the editors.
    ASSERT_EQ(Value(table), Comment);

    // Each round opens the table editor anew, so it works on what the server holds after the round
    // before. The box texts are cleared so that one round's message isn't blamed on the next.
    const auto designer = [&](const std::function<void(TDTable *)> &work) {
        Choose(client, db.Name(), {{u"t"_s, kind::Table}});
        EXPECT_EQ(Run<TDTable>("aDEditTable", {[&](TDTable *d) {
                                   work(d);
                                   return Press::Ok;
                               }}),
                  1);
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
        boxes.texts.clear();
    };

    designer([&](TDTable *d) { EditOneCharacter(d->FComment); });
    EXPECT_EQ(Value(table), Edited);
    // The whole table was open in the editor, so column and partition comments could have been
    // sent back folded. They must still be the originals.
    EXPECT_EQ(Value(column), Comment);
    EXPECT_EQ(Value(partition), Comment);

    designer([&](TDTable *d) {
        ShowPage(d->PageControl, d->TSFields);
        ClickRow(d->FFields, u"c"_s);
        // The field dialog runs within the table dialog's turn: its OK comes first, the table's OK
        // after it, and only then is the server read.
        test::RunDialog<TDField>(
            [&] {
                ClickTool(d->TSFields->ToolBar, d->TSFields->AEdit);
                return true;
            },
            [&](TDField *f) { EditOneCharacter(f->FComment); }, Press::Ok);
    });
    EXPECT_EQ(Value(column), Edited);

    designer([&](TDTable *d) {
        ShowPage(d->PageControl, d->TSPartitions);
        ClickRow(d->FPartitions, u"p0"_s);
        test::RunDialog<TDPartition>(
            [&] {
                ClickTool(d->PartitionsList->ToolBar, d->PartitionsList->AEdit);
                return true;
            },
            [&](TDPartition *p) { EditOneCharacter(p->FComment); }, Press::Ok);
    });
    EXPECT_EQ(Value(partition), Edited);
    // The table comment has passed through two more saves and must still hold its one "Z" and its
    // line breaks.
    EXPECT_EQ(Value(table), Edited);
}

TEST_F(CommentEditTest, ARoutineAndAnEventKeepTheirLineBreaks)
{
    side.Query(u"CREATE PROCEDURE `%1`.pr() COMMENT %2 SELECT 1"_s.arg(db.Name(), Literal(Comment)));
    // DISABLE keeps the event from running during the test. The first DO opens the event's body,
    // the second is the statement in it.
    side.Query(u"CREATE EVENT `%1`.ev ON SCHEDULE EVERY 1 DAY DISABLE COMMENT %2 DO DO 1"_s.arg(db.Name(), Literal(Comment)));
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    test::Boxes boxes;
    // The last argument is a null pointer that is never read. It only lets the compiler deduce the
    // dialog's type, which a lambda can't be given as easily in angle brackets.
    const auto edit = [&]<class D>(const QString &name, const char *action, D *) {
        Choose(client, db.Name());
        SelectListItems(client, [&](int row) { return client->Navigator()->ListModel()->Caption(row) == name; });
        EXPECT_EQ(Run<D>(action, {[&](D *d) {
                             EditOneCharacter(d->FComment);
                             return Press::Ok;
                         }}),
                  1);
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
        boxes.texts.clear();
    };
    edit(u"pr"_s, "aDEditRoutine", static_cast<TDRoutine *>(nullptr));
    EXPECT_EQ(Value(u"SELECT ROUTINE_COMMENT FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA = '%1' "
                    "AND ROUTINE_NAME = 'pr'"_s),
              Edited);
    edit(u"ev"_s, "aDEditEvent", static_cast<TDEvent *>(nullptr));
    EXPECT_EQ(Value(u"SELECT EVENT_COMMENT FROM information_schema.EVENTS WHERE EVENT_SCHEMA = '%1' AND EVENT_NAME = 'ev'"_s),
              Edited);
}

TEST_F(CommentEditTest, AnAccountsDescriptionKeepsItsLineBreaks)
{
    user_ = u"vxc%1"_s.arg(QCoreApplication::applicationPid());
    side.Query(u"CREATE USER '%1'@'%'"_s.arg(user_));
    side.Query(u"CREATE TABLE mysql.user_info (User VARCHAR(80) NOT NULL, Full_name VARCHAR(60), Description "
               "VARCHAR(255), Email VARCHAR(80), Contact_information TEXT)"_s);
    // The doubled backslashes leave \n for the server to turn into line breaks. The last column
    // ends in one, to show whether a break at the very end survives.
    side.Query(u"INSERT INTO mysql.user_info VALUES ('%1', 'Full', %2, 'e@x', 'line 1\\nline 2\\n')"_s.arg(user_, Literal(Comment)));
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    client->Navigator()->SelectNode(kind::Users);
    QCoreApplication::processEvents();
    SelectListItems(client, [&](int row) { return client->Navigator()->ListModel()->Caption(row) == user_; });
    test::Boxes boxes;
    EXPECT_EQ(Run<TDUser>("aDEditUser", {[&](TDUser *d) {
                              // Only the description is touched; the other values of the row are
                              // there to be kept.
                              ShowPage(d->PageControl, d->TSInformations);
                              EditOneCharacter(d->FComment);
                              return Press::Ok;
                          }}),
              1);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
    const std::vector<QStringList> rows =
        side.Query(u"SELECT Full_name, Description, Email, Contact_information FROM mysql.user_info WHERE User = '%1'"_s.arg(user_));
    ASSERT_EQ(rows.size(), 1u);
    // The whole row is compared, so a change to the name, the mail or the contact text fails as
    // well as a wrong description.
    EXPECT_EQ(rows.front(), (QStringList{u"Full"_s, Edited, u"e@x"_s, u"line 1\nline 2\n"_s}));
}

} // namespace
} // namespace vx
