// The table designer as the user reaches it: through the client window's New Table and
// Properties actions, filled with keys and clicks, with what reached the server read on a
// second connection.

#include "app/navigator/NavigatorModel.h"
#include "app/panes/NavigatorPane.h"
#include "app/base/ObjectKinds.h"
#include "app/navigator/ObjectListModel.h"
#include "app/navigator/ObjectDialogs.h"
#include "app/client/WClient.h"
#include "model/BaseTableField.h"
#include "model/Connection.h"
#include "editors/DField.h"
#include "editors/DTable.h"
#include "editors/ListPage.h"
#include "editors/OptionalIntEdit.h"
#include "editors/SourcePage.h"
#include "editors/TableDialogRules.h"
#include "tests/app/ClientFixture.h"
#include "tests/app/ScriptedDialog.h"
#include "tests/support/DialogHarness.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace Qt::StringLiterals;
using test::Press;

// One opening of the designer: what the user does there, and the button pressed.
using Turn = std::function<Press(TDTable *)>;

// Each test prepares tables over the side connection, opens a client, puts the navigator on an
// object with Choose and hands Run the turns to play on the designer. Results are then read with
// Columns, Create and Status over the side connection, so the checks rest on what the server holds
// and not on what the client remembers.
class TableDesignerTest : public test::ClientFixture {
protected:
    // The result can be null, which is why the tests assert on it before going on.
    TWClient *OpenClient()
    {
        TWClient *client = Open(AddSession(u"Designer"_s));
        if (client) {
            // The main window is made active before the client inside it, since Qt gives keyboard
            // focus to widgets of the active window.
            QApplication::setActiveWindow(main_.get());
            Activate(client);
        }
        return client;
    }

    // The navigator on the database, or on its table, as a click puts it there.
    void Choose(TWClient *client, const QString &database, const QString &table = {})
    {
        // A closed dialog gives the activation back to the main window, as a desktop does.
        QApplication::setActiveWindow(main_.get());
        Activate(client);
        TNavigatorModel *model = client->Navigator()->Model();
        // The lookup asks for the database kind as well as the name. The table is then sought
        // below that node, after the node has been expanded.
        QModelIndex node = model->LastChild(model->Root(), database, {kind::Database});
        if (!table.isEmpty()) {
            model->Expand(node);
            node = model->LastChild(node, table);
        }
        // The same action also works on the object list when that has the focus, so the tree must
        // take the focus before the action is triggered.
        client->Navigator()->Tree()->setFocus();
        client->Navigator()->Tree()->setCurrentIndex(node);
        // Lets events queued by the new current item run before Run looks at whether the action is
        // enabled.
        QCoreApplication::processEvents();
    }

    // Triggers the action and plays the turns on the designer as it opens, in order; an opening
    // beyond them fails the test and is cancelled. Answers how often the designer opened.
    int Run(const char *actionName, std::vector<Turn> turns)
    {
        TMainAction *action = Action(QString::fromLatin1(actionName));
        // EXPECT and not ASSERT: the latter returns without a value, which a function returning
        // int cannot do.
        EXPECT_TRUE(action->isEnabled()) << actionName;
        return test::PlayDialogs<TDTable>([action] { action->trigger(); }, std::move(turns));
    }

    // Goes through the pages with Ctrl+Tab until the page is there.
    static void ShowPage(TDTable *d, QWidget *page)
    {
        // A failed ASSERT leaves this helper but not the calling turn, so the turn goes on after
        // the failure is recorded.
        ASSERT_TRUE(d->PageControl->isTabVisible(d->PageControl->indexOf(page)));
        // The number of key presses is limited by the number of pages. A page that Ctrl+Tab cannot
        // reach therefore ends in the assertion below and not in an endless loop.
        for (int i = 0; i < d->PageControl->count() && d->PageControl->currentWidget() != page; ++i)
            QTest::keyClick(d->PageControl, Qt::Key_Tab, Qt::ControlModifier);
        ASSERT_EQ(d->PageControl->currentWidget(), page);
    }

