// The client window's data grid on real tables: copying and pasting rows, selection by keys
// and wheel, edit limits, cell colours and edits that reach the server.

#include "access/MySQLMonitor.h"
#include "app/grid/DBMySQLGrid.h"
#include "app/grid/DataGridModel.h"
#include "app/grid/GridDelegate.h"
#include "app/base/MainAction.h"
#include "app/base/FindDialog.h"
#include "tests/access/DataSetFixture.h"
#include "tests/support/HookGuards.h"

#include <QApplication>
#include <QClipboard>
#include <QIcon>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::test;
using namespace Qt::StringLiterals;

namespace {

// Stands in for the program's message boxes: each text is kept for the test to check, and the box
// is answered with IDOK, so nothing waits for a click. The hook captures this, so the object has
// to stay at the address where it was built. The list is declared before the hook, so it outlives
// it.
struct MessageBoxes {
    QStringList texts;
    MsgBoxHookGuard hook{[this](const QString &text, const QString &, int) {
        texts.append(text);
        return int(IDOK);
    }};
};

// Drives a visible grid over tables on a real server. A test makes its table with Exec, opens a
// data set on it and hands that to Show. It then works the grid and checks the outcome from
// several sides: the data set's own records, the grid's model, the captured message boxes and,
// through a second connection, what the server really holds.
class DataGridTest : public DataSetFixture {
protected:
    void SetUp() override
    {
        DataSetFixture::SetUp();
        grid.resize(700, 400);
        grid.show();
        // Qt reports a focus widget only for the active window, and the tests find the open cell
        // editor through QApplication::focusWidget(). Without this line that lookup can return
        // null.
        QApplication::setActiveWindow(&grid);
    }
    void Show(TMySQLDataSet &dataSet)
    {
        grid.SetDataSet(&dataSet);
        // Events queued by attaching the data set are handled here, so that a test starts from a
        // settled grid.
        QCoreApplication::processEvents();
    }
    // Rows as the side connection reads them, NULL spelled out.
    QStringList ServerRows(const QString &sql)
    {
        QStringList rows;
        // The USE travels in the same text as the query, so the query can name its tables without
        // the database. A null string becomes <null> and thus differs from an empty one and from
        // the text NULL: the row (1, NULL) reads "1|<null>".
        for (const QStringList &row : side.Query(QStringLiteral("USE `%1`; ").arg(db.Name()) + sql)) {
            QStringList values;
            for (const QString &value : row)
                values << (value.isNull() ? QStringLiteral("<null>") : value);
            rows << values.join(QLatin1Char('|'));
        }
        return rows;
    }
    // Fills the clipboard with the record format alone, without plain text, so that a paste has
    // nothing but these rows to work from. The text has to bring its own header line, separators
    // and line ends.
    void SetRecords(const QString &text)
    {
        auto *mime = new QMimeData;
        mime->setData(TDBMySQLGrid::RecordsMimeType, text.toUtf8());
        // The clipboard takes ownership of the mime data, so it must not be deleted here.
        QGuiApplication::clipboard()->setMimeData(mime);
    }
    QString Records() const
    {
        return QString::fromUtf8(QGuiApplication::clipboard()->mimeData()->data(TDBMySQLGrid::RecordsMimeType));
    }

