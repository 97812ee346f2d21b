// The blob pane of a client window against the test server: which tabs a value shows, and
// edits in the text and hex editors written back exactly (checked on a side connection).

#include "app/grid/BlobPane.h"
#include "access/MySQLTable.h"
#include "app/grid/DBMySQLGrid.h"
#include "app/grid/HexView.h"
#include "app/base/ExportDialog.h"
#include "app/base/ImportDialog.h"
#include "app/base/ObjectKinds.h"
#include "app/panes/DataBrowserPane.h"
#include "app/panes/NavigatorPane.h"
#include "settings/forms/Dialogs_Ext.h"
#include "settings/forms/UIFunctions.h"
#include "tests/app/ClientFixture.h"
#include "tests/support/HookGuards.h"
#include "tools/dialogs/DExport.h"
#include "tools/dialogs/DImport.h"

#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QWindow>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTextCursor>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace Qt::StringLiterals;

QByteArray Picture(const char *format)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

quint32 Crc32(QByteArrayView bytes)
{
    quint32 crc = 0xFFFFFFFF;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

// A PNG whose header claims 100000 x 100000 pixels (its check sum right).
QByteArray HugePNG()
{
    QByteArray png = Picture("PNG");
    const auto put = [&png](int at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            png[at + i] = char(value >> (24 - 8 * i));
    };
    put(16, 100000);
    put(20, 100000);
    put(29, Crc32(QByteArrayView(png).sliced(12, 17)));
    return png;
}

QString Hex(const QByteArray &bytes)
{
    return bytes.isNull() ? u"NULL"_s : bytes.isEmpty() ? u"''"_s : u"0x"_s + QString::fromLatin1(bytes.toHex());
}

class BlobPaneTest : public test::ClientFixture {
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        db_ = database_.Name();
        side_.Query(u"CREATE TABLE `%1`.t (id INT PRIMARY KEY, b LONGBLOB NULL, x LONGTEXT NULL, bits BIT(12) NULL, "
                    "g GEOMETRY NULL, c TEXT CHARACTER SET cp1251 NULL) ENGINE=InnoDB"_s.arg(db_));
    }

    void Insert(int id, const QByteArray &blob, const QString &text = {}, const QString &more = u"NULL, NULL, NULL"_s)
    {
        const QByteArray utf8 = text.toUtf8();
        side_.Query(u"INSERT INTO `%1`.t VALUES (%2, %3, %4, %5)"_s.arg(db_).arg(id).arg(Hex(blob)).arg(
            text.isNull() ? u"NULL"_s : u"CONVERT(%1 USING utf8mb4)"_s.arg(Hex(utf8.isNull() ? QByteArray("") : utf8)), more));
    }

    QString Stored(const QString &column, int id)
    {
        return side_.Value(u"SELECT HEX(%1) FROM `%2`.t WHERE id = %3"_s.arg(column, db_).arg(id));
    }

    void TearDown() override
    {
        if (auto *save = dynamic_cast<TDExport *>(ExportDialog()))
            save->OnSaveDialog = nullptr;
        if (auto *load = dynamic_cast<TDImport *>(ImportDialog()))
            load->OnOpenDialog = nullptr;
        ClientFixture::TearDown();
    }

    // The file dialogs of copy to and paste from a file answer chosen_ (empty: cancelled).
    bool AnswerFileDialogs()
    {
        auto *save = dynamic_cast<TDExport *>(ExportDialog());
        auto *load = dynamic_cast<TDImport *>(ImportDialog());
        if (!save || !load)
            return false;
        save->OnSaveDialog = [this](TSaveDialog_Ext &dialog) {
            dialog.FileName = chosen_;
            return !chosen_.isEmpty();
        };
        load->OnOpenDialog = [this](TOpenDialog_Ext &dialog) {
            dialog.FileName = chosen_;
            return !chosen_.isEmpty();
        };
        return true;
    }

    TWClient *Browse()
    {
        TSSession *session = AddSession(u"Blobs"_s);
        client_ = Open(session);
        if (!client_)
            return nullptr;
        QApplication::setActiveWindow(main_.get());
        Activate(client_);
        client_->Navigator()->SelectNode(kind::Table, db_, u"t"_s);
        client_->SetView(vwDataBrowser);
        QCoreApplication::processEvents();
        Child<QCheckBox>(client_, u"FLimitEnabled"_s)->setChecked(false);
        client_->DataBrowser()->FLimitApplyClick();
        grid_ = client_->DataBrowser()->Grid();
        pane_ = client_->DataBrowser()->BlobPane();
        return client_;
    }

    // A click on the cell, and the column check that follows it.
    void Click(int row, int column)
    {
        const QModelIndex index = grid_->model()->index(row, column);
        grid_->scrollTo(index);
        QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, grid_->visualRect(index).center());
        QTest::qWait(1);
        QCoreApplication::processEvents();
    }

    // The visible tabs as letters (T, R, X, I, H) and the active one behind a slash.
    QString Tabs() const
    {
        const char *letters = "TRXIH";
        QString visible;
        for (int tab = 0; tab < 5; ++tab)
            if (pane_->TabVisible(TBlobPane::TTab(tab)))
                visible += QChar::fromLatin1(letters[tab]);
        return visible + u'/' + QChar::fromLatin1(letters[pane_->ActiveTab()]);
    }

    // Posts the record as moving to another row does.
    void PostByMoving(int toRow)
    {
        grid_->setFocus();
        Click(toRow, 0);
    }

    test::SideConnection side_;
    test::TestDatabase database_;
    QString db_;
    TWClient *client_ = nullptr;
    QString chosen_;
    TDBMySQLGrid *grid_ = nullptr;
    TBlobPane *pane_ = nullptr;
};