    // Clicking the button instead of triggering the action keeps the test on the user's path,
    // where a disabled button does not react.
    static void ClickTool(TListPage *page, QAction *action)
    {
        // The tool bar answers null for an action it does not hold.
        QWidget *button = page->ToolBar->widgetForAction(action);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Replaces an edit's text as typing does.
    static void Type(QLineEdit *edit, const QString &text)
    {
        // Real key events make the edit emit textEdited, which setText does not. Delete empties
        // the selection first, so an empty new text leaves an empty edit.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    // Gives the column names in table order, joined by commas, so one comparison covers both names
    // and order. With no matching rows GROUP_CONCAT is NULL, which the rename check uses to see
    // that the old table is gone.
    QString Columns(const QString &table)
    {
        return side.Value(u"SELECT GROUP_CONCAT(COLUMN_NAME ORDER BY ORDINAL_POSITION) FROM information_schema.COLUMNS "
                          "WHERE TABLE_SCHEMA = '%1' AND TABLE_NAME = '%2'"_s.arg(db.Name(), table));
    }
    // The statement is the second column of the answer, hence value(1). A backtick in the name is
    // doubled because the name stands between backticks, and an answer without rows gives an empty
    // text.
    QString Create(const QString &table)
    {
        const auto rows = side.Query(u"SHOW CREATE TABLE `%1`.`%2`"_s.arg(db.Name(), QString(table).replace(u'`', u"``"_s)));
        return rows.empty() ? QString() : rows.front().value(1);
    }
    // The column is put in as an identifier, the table name as a string literal. That is why
    // single quotes are doubled here where Create doubles backticks.
    QString Status(const QString &column, const QString &table)
    {
        return side.Value(u"SELECT %1 FROM information_schema.TABLES WHERE TABLE_SCHEMA = '%2' AND TABLE_NAME = '%3'"_s
                              .arg(column, db.Name(), QString(table).replace(u'\'', u"''"_s)));
    }

    // The template file the designer finds in the data folder while the test runs.
    struct TemplateFile {
        // A constructor cannot use ASSERT, so a file that fails to open is reported with EXPECT.
        explicit TemplateFile(const QByteArray &text)
        {
            const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
            QDir().mkpath(folder);
            path = QDir(folder).filePath(NewTableTemplateName);
            // The file is a local, so it is flushed and closed when the constructor ends, before
            // the designer reads it.
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(text);
        }
        // Removal in the destructor also happens when an assertion leaves the test early; a file
        // left behind would change the proposal of later new tables.
        ~TemplateFile() { QFile::remove(path); }
        QString path;
    };

    test::SideConnection side;
    test::TestDatabase db;
};

TEST_F(TableDesignerTest, NewTableProposesAFreeNameWithTheIdKey)
{
    // With NewTable and NewTable2 both taken, the first free proposal is NewTable3.
    side.Query(u"CREATE TABLE `%1`.NewTable (a int)"_s.arg(db.Name()));
    side.Query(u"CREATE TABLE `%1`.NewTable2 (a int)"_s.arg(db.Name()));
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    Choose(client, db.Name());
    test::Boxes boxes;
    // One opening means that the server accepted the table: a refused OK would open the designer
    // again.
    EXPECT_EQ(Run("aDCreateTable", {[&](TDTable *d) {
                  EXPECT_EQ(d->FName->text(), u"NewTable3"_s);
                  EXPECT_TRUE(d->FBOk->isEnabled());
                  EXPECT_FALSE(d->GRecords->isVisible());
                  EXPECT_FALSE(d->PageControl->isTabVisible(d->PageControl->indexOf(d->TSSource)));
                  ShowPage(d, d->TSFields);
                  EXPECT_EQ(Captions(d->FFields), QStringList{u"Id"_s});
                  ShowPage(d, d->TSIndices);
                  EXPECT_EQ(d->FIndices->model()->index(0, 1).data().toString(), u"Id"_s);
                  // Another table's name cannot be taken; the proposal comes back.
                  Type(d->FName, u"NewTable2"_s);
                  EXPECT_FALSE(d->FBOk->isEnabled());
                  Type(d->FName, u"NewTable3"_s);
                  EXPECT_TRUE(d->FBOk->isEnabled());
                  return Press::Ok;
              }}),
              1);
    // No message box may have appeared on the way. The definition read next shows that the
    // proposed Id column and its key arrived as a real auto increment primary key.
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
    const QString create = Create(u"NewTable3"_s);
    EXPECT_TRUE(create.contains(u"`Id` int(11) NOT NULL AUTO_INCREMENT"_s)) << create.toStdString();
    EXPECT_TRUE(create.contains(u"PRIMARY KEY (`Id`)"_s)) << create.toStdString();
}

TEST_F(TableDesignerTest, UnderLowerCaseNamesTheNameAndTheIdFieldAreLowered)
{
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    // The server of the tests keeps the case of names; the model is told otherwise.
    client->Connection()->LowerCaseTableNames = true;
    Choose(client, db.Name());
    Run("aDCreateTable", {[&](TDTable *d) {
            EXPECT_EQ(d->FName->text(), u"newtable"_s);
            d->FName->clear();
            QTest::keyClicks(d->FName, u"MiXed"_s);
            EXPECT_EQ(d->FName->text(), u"mixed"_s);
            ShowPage(d, d->TSFields);
            EXPECT_EQ(Captions(d->FFields), QStringList{u"id"_s});
            // Cancelled because the lowering is visible in the dialog alone; the server itself
            // still distinguishes case.
            return Press::Cancel;
        }});
    client->Connection()->LowerCaseTableNames = false;
}

TEST_F(TableDesignerTest, NewAndPropertiesOfTheListsUseTheRegisteredEditors)
{
    side.Query(u"CREATE TABLE `%1`.t (a int, b int)"_s.arg(db.Name()));
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    // A field editor that adds a column "added" behind "a", and renames on Properties.
    test::ScriptedDialogGuard<TObjectDialog<TCField>> fieldEditor(
        u"DField"_s, [](TObjectDialog<TCField> &editor, int call) {
            TCField &field = *editor.NewObject;
            if (editor.IsNew) {
                field.Name = u"added"_s;
                field.FieldType = mfVarChar;
                field.Size = 12;
                // The field before the new one decides its place: behind "a" the order becomes a,
                // added, b, both in the list and on the server.
                field.FieldBefore = editor.Table->FieldByName(u"a"_s);
            } else {
                field.Name = u"renamed_b"_s;
            }
            // The first two openings are accepted and a third would be refused. The call count
            // checked at the end shows that there was one for New and one for Properties.
            return call <= 2;
        });
    Choose(client, db.Name(), u"t"_s);
    Run("aDEditTable", {[&](TDTable *d) {
            ShowPage(d, d->TSFields);
            EXPECT_TRUE(d->TSFields->ACreate->isEnabled());
            ClickTool(d->TSFields, d->TSFields->ACreate);
            EXPECT_EQ(Captions(d->FFields), (QStringList{u"a"_s, u"added"_s, u"b"_s}));
            ClickRow(d->FFields, u"b"_s);
            // Row 2 is "b", since "added" has moved it down from row 1. A double click is the
            // user's other way to Properties.
            QTest::mouseDClick(d->FFields->viewport(), Qt::LeftButton, {},
                               d->FFields->visualRect(d->FFields->model()->index(2, 0)).center());
            EXPECT_EQ(Captions(d->FFields), (QStringList{u"a"_s, u"added"_s, u"renamed_b"_s}));
            return Press::Ok;
        }});
    EXPECT_EQ(fieldEditor.Calls(), 2);
    EXPECT_EQ(Columns(u"t"_s), u"a,added,renamed_b"_s);
    const QString create = Create(u"t"_s);
    EXPECT_TRUE(create.contains(u"`added` varchar(12)"_s)) << create.toStdString();
}

TEST_F(TableDesignerTest, ATemplateGivesTheNewTableItsDefinition)
{
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);

    // No engine named: the server's default engine is chosen.
    {
        // The braces around each case end the life of its template file, so the next case does not
        // find it.
        Choose(client, db.Name());
        TemplateFile file("CREATE TABLE orders (id int NOT NULL, note varchar(20), PRIMARY KEY (id))");
        Run("aDCreateTable", {[&](TDTable *d) {
                EXPECT_EQ(d->FName->text(), u"orders"_s);
                EXPECT_EQ(d->FEngine->currentText(), u"InnoDB"_s);
                return Press::Ok;
            }});
        EXPECT_EQ(Columns(u"orders"_s), u"id,note"_s);
        EXPECT_EQ(Status(u"ENGINE"_s, u"orders"_s), u"InnoDB"_s);
    }
    // A template longer than a kilobyte keeps its last column; a taken name is counted on.
    {
        QByteArray text = "CREATE TABLE orders (\n";
        // The 150 columns come to 4840 bytes, so a reader that stopped after a fixed small buffer
        // would lose the end. The table "orders" from the case before still exists, which is why
        // the name becomes orders2.
        for (int i = 0; i < 150; ++i)
            text += "  c" + QByteArray::number(i) + " varchar(10) DEFAULT NULL,\n";
        text += "  last_one int\n) ENGINE=MyISAM";
        ASSERT_GT(text.size(), 3000);
        TemplateFile file(text);
        Choose(client, db.Name());
        Run("aDCreateTable", {[&](TDTable *d) {
                EXPECT_EQ(d->FName->text(), u"orders2"_s);
                EXPECT_EQ(d->FEngine->currentText(), u"MyISAM"_s);
                return Press::Ok;
            }});
        // Checking the end of the list shows that neither the last generated column nor the one
        // behind it was cut off.
        EXPECT_TRUE(Columns(u"orders2"_s).endsWith(u",c149,last_one"_s)) << Columns(u"orders2"_s).toStdString();
    }
    // One that does not parse: one box, then the built-in table.
    {
        // The doubled comma and the missing closing bracket make the definition unreadable.
        TemplateFile file("CREATE TABLE broken (a int,, PRIMARY KEY");
        test::Boxes boxes;
        Choose(client, db.Name());
        Run("aDCreateTable", {[&](TDTable *d) {
                // The box has already been answered when the designer opens. The same count after
                // the dialog shows that no second one followed.
                EXPECT_EQ(boxes.texts.size(), 1);
                EXPECT_EQ(d->FName->text(), u"NewTable"_s);
                ShowPage(d, d->TSFields);
                EXPECT_EQ(Captions(d->FFields), QStringList{u"Id"_s});
                return Press::Cancel;
            }});
        EXPECT_EQ(boxes.texts.size(), 1);
    }
}

TEST_F(TableDesignerTest, EditsReachTheServerAndLeaveTheRestAlone)
{
    // 150 characters, a line break and 149 more make 300, the length expected in the designer's
    // edit, so the break must survive there too.
    const QString comment = QString(150, u'a') + u"\n"_s + QString(149, u'b');
    side.Query(u"CREATE TABLE `%1`.t (id int NOT NULL AUTO_INCREMENT PRIMARY KEY, a int, b int, c int) "
               "ENGINE=InnoDB AUTO_INCREMENT=5 COMMENT='%2'"_s.arg(db.Name(), comment));
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    // Questions are answered with yes, which the removal of the two fields below depends on.
    test::Boxes boxes(IDYES);

    // Another engine: the long comment of two lines stays as it was.
    Choose(client, db.Name(), u"t"_s);
    Run("aDEditTable", {[&](TDTable *d) {
            EXPECT_FALSE(d->FBOk->isEnabled()) << "nothing changed yet";
            EXPECT_TRUE(d->PageControl->isTabVisible(d->PageControl->indexOf(d->TSSource)));
            EXPECT_EQ(d->FComment->text().size(), 300);
            // A change enables OK and at the same moment hides the Source page, which is there
            // while the designer still shows the table as saved.
            test::SetField(d, u"FEngine"_s, u"Aria"_s);
            EXPECT_TRUE(d->FBOk->isEnabled());
            EXPECT_FALSE(d->PageControl->isTabVisible(d->PageControl->indexOf(d->TSSource)));
            return Press::Ok;
        }});
    EXPECT_EQ(Status(u"ENGINE"_s, u"t"_s), u"Aria"_s);
    // The comment was shown but not edited, so it must come back whole, line break included.
    EXPECT_EQ(Status(u"TABLE_COMMENT"_s, u"t"_s), comment);

    // Beyond 32 bits of auto increment, a field moved up and two removed after one question.
    Choose(client, db.Name(), u"t"_s);
    Run("aDEditTable", {[&](TDTable *d) {
            EXPECT_TRUE(d->FAutoIncrement->isVisible());
            // 3000000000 lies above 2147483647, the largest signed 32-bit number, so a plain int
            // anywhere on the way would spoil it.
            Type(d->FAutoIncrement, u"3000000000"_s);
            ShowPage(d, d->TSFields);
            EXPECT_EQ(Captions(d->FFields), (QStringList{u"id"_s, u"a"_s, u"b"_s, u"c"_s}));
            ClickRow(d->FFields, u"a"_s);
            // New is offered while no row is selected; selecting one turns it off.
            EXPECT_FALSE(d->TSFields->ACreate->isEnabled()) << "a row is selected";
            ClickTool(d->TSFields, d->TSFields->AUp);
            EXPECT_EQ(Captions(d->FFields), (QStringList{u"a"_s, u"id"_s, u"b"_s, u"c"_s}));
            EXPECT_FALSE(d->TSFields->AUp->isEnabled()) << "now the first";
            ClickRow(d->FFields, u"b"_s);
            // Ctrl adds "c" to the selection, so one click on Remove covers both rows.
            ClickRow(d->FFields, u"c"_s, Qt::ControlModifier);
            // Emptied first so that the comparison below sees nothing but this question. A single
            // entry also shows that two rows are asked about once.
            boxes.texts.clear();
            ClickTool(d->TSFields, d->TSFields->ARemove);
            EXPECT_EQ(boxes.texts, QStringList{u"Do you really want to delete all selected items?"_s});
            EXPECT_EQ(Captions(d->FFields), (QStringList{u"a"_s, u"id"_s}));
            return Press::Ok;
        }});
    // The order a, id shows that the move reached the server together with the removal.
    EXPECT_EQ(Columns(u"t"_s), u"a,id"_s);
    EXPECT_EQ(Status(u"AUTO_INCREMENT"_s, u"t"_s), u"3000000000"_s);

    // A new name.
    Choose(client, db.Name(), u"t"_s);
    Run("aDEditTable", {[&](TDTable *d) {
            Type(d->FName, u"renamed"_s);
            return Press::Ok;
        }});
    EXPECT_EQ(Columns(u"renamed"_s), u"a,id"_s);
    // A null result means that no table of the old name is left, so the table was renamed and not
    // copied.
    EXPECT_TRUE(Columns(u"t"_s).isNull());
    EXPECT_EQ(Status(u"TABLE_COMMENT"_s, u"renamed"_s), comment);
}

TEST_F(TableDesignerTest, ACommentAloneChangesNothingElseOfAnyTable)
{
    // Locals are destroyed in reverse order, so this database outlives the guard declared below
    // it. The foreign key of the child would otherwise stand in the way of dropping the parent.
    test::TestDatabase other;
    side.Query(u"CREATE TABLE `%1`.other_parent (id int PRIMARY KEY)"_s.arg(other.Name()));
    // The table that refers to the other database goes before it, however the test ends.
    struct DropChild {
        test::SideConnection &side;
        QString database;
        ~DropChild() { side.Query(u"DROP TABLE IF EXISTS `%1`.child"_s.arg(database)); }
    } dropChild{side, db.Name()};
    // The path is fixed when the test is built. The file is read as one statement per line, with
    // empty lines and "--" lines skipped.
    QFile file(QStringLiteral(VX_CORPUS));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Captures either a quoted name, in which two backticks stand for one, or a bare word.
    static const QRegularExpression nameExpr(uR"(^CREATE (?:TABLE|SEQUENCE) (`(?:[^`]|``)+`|\w+))"_s);
    QStringList names;
    // The statements name their tables without a database, so the connection needs a default one.
    side.Query(u"USE `%1`"_s.arg(db.Name()));
    for (QString line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.isEmpty() || line.startsWith(u"--"))
            continue;
        // The placeholder becomes the quoted name of the second database, which lets a table refer
        // across databases.
        side.Query(line.replace(u"@OTHER@"_s, u'`' + other.Name() + u'`'));
        const QRegularExpressionMatch match = nameExpr.match(line);
        if (match.hasMatch())
            names.append(match.captured(1).startsWith(u'`')
                             ? match.captured(1).mid(1, match.captured(1).size() - 2).replace(u"``"_s, u"`"_s)
                             : match.captured(1));
    }
    // Guards against an empty pass: if the file or the pattern stopped yielding names, the loop
    // below would check nothing and succeed.
    ASSERT_GT(names.size(), 25);
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    test::Boxes boxes;
    // Matches the table's own comment with escaped and doubled quotes inside it. The "=" keeps
    // column comments out, as the server prints those without it, so changes to them would still
    // be noticed.
    static const QRegularExpression tableComment(uR"( COMMENT='(?:[^'\\]|\\.|'')*')"_s);
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        QString before = Create(name);
        Choose(client, db.Name(), name);
        // Without this a failed lookup could leave another object current, and the wrong table
        // would be edited.
        ASSERT_EQ(client->Navigator()->Tree()->currentIndex().data().toString(), name);
        Run("aDEditTable", {[&](TDTable *d) {
                d->FComment->setFocus();
                // Moves the cursor to the end without selecting, so the "x" is added to the
                // comment and does not replace it.
                d->FComment->end(false);
                QTest::keyClicks(d->FComment, u"x"_s);
                return Press::Ok;
            }});
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
        // Emptied so that a box for one table is not reported again for the next.
        boxes.texts.clear();
        QString after = Create(name);
        EXPECT_TRUE(Status(u"TABLE_COMMENT"_s, name).endsWith(u'x'));
        // The comment is cut from both definitions, since a table without one had none before and
        // has one now. What remains must be equal to the character.
        EXPECT_EQ(after.remove(tableComment).toStdString(), before.remove(tableComment).toStdString());
    }
}