    // Declared before the grid and so destroyed after it: a message raised while the grid is torn
    // down would still be caught.
    MessageBoxes boxes;
    TDBMySQLGrid grid;
};

TEST_F(DataGridTest, CopiedRowsLeaveTheHiddenColumnOutOfTextAndRecords)
{
    // The second name holds a quote to test escaping, and the first row's n is NULL. The third row
    // is never selected and so must be missing from the copy.
    Exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20), note VARCHAR(20), n INT NULL);"
                        "INSERT INTO t VALUES (1, 'a', 'x', NULL), (2, 'b\"c', 'y', 5), (3, 'z', 'z', 6)"));
    auto dataSet = Open(QStringLiteral("SELECT * FROM t ORDER BY id"));
    Show(*dataSet);
    grid.setColumnHidden(2, true);
    grid.SetRowSelected(0, true);
    grid.SetRowSelected(1, true);
    grid.CopyToClipboard();

    const QString s(TDBMySQLGrid::ListSeparator());
    // The separator comes from the grid, since the test assumes no particular one. Numbers stand
    // bare, texts are quoted with inner quotes escaped by a backslash, and NULL is an unquoted
    // word. The hidden note leaves no empty field behind, and the last row ends in a line break
    // too.
    const QString lines = u"1"_s + s + u"\"a\""_s + s + u"NULL\r\n2"_s + s + u"\"b\\\"c\""_s + s + u"5\r\n"_s;
    EXPECT_EQ(QGuiApplication::clipboard()->text(), lines);
    // The record format is the same lines below a header of quoted column names, which a paste
    // needs to find the columns. The plain text has no header.
    EXPECT_EQ(Records(), QStringLiteral("\"id\"%1\"name\"%1\"n\"\r\n").arg(s) + lines);
    // The grid shows NULL in its own spelling, which must not leak into the clipboard, where the
    // word is plain NULL.
    EXPECT_EQ(grid.GridModel()->index(0, 3).data().toString(), QStringLiteral("<NULL>"));
}

TEST_F(DataGridTest, CopiedRowsPasteBackIntoAnEmptyCopyWithTheSameValues)
{
    // Each row holds something a careless format would lose: a real NULL beside the text 'NULL', a
    // line break inside a value, quotes in a value and a quote in a column name. The doubled
    // backslashes leave \r\n for the server to turn into a real line break.
    Exec(QStringLiteral("CREATE TABLE src (id INT PRIMARY KEY, v VARCHAR(20) NULL, `a\"b` INT NULL);"
                        "INSERT INTO src VALUES (1, NULL, 42), (2, 'NULL', NULL), (3, 'a\\r\\nb', 7), (4, 'say \"hi\"', 8);"
                        "CREATE TABLE dst LIKE src"));
    auto source = Open(QStringLiteral("SELECT * FROM src ORDER BY id"));
    Show(*source);
    grid.SelectAll();
    grid.CopyToClipboard();

    auto target = Open(QStringLiteral("SELECT * FROM dst"));
    Show(*target);
    grid.PasteFromClipboard();
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
    const QString select = QStringLiteral("SELECT id, v, `a\"b` FROM %1 ORDER BY id");
    // Both sides are read back from the server, where a NULL shows as <null> and the text as NULL,
    // so mixing up the two would fail here.
    EXPECT_EQ(ServerRows(select.arg(u"dst")), ServerRows(select.arg(u"src")));
    EXPECT_EQ(target->RecordCount(), 4);
}

TEST_F(DataGridTest, PasteReplacesSelectedRowsWithOneDeleteInOneTransaction)
{
    Exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(10));"
                        "INSERT INTO t VALUES (1, 'a'), (2, 'b'), (3, 'c'), (4, 'd')"));
    auto dataSet = Open(QStringLiteral("SELECT * FROM t ORDER BY id"));
    Show(*dataSet);
    TMySQLMonitor monitor;
    monitor.Active = true;
    QStringList sent;
    monitor.OnMonitor = [&](TMySQLConnection *, const QString &text) { sent << text; };
    // Connected after the table is made and the data set opened, so that the recorded statements
    // begin with the paste and not with the preparations.
    monitor.SetConnection(connection.get());

    // Rows 0 to 2 are the ids 1 to 3. The row with id 4 stays unselected and has to survive the
    // paste.
    for (const int row : {0, 1, 2})
        grid.SetRowSelected(row, true);
    const QString s(TDBMySQLGrid::ListSeparator());
    SetRecords(QStringLiteral("\"id\"%1\"v\"\r\n10%1\"x\"\r\n11%1\"y\"\r\n").arg(s));
    grid.PasteFromClipboard();

    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
    EXPECT_EQ(ServerRows(QStringLiteral("SELECT * FROM t ORDER BY id")),
              QStringList({u"4|d"_s, u"10|x"_s, u"11|y"_s}));
    QStringList statements;
    // Reduces the traffic to the four kinds of statement that matter, in the order sent; other
    // lines are ignored. One DELETE for each of the three rows, or one INSERT for each new row,
    // would add entries and fail the comparison below.
    for (const QString &line : sent)
        for (const char *word : {"START TRANSACTION", "DELETE", "INSERT", "COMMIT"})
            if (line.trimmed().startsWith(QLatin1String(word), Qt::CaseInsensitive))
                statements << QString::fromLatin1(word);
    // The rows go in together.
    EXPECT_EQ(statements, QStringList({u"START TRANSACTION"_s, u"DELETE"_s, u"INSERT"_s, u"COMMIT"_s}))
        << sent.join(u'\n').toStdString();
}

