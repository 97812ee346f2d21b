// The field, index and foreign key editors as the user reaches them: through the client
// window's column, key and foreign key actions and the designer's list pages, filled with keys
// and clicks, with what reached the server read on a second connection.

#include "access/MySQLMonitor.h"
#include "app/client/WClient.h"
#include "app/dialogs/DOptions.h"
#include "app/base/DialogRegistry.h"
#include "app/mainwindow/MainDialogs.h"
#include "app/navigator/NavigatorModel.h"
#include "app/base/ObjectKinds.h"
#include "app/navigator/ObjectListModel.h"
#include "app/panes/NavigatorPane.h"
#include "editors/ColumnPicker.h"
#include "editors/DConstraint.h"
#include "editors/DField.h"
#include "editors/DIndex.h"
#include "editors/DTable.h"
#include "editors/ListPage.h"
#include "editors/OptionalIntEdit.h"
#include "model/Connection.h"
#include "tests/app/ClientFixture.h"
#include "tests/support/DialogHarness.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace Qt::StringLiterals;
using test::Press;

// Drives the column, index and foreign key editors through real windows and compares the table on
// the server before and after. A test creates its tables over the side connection, opens a client
// window, puts the navigator or the object list on a target and then triggers a main window action
// with one function per expected dialog opening. Those functions fill the dialog and answer which
// button closes it. The selection has to come before the action, which works on what is selected.
// Results are read back over the side connection, so they show what the server holds and not what
// the client believes.
class FieldEditorsTest : public test::ClientFixture {
protected:
    // Null when the window could not be opened; the callers assert on it before they go on.
    TWClient *OpenClient()
    {
        TWClient *client = Open(AddSession(u"Editors"_s));
        if (client) {
            QApplication::setActiveWindow(main_.get());
            Activate(client);
        }
        return client;
    }

    // The navigator on the table, as a click puts it there.
    void ChooseTable(TWClient *client, const QString &table)
    {
        // Runs before each dialog and not just once, because a closed dialog may leave the main
        // window without the activation that focus and key events need. The database node is
        // expanded before the table is looked up below it.
        QApplication::setActiveWindow(main_.get());
        Activate(client);
        TNavigatorModel *model = client->Navigator()->Model();
        QModelIndex node = model->LastChild(model->Root(), db.Name(), {kind::Database});
        model->Expand(node);
        node = model->LastChild(node, table);
        client->Navigator()->Tree()->setFocus();
        client->Navigator()->Tree()->setCurrentIndex(node);
        QCoreApplication::processEvents();
    }