TEST_F(TableDesignerTest, HashPartitionsGrowByTheirCount)
{
    side.Query(u"CREATE TABLE `%1`.h (id int) PARTITION BY HASH (id) PARTITIONS 4"_s.arg(db.Name()));
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    // The information schema has one row for each partition, so the count is the number of
    // partitions the table really has.
    const auto partitions = [&] {
        return side.Value(u"SELECT COUNT(*) FROM information_schema.PARTITIONS WHERE TABLE_SCHEMA = '%1' AND TABLE_NAME = 'h'"_s
                              .arg(db.Name()));
    };
    // An unshown page touches nothing.
    Choose(client, db.Name(), u"h"_s);
    // This turn edits the comment without opening the Partitions page, and the count must still be
    // 4 afterwards.
    Run("aDEditTable", {[&](TDTable *d) {
            QTest::keyClicks(d->FComment, u"c"_s);
            return Press::Ok;
        }});
    EXPECT_EQ(partitions(), u"4"_s);
    Choose(client, db.Name(), u"h"_s);
    Run("aDEditTable", {[&](TDTable *d) {
            ShowPage(d, d->TSPartitions);
            EXPECT_EQ(d->FPartitionType->currentText(), u"Hash"_s);
            EXPECT_TRUE(d->FPartitionExpr->text().contains(u"id"_s));
            EXPECT_EQ(d->FPartitionCount->value(), 4);
            EXPECT_TRUE(d->FLinear->isEnabled());
            // Hash partitions are set by their count, so the list of single partitions is off
            // while the count and Linear can be used.
            EXPECT_FALSE(d->FPartitions->isEnabled());
            d->FPartitionCount->setFocus();
            // Each key press steps the spin box by one, from 4 to 6.
            QTest::keyClick(d->FPartitionCount, Qt::Key_Up);
            QTest::keyClick(d->FPartitionCount, Qt::Key_Up);
            EXPECT_EQ(d->FPartitionCount->value(), 6);
            return Press::Ok;
        }});
    EXPECT_EQ(partitions(), u"6"_s);
    EXPECT_TRUE(Create(u"h"_s).contains(u"PARTITIONS 6"_s)) << Create(u"h"_s).toStdString();
}