TEST_F(DataGridTest, MalformedClipboardDeletesNothing)
{
    Exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(10)); INSERT INTO t VALUES (1, 'a'), (2, 'b')"));
    const QString s(TDBMySQLGrid::ListSeparator());
    // Three ways to be malformed: a text with no record structure, a quoted value that is never
    // closed, and a row with one value under a header of two columns.
    for (const QString &text : {QStringLiteral("not rows at all"), QStringLiteral("\"id\"%1\"v\"\r\n3%1\"open\r\n").arg(s),
                                QStringLiteral("\"id\"%1\"v\"\r\n3\r\n").arg(s)}) {
        SCOPED_TRACE(text.toStdString());
        auto dataSet = Open(QStringLiteral("SELECT * FROM t ORDER BY id"));
        Show(*dataSet);
        grid.SetRowSelected(0, true);
        SetRecords(text);
        // The list belongs to the fixture and would otherwise carry over messages from the
        // previous pass, spoiling the count of one.
        boxes.texts.clear();
        grid.PasteFromClipboard();
        EXPECT_EQ(boxes.texts.size(), 1);
        // Row 0 was selected for replacement, so its survival shows that the text is checked
        // before anything is deleted.
        EXPECT_EQ(ServerRows(QStringLiteral("SELECT * FROM t ORDER BY id")), QStringList({u"1|a"_s, u"2|b"_s}));
        EXPECT_EQ(dataSet->RecordCount(), 2);
    }
}

TEST_F(DataGridTest, DuplicateKeyInTheMiddleSkipsOneRowWithOneMessage)
{
    // A table that keeps the rows of a refused statement must not get them twice.
    for (const char *engine : {"InnoDB", "MyISAM"}) {
        SCOPED_TRACE(engine);
        // Id 2 is taken, so the second of three pasted rows collides. MyISAM has no rollback: when
        // a statement for several rows fails at id 2, id 1 is already stored. Simply sending the
        // rows again would make id 1 a duplicate as well and the message would count 2 of 3.
        Exec(QStringLiteral("DROP TABLE IF EXISTS t; CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(10)) ENGINE=%1;"
                            "INSERT INTO t VALUES (2, 'old')").arg(QLatin1String(engine)));
        auto dataSet = Open(QStringLiteral("SELECT * FROM t"));
        Show(*dataSet);
        const QString s(TDBMySQLGrid::ListSeparator());
        SetRecords(QStringLiteral("\"id\"%1\"v\"\r\n1%1\"a\"\r\n2%1\"b\"\r\n3%1\"c\"\r\n").arg(s));
        boxes.texts.clear();
        grid.PasteFromClipboard();
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_TRUE(boxes.texts.front().startsWith(u"1 of 3 rows could not be inserted"_s)) << boxes.texts.front().toStdString();
        EXPECT_TRUE(boxes.texts.front().contains(u"Duplicate"_s)) << boxes.texts.front().toStdString();
        EXPECT_EQ(ServerRows(QStringLiteral("SELECT * FROM t ORDER BY id")), QStringList({u"1|a"_s, u"2|old"_s, u"3|c"_s}));
        // The old row and the two accepted ones; the refused row must not linger in the data set.
        EXPECT_EQ(dataSet->RecordCount(), 3);
        // Detaches the grid before this pass's data set goes out of scope and the next pass drops
        // the table.
        grid.SetDataSet(nullptr);
    }
}