TEST_F(BlobPaneTest, TheValueChoosesTheTabs)
{
    QByteArray random(64, 0);
    for (char &c : random)
        c = char(QRandomGenerator::global()->bounded(256));
    random[1] = 'x'; // never a picture's signature
    QByteArray broken = Picture("PNG");
    broken.truncate(40);
    broken += QByteArray(20, '\x7f');
    Insert(1, Picture("PNG"), u"line one\nline two"_s, u"b'101010101010', ST_GeomFromText('POINT(1 2)'), NULL"_s);
    Insert(2, Picture("JPEG"), u"line one\r\nline two"_s);
    // Qt writes no GIF: one white pixel.
    const QByteArray gif = QByteArray::fromHex("47494638396101000100800000ffffff00000021f90401000000002c00000000010001000002024401003b");
    Insert(3, gif, uR"({\rtf1\ansi {\b bold} text})"_s);
    Insert(4, broken, u"  <?xml version=\"1.0\"?><r a=\"1\"/>"_s);
    Insert(5, HugePNG());
    Insert(6, random);
    Insert(7, QByteArray());
    ASSERT_NE(Browse(), nullptr);
    ASSERT_EQ(grid_->DataSet()->RecordCount(), 7);
    struct Case {
        int row, column;
        QString tabs;
        bool picture = false;
    };
    const Case cases[] = {
        {0, 1, u"IH/I"_s, true},  // PNG
        {1, 1, u"IH/I"_s, true},  // JFIF
        {2, 1, u"IH/I"_s, true},  // GIF
        {3, 1, u"TH/H"_s},        // a PNG signature with a broken body
        {4, 1, u"TH/H"_s},        // a header of 100000 x 100000 pixels
        {5, 1, u"TH/T"_s},        // random bytes
        {6, 1, u"TH/T"_s},        // NULL
        {0, 2, u"TH/T"_s},        // LF text
        {1, 2, u"TH/T"_s},        // CR LF text
        {2, 2, u"TRH/T"_s},       // rich text
        {3, 2, u"TXH/T"_s},       // blanks, then "<?xml"
        {0, 3, u"H/H"_s},         // BIT(12)
        {0, 4, u"H/H"_s},         // POINT
    };
    for (const Case &c : cases) {
        Click(c.row, 0); // a column of no blob kind hides the pane
        EXPECT_TRUE(client_->findChild<QWidget *>(u"PBlob"_s)->isHidden());
        Click(c.row, c.column);
        EXPECT_FALSE(client_->findChild<QWidget *>(u"PBlob"_s)->isHidden()) << c.row << ',' << c.column;
        EXPECT_EQ(Tabs(), c.tabs) << c.row << ',' << c.column;
        EXPECT_EQ(!pane_->Picture().isNull(), c.picture) << c.row << ',' << c.column;
    }

    // The hex view shows the stored bytes; a broken picture never leaves the previous one.
    Click(5, 1);
    pane_->Tabs()->tabBar()->setCurrentIndex(TBlobPane::tsHex);
    EXPECT_EQ(pane_->HexEditor()->Data(), random);
    Click(0, 0);
    Click(0, 1);
    ASSERT_FALSE(pane_->Picture().isNull());
    Click(3, 1);
    EXPECT_TRUE(pane_->Picture().isNull());
    EXPECT_TRUE(pane_->ImageView()->pixmap().isNull());
    EXPECT_EQ(pane_->ActiveTab(), TBlobPane::tsHex);

    // From the RTF tab to a value without a picture: the bytes show.
    Click(2, 2);
    pane_->Tabs()->tabBar()->setCurrentIndex(TBlobPane::tsRTF);
    EXPECT_EQ(pane_->RTFView()->toPlainText(), u"bold text"_s);
    Click(0, 2);
    EXPECT_EQ(Tabs(), u"TH/H"_s);
}