TEST_F(TableDesignerTest, SeveralTablesGetACharsetAndKeepTheirEngines)
{
    // Two engines are mixed on purpose, while the character set is common to the three tables.
    for (const auto &[name, engine] : {std::pair{u"t1"_s, u"InnoDB"_s}, std::pair{u"t2"_s, u"InnoDB"_s}, std::pair{u"t3"_s, u"MyISAM"_s}})
        side.Query(u"CREATE TABLE `%1`.%2 (a varchar(5)) ENGINE=%3 DEFAULT CHARSET=utf8mb4"_s.arg(db.Name(), name, engine));
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    Choose(client, db.Name());
    // The list is filled before its rows are read, since the selection is built from them.
    client->Navigator()->ListViewRefresh(nullptr);
    QItemSelection selection;
    TObjectListModel *list = client->Navigator()->ListModel();
    // Other kinds of object are passed over, and each table is selected across its whole row.
    for (int row = 0; row < list->rowCount(); ++row)
        if (list->ItemKind(row) == kind::Table)
            selection.select(list->index(row, 0), list->index(row, list->columnCount() - 1));
    client->Navigator()->ListView()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // With the focus in the list, the action takes the three selected tables and not the tree's
    // current node.
    client->Navigator()->ListView()->setFocus();
    QCoreApplication::processEvents();
    test::Boxes boxes;
    Run("aDEditTable", {[&](TDTable *d) {
            EXPECT_EQ(d->FTablesCount->text(), u"3"_s);
            EXPECT_EQ(d->FTablesEngine->currentText(), QString()) << "no engine is common";
            EXPECT_EQ(d->FTablesCharset->currentText(), u"utf8mb4"_s);
            // An engine that differs is shown empty, and that alone does not count as a change: OK
            // stays off until the character set is chosen.
            EXPECT_FALSE(d->FBOk->isEnabled());
            test::SetField(d, u"FTablesCharset"_s, u"latin1"_s);
            EXPECT_TRUE(d->FBOk->isEnabled());
            return Press::Ok;
        }});
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
    // Engine and collation are read per table: t3 must still be MyISAM though the designer showed
    // no engine. No collation was chosen, so each table gets the default one of latin1,
    // latin1_swedish_ci.
    EXPECT_EQ(side.Value(u"SELECT GROUP_CONCAT(TABLE_NAME, ':', ENGINE, ':', TABLE_COLLATION ORDER BY TABLE_NAME) FROM "
                         "information_schema.TABLES WHERE TABLE_SCHEMA = '%1'"_s.arg(db.Name())),
              u"t1:InnoDB:latin1_swedish_ci,t2:InnoDB:latin1_swedish_ci,t3:MyISAM:latin1_swedish_ci"_s);
}