TEST_F(DataGridTest, PastedRowsLearnTheirGeneratedKeysAroundARefusedOne)
{
    // The paste brings no id column, so the keys come from the server. The unique v makes the
    // pasted 'b' collide with the row already there.
    Exec(QStringLiteral("CREATE TABLE t (id INT AUTO_INCREMENT PRIMARY KEY, v VARCHAR(10) UNIQUE, d DATE NULL);"
                        "INSERT INTO t (id, v) VALUES (1, 'b')"));
    auto dataSet = Open(QStringLiteral("SELECT * FROM t ORDER BY id"));
    Show(*dataSet);
    const QString s(TDBMySQLGrid::ListSeparator());
    // 'b' is refused by the server, the date of 'x' by the field: the others go in.
    SetRecords(QStringLiteral("\"v\"%1\"d\"\r\n\"a\"%1NULL\r\n\"b\"%1NULL\r\n\"x\"%1\"2007-02-30\"\r\n\"c\"%1\"2020-01-02\"\r\n").arg(s));
    grid.PasteFromClipboard();
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts.front().startsWith(u"2 of 4 rows could not be inserted"_s)) << boxes.texts.front().toStdString();

    const QStringList server = ServerRows(QStringLiteral("SELECT id, v, d FROM t ORDER BY id"));
    // One row from before plus 'a' and 'c'. The keys are read from the server and not written out
    // here, because a refused insert can use up a generated number and leave a gap.
    ASSERT_EQ(server.size(), 3);
    QStringList cached;
    // Record numbers count from 0. Comparing the cached rows with the server's shows that each
    // accepted row got its own key and not that of a neighbour shifted by the refused ones.
    for (qint64 row = 0; row < dataSet->RecordCount(); ++row) {
        dataSet->SetRecNo(row);
        cached << dataSet->Fields()[0]->AsString() + u'|' + dataSet->Fields()[1]->AsString() + u'|' +
                      (dataSet->Fields()[2]->IsNull() ? u"<null>"_s : dataSet->Fields()[2]->AsString());
    }
    EXPECT_EQ(cached, server);
}

TEST_F(DataGridTest, SelectAllIsOfferedBelowFiveHundredRows)
{
    // The seq_1_to_500 table is supplied by MariaDB's sequence engine, so this needs a MariaDB
    // server that has it.
    Exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY); INSERT INTO t SELECT seq FROM seq_1_to_500"));
    // The LIMIT sets the number of records, which probes both edges: nothing to select at 0, still
    // offered at 499, no longer at 500.
    for (const auto &[rows, enabled] : std::vector<std::pair<int, bool>>{{0, false}, {1, true}, {499, true}, {500, false}}) {
        SCOPED_TRACE(rows);
        auto dataSet = Open(QStringLiteral("SELECT * FROM t ORDER BY id LIMIT %1").arg(rows));
        Show(*dataSet);
        EXPECT_EQ(grid.CanSelectAll(), enabled);
    }
}

TEST_F(DataGridTest, EditorAcceptsWhatTheColumnTypeHolds)
{
    Exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, tu TINYINT UNSIGNED, ts TINYINT, su SMALLINT UNSIGNED,"
                         " s VARCHAR(12), i INT, iu INT UNSIGNED, m MEDIUMINT, b BIGINT, f DOUBLE, x TEXT); INSERT INTO t (id) VALUES (1)"));
    auto dataSet = Open(QStringLiteral("SELECT * FROM t"));
    Show(*dataSet);
    // The limit is the length of the longest value as text: 255 gives 3, -128 gives 4 with its
    // sign, 65535 gives 5, 4294967295 gives 10 and -8388608 gives 8. VARCHAR(12) gives its
    // declared 12. Signed INT, BIGINT, DOUBLE and TEXT report 0.
    const std::vector<std::pair<QString, int>> cases = {
        {u"tu"_s, 3}, {u"ts"_s, 4}, {u"su"_s, 5}, {u"s"_s, 12}, {u"i"_s, 0}, {u"iu"_s, 10}, {u"m"_s, 8},
        {u"b"_s, 0}, {u"f"_s, 0}, {u"x"_s, 0},
    };
    for (const auto &[name, limit] : cases) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(TGridDelegate::EditLimit(dataSet->FindField(name)), limit);
    }
    // The cell editor gets the limit.
    grid.setFocus();
    // Column 1 is tu, the TINYINT UNSIGNED, hence the 3 expected of its editor.
    grid.setCurrentIndex(grid.GridModel()->index(0, 1));
    grid.edit(grid.currentIndex());
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->maxLength(), 3);
}

