// Completion in the SQL editor against the test server: the names offered at the caret for
// qualified and plain words, none inside strings, comments and user variables or for a word
// typed out, none asked from the server while a statement runs; and the window's box.

#include "access/MySQLMonitor.h"
#include "app/panes/EditorPane.h"
#include "app/editor/MainHighlighter.h"
#include "app/panes/NavigatorPane.h"
#include "app/base/ObjectKinds.h"
#include "app/editor/SQLCompletion.h"
#include "app/editor/SQLMemo.h"
#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Databases.h"
#include "model/Tables.h"
#include "settings/PreferenceSections.h"
#include "settings/Preferences.h"
#include "tests/app/ClientFixture.h"
#include "tests/model/TableFixture.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace Qt::StringLiterals;

class SQLCompletionTest : public test::TableFixture {
protected:
    void SetUp() override
    {
        TableFixture::SetUp();
        Run(u"CREATE TABLE customers (id INT PRIMARY KEY, name VARCHAR(20))"_s);
        Run(u"CREATE TABLE orders (id INT PRIMARY KEY, customer INT, note VARCHAR(20), KEY by_customer (customer), "
            "CONSTRAINT fk_customer FOREIGN KEY (customer) REFERENCES customers (id))"_s);
        Run(u"CREATE VIEW v_orders AS SELECT id FROM orders"_s);
        memo.setLexer(&highlighter);
    }

    // The items at the "|" of text.
    QStringList Complete(QString text, const QString &selected = {}, const QString &lastTable = {},
                         bool cachedOnly = false)
    {
        text.replace(u"<db>"_s, db.Name());
        const qsizetype caret = text.indexOf(u'|');
        text.remove(caret, 1);
        memo.setText(text);
        const int bytes = int(QStringView(text).left(caret).toUtf8().size());
        memo.SendScintilla(QsciScintillaBase::SCI_SETSEL, bytes, long(bytes));
        TSQLCompletionContext context = SQLCompletionContext(memo);
        context.SelectedDatabase = selected == u"<db>"_s ? db.Name() : selected;
        context.LastTable = lastTable;
        context.CachedOnly = cachedOnly;
        return SQLCompletionItems(connection.get(), context).Items;
    }

    TMainHighlighter highlighter;
    TSQLMemo memo;
};