TEST_F(TableDesignerTest, TheListPagesShowTriggersAndReferringKeys)
{
    side.Query(u"CREATE TABLE `%1`.a (id int PRIMARY KEY) ENGINE=InnoDB"_s.arg(db.Name()));
    // The unqualified parent is looked up in the database of the table being created. The two
    // actions differ so that swapped delete and update texts would show.
    side.Query(u"CREATE TABLE `%1`.b (id int PRIMARY KEY, a_id int, CONSTRAINT fk FOREIGN KEY (a_id) REFERENCES a (id) "
               "ON DELETE CASCADE ON UPDATE SET NULL) ENGINE=InnoDB"_s.arg(db.Name()));
    side.Query(u"CREATE TRIGGER `%1`.a_bi BEFORE INSERT ON `%1`.a FOR EACH ROW SET NEW.id = NEW.id"_s.arg(db.Name()));
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    Choose(client, db.Name(), u"a"_s);
    Run("aDEditTable", {[&](TDTable *d) {
            ShowPage(d, d->TSReferenced);
            EXPECT_EQ(Captions(d->FReferenced), QStringList{u"b.fk"_s});
            // The referring column comes first with its table, then the column of this table it
            // points to.
            EXPECT_EQ(d->FReferenced->model()->index(0, 1).data().toString(), u"b.a_id -> id"_s);
            EXPECT_EQ(d->FReferenced->model()->index(0, 2).data().toString(), u"cascade on delete, set null on update"_s);
            ShowPage(d, d->TSTriggers);
            EXPECT_EQ(Captions(d->FTriggers), QStringList{u"a_bi"_s});
            EXPECT_EQ(d->FTriggers->model()->index(0, 1).data().toString(), u"before insert"_s);
            return Press::Cancel;
        }});
}