TEST_F(BlobPaneTest, EditsAreWrittenBackExactly)
{
    Insert(1, QByteArray::fromHex("00112233"), u"one\ntwo"_s, u"NULL, NULL, CONVERT(0x41 USING cp1251)"_s);
    Insert(2, QByteArray("\x01"), u"one\r\ntwo"_s);
    Insert(3, QByteArray("\x02"), u"keep"_s);
    side_.Query(u"UPDATE `%1`.t SET c = CONVERT(CONVERT(0xd09fd180d0b8d0b2d0b5d182 USING utf8mb4) USING cp1251) WHERE id = 2"_s.arg(db_));
    ASSERT_NE(Browse(), nullptr);

    // Text with bare LF stays LF, CR LF stays CR LF.
    for (int row : {0, 1}) {
        Click(row, 2);
        QTest::mouseDClick(grid_->viewport(), Qt::LeftButton, {}, grid_->visualRect(grid_->model()->index(row, 2)).center());
        QCoreApplication::processEvents();
        ASSERT_TRUE(pane_->TextEditor()->hasFocus());
        QTest::keyClicks(pane_->TextEditor(), u"!"_s);
        PostByMoving(2);
    }
    EXPECT_EQ(Stored(u"x"_s, 1), QString::fromLatin1(QByteArray("one\ntwo!").toHex().toUpper()));
    EXPECT_EQ(Stored(u"x"_s, 2), QString::fromLatin1(QByteArray("one\r\ntwo!").toHex().toUpper()));

    // A cp1251 column shows its text and stores it in cp1251.
    Click(1, 5);
    EXPECT_EQ(pane_->TextEditor()->toPlainText(), u"Привет"_s);
    QTest::mouseDClick(grid_->viewport(), Qt::LeftButton, {}, grid_->visualRect(grid_->model()->index(1, 5)).center());
    QKeyEvent letter(QEvent::KeyPress, 0, Qt::NoModifier, u"Ж"_s);
    QApplication::sendEvent(pane_->TextEditor(), &letter);
    PostByMoving(2);
    EXPECT_EQ(Stored(u"c"_s, 2), u"CFF0E8E2E5F2C6"_s);

    // Keys typed on the cell reach the text as typed; Esc drops them.
    Click(2, 2);
    QTest::keyClicks(grid_, u"a."_s);
    EXPECT_EQ(pane_->TextEditor()->toPlainText(), u"a."_s);
    PostByMoving(0);
    EXPECT_EQ(Stored(u"x"_s, 3), u"612E"_s);
    Click(2, 2);
    QTest::keyClicks(grid_, u"zz"_s);
    QTest::keyClick(pane_->TextEditor(), Qt::Key_Escape);
    EXPECT_EQ(grid_->DataSet()->State(), dsBrowse);
    EXPECT_EQ(pane_->TextEditor()->toPlainText(), u"a."_s);
    PostByMoving(0);
    EXPECT_EQ(Stored(u"x"_s, 3), u"612E"_s);

    // A changed byte is stored exactly; a value only looked at is not written.
    Click(0, 1);
    pane_->Tabs()->tabBar()->setCurrentIndex(TBlobPane::tsHex);
    THexView *hex = pane_->HexEditor();
    hex->setFocus();
    hex->SetCaret(2);
    QTest::keyClicks(hex, u"ff"_s);
    PostByMoving(1);
    EXPECT_EQ(Stored(u"b"_s, 1), u"0011FF33"_s);
    Click(1, 2);
    pane_->TextEditor()->setFocus();
    PostByMoving(2);
    EXPECT_EQ(grid_->DataSet()->State(), dsBrowse);
    EXPECT_EQ(Stored(u"x"_s, 2), QString::fromLatin1(QByteArray("one\r\ntwo!").toHex().toUpper()));
}