TEST_F(DataGridTest, KeysAndWheelSelectAndMoveByRecords)
{
    Exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(10)); INSERT INTO t SELECT seq, 'v' FROM seq_1_to_6"));
    auto dataSet = Open(QStringLiteral("SELECT * FROM t ORDER BY id"));
    Show(*dataSet);
    grid.setFocus();

    // Ctrl+Down on the last record selects it and stays.
    dataSet->Last();
    QTest::keyClick(&grid, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(dataSet->RecNo(), 5);
    // The selection is held as record bookmarks and not as row numbers, so it is compared with the
    // bookmark of the current record.
    EXPECT_EQ(grid.SelectedRecords(), std::vector<TRecordId>({dataSet->GetBookmark()}));

    // Ctrl+Space toggles the current row and opens no editor.
    dataSet->First();
    QTest::keyClick(&grid, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_TRUE(grid.RowSelected(0));
    EXPECT_FALSE(grid.EditorOpen());
    QTest::keyClick(&grid, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_FALSE(grid.RowSelected(0));
    EXPECT_EQ(dataSet->State(), dsBrowse);

    // The wheel moves records: 240 two up, -120 one down, 60 and 60 one up.
    const auto wheel = [&](int delta) {
        const QPointF at(10, 10);
        // The movement is passed as the angle delta, where 120 is one notch of a common wheel; the
        // pixel delta stays empty. The event goes to the viewport, which is where a scroll area
        // receives its wheel input.
        QWheelEvent event(at, grid.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid.viewport(), &event);
    };
    dataSet->SetRecNo(4);
    // The steps build on one another from record 4: 240 leads to 2, -120 to 3, the first 60 is
    // half a notch and stays at 3, and the second completes it and leads to 2. The grid therefore
    // has to carry the remainder from one event to the next.
    const std::vector<std::pair<std::vector<int>, qint64>> moves = {{{240}, 2}, {{-120}, 3}, {{60}, 3}, {{60}, 2}};
    for (const auto &[deltas, recNo] : moves) {
        for (const int delta : deltas)
            wheel(delta);
        EXPECT_EQ(dataSet->RecNo(), recNo);
        EXPECT_EQ(grid.currentIndex().row(), recNo);
    }
}

TEST_F(DataGridTest, OddRowsGetTheWindowColourShaded)
{
    // A light colour has the low four bits of each part cleared, a dark one has them set: 0xFF
    // becomes 0xF0, 0x41 becomes 0x4F. The third colour is light but its low bits are clear
    // already, so it comes out unchanged. The last is dark despite its red of 0x90, as its blue is
    // just 0x20.
    const std::vector<std::pair<QColor, QColor>> cases = {
        {QColor(0xFF, 0xFF, 0xFF), QColor(0xF0, 0xF0, 0xF0)},
        {QColor(0, 0, 0), QColor(0x0F, 0x0F, 0x0F)},
        {QColor(0x20, 0x40, 0x90), QColor(0x20, 0x40, 0x90)}, // blue from 0x80 counts as light
        {QColor(0x90, 0x41, 0x20), QColor(0x9F, 0x4F, 0x2F)},
    };
    for (const auto &[window, shade] : cases)
        EXPECT_EQ(TDataGridModel::RowShade(window), shade) << window.name().toStdString();

    Exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY); INSERT INTO t VALUES (1), (2)"));
    auto dataSet = Open(QStringLiteral("SELECT * FROM t ORDER BY id"));
    Show(*dataSet);
    grid.GridModel()->Look.RowBGColorEnabled = true;
    // Rows count from 0, so the second record is the odd one. The check of the first row also pins
    // the white window colour from which the 0xF0 of the next line follows.
    EXPECT_EQ(grid.GridModel()->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
    EXPECT_EQ(grid.GridModel()->index(1, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(0xF0, 0xF0, 0xF0));
}

TEST_F(DataGridTest, TitlesOfSortKeysCarryAMark)
{
    Exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, a INT, b INT); INSERT INTO t VALUES (1, 2, 3)"));
    auto dataSet = Open(QStringLiteral("SELECT * FROM t"));
    Show(*dataSet);
    dataSet->Sort({{dataSet->FindField(u"b"_s), false}, {dataSet->FindField(u"id"_s), true}});
    QStringList marked;
    // The titles are gathered in column order, which is why id comes before b below although b is
    // the first sort key. Column a takes no part in the sort and must have no icon.
    for (int column = 0; column < 3; ++column)
        if (!grid.GridModel()->headerData(column, Qt::Horizontal, Qt::DecorationRole).value<QIcon>().isNull())
            marked << grid.GridModel()->headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(marked, QStringList({u"id"_s, u"b"_s}));
}

TEST_F(DataGridTest, EditedCellReachesTheServerWhenTheRowChanges)
{
    Exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(10)); INSERT INTO t VALUES (1, 'a'), (2, 'b')"));
    auto dataSet = Open(QStringLiteral("SELECT * FROM t ORDER BY id"));
    Show(*dataSet);
    grid.setFocus();
    grid.setCurrentIndex(grid.GridModel()->index(0, 1));
    grid.edit(grid.currentIndex());
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText(u"new"_s);
    // The key goes to the editor, not the grid. It has to take over the text, move to the next
    // record and, by leaving the row, post it; the test makes no post of its own.
    QTest::keyClick(editor, Qt::Key_Down);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
    EXPECT_EQ(dataSet->RecNo(), 1);
    EXPECT_EQ(ServerRows(QStringLiteral("SELECT * FROM t ORDER BY id")), QStringList({u"1|new"_s, u"2|b"_s}));
}

TEST_F(DataGridTest, RefusedTextAndFailedPostKeepWhatWasTyped)
{
    // The INT column provokes a refusal before anything is posted, the unique v one by the server.
    Exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(10) UNIQUE, n INT);"
                        "INSERT INTO t VALUES (1, 'a', 1), (2, 'b', 2)"));
    auto dataSet = Open(QStringLiteral("SELECT * FROM t ORDER BY id"));
    Show(*dataSet);
    grid.setFocus();

    // A text the INT column refuses: one message, the editor stays with it.
    grid.setCurrentIndex(grid.GridModel()->index(0, 2));
    grid.edit(grid.currentIndex());
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText(u"abc"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(grid.EditorOpen());
    EXPECT_EQ(editor->text(), u"abc"_s);
    // Gives up the refused text and returns the data set to browsing, so that the second half
    // starts without a pending edit.
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(dataSet->State(), dsBrowse);

    // A post the server refuses: the row stays current, in edit, with the typed value.
    boxes.texts.clear();
    grid.setCurrentIndex(grid.GridModel()->index(0, 1));
    grid.edit(grid.currentIndex());
    editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText(u"b"_s);
    // Leaving row 0 triggers its post, and the 'b' typed there collides with the row below. The
    // move itself must then be undone, as the next checks show.
    grid.setCurrentIndex(grid.GridModel()->index(1, 1));
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts.front().contains(u"Duplicate"_s)) << boxes.texts.front().toStdString();
    EXPECT_EQ(grid.currentIndex().row(), 0);
    EXPECT_EQ(dataSet->RecNo(), 0);
    EXPECT_EQ(dataSet->State(), dsEdit);
    EXPECT_EQ(grid.GridModel()->index(0, 1).data().toString(), u"b"_s);
    // The server still has the old value while the grid shows 'b' in both rows: the typed text
    // lives on in the unposted edit alone.
    EXPECT_EQ(ServerRows(QStringLiteral("SELECT v FROM t ORDER BY id")), QStringList({u"a"_s, u"b"_s}));
}

} // namespace