TEST_F(TableDesignerTest, ARefusedCreateReopensWithTheTypedValuesAndCancelChangesNothing)
{
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    Choose(client, db.Name());
    test::Boxes boxes;
    // The name is free while it is typed and is taken just before OK, so the refusal comes from
    // the server and not from the designer's own check. The second turn is the reopening that
    // follows.
    const int opened = Run("aDCreateTable", {[&](TDTable *d) {
                                                 Type(d->FName, u"fresh"_s);
                                                 QTest::keyClicks(d->FComment, u"mine"_s);
                                                 // Meanwhile another session takes the name.
                                                 side.Query(u"CREATE TABLE `%1`.fresh (theirs int)"_s.arg(db.Name()));
                                                 return Press::Ok;
                                             },
                                             [&](TDTable *d) {
                                                 // The error has been shown once by the time the
                                                 // designer is back, and what was typed must still be
                                                 // in its fields.
                                                 EXPECT_EQ(boxes.texts.size(), 1);
                                                 EXPECT_EQ(d->FName->text(), u"fresh"_s);
                                                 EXPECT_EQ(d->FComment->text(), u"mine"_s);
                                                 ShowPage(d, d->TSFields);
                                                 EXPECT_EQ(Captions(d->FFields), QStringList{u"Id"_s});
                                                 return Press::Cancel;
                                             }});
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(boxes.texts.size(), 1);
    // The single column "theirs" shows that the other session's table was neither replaced nor
    // altered.
    EXPECT_EQ(Columns(u"fresh"_s), u"theirs"_s);
}