// The text tab as a user reaches it: its menu on a right-click with the file items, the run
// key posting the record while the text or bytes are edited, Ins switching the insert mode.
TEST_F(BlobPaneTest, TheTextMenuTheRunKeyAndInsWorkInTheTextEditor)
{
    Insert(1, QByteArray::fromHex("0011"), u"hello world"_s);
    ASSERT_NE(Browse(), nullptr);
    QTemporaryDir dir;
    QString &chosen = chosen_;
    ASSERT_TRUE(AnswerFileDialogs());
    test::Boxes boxes;
    QPlainTextEdit *text = pane_->TextEditor();
    const auto openText = [&] {
        Click(0, 2);
        QTest::mouseDClick(grid_->viewport(), Qt::LeftButton, {}, grid_->visualRect(grid_->model()->index(0, 2)).center());
        QTest::qWait(10);
    };
    QAction *run = main_->Action(u"aDRun"_s), *post = main_->Action(u"aDPostRecord"_s);
    const QKeySequence runKey(Qt::Key_F9);

    // In the text the run key posts; back in the grid it is the grid's again.
    openText();
    ASSERT_TRUE(text->hasFocus());
    EXPECT_TRUE(post->shortcuts().contains(runKey));
    EXPECT_FALSE(run->shortcuts().contains(runKey));
    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(text, u"!"_s);
    QTest::keyClick(text, Qt::Key_F9);
    QTest::qWait(10);
    EXPECT_EQ(grid_->DataSet()->State(), dsBrowse);
    EXPECT_EQ(Stored(u"x"_s, 1), QString::fromLatin1(QByteArray("hello world!").toHex().toUpper()));

    // The bytes too.
    Click(0, 1);
    QTest::mouseClick(pane_->Tabs()->tabBar(), Qt::LeftButton, {}, pane_->Tabs()->tabBar()->tabRect(TBlobPane::tsHex).center());
    pane_->HexEditor()->setFocus();
    QTest::qWait(10);
    EXPECT_TRUE(post->shortcuts().contains(runKey));
    pane_->HexEditor()->SetCaret(1);
    QTest::keyClicks(pane_->HexEditor(), u"ee"_s);
    QTest::keyClick(pane_->HexEditor(), Qt::Key_F9);
    QTest::qWait(10);
    EXPECT_EQ(Stored(u"b"_s, 1), u"00EE"_s);

    // Ins switches the text between inserting and overwriting.
    openText();
    ASSERT_TRUE(text->hasFocus());
    EXPECT_FALSE(text->overwriteMode());
    QTest::keyClick(text, Qt::Key_Insert);
    EXPECT_TRUE(text->overwriteMode());
    QTest::keyClick(text, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(text, u"J"_s);
    EXPECT_EQ(text->toPlainText(), u"Jello world!"_s);
    QTest::keyClick(text, Qt::Key_Insert);
    EXPECT_FALSE(text->overwriteMode());

    // The menu on a right-click: the selection to a file, a file in place of the selection.
    QTextCursor cursor = text->textCursor();
    cursor.setPosition(6);
    cursor.setPosition(11, QTextCursor::KeepAnchor);
    text->setTextCursor(cursor);
    auto *menu = client_->findChild<QMenu *>(u"MText"_s);
    ASSERT_NE(menu, nullptr);
    const auto choose = [&](const char *name) {
        const QPoint at(5, 5);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, text->viewport()->mapToGlobal(at));
        QApplication::sendEvent(text->viewport(), &event);
        QTest::qWait(10);
        EXPECT_TRUE(menu->isVisible());
        QStringList shown;
        QAction *chosenItem = nullptr;
        for (QAction *item : menu->actions())
            if (item->isVisible() && !item->isSeparator()) {
                shown << item->objectName();
                if (item->objectName() == QLatin1String(name))
                    chosenItem = item;
            }
        EXPECT_NE(chosenItem, nullptr) << shown.join(u' ').toStdString();
        if (chosenItem)
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosenItem).center());
        QTest::qWait(10);
        return shown;
    };
    chosen = dir.filePath(u"part.txt"_s);
    const QStringList shown = choose("tmECopyTo");
    EXPECT_TRUE(shown.contains(u"tmECopyTo"_s) && shown.contains(u"tmEPasteFrom"_s))
        << shown.join(u' ').toStdString();
    QFile part(chosen);
    ASSERT_TRUE(part.open(QIODevice::ReadOnly));
    EXPECT_EQ(part.readAll(), "world");
    {
        QFile file(dir.filePath(u"in.txt"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("there");
    }
    chosen = dir.filePath(u"in.txt"_s);
    ASSERT_TRUE(text->hasFocus());
    choose("tmEPasteFrom");
    EXPECT_EQ(text->toPlainText(), u"Jello there!"_s);
    ASSERT_TRUE(text->hasFocus());
    QTest::keyClick(text, Qt::Key_F9);
    QTest::qWait(10);
    EXPECT_EQ(Stored(u"x"_s, 1), QString::fromLatin1(QByteArray("Jello there!").toHex().toUpper()));
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
}

// The text menu's Cut, Copy, Paste and Delete work on the text's selection, and show only
// while it allows them (a menu hides what is disabled).
TEST_F(BlobPaneTest, TheTextMenusEditItemsFollowTheSelection)
{
    Insert(1, QByteArray(), u"hello world"_s);
    ASSERT_NE(Browse(), nullptr);
    test::Boxes boxes;
    QPlainTextEdit *text = pane_->TextEditor();
    Click(0, 2);
    QTest::mouseDClick(grid_->viewport(), Qt::LeftButton, {}, grid_->visualRect(grid_->model()->index(0, 2)).center());
    ASSERT_TRUE(QTest::qWaitFor([text] { return text->hasFocus(); }, 2000));
    auto *menu = client_->findChild<QMenu *>(u"MText"_s);
    ASSERT_NE(menu, nullptr);
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->setText(u"paste "_s);

    // A right-click as the platform delivers it, onto the window: the menu's visible items.
    const auto rightClick = [&] {
        QTest::qWait(10);
        QWindow *window = text->window()->windowHandle();
        const QPoint at = text->viewport()->mapTo(text->window(), QPoint(text->viewport()->width() - 5, 5));
        QTest::mouseClick(window, Qt::RightButton, {}, at);
        QStringList shown;
        if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000))
            return shown;
        for (QAction *item : menu->actions())
            if (item->isVisible() && !item->isSeparator())
                shown << item->objectName();
        return shown;
    };
    const auto choose = [&](const char *name) {
        QAction *item = FindMenuItem(menu, QString::fromLatin1(name));
        ASSERT_TRUE(item && item->isVisible()) << name;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        ASSERT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }, 2000));
        QTest::qWait(10);
    };
    const auto select = [&](Qt::Key from, int left) {
        QTest::keyClick(text, from, Qt::ControlModifier);
        for (int i = 0; i < left; ++i)
            QTest::keyClick(text, from == Qt::Key_End ? Qt::Key_Left : Qt::Key_Right, Qt::ShiftModifier);
    };

    // No selection: only what needs none.
    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(rightClick(), (QStringList{u"tmEPaste"_s, u"tmECopyTo"_s, u"tmEPasteFrom"_s}));
    QTest::keyClick(menu, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }, 2000));

    // "hello" copied: the text stays.
    select(Qt::Key_Home, 5);
    EXPECT_EQ(rightClick(), (QStringList{u"tmECut"_s, u"tmECopy"_s, u"tmEPaste"_s, u"tmEDelete"_s, u"tmECopyTo"_s,
                                         u"tmEPasteFrom"_s}));
    choose("tmECopy");
    EXPECT_EQ(clipboard->text(), u"hello"_s);
    EXPECT_EQ(text->toPlainText(), u"hello world"_s);
    // "world" cut.
    select(Qt::Key_End, 5);
    rightClick();
    choose("tmECut");
    EXPECT_EQ(clipboard->text(), u"world"_s);
    EXPECT_EQ(text->toPlainText(), u"hello "_s);
    EXPECT_EQ(grid_->DataSet()->State(), dsEdit);
    // Pasted at the start, in place of nothing.
    QTest::keyClick(text, Qt::Key_Home, Qt::ControlModifier);
    rightClick();
    choose("tmEPaste");
    EXPECT_EQ(text->toPlainText(), u"worldhello "_s);
    // "world" deleted: the clipboard keeps what it had.
    clipboard->setText(u"kept"_s);
    select(Qt::Key_Home, 5);
    rightClick();
    choose("tmEDelete");
    EXPECT_EQ(text->toPlainText(), u"hello "_s);
    EXPECT_EQ(clipboard->text(), u"kept"_s);
    ASSERT_TRUE(text->hasFocus());
    QTest::keyClick(text, Qt::Key_F9);
    QTest::qWait(10);
    EXPECT_EQ(Stored(u"x"_s, 1), QString::fromLatin1(QByteArray("hello ").toHex().toUpper()));

    // A value the data set cannot change: copied, never cut, pasted or deleted.
    select(Qt::Key_Home, 5);
    text->setReadOnly(true);
    EXPECT_EQ(rightClick(), (QStringList{u"tmECopy"_s, u"tmECopyTo"_s}));
    QTest::keyClick(menu, Qt::Key_Escape);
    text->setReadOnly(false);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
}