namespace {

// A main window's action as the grid meets it: by its name.
std::unique_ptr<TMainAction> NamedAction(const char *name) { return std::make_unique<TMainAction>(QString::fromLatin1(name)); }

} // namespace

TEST_F(DataGridTest, EditActionsChangeTheSelectedCell)
{
    Exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(10) NULL, w VARCHAR(10) NULL);"
                        "INSERT INTO t VALUES (1, 'one', 'x'), (2, 'two', 'y')"));
    auto dataSet = Open(QStringLiteral("SELECT * FROM t ORDER BY id"));
    Show(*dataSet);
    grid.setFocus();
    // The grid recognises the actions by these names, so they have to match exactly.
    const auto cut = NamedAction("aECut"), del = NamedAction("aEDelete"), paste = NamedAction("aEPaste");

    // Cut copies the cell and clears it to NULL; Delete clears; both reach the server with the row.
    grid.setCurrentIndex(grid.GridModel()->index(0, 1));
    EXPECT_TRUE(grid.ExecuteAction(cut.get()));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"one"_s);
    grid.setCurrentIndex(grid.GridModel()->index(0, 2));
    // The result says whether the grid takes charge of the action; whether it can be used is the
    // action's enabled state. On a cell that is NULL already the first stays true while the second
    // turns false.
    EXPECT_TRUE(grid.UpdateAction(del.get()));
    EXPECT_TRUE(del->isEnabled());
    EXPECT_TRUE(grid.ExecuteAction(del.get()));
    EXPECT_TRUE(grid.UpdateAction(del.get()));
    EXPECT_FALSE(del->isEnabled()); // NULL already
    // Both cells were cleared in the same row, and moving to the other record posts them together.
    // Read before this step, the server could still show the old values.
    grid.setCurrentIndex(grid.GridModel()->index(1, 2));
    EXPECT_EQ(ServerRows(QStringLiteral("SELECT * FROM t ORDER BY id")), QStringList({u"1|<null>|<null>"_s, u"2|two|y"_s}));

    // Plain text is pasted into the cell's editor, the text replacing the value once posted.
    QGuiApplication::clipboard()->setText(u"new"_s);
    grid.setCurrentIndex(grid.GridModel()->index(1, 1));
    EXPECT_TRUE(grid.ExecuteAction(paste.get()));
    ASSERT_TRUE(grid.EditorOpen());
    // Pasting leaves the editor open with the text in it, so the value has to be posted before the
    // server is asked.
    EXPECT_TRUE(grid.PostEdit());
    EXPECT_EQ(ServerRows(QStringLiteral("SELECT v FROM t WHERE id = 2")), QStringList({u"new"_s}));

    // A result that cannot change leaves paste to other controls.
    auto fixed = Open(QStringLiteral("SELECT 1 + 1 AS n"));
    Show(*fixed);
    // The clipboard still holds "new", so the refusal comes from the data set, whose computed
    // column has no table to write to, and not from a lack of text.
    EXPECT_FALSE(grid.ExecuteAction(paste.get()));
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
}