TEST_F(SQLCompletionTest, OffersWhatTheWordBeforeTheCaretCanName)
{
    const QStringList tables{u"customers"_s, u"orders"_s, u"v_orders"_s};
    const QStringList ordersParts{u"by_customer"_s, u"customer"_s, u"fk_customer"_s, u"id"_s, u"note"_s};
    const struct {
        const char16_t *text, *selected, *lastTable;
        QStringList items;
    } cases[] = {
        // A database's tables and views; a table's named keys, fields and foreign keys.
        {u"SELECT * FROM <db>.|", u"", u"", tables},
        {u"SELECT <db>.orders.|", u"", u"", ordersParts},
        {u"SELECT <db>.orders.c|", u"", u"", {u"customer"_s}},
        {u"SELECT `<db>`.`ord|", u"", u"", {u"orders"_s}},
        // Beyond the window's first text lines, after a character of four UTF-8 bytes.
        {u"-- 😀\nSELECT '😀', <db>.v|", u"", u"", {u"v_orders"_s}},
        // A table named alone is looked up in the navigator's database.
        {u"SELECT orders.n|", u"<db>", u"", {u"note"_s}},
        // Plain words: keywords, the navigator's database's names, the last table's fields.
        {u"SELECT cust|", u"<db>", u"orders", {u"customer"_s, u"customers"_s}},
        {u"sel|", u"", u"", {u"SELECT"_s}},
        {u"SELECT JSON_VAL|", u"", u"", {u"JSON_VALID"_s, u"JSON_VALUE"_s}},
        {u"SELECT ROW_NU|", u"", u"", {u"ROW_NUMBER"_s}},
        // Nothing inside strings, comments and user variables.
        {u"SELECT 'ord|", u"<db>", u"", {}},
        {u"SELECT \"<db>.|", u"", u"", {}},
        {u"# ord|", u"<db>", u"", {}},
        {u"-- ord|", u"<db>", u"", {}},
        {u"SELECT 1 /* ord|", u"<db>", u"", {}},
        {u"SELECT @ord|", u"<db>", u"", {}},
        // A word typed out offers nothing, in any case.
        {u"SELECT * FROM orders|", u"<db>", u"", {}},
        {u"SELECT * FROM ORDERS|", u"<db>", u"", {}},
        {u"|", u"<db>", u"", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(Complete(QString::fromUtf16(c.text), QString::fromUtf16(c.selected),
                           QString::fromUtf16(c.lastTable)),
                  c.items);
    }
}

TEST_F(SQLCompletionTest, LooksAtMostSixtyFourKiBBeforeTheCaret)
{
    // A long first line is left out whole; inside one long line the text starts at a whole
    // character (two UTF-8 bytes each here, the window's start falling inside one).
    const struct {
        QString head, tail;
        bool fromLineStart;
    } cases[] = {
        {u"-- "_s + QString(50000, u'\u00e4') + u"\n"_s, u"SELECT %1."_s.arg(db.Name()), true},
        {u"SELECT CONCAT('"_s + QString(40001, u'\u00e4'), u"'), %1."_s.arg(db.Name()), false},
    };
    for (const auto &c : cases) {
        memo.setText(c.head + c.tail);
        memo.SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
        const TSQLCompletionContext context = SQLCompletionContext(memo);
        SCOPED_TRACE(c.fromLineStart);
        EXPECT_LE(context.Text.toUtf8().size(), SQLCompletionWindow);
        EXPECT_TRUE((c.head + c.tail).endsWith(context.Text));
        EXPECT_EQ(context.Text == c.tail, c.fromLineStart);
        EXPECT_EQ(SQLCompletionItems(connection.get(), context).Items,
                  (QStringList{u"customers"_s, u"orders"_s, u"v_orders"_s}));
    }
}

TEST_F(SQLCompletionTest, WhileAStatementRunsOnlyWhatIsLoadedIsOffered)
{
    // Nothing of the test's database is loaded yet: nothing to offer, nothing asked.
    const QString sent = connection->Monitor->CacheText();
    EXPECT_EQ(Complete(u"SELECT * FROM <db>.|"_s, {}, {}, true), QStringList());
    EXPECT_EQ(Complete(u"SELECT cust|"_s, u"<db>"_s, u"orders"_s, true), QStringList());
    EXPECT_EQ(connection->Monitor->CacheText(), sent);

    // Once the lists and the table are read, the same answers come from them alone.
    EXPECT_EQ(Complete(u"SELECT cust|"_s, u"<db>"_s, u"orders"_s), (QStringList{u"customer"_s, u"customers"_s}));
    const QString loaded = connection->Monitor->CacheText();
    EXPECT_EQ(Complete(u"SELECT cust|"_s, u"<db>"_s, u"orders"_s, true), (QStringList{u"customer"_s, u"customers"_s}));
    EXPECT_EQ(Complete(u"SELECT <db>.orders.n|"_s, {}, {}, true), QStringList{u"note"_s});
    EXPECT_EQ(connection->Monitor->CacheText(), loaded);
}

// The box of a client window's editor.
class SQLCompletionBoxTest : public test::ClientFixture {
protected:
    TSQLMemo *OpenEditor()
    {
        side_.Query(u"CREATE TABLE `%1`.customers (id INT PRIMARY KEY, note VARCHAR(20))"_s.arg(database_.Name()));
        main_->Preferences().Editor->CodeCompletitionTime = 50;
        client_ = Open(AddSession(u"Completion"_s));
        if (!client_)
            return nullptr;
        QApplication::setActiveWindow(main_.get());
        Activate(client_);
        client_->Navigator()->SelectNode(kind::Database, database_.Name());
        client_->SetView(vwSQLEditor);
        auto *editor = Child<TSQLMemo>(client_, u"FQuery"_s);
        editor->setFocus();
        QCoreApplication::processEvents();
        return editor;
    }

    test::TestDatabase database_;
    test::SideConnection side_;
    TWClient *client_ = nullptr;
};

TEST_F(SQLCompletionBoxTest, OpensAfterTheDelayAndCompletesWithEnter)
{
    TSQLMemo *editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->hasFocus());
    QTest::keyClicks(editor, u"SELECT * FROM cus"_s);
    EXPECT_FALSE(editor->isListActive());
    ASSERT_TRUE(test::Eventually(3000, [editor] { return editor->isListActive(); }));
    // The box follows the word as it grows and replaces what was typed.
    QTest::keyClicks(editor, u"t"_s);
    QCoreApplication::processEvents();
    ASSERT_TRUE(editor->isListActive());
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(editor->text(), u"SELECT * FROM customers"_s);
    EXPECT_FALSE(editor->isListActive());

    // Ctrl+Space opens it at once, here with the table's fields behind "customers.".
    QTest::keyClicks(editor, u" WHERE customers.n"_s);
    editor->cancelList();
    QTest::keyClick(editor, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(editor->isListActive());
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(editor->text(), u"SELECT * FROM customers WHERE customers.note"_s);
}

TEST_F(SQLCompletionBoxTest, AWordOutsideEveryScreenOpensNoBoxAndLeavesTheEditorStanding)
{
    TSQLMemo *editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    // The window pushed past the screen's right edge, the word still in the editor's view.
    const QRect screen = main_->screen()->geometry();
    main_->move(screen.right() - 200, screen.top());
    QCoreApplication::processEvents();
    QTest::keyClicks(editor, u"SELECT * FROM                                    cus"_s);
    editor->cancelList();
    QTest::keyClick(editor, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_FALSE(editor->isListActive());

    // Back on the screen, the same keys open it.
    main_->move(screen.topLeft());
    QCoreApplication::processEvents();
    QTest::keyClick(editor, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_TRUE(editor->isListActive());
}

TEST_F(SQLCompletionBoxTest, OnlyATypedNameCharacterOpensTheBox)
{
    TSQLMemo *editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    const struct {
        const char16_t *text;
        bool typed; // else pasted
        bool opens;
    } cases[] = {
        {u"SELECT * FROM CUS", true, true},
        {u"SELECT * FROM customers.", true, true},
        {u"SELECT * FROM cus", false, false},
        // Everything would match an empty word: a blank or a bracket calls the opening off.
        {u"SELECT ", true, false},
        {u"SELECT cus(", true, false},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString() + (c.typed ? " typed" : " pasted"));
        editor->setText(QString());
        if (c.typed) {
            QTest::keyClicks(editor, text);
        } else {
            editor->insert(text);
            editor->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
        }
        QTest::qWait(300);
        EXPECT_EQ(editor->isListActive(), c.opens);
        editor->cancelList();
    }
}

TEST_F(SQLCompletionBoxTest, DuringARunCompletionAsksNothingAndTheRunGoesOn)
{
    TSQLMemo *editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    TCConnection *connection = client_->Connection();
    TCBaseTable *table = connection->DatabaseByName(database_.Name())->BaseTableByName(u"customers"_s);
    ASSERT_NE(table, nullptr);
    ASSERT_FALSE(table->Parsed);
    editor->setText(u"SELECT * FROM %1.customers.n"_s.arg(database_.Name()));
    editor->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);

    bool executing = false, shown = true;
    QTimer::singleShot(300, client_, [&] {
        executing = connection->GetExecuting();
        client_->SQLEditor()->FQueryCompletionExecute();
        shown = editor->isListActive();
    });
    EXPECT_TRUE(connection->ExecuteSQL(u"SELECT SLEEP(1)"_s));
    EXPECT_TRUE(executing);
    EXPECT_FALSE(shown);
    EXPECT_FALSE(table->Parsed);

    // Idle again, the same request reads the table and offers its field.
    client_->SQLEditor()->FQueryCompletionExecute();
    EXPECT_TRUE(editor->isListActive());
}

TEST_F(SQLCompletionBoxTest, WithCompletionOffNoListIsEverShown)
{
    TSQLMemo *editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    main_->Preferences().Editor->CodeCompletition = false;
    QTest::keyClicks(editor, u"SELECT * FROM ord"_s);
    QTest::keyClick(editor, Qt::Key_Space, Qt::ControlModifier);
    QTest::qWait(300);
    EXPECT_FALSE(editor->isListActive());
    EXPECT_EQ(editor->text(), u"SELECT * FROM ord"_s);
}

} // namespace
} // namespace vx