// The hex view reads the dataset's bytes uncopied; what it shows stays right through a refresh
// (which frees the rows it read) and moves between rows, and a byte typed afterwards is stored
// exactly.
TEST_F(BlobPaneTest, TheHexViewKeepsTheRightBytesThroughARefresh)
{
    const QByteArray first = QByteArray::fromHex("00112233445566778899aabbccddeeff10"), second("\xAA\xBB", 2);
    Insert(1, first);
    Insert(2, second);
    ASSERT_NE(Browse(), nullptr);
    THexView *hex = pane_->HexEditor();
    const auto showBytes = [&](int row) {
        Click(row, 1);
        QTest::mouseClick(pane_->Tabs()->tabBar(), Qt::LeftButton, {},
                          pane_->Tabs()->tabBar()->tabRect(TBlobPane::tsHex).center());
        hex->viewport()->repaint();
    };
    showBytes(0);
    ASSERT_EQ(pane_->ActiveTab(), TBlobPane::tsHex);
    EXPECT_EQ(hex->Data(), first);
    EXPECT_EQ(hex->Data().constData(), grid_->DataSet()->FieldByName(u"b"_s).BytesView()->data()) << "copied";

    side_.Query(u"UPDATE `%1`.t SET b = 0xF0F1F2 WHERE id = 1"_s.arg(db_));
    grid_->setFocus();
    QTest::keyClick(grid_, Qt::Key_F5);
    hex->viewport()->repaint();
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid_->DataSet() && grid_->DataSet()->RecordCount() == 2; }, 10000));
    EXPECT_TRUE(hex->Data().isEmpty() || hex->Data() == first) << "neither the old bytes nor none";
    showBytes(1);
    EXPECT_EQ(hex->Data(), second);
    showBytes(0);
    EXPECT_EQ(hex->Data(), QByteArray("\xF0\xF1\xF2"));

    hex->setFocus();
    QTest::keyClick(hex, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(hex, Qt::Key_Right);
    QTest::keyClicks(hex, u"9"_s);
    EXPECT_EQ(hex->Data(), QByteArray("\xF0\x91\xF2"));
    PostByMoving(1);
    EXPECT_EQ(Stored(u"b"_s, 1), u"F091F2"_s);
    showBytes(0);
    EXPECT_EQ(hex->Data(), QByteArray("\xF0\x91\xF2"));
}