    // The object list of the table with the item of that caption and kind selected and focused.
    void ChooseItem(TWClient *client, const QString &table, const QString &caption, int itemKind)
    {
        client->SetView(vwObjectBrowser);
        ChooseTable(client, table);
        client->Navigator()->ListView()->setFocus();
        QItemSelectionModel *selection = client->Navigator()->ListView()->selectionModel();
        // Runs again until exactly one row is selected. Each try clears the selection first, so a
        // retry does not add to the rows of the one before. The caption alone is not enough: a
        // table with KEY a (a) lists a column and a key both called a, and only the kind tells
        // them apart.
        const auto select = [&] {
            selection->clearSelection();
            for (int row = 0; row < client->Navigator()->ListModel()->rowCount(); ++row)
                if (client->Navigator()->ListModel()->Caption(row) == caption &&
                    client->Navigator()->ListModel()->ItemKind(row) == itemKind)
                    selection->select(client->Navigator()->ListModel()->index(row, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
            QCoreApplication::processEvents();
            return client->Navigator()->SelectedListRows().size() == 1;
        };
        // The list may still be filling on a slow run (the thread checker's).
        ASSERT_TRUE(test::Eventually(10000, select)) << caption.toStdString();
    }

    // Triggers the action and plays the turns on the dialog as it opens; how often it opened.
    template <class D> int Run(const char *actionName, std::vector<std::function<Press(D *)>> turns)
    {
        // A disabled action ignores the trigger, so the dialog would not open and its turns would
        // not be played; the check names the action in that case. The count returned lets a test
        // tell a dialog that closed for good (1) from one that came back after a refusal (2).
        TMainAction *action = Action(QString::fromLatin1(actionName));
        EXPECT_TRUE(action->isEnabled()) << actionName;
        return test::PlayDialogs<D>([action] { action->trigger(); }, std::move(turns));
    }

    // Replaces an edit's text as typing does.
    static void Type(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    static void Append(QLineEdit *edit, const QString &text)
    {
        // Moves the cursor to the end without selecting, so the typed text follows what is there.
        // Type, in contrast, replaces it.
        edit->setFocus();
        edit->end(false);
        QTest::keyClicks(edit, text);
    }
    // Chooses the entry as the user does in the drop-down list.
    static void Pick(QComboBox *box, const QString &text)
    {
        // Setting the index in code does not emit activated, which Qt keeps for a choice made by
        // the user. It is emitted by hand so that slots connected to it run as well. A missing
        // entry ends this helper only; the calling test goes on with the failure recorded.
        const int index = box->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        box->setFocus();
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    // Moves the column into the picker's chosen list with a double click.
    static void Add(TColumnPicker *picker, const QString &column)
    {
        // The name must match exactly one item. The item's rectangle is in viewport coordinates,
        // so both clicks go to the viewport and not to the list itself.
        const QList<QListWidgetItem *> items = picker->AvailableList->findItems(column, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << column.toStdString();
        QWidget *viewport = picker->AvailableList->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, picker->AvailableList->visualItemRect(items.first()).center());
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, picker->AvailableList->visualItemRect(items.first()).center());
    }

    QString Create(const QString &table)
    {
        // SHOW CREATE TABLE answers one row with the table's name and then its statement, hence
        // the second value. The result is empty when the query gives no row.
        const auto rows = side.Query(u"SHOW CREATE TABLE `%1`.`%2`"_s.arg(db.Name(), table));
        return rows.empty() ? QString() : rows.front().value(1);
    }
    QString Column(const QString &table, const QString &column, const QString &what)
    {
        // The first argument goes into the SELECT as it is, so it names a column of
        // information_schema.COLUMNS, such as COLUMN_TYPE. The other three go between quotes
        // unescaped and must hold no quote themselves.
        return side.Value(u"SELECT %1 FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '%2' AND TABLE_NAME = '%3' "
                          "AND COLUMN_NAME = '%4'"_s.arg(what, db.Name(), table, column));
    }
    QString Columns(const QString &table)
    {
        // Names in table order, joined by commas: "ts,a". Callers split the answer at the commas
        // again, so the test tables use no column name that contains one.
        return side.Value(u"SELECT GROUP_CONCAT(COLUMN_NAME ORDER BY ORDINAL_POSITION) FROM information_schema.COLUMNS "
                          "WHERE TABLE_SCHEMA = '%1' AND TABLE_NAME = '%2'"_s.arg(db.Name(), table));
    }

    test::SideConnection side;
    test::TestDatabase db;
};

TEST_F(FieldEditorsTest, ACommentAloneChangesNothingElseOfAnyColumn)
{
    // Each column has a type, default or attribute that an editor could lose when it writes the
    // whole definition back: fractional seconds, ON UPDATE, a quote inside an enum member, a
    // generated value, a CHECK, an expression as default. inet6, uuid and COMPRESSED need a
    // MariaDB server.
    side.Query(u"CREATE TABLE `%1`.t (d decimal(12,6), "
               "dt datetime(6) DEFAULT current_timestamp(6) ON UPDATE current_timestamp(6), "
               "ts timestamp NOT NULL DEFAULT current_timestamp() ON UPDATE current_timestamp(), "
               "tm time(3), e enum('a,b','c','it''s'), i6 inet6, u uuid, ti tinyint(4), "
               "g int GENERATED ALWAYS AS (ti * 2) VIRTUAL, inv int INVISIBLE, ck int CHECK (ck > 0), "
               "vn varchar(10) NOT NULL, ve varchar(10) NOT NULL DEFAULT '', cu char(36) DEFAULT uuid(), "
               "tc text COMPRESSED, f float(7,3) DEFAULT 1.500, b bit(3) DEFAULT b'101', "
               "ex int DEFAULT (ti + 1), y year DEFAULT 2024) ENGINE=InnoDB"_s.arg(db.Name()));
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    test::Boxes boxes;
    // The comments pile up, since the columns are edited one after another in the same table: when
    // dt is edited, the text before already holds the comment of d. The pattern is therefore
    // removed from both texts, and what remains has to be equal.
    static const QRegularExpression comment(u" COMMENT 'x'"_s);
    const QStringList columns = Columns(u"t"_s).split(u',');
    // Guards the loop: an empty or shortened column list would otherwise let the test pass with
    // columns left out.
    ASSERT_EQ(columns.size(), 19);
    for (const QString &column : columns) {
        SCOPED_TRACE(column.toStdString());
        QString before = Create(u"t"_s);
        ChooseItem(client, u"t"_s, column, kind::Field);
        Run<TDField>("aDEditField", {[&](TDField *d) {
                         EXPECT_FALSE(d->FBOk->isEnabled()) << "nothing changed yet";
                         // The column's own type is chosen, whatever the engine's list holds.
                         EXPECT_EQ(d->FFieldType->currentText().toLower(),
                                   Column(u"t"_s, column, u"DATA_TYPE"_s).toLower());
                         Append(d->FComment, u"x"_s);
                         EXPECT_TRUE(d->FBOk->isEnabled());
                         return Press::Ok;
                     }});
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
        boxes.texts.clear();
        EXPECT_EQ(Column(u"t"_s, column, u"COLUMN_COMMENT"_s), u"x"_s);
        QString after = Create(u"t"_s);
        EXPECT_EQ(after.remove(comment).toStdString(), before.remove(comment).toStdString());
    }
}

TEST_F(FieldEditorsTest, UntickingNullAllowedChangesOnlyTheNullFlag)
{
    // All columns allow NULL at the start, which the untick step relies on. Only k has a default
    // other than NULL; it must survive the change.
    side.Query(u"CREATE TABLE `%1`.t (i int, u int unsigned, d decimal(8,2), f double, v varchar(10), dt datetime, "
               "ts timestamp NULL, y year, tx text, e enum('a','b'), s set('a','b'), k int DEFAULT 5) ENGINE=InnoDB"_s
                   .arg(db.Name()));
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    test::Boxes boxes;
    // Unticks with the Space key, so the box must have the focus and be enabled. The state is
    // checked before and after, because a box that was clear from the start would be ticked by the
    // same key.
    const auto untick = [](TDField *d) {
        EXPECT_TRUE(d->FFlagNullAllowed->isChecked());
        d->FFlagNullAllowed->setFocus();
        QTest::keyClick(d->FFlagNullAllowed, Qt::Key_Space);
        EXPECT_FALSE(d->FFlagNullAllowed->isChecked());
        EXPECT_TRUE(d->FBOk->isEnabled());
    };
    const QStringList columns = Columns(u"t"_s).split(u',');
    for (const QString &column : columns) {
        // Through the column's own action, and through the designer's Fields page.
        for (const bool designer : {false, true}) {
            SCOPED_TRACE(column.toStdString() + (designer ? " in the designer" : ""));
            const QString before = Create(u"t"_s);
            if (designer) {
                ChooseTable(client, u"t"_s);
                Run<TDTable>("aDEditTable", {[&](TDTable *d) {
                                 // The number of pages bounds the loop, so a page that cannot be
                                 // reached ends it instead of hanging the test.
                                 for (int i = 0; i < d->PageControl->count() && d->PageControl->currentWidget() != d->TSFields; ++i)
                                     QTest::keyClick(d->PageControl, Qt::Key_Tab, Qt::ControlModifier);
                                 ClickRow(d->FFields, column);
                                 // The field editor opens on top of the designer, so its turns are
                                 // played inside the designer's turn. The server is compared only
                                 // after both dialogs were confirmed.
                                 test::PlayDialogs<TDField>(
                                     [&] {
                                         QTest::mouseClick(d->TSFields->ToolBar->widgetForAction(d->TSFields->AEdit), Qt::LeftButton);
                                     },
                                     {[&](TDField *f) {
                                         untick(f);
                                         return Press::Ok;
                                     }});
                                 return Press::Ok;
                             }});
            } else {
                ChooseItem(client, u"t"_s, column, kind::Field);
                Run<TDField>("aDEditField", {[&](TDField *d) {
                                 untick(d);
                                 return Press::Ok;
                             }});
            }
            EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
            boxes.texts.clear();
            // The column's line: its NULL flag and nothing else.
            static const QRegularExpression nullDefault(u"( NULL)? DEFAULT NULL"_s);
            // The expected statement is made from the old one by changing a single line. The
            // search includes the closing backtick, so that d does not also match dt.
            QStringList expected = before.split(u'\n');
            for (QString &line : expected)
                if (line.startsWith(u"  `"_s + column + u"` "_s)) {
                    // A column without NULL cannot keep DEFAULT NULL, so "DEFAULT NULL" as a whole
                    // becomes "NOT NULL"; for ts, which is written "NULL DEFAULT NULL", both parts
                    // go. k has a real default, so the flag is put in front of it: "int(11)
                    // DEFAULT 5" becomes "int(11) NOT NULL DEFAULT 5".
                    if (line.contains(nullDefault))
                        line.replace(nullDefault, u" NOT NULL"_s);
                    else
                        line.insert(line.indexOf(u" DEFAULT "_s), u" NOT NULL"_s);
                }
            EXPECT_EQ(Create(u"t"_s).toStdString(), expected.join(u'\n').toStdString());
            // Back to NULL for the other way in.
            QString definition = before.split(u'\n').filter(u"  `"_s + column + u"` "_s).value(0);
            // The last column's line has no comma when no key follows it, as with k here. The
            // others end in one, which MODIFY would not accept.
            if (definition.endsWith(u','))
                definition.chop(1);
            side.Query(u"ALTER TABLE `%1`.t MODIFY %2"_s.arg(db.Name(), definition));
        }
    }
}

TEST_F(FieldEditorsTest, NewColumnsReachTheServerAsTyped)
{
    side.Query(u"CREATE TABLE `%1`.t (a int) ENGINE=InnoDB"_s.arg(db.Name()));
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    test::Boxes boxes;
    // Exactly one opening also means that the server took the column, since a refused one brings
    // the dialog back. The box texts are cleared so that a message is not counted again for the
    // next column.
    const auto create = [&](const std::function<void(TDField *)> &fill) {
        ChooseTable(client, u"t"_s);
        EXPECT_EQ(Run<TDField>("aDCreateField", {[&](TDField *d) {
                                   fill(d);
                                   EXPECT_TRUE(d->FBOk->isEnabled());
                                   return Press::Ok;
                               }}),
                  1);
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
        boxes.texts.clear();
    };

    // A TIMESTAMP, never timestamp(14); the first column.
    create([&](TDField *d) {
        // The proposals are checked before the first key is typed: the free name, and the place
        // behind the last column. The type is still the preset int at this point, and its length
        // must vanish with the change to TIMESTAMP.
        EXPECT_EQ(d->FName->text(), u"NewField"_s);
        EXPECT_EQ(d->FPosition->currentText(), u"After Field \"a\""_s) << "a new column goes last";
        Type(d->FName, u"ts"_s);
        Pick(d->FFieldType, u"TimeStamp"_s);
        EXPECT_TRUE(d->FFormatSize->text().isEmpty()) << "no leftover of the int's 11";
        EXPECT_TRUE(d->FRDefaultInsertTime->isVisible());
        d->FRDefaultInsertTime->click();
        Pick(d->FPosition, u"First"_s);
    });
    EXPECT_EQ(Column(u"t"_s, u"ts"_s, u"COLUMN_TYPE"_s), u"timestamp"_s);
    EXPECT_EQ(Column(u"t"_s, u"ts"_s, u"COLUMN_DEFAULT"_s), u"current_timestamp()"_s);
    EXPECT_EQ(Columns(u"t"_s), u"ts,a"_s);

    // A wide DECIMAL, placed after a.
    create([&](TDField *d) {
        Type(d->FName, u"d"_s);
        Pick(d->FFieldType, u"Decimal"_s);
        // These are the lengths proposed for the type. Typing 30 and 20 over them shows that the
        // user's values go out and not the proposals.
        EXPECT_EQ(d->FFormatSize->text(), u"10"_s);
        EXPECT_EQ(d->FFormatDecimals->text(), u"2"_s);
        Type(d->FFormatSize, u"30"_s);
        Type(d->FFormatDecimals, u"20"_s);
        Pick(d->FPosition, u"After Field \"ts\""_s);
    });
    EXPECT_EQ(Column(u"t"_s, u"d"_s, u"COLUMN_TYPE"_s), u"decimal(30,20)"_s);
    EXPECT_EQ(Columns(u"t"_s), u"ts,d,a"_s);

    // A member holding a comma stays one member.
    create([&](TDField *d) {
        Type(d->FName, u"e"_s);
        Pick(d->FFieldType, u"Enum"_s);
        Type(d->FFormatUnion, u"'a,b','c'"_s);
        EXPECT_FALSE(d->FBOk->isEnabled()) << "no default chosen";
        // Two members and one further entry. A split at each comma would cut 'a,b' in two and give
        // one entry more.
        ASSERT_EQ(d->FDefaultEnum->count(), 3);
        Pick(d->FDefaultEnum, u"a,b"_s);
    });
    EXPECT_EQ(Column(u"t"_s, u"e"_s, u"COLUMN_TYPE"_s), u"enum('a,b','c')"_s);
    EXPECT_EQ(Column(u"t"_s, u"e"_s, u"COLUMN_DEFAULT"_s), u"'a,b'"_s);

    // Zerofill pads the default and sets unsigned.
    create([&](TDField *d) {
        // The type is not touched, so the column is the preset int. With a length of 5 the default
        // 42 is padded to 00042.
        Type(d->FName, u"z"_s);
        Type(d->FFormatSize, u"5"_s);
        Type(d->FDefault, u"42"_s);
        d->FFlagZerofill->click();
        EXPECT_EQ(d->FDefault->text(), u"00042"_s);
        EXPECT_TRUE(d->FFlagUnsigned->isChecked());
    });
    EXPECT_EQ(Column(u"t"_s, u"z"_s, u"COLUMN_TYPE"_s), u"int(5) unsigned zerofill"_s);
    EXPECT_EQ(Column(u"t"_s, u"z"_s, u"COLUMN_DEFAULT"_s), u"00042"_s);

    // A float default under a locale that writes "," and groups with ".".
    TFormatSettings &locale = client->Connection()->LocaleFormat;
    // The reference points at the connection's own settings, so the change works on the open
    // window. The copy puts them back before the next column is created.
    const TFormatSettings saved = locale;
    locale.DecimalSeparator = u',';
    locale.ThousandSeparator = u'.';
    create([&](TDField *d) {
        Type(d->FName, u"f"_s);
        Pick(d->FFieldType, u"Float"_s);
        // FLOAT takes either no length or length and decimals together, so 7 alone keeps OK off.
        // The default typed as 1,5 must reach the server with a point, which then stores it with
        // three decimals as 1.500.
        Type(d->FFormatSize, u"7"_s);
        EXPECT_FALSE(d->FBOk->isEnabled()) << "length without decimals";
        Type(d->FFormatDecimals, u"3"_s);
        Type(d->FDefault, u"1,5"_s);
    });
    locale = saved;
    EXPECT_EQ(Column(u"t"_s, u"f"_s, u"COLUMN_TYPE"_s), u"float(7,3)"_s);
    EXPECT_EQ(Column(u"t"_s, u"f"_s, u"COLUMN_DEFAULT"_s), u"1.500"_s);

    // A minus sign in an unsigned default keeps the dialog open; the fixed text goes through.
    ChooseTable(client, u"t"_s);
    Run<TDField>("aDCreateField", {[&](TDField *d) {
                     Type(d->FName, u"m"_s);
                     d->FFlagUnsigned->click();
                     Type(d->FDefault, u"-1"_s);
                     // Clicked inside the turn rather than by its answer, so the test can look at
                     // the dialog after the refusal. It stays open with the focus on the default;
                     // the answer below then presses OK a second time.
                     d->FBOk->click();
                     EXPECT_TRUE(d->isVisible());
                     EXPECT_EQ(d->focusWidget(), d->FDefault);
                     Type(d->FDefault, u"1"_s);
                     return Press::Ok;
                 }});
    EXPECT_EQ(Column(u"t"_s, u"m"_s, u"COLUMN_TYPE"_s), u"int(11) unsigned"_s);
}

TEST_F(FieldEditorsTest, KeysKeepWhatTheUserLeftAlone)
{
    // kd has what a rewritten key could lose: a prefix above 255, a descending column and a
    // comment. kv has a prefix as long as its column, which is the same as none.
    side.Query(u"CREATE TABLE `%1`.t (id int NOT NULL PRIMARY KEY, body text, v varchar(100), t text, "
               "KEY kd (t(300), v DESC) COMMENT 'kept', KEY kv (v(100))) ENGINE=InnoDB"_s.arg(db.Name()));
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    test::Boxes boxes;
    // A renamed key may move to another place in the statement, and the last line has no comma.
    // Cutting the commas and sorting the lines leaves only real differences.
    const auto lines = [&] {
        QStringList all = Create(u"t"_s).split(u'\n');
        for (QString &line : all)
            if (line.endsWith(u','))
                line.chop(1);
        all.sort();
        return all;
    };

    // A FULLTEXT key on InnoDB, with the prefixes proposed by type.
    ChooseTable(client, u"t"_s);
    EXPECT_EQ(Run<TDIndex>("aDCreateIndex", {[&](TDIndex *d) {
                               EXPECT_FALSE(d->FPrimary->isEnabled()) << "the table has one";
                               EXPECT_TRUE(d->FOther->isChecked());
                               EXPECT_FALSE(d->FFulltext->isEnabled()) << "no column yet";
                               // The prefix is proposed from the column: the full 100 for the
                               // varchar, 10 for the text. An int takes no prefix and also rules
                               // out FULLTEXT for the whole key, although v alone would allow a
                               // prefix.
                               Add(d->Picker, u"v"_s);
                               EXPECT_EQ(d->FLength->text(), u"100"_s);
                               Add(d->Picker, u"id"_s);
                               EXPECT_FALSE(d->FLength->isEnabled());
                               EXPECT_FALSE(d->FFulltext->isEnabled()) << "an int column";
                               // Removes the column added last; the row must then be set to the
                               // remaining one before the second click, so that the list is empty
                               // again when body is added.
                               d->Picker->tbRemoveOne->click();
                               d->Picker->ChosenList->setCurrentRow(0);
                               d->Picker->tbRemoveOne->click();
                               Add(d->Picker, u"body"_s);
                               // The proposed 10 applies to an ordinary key. A FULLTEXT key covers
                               // whole columns, so the created key must read (`body`) and not
                               // (`body`(10)).
                               EXPECT_EQ(d->FLength->text(), u"10"_s);
                               EXPECT_TRUE(d->FFulltext->isEnabled());
                               d->FFulltext->click();
                               Type(d->FName, u"ft"_s);
                               EXPECT_TRUE(d->FBOk->isEnabled());
                               return Press::Ok;
                           }}),
              1);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
    EXPECT_TRUE(Create(u"t"_s).contains(u"FULLTEXT KEY `ft` (`body`)"_s)) << Create(u"t"_s).toStdString();

    // Renamed, it stays FULLTEXT.
    ChooseItem(client, u"t"_s, u"ft"_s, kind::Index);
    Run<TDIndex>("aDEditIndex", {[&](TDIndex *d) {
                     EXPECT_TRUE(d->FFulltext->isChecked());
                     Type(d->FName, u"ft2"_s);
                     return Press::Ok;
                 }});
    EXPECT_TRUE(Create(u"t"_s).contains(u"FULLTEXT KEY `ft2` (`body`)"_s)) << Create(u"t"_s).toStdString();

    // A prefix above 255 and a DESC column: renaming changes the name alone.
    QStringList before = lines();
    ChooseItem(client, u"t"_s, u"kd"_s, kind::Index);
    Run<TDIndex>("aDEditIndex", {[&](TDIndex *d) {
                     EXPECT_EQ(d->FLength->text(), u"300"_s);
                     Type(d->FName, u"kd2"_s);
                     return Press::Ok;
                 }});
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
    // The list was sorted under the old name, so the new one must sort to the same place: kd2
    // still comes before kv.
    before.replaceInStrings(u"KEY `kd` "_s, u"KEY `kd2` "_s);
    EXPECT_EQ(lines(), before);

    // The whole varchar(100) confirmed as its prefix: nothing is sent.
    TMySQLMonitor monitor;
    monitor.Active = true;
    QStringList sent;
    // Reading statements pass through the monitor too, so only those with ALTER are kept. An empty
    // list at the end means that the table was left alone.
    monitor.OnMonitor = [&](TMySQLConnection *, const QString &text) {
        if (text.contains(u"ALTER"_s, Qt::CaseInsensitive))
            sent << text;
    };
    monitor.SetConnection(client->Connection());
    ChooseItem(client, u"t"_s, u"kv"_s, kind::Index);
    Run<TDIndex>("aDEditIndex", {[&](TDIndex *d) {
                     EXPECT_EQ(d->FLength->text(), u"100"_s);
                     // Typing 100 over 100 counts as an edit and turns OK on, yet the key is the
                     // same as before. The comparison has to happen on confirming.
                     Type(d->FLength, u"100"_s);
                     EXPECT_TRUE(d->FBOk->isEnabled());
                     return Press::Ok;
                 }});
    EXPECT_TRUE(sent.isEmpty()) << sent.join(u'\n').toStdString();
}

TEST_F(FieldEditorsTest, AForeignKeyKeepsItsColumnPairs)
{
    // The key lists its columns as (b, a), against the order in the table, so an editor that went
    // by table order would mix up the pairs. InnoDB needs an index that starts with the referenced
    // columns in the same order; yx serves that besides the primary key.
    side.Query(u"CREATE TABLE `%1`.p (x int NOT NULL, y int NOT NULL, PRIMARY KEY (x, y), KEY yx (y, x)) "
               "ENGINE=InnoDB"_s.arg(db.Name()));
    side.Query(u"CREATE TABLE `%1`.c (a int, b int, KEY ba (b, a), CONSTRAINT fk FOREIGN KEY (b, a) "
               "REFERENCES p (y, x)) ENGINE=InnoDB"_s.arg(db.Name()));
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    test::Boxes boxes;
    const auto pairs = [&] {
        return side.Value(u"SELECT GROUP_CONCAT(COLUMN_NAME, '>', REFERENCED_COLUMN_NAME ORDER BY ORDINAL_POSITION) "
                          "FROM information_schema.KEY_COLUMN_USAGE WHERE TABLE_SCHEMA = '%1' AND TABLE_NAME = 'c' "
                          "AND CONSTRAINT_NAME = 'fk'"_s.arg(db.Name()));
    };
    const auto rules = [&] {
        return side.Value(u"SELECT CONCAT(DELETE_RULE, '/', UPDATE_RULE) FROM information_schema.REFERENTIAL_CONSTRAINTS "
                          "WHERE CONSTRAINT_SCHEMA = '%1' AND CONSTRAINT_NAME = 'fk'"_s.arg(db.Name()));
    };
    // The starting pairs are asserted so that the later checks compare against a known state.
    ASSERT_EQ(pairs(), u"b>y,a>x"_s);

    ChooseItem(client, u"c"_s, u"fk"_s, kind::ForeignKey);
    Run<TDConstraint>("aDEditConstraint", {[&](TDConstraint *d) {
                          EXPECT_EQ(d->FFields->Chosen(), (QStringList{u"b"_s, u"a"_s}));
                          EXPECT_EQ(d->FParentFields->Chosen(), (QStringList{u"y"_s, u"x"_s}));
                          EXPECT_EQ(d->FParentTable->currentText(), u"p"_s);
                          Pick(d->FOnDelete, u"Cascade"_s);
                          return Press::Ok;
                      }});
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
    EXPECT_EQ(pairs(), u"b>y,a>x"_s);
    EXPECT_EQ(rules(), u"CASCADE/RESTRICT"_s);

    // The second change starts from the key as the first one left it. CASCADE must still be there
    // afterwards, as RESTRICT was after the first change: each edit touches its own rule only.
    ChooseItem(client, u"c"_s, u"fk"_s, kind::ForeignKey);
    Run<TDConstraint>("aDEditConstraint", {[&](TDConstraint *d) {
                          Pick(d->FOnUpdate, u"Set NULL"_s);
                          return Press::Ok;
                      }});
    EXPECT_EQ(pairs(), u"b>y,a>x"_s);
    EXPECT_EQ(rules(), u"CASCADE/SET NULL"_s);

    // Before 4.0.13 an existing key is only shown.
    TCConnection *connection = client->Connection();
    // Only the number kept by the client is changed; the server stays the same. It is put back at
    // the end because the open connection goes on using it.
    const int version = connection->ServerVersion;
    connection->ServerVersion = 40012;
    ChooseItem(client, u"c"_s, u"fk"_s, kind::ForeignKey);
    Run<TDConstraint>("aDEditConstraint", {[&](TDConstraint *d) {
                          EXPECT_FALSE(d->FBOk->isVisible());
                          EXPECT_EQ(d->FBCancel->text(), u"Close"_s);
                          EXPECT_FALSE(d->FName->isEnabled());
                          return Press::Cancel;
                      }});
    connection->ServerVersion = version;
}

// The parent table box lists the base tables by name, whatever order the server sends them in.
TEST_F(FieldEditorsTest, TheForeignKeyEditorListsTheTablesByName)
{
    // The tables are created out of order, and Mid has a capital letter: it is expected between
    // kappa and omega, where a comparison by character code would put it first. The view eta must
    // be missing, while c, the table being edited, is offered as its own parent.
    for (const char *name : {"zeta", "Mid", "alpha", "omega", "beta", "kappa", "gamma"})
        side.Query(u"CREATE TABLE `%1`.`%2` (id int PRIMARY KEY) ENGINE=InnoDB"_s.arg(db.Name(), QLatin1String(name)));
    side.Query(u"CREATE VIEW `%1`.eta AS SELECT id FROM `%1`.alpha"_s.arg(db.Name()));
    side.Query(u"CREATE TABLE `%1`.c (a int, KEY a (a), CONSTRAINT fk FOREIGN KEY (a) REFERENCES alpha (id)) "
               "ENGINE=InnoDB"_s.arg(db.Name()));
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    ChooseItem(client, u"c"_s, u"fk"_s, kind::ForeignKey);
    QStringList tables;
    Run<TDConstraint>("aDEditConstraint", {[&](TDConstraint *d) {
                          for (int i = 0; i < d->FParentTable->count(); ++i)
                              tables << d->FParentTable->itemText(i);
                          EXPECT_EQ(d->FParentTable->currentText(), u"alpha"_s);
                          return Press::Cancel;
                      }});
    EXPECT_EQ(tables, (QStringList{u"alpha"_s, u"beta"_s, u"c"_s, u"gamma"_s, u"kappa"_s, u"Mid"_s, u"omega"_s,
                                   u"zeta"_s}));
}

TEST_F(FieldEditorsTest, ARefusedColumnReopensWithTheTypedValuesARefusedKeyDoesNot)
{
    // The rows make the server refuse both changes: the NULLs in a stand against NOT NULL, and the
    // two equal values in b against a unique key.
    side.Query(u"CREATE TABLE `%1`.t (a int, b int) ENGINE=InnoDB"_s.arg(db.Name()));
    side.Query(u"INSERT INTO `%1`.t VALUES (NULL, 1), (NULL, 1)"_s.arg(db.Name()));
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    test::Boxes boxes;

    ChooseItem(client, u"t"_s, u"a"_s, kind::Field);
    // The second function plays the reopened dialog. One message was shown by then, and the box is
    // still unticked although the column on the server allows NULL. Cancel leaves it so.
    EXPECT_EQ(Run<TDField>("aDEditField", {[&](TDField *d) {
                                               d->FFlagNullAllowed->click();
                                               return Press::Ok;
                                           },
                                           [&](TDField *d) {
                                               EXPECT_EQ(boxes.texts.size(), 1);
                                               EXPECT_FALSE(d->FFlagNullAllowed->isChecked());
                                               return Press::Cancel;
                                           }}),
              2);
    EXPECT_EQ(Column(u"t"_s, u"a"_s, u"IS_NULLABLE"_s), u"YES"_s);

    // Drops the message about the column, so that the one expected below belongs to the key.
    boxes.texts.clear();
    ChooseTable(client, u"t"_s);
    EXPECT_EQ(Run<TDIndex>("aDCreateIndex", {[&](TDIndex *d) {
                               Add(d->Picker, u"b"_s);
                               d->FUnique->click();
                               return Press::Ok;
                           }}),
              1);
    EXPECT_EQ(boxes.texts.size(), 1);
}

TEST_F(FieldEditorsTest, TheDesignersListPagesOpenTheEditors)
{
    side.Query(u"CREATE TABLE `%1`.p (x int NOT NULL PRIMARY KEY) ENGINE=InnoDB"_s.arg(db.Name()));
    side.Query(u"CREATE TABLE `%1`.t (id int NOT NULL, px int, KEY k (px)) ENGINE=InnoDB"_s.arg(db.Name()));
    TWClient *client = OpenClient();
    ASSERT_NE(client, nullptr);
    test::Boxes boxes;
    const auto page = [](TDTable *d, QWidget *shown) {
        for (int i = 0; i < d->PageControl->count() && d->PageControl->currentWidget() != shown; ++i)
            QTest::keyClick(d->PageControl, Qt::Key_Tab, Qt::ControlModifier);
        ASSERT_EQ(d->PageControl->currentWidget(), shown);
    };
    // Looks up the button that the toolbar made for the action, so the click takes the user's way
    // and not the action's trigger.
    const auto tool = [](TListPage *list, QAction *action) {
        QTest::mouseClick(list->ToolBar->widgetForAction(action), Qt::LeftButton);
    };
    ChooseTable(client, u"t"_s);
    Run<TDTable>("aDEditTable", {[&](TDTable *d) {
                     page(d, d->TSFields);
                     // Three editors are played inside one designer turn: a new field, a renamed
                     // key and a new foreign key. The server is read only after the designer's own
                     // OK, so the statement must show all three together.
                     test::PlayDialogs<TDField>([&] { tool(d->TSFields, d->TSFields->ACreate); }, {[&](TDField *f) {
                                        Type(f->FName, u"n"_s);
                                        Pick(f->FFieldType, u"VarChar"_s);
                                        EXPECT_EQ(f->FFormatSize->text(), u"255"_s);
                                        Type(f->FFormatSize, u"20"_s);
                                        return Press::Ok;
                                    }});
                     page(d, d->TSIndices);
                     // The edit action works on the selected row. Row 0 is k, because the table
                     // has no other key, not even a primary one.
                     QTest::mouseClick(d->FIndices->viewport(), Qt::LeftButton, {},
                                       d->FIndices->visualRect(d->FIndices->model()->index(0, 0)).center());
                     test::PlayDialogs<TDIndex>([&] { tool(d->TSIndices, d->TSIndices->AEdit); }, {[&](TDIndex *i) {
                                        Type(i->FName, u"k2"_s);
                                        return Press::Ok;
                                    }});
                     page(d, d->TSForeignKeys);
                     test::PlayDialogs<TDConstraint>([&] { tool(d->TSForeignKeys, d->TSForeignKeys->ACreate); },
                                         {[&](TDConstraint *c) {
                                             // The choices depend on each other: the table box
                                             // stays off until a database is chosen, and the
                                             // parent columns come from the chosen table. Set NULL
                                             // is possible because px allows NULL.
                                             EXPECT_FALSE(c->FParentTable->isEnabled()) << "no database yet";
                                             Type(c->FName, u"fk"_s);
                                             Add(c->FFields, u"px"_s);
                                             Pick(c->FParentDatabase, db.Name());
                                             Pick(c->FParentTable, u"p"_s);
                                             Add(c->FParentFields, u"x"_s);
                                             Pick(c->FOnDelete, u"Set NULL"_s);
                                             EXPECT_TRUE(c->FBOk->isEnabled());
                                             return Press::Ok;
                                         }});
                     return Press::Ok;
                 }});
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
    const QString create = Create(u"t"_s);
    EXPECT_TRUE(create.contains(u"`n` varchar(20)"_s)) << create.toStdString();
    EXPECT_TRUE(create.contains(u"KEY `k2` (`px`)"_s)) << create.toStdString();
    EXPECT_TRUE(create.contains(u"CONSTRAINT `fk` FOREIGN KEY (`px`) REFERENCES `p` (`x`) ON DELETE SET NULL"_s))
        << create.toStdString();
}

// The kept editors with the preferences dialog, as the main window registers it.
class EditorsAndPreferencesTest : public FieldEditorsTest {
protected:
    // The dialogs are registered before the base class sets up, so they are known from the start
    // of the window's life.
    void SetUp() override
    {
        RegisterMainDialogs();
        FieldEditorsTest::SetUp();
    }
    void TearDown() override
    {
        // The reverse order: the base class cleans up first, and only then are the names taken
        // out, so that they do not stay registered for later tests.
        FieldEditorsTest::TearDown();
        UnregisterDialog(u"DOptions"_s);
        UnregisterDialog(u"DSplash"_s);
        UnregisterDialog(u"DInstallUpdate"_s);
    }
};

// The foreign key editor is kept after its use; its table goes with the closed window. A new
// grid font afterwards re-titles it without looking at that table.
TEST_F(EditorsAndPreferencesTest, NewFontsAfterTheForeignKeysWindowClosed)
{
    side.Query(u"CREATE TABLE `%1`.p (x int PRIMARY KEY) ENGINE=InnoDB"_s.arg(db.Name()));
    side.Query(u"CREATE TABLE `%1`.c (a int, CONSTRAINT fk FOREIGN KEY (a) REFERENCES p (x)) ENGINE=InnoDB"_s.arg(
        db.Name()));
    test::Boxes boxes;
    // One session serves both windows, so the second window opens on the same server as the first.
    TSSession *session = AddSession(u"Editors"_s);
    const auto open = [&] {
        TWClient *client = Open(session);
        if (client) {
            QApplication::setActiveWindow(main_.get());
            Activate(client);
        }
        return client;
    };
    {
        TWClient *client = open();
        ASSERT_NE(client, nullptr);
        ChooseItem(client, u"c"_s, u"fk"_s, kind::ForeignKey);
        // Cancelled on purpose: the editor has been used, but the rule on the server is unchanged.
        // The last part needs that, since choosing Cascade there must count as a change and turn
        // OK on.
        Run<TDConstraint>("aDEditConstraint", {[&](TDConstraint *d) {
                              Pick(d->FOnDelete, u"Cascade"_s);
                              return Press::Cancel;
                          }});
        ASSERT_TRUE(Close(client));
    }
    ASSERT_TRUE(Action(u"aOGlobals"_s)->isEnabled());
    // Set up before the button is clicked, because the font dialog runs inside that click and must
    // be answered from there.
    test::WhenShown<QFontDialog>([](QFontDialog *box) {
        QFont font(u"DejaVu Serif"_s);
        font.setPointSize(13);
        box->setCurrentFont(font);
        box->accept();
    });
    test::RunDialog<TDOptions>(
        [this] {
            Action(u"aOGlobals"_s)->trigger();
            return true;
        },
        [](TDOptions *d) {
            QTest::mouseClick(d->FBGridFont, Qt::LeftButton);
            EXPECT_EQ(d->FGridFont->text(), u"DejaVu Serif"_s);
        });
    // Gives the event loop time to carry the new font to the open and the kept windows before the
    // preferences are read.
    QTest::qWait(100);
    EXPECT_EQ(main_->Preferences().GridFont.Size, 13);

    // The editor still works on a new window's key.
    TWClient *client = open();
    ASSERT_NE(client, nullptr);
    ChooseItem(client, u"c"_s, u"fk"_s, kind::ForeignKey);
    Run<TDConstraint>("aDEditConstraint", {[&](TDConstraint *d) {
                          EXPECT_FALSE(d->FBOk->isEnabled()) << "nothing changed yet";
                          Pick(d->FOnDelete, u"Cascade"_s);
                          EXPECT_TRUE(d->FBOk->isEnabled());
                          return Press::Ok;
                      }});
    EXPECT_EQ(side.Value(u"SELECT DELETE_RULE FROM information_schema.REFERENTIAL_CONSTRAINTS "
                         "WHERE CONSTRAINT_SCHEMA = '%1' AND CONSTRAINT_NAME = 'fk'"_s.arg(db.Name())),
              u"CASCADE"_s);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
}

} // namespace
} // namespace vx