TEST_F(DataGridTest, FindBorrowsTheDialogAndSearchesTheSelectedColumn)
{
    Exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(10), b BLOB);"
                        "INSERT INTO t VALUES (1, 'Apple', ''), (2, 'pear', ''), (3, 'apricot', ''), (4, 'plum', '')"));
    auto dataSet = Open(QStringLiteral("SELECT * FROM t ORDER BY id"));
    Show(*dataSet);
    grid.setFocus();
    TFindDialog dialog;
    int ownerFinds = 0;
    // Stands for the handler of the dialog's owner. The grid replaces it while it borrows the
    // dialog, and the counter tells whether a search reached the wrong one.
    dialog.OnFind = [&](TFindDialog &) { ++ownerFinds; };
    const auto find = NamedAction("aSSearchFind"), next = NamedAction("aSSearchNext"), replace = NamedAction("aSSearchReplace");
    find->Dialog = &dialog;
    // Find next has no dialog of its own here and reaches the search text through the find action.
    next->SearchFind = find.get();
    QStringList notFound;
    grid.OnSearchNotFound = [&](TFindDialog &, const QString &text) { notFound << text; };

    // Enabling: a blob column cannot be searched, replace never, next only with a text.
    grid.setCurrentIndex(grid.GridModel()->index(0, 2));
    ASSERT_TRUE(grid.UpdateAction(find.get()));
    EXPECT_FALSE(find->isEnabled());
    grid.setCurrentIndex(grid.GridModel()->index(0, 1));
    ASSERT_TRUE(grid.UpdateAction(find.get()));
    EXPECT_TRUE(find->isEnabled());
    ASSERT_TRUE(grid.UpdateAction(replace.get()));
    EXPECT_FALSE(replace->isEnabled());
    ASSERT_TRUE(grid.UpdateAction(next.get()));
    EXPECT_FALSE(next->isEnabled());

    // Find shows the dialog with the grid's handlers; hits from the first record, case-insensitive.
    EXPECT_TRUE(grid.ExecuteAction(find.get()));
    EXPECT_TRUE(dialog.isVisible());
    dialog.SetFindText(u"ap"_s);
    // Called directly in place of a click on the button. At this point it must be the grid's
    // handler, otherwise the record would not move and the owner's counter would rise.
    dialog.OnFind(dialog);
    EXPECT_EQ(dataSet->RecNo(), 0);
    EXPECT_EQ(grid.currentIndex().row(), 0);
    EXPECT_TRUE(grid.ExecuteAction(next.get()));
    EXPECT_EQ(dataSet->RecNo(), 2);
    EXPECT_TRUE(grid.ExecuteAction(next.get()));
    // 'apricot' in record 2 is the last hit. The search does not wrap round to 'Apple': the record
    // stays and the miss is reported once.
    EXPECT_EQ(dataSet->RecNo(), 2);
    EXPECT_EQ(notFound, QStringList({u"ap"_s}));
    // Match case finds only the exact prefix.
    dialog.SetOptions(frDown | frMatchCase);
    dataSet->First();
    dialog.SetFindText(u"ap"_s);
    grid.ExecuteAction(find.get());
    dialog.OnFind(dialog);
    // Started from record 0 again, where 'Apple' no longer matches because of its capital.
    EXPECT_EQ(dataSet->RecNo(), 2);

    // Closing gives the dialog back to its owner.
    dialog.close();
    ASSERT_TRUE(dialog.OnFind);
    dialog.OnFind(dialog);
    // Exactly one, from the call just made: none of the searches during the loan reached the
    // owner.
    EXPECT_EQ(ownerFinds, 1);
}

TEST_F(DataGridTest, ScrollBarLineStepsMoveOneRecord)
{
    // 200 rows are far more than the 400 pixel high grid can show, so the bar has a range to
    // scroll.
    Exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY); INSERT INTO t SELECT seq FROM seq_1_to_200"));
    auto dataSet = Open(QStringLiteral("SELECT * FROM t ORDER BY id"));
    Show(*dataSet);
    grid.setCurrentIndex(grid.GridModel()->index(0, 0));
    QScrollBar *bar = grid.verticalScrollBar();
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(dataSet->RecNo(), 2);
    // Record 2 is still in view, so two line steps move the current record and leave the view
    // where it was.
    EXPECT_EQ(bar->value(), 0);
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(dataSet->RecNo(), 1);
    // A page step scrolls as ever.
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_GT(bar->value(), 0);
}