TEST_F(TableDesignerTest, AColumnUnderAForeignKeyIsRenamedAndARefusalKeepsOkForTheChanges)
{
    side.Query(u"CREATE TABLE `%1`.p (id int NOT NULL PRIMARY KEY) ENGINE=InnoDB"_s.arg(db.Name()));
    // The key under the foreign key is the one the server made for it.
    side.Query(u"CREATE TABLE `%1`.t (id int NOT NULL PRIMARY KEY, pid int, "
               "CONSTRAINT fk FOREIGN KEY (pid) REFERENCES p (id)) ENGINE=InnoDB"_s.arg(db.Name()));
    // The parent row goes in first, because the foreign key refuses a child row without one. The
    // child's value later tells a rename from a drop followed by an add.
    side.Query(u"INSERT INTO `%1`.p VALUES (1)"_s.arg(db.Name()));
    side.Query(u"INSERT INTO `%1`.t VALUES (1, 1)"_s.arg(db.Name()));
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    test::Boxes boxes;
    // The column renamed in its own editor, opened from the Fields page.
    const auto rename = [&](TDTable *d, const QString &from, const QString &to) {
        ShowPage(d, d->TSFields);
        ClickRow(d->FFields, from);
        test::PlayDialogs<TDField>([&] { ClickTool(d->TSFields, d->TSFields->AEdit); }, {[&](TDField *f) {
                                       Type(f->FName, to);
                                       return Press::Ok;
                                   }});
        EXPECT_TRUE(Captions(d->FFields).contains(to));
    };

    // The key under the foreign key goes with its column: neither dropped nor added.
    Choose(client, db.Name(), u"t"_s);
    EXPECT_EQ(Run("aDEditTable", {[&](TDTable *d) {
                  rename(d, u"pid"_s, u"parent_id"_s);
                  return Press::Ok;
              }}),
              1);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
    QString create = Create(u"t"_s);
    EXPECT_TRUE(create.contains(u"KEY `fk` (`parent_id`)"_s)) << create.toStdString();
    EXPECT_TRUE(create.contains(u"CONSTRAINT `fk` FOREIGN KEY (`parent_id`) REFERENCES `p` (`id`)"_s))
        << create.toStdString();
    // The stored 1 survives because the column was renamed in place; a column dropped and added
    // again would hold NULL.
    EXPECT_EQ(side.Value(u"SELECT parent_id FROM `%1`.t"_s.arg(db.Name())), u"1"_s);

    // Refused (another session took the new name meanwhile): the designer opens again with
    // OK enabled, and OK sends the same changes once the name is free.
    Choose(client, db.Name(), u"t"_s);
    const int opened = Run("aDEditTable", {[&](TDTable *d) {
                                               rename(d, u"parent_id"_s, u"up"_s);
                                               // The clashing column is added after the rename was
                                               // made in the designer, so the designer does not
                                               // know of it when OK is pressed.
                                               side.Query(u"ALTER TABLE `%1`.t ADD up int"_s.arg(db.Name()));
                                               return Press::Ok;
                                           },
                                           [&](TDTable *d) {
                                               EXPECT_EQ(boxes.texts.size(), 1);
                                               EXPECT_TRUE(d->FBOk->isEnabled()) << "the changes still wait";
                                               // Freeing the name lets the waiting changes pass;
                                               // nothing is entered again before the second OK.
                                               side.Query(u"ALTER TABLE `%1`.t DROP up"_s.arg(db.Name()));
                                               return Press::Ok;
                                           }});
    EXPECT_EQ(opened, 2);
    // Still one box, so the second attempt went through without an error.
    EXPECT_EQ(boxes.texts.size(), 1) << boxes.texts.join(u'\n').toStdString();
    create = Create(u"t"_s);
    EXPECT_TRUE(create.contains(u"CONSTRAINT `fk` FOREIGN KEY (`up`) REFERENCES `p` (`id`)"_s)) << create.toStdString();
    // One column "up" beside id: the other session's column is gone and the renamed one has taken
    // its name.
    EXPECT_EQ(Columns(u"t"_s), u"id,up"_s);
}
} // namespace
} // namespace vx