// A cell's value to a file and back through the wizards: the exact bytes out, a text column
// as text; NULL copies nothing; a cancelled paste changes nothing; a file the server cannot
// take in one packet is refused before anything is posted.
TEST_F(BlobPaneTest, CellFilesGoThroughTheWizardsAndAnOversizedFileIsRefused)
{
    const QByteArray bytes("\x00\xFF\x0D\x0A" "a", 5);
    Insert(1, bytes, u"h\u00E9llo"_s);
    Insert(2, QByteArray());
    ASSERT_TRUE(Browse());
    QTemporaryDir dir;
    QString &chosen = chosen_;
    ASSERT_TRUE(AnswerFileDialogs());
    test::Boxes boxes;
    const auto read = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    };
    const auto write = [&](const QString &name, const QByteArray &content, qint64 size = -1) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        if (size >= 0)
            file.resize(size);
        return file.fileName();
    };
    QAction *copy = main_->Action(u"aECopyTo"_s), *paste = main_->Action(u"aEPasteFrom"_s);

    grid_->setFocus();
    Click(1, 1);
    EXPECT_FALSE(copy->isEnabled()) << "NULL";
    EXPECT_TRUE(paste->isEnabled());
    Click(0, 1);
    ASSERT_TRUE(copy->isEnabled());
    chosen = dir.filePath(u"b.bin"_s);
    copy->trigger();
    EXPECT_EQ(read(chosen), bytes);
    Click(0, 2);
    chosen = dir.filePath(u"x.txt"_s);
    copy->trigger();
    EXPECT_EQ(read(chosen), "h\xC3\xA9llo");

    Click(1, 1);
    chosen.clear();
    paste->trigger();
    PostByMoving(0);
    EXPECT_EQ(Stored(u"b"_s, 2), QString()) << "cancelled";
    chosen = write(u"p.bin"_s, QByteArray("\x01\x02\x00", 3));
    Click(1, 1);
    paste->trigger();
    PostByMoving(0);
    EXPECT_EQ(Stored(u"b"_s, 2), u"010200"_s);
    chosen = write(u"t.txt"_s, "caf\xC3\xA9\n");
    Click(1, 2);
    paste->trigger();
    PostByMoving(0);
    EXPECT_EQ(Stored(u"x"_s, 2), u"636166C3A90A"_s) << "a text file into a TEXT cell";

    const qint64 limit = side_.Value(u"SELECT @@max_allowed_packet"_s).toLongLong();
    ASSERT_GT(limit, 0);
    chosen = write(u"big.bin"_s, "x", limit + 1);
    Click(1, 1);
    paste->trigger();
    PostByMoving(0);
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts.first().contains(u"max_allowed_packet"_s)) << boxes.texts.first().toStdString();
    EXPECT_EQ(Stored(u"b"_s, 2), u"010200"_s);
}

} // namespace
} // namespace vx
