/*
 * Drives the edit, list, tree, up-down and dialog controls as real widgets and checks the state
 * they leave behind. Edit actions are plain QAction objects told apart by object name. A test
 * hands them either to a control's own UpdateAction and ExecuteAction or to the free
 * UpdateEditAction and ExecuteEditAction, which are given no control and so depend on the focus.
 * File dialogs block inside Execute, so a callback registered with WhenShown beforehand reads or
 * operates the box while it is open. Focus and clipboard are shared by the whole process, so tests
 * that rely on them set them first.
 */
#include "settings/forms/ComCtrls_Ext.h"
#include "settings/forms/Dialogs_Ext.h"
#include "settings/forms/StdCtrls_Ext.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPageRanges>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "tests/support/DialogDriver.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using namespace vx;
using namespace vx::test;
using namespace Qt::StringLiterals;

// The application object owns the action, so callers can create one inline in a call and drop the
// pointer. Only the object name is set, so that is all a control has to recognise the action by.
QAction *EditAction(const QString &name)
{
    auto *action = new QAction(qApp);
    action->setObjectName(name);
    return action;
}

// Shows the widget in its own active window and gives it the focus.
void Focus(QWidget *widget)
{
    QWidget *window = widget->window();
    window->show();
    window->activateWindow();
    // activateWindow is only a request to the window system, and setFocus takes effect only in the
    // active window, so Qt is told directly which window is active.
    QApplication::setActiveWindow(window);
    widget->setFocus();
    // Delivers the pending show and focus events, so that callers can check the focus right after
    // this returns.
    QApplication::processEvents();
}

// ---- combo box -------------------------------------------------------------------------------

TEST(ComboBoxTest, CutCopyPasteAndDeleteWorkOnTheSelection)
{
    QWidget window;
    auto *combo = new TComboBox_Ext(&window);
    combo->setEditable(true);
    combo->setEditText(u"abc"_s);
    Focus(combo);
    ASSERT_TRUE(combo->hasFocus());

    // setSelection takes a start and a length: (1, 1) selects "b" of "abc", so the cut leaves
    // "ac".
    combo->lineEdit()->setSelection(1, 1);
    EXPECT_TRUE(combo->ExecuteAction(EditAction(u"aECut"_s)));
    EXPECT_EQ(combo->currentText(), u"ac"_s);
    EXPECT_EQ(QApplication::clipboard()->text(), u"b"_s);

    combo->lineEdit()->setSelection(0, 1);
    QApplication::clipboard()->setText(u"\u00e9\u4e2d"_s);
    // No control is passed here, so the combo box has to be found through the focus. The selected
    // "a" of "ac" is replaced by two characters outside ASCII, which must come through the
    // clipboard unchanged.
    EXPECT_TRUE(ExecuteEditAction(EditAction(u"aEPaste"_s)));
    EXPECT_EQ(combo->currentText(), u"\u00e9\u4e2dc"_s);

    // Copying must keep the selection, because the delete below works on the same two characters
    // and leaves only the first.
    combo->lineEdit()->setSelection(1, 2);
    EXPECT_TRUE(combo->ExecuteAction(EditAction(u"aECopy"_s)));
    EXPECT_EQ(QApplication::clipboard()->text(), u"\u4e2dc"_s);
    EXPECT_TRUE(combo->ExecuteAction(EditAction(u"aEDelete"_s)));
    EXPECT_EQ(combo->currentText(), u"\u00e9"_s);

    // False means that the control does not handle the action, even though it has the focus.
    EXPECT_FALSE(combo->ExecuteAction(EditAction(u"aESelectAll"_s)));
    EXPECT_FALSE(combo->ExecuteAction(EditAction(u"aFOpen"_s)));
}

TEST(ComboBoxTest, EnablesEditActionsOnlyWhileFocusedAndWhenTheyCanAct)
{
    QWidget window;
    auto *combo = new TComboBox_Ext(&window);
    combo->setEditable(true);
    combo->setEditText(u"abc"_s);
    auto *list = new TComboBox_Ext(&window);
    list->addItems({u"one"_s, u"two"_s});
    // The same action objects are updated several times, so an enabled flag stays as the previous
    // call left it until another update changes it.
    QAction *cut = EditAction(u"aECut"_s), *paste = EditAction(u"aEPaste"_s), *del = EditAction(u"aEDelete"_s),
            *selectAll = EditAction(u"aESelectAll"_s);

    // Without the focus the control leaves the actions alone.
    EXPECT_FALSE(combo->UpdateAction(cut));

    Focus(combo);
    QApplication::clipboard()->setText(u"x"_s);
    combo->lineEdit()->deselect();
    // The return value and the enabled flag are separate answers: with nothing selected the combo
    // box still handles the cut, but disables it.
    EXPECT_TRUE(combo->UpdateAction(cut));
    EXPECT_FALSE(cut->isEnabled());
    EXPECT_TRUE(UpdateEditAction(del));
    EXPECT_FALSE(del->isEnabled());
    combo->lineEdit()->setSelection(0, 2);
    EXPECT_TRUE(combo->UpdateAction(cut));
    EXPECT_TRUE(cut->isEnabled());
    EXPECT_TRUE(combo->UpdateAction(paste));
    EXPECT_TRUE(paste->isEnabled());
    EXPECT_FALSE(combo->UpdateAction(selectAll));
    // Focus and selection stay as they were, so only the emptied clipboard can disable the paste.
    QApplication::clipboard()->clear();
    EXPECT_TRUE(combo->UpdateAction(paste));
    EXPECT_FALSE(paste->isEnabled());

    // A drop-down list never takes a paste.
    QApplication::clipboard()->setText(u"x"_s);
    Focus(list);
    EXPECT_TRUE(list->UpdateAction(paste));
    EXPECT_FALSE(paste->isEnabled());
    // The list reports the paste as handled although it changes nothing. "one" is current because
    // Qt selects the first item added to an empty, non-editable combo box.
    EXPECT_TRUE(list->ExecuteAction(paste));
    EXPECT_EQ(list->currentText(), u"one"_s);
}

// ---- memo ------------------------------------------------------------------------------------

TEST(MemoTest, TypingReplacesTheCharacterAtTheCaretOutsideInsertMode)
{
    // Typing x in front of "abc" gives "xabc" when inserting and "xbc" when the "a" is
    // overwritten.
    const struct {
        bool insert;
        QString expected;
    } cases[] = {{true, u"xabc"_s}, {false, u"xbc"_s}};
    for (const auto &c : cases) {
        // A new memo for each case shows that insert mode is the default and keeps the mode of one
        // case out of the next.
        TMemo_Ext memo;
        EXPECT_TRUE(memo.InsertMode());
        memo.SetInsertMode(c.insert);
        EXPECT_EQ(memo.InsertMode(), c.insert);
        memo.setPlainText(u"abc"_s);
        // The caret must stand before a character, or the overwrite case would have nothing to
        // replace.
        memo.moveCursor(QTextCursor::Start);
        QTest::keyClick(&memo, Qt::Key_X);
        EXPECT_EQ(memo.toPlainText(), c.expected);
    }
}

// ---- list and tree ---------------------------------------------------------------------------

TEST(ListViewTest, SelectAllWhileFocusedAndNotEmpty)
{
    QWidget window;
    auto *list = new TListView_Ext(&window);
    QAction *selectAll = EditAction(u"aESelectAll"_s);
    // Without the focus the list does not handle the action, whether or not it has items.
    EXPECT_FALSE(list->UpdateAction(selectAll));

    Focus(list);
    // With the focus the empty list handles the action, but disables it because there is nothing
    // to select.
    EXPECT_TRUE(list->UpdateAction(selectAll));
    EXPECT_FALSE(selectAll->isEnabled());

    for (const QString &text : {u"a"_s, u"b"_s, u"c"_s})
        new QTreeWidgetItem(list, QStringList{text});
    // The new items belong to the list. The free functions reach it through the focus that Focus
    // gave it above.
    EXPECT_TRUE(UpdateEditAction(selectAll));
    EXPECT_TRUE(selectAll->isEnabled());
    EXPECT_TRUE(ExecuteEditAction(selectAll));
    EXPECT_EQ(list->selectedItems().size(), 3);
    EXPECT_FALSE(list->ExecuteAction(EditAction(u"aECopy"_s)));
}

// Builds a tree with the top-level nodes A, B, C, D and P, and with P1 and P2 below P. The tree
// owns the nodes; items_ only finds them by their text, so a test that deletes a node must take it
// out of the map as well.
class TreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The range tests need a mode in which several nodes can be selected at once.
        tree_.setSelectionMode(QAbstractItemView::ExtendedSelection);
        for (const QString &name : {u"A"_s, u"B"_s, u"C"_s, u"D"_s})
            items_[name] = new QTreeWidgetItem(&tree_, QStringList{name});
        QTreeWidgetItem *p = new QTreeWidgetItem(&tree_, QStringList{u"P"_s});
        items_[u"P"_s] = p;
        for (const QString &name : {u"P1"_s, u"P2"_s})
            items_[name] = new QTreeWidgetItem(p, QStringList{name});
        // P1 and P2 have a rectangle to click on only while their parent is expanded.
        tree_.expandAll();
        // Leaves room for all seven rows, so that the click positions lie inside the viewport.
        tree_.resize(300, 400);
        Focus(&tree_);
        // A fatal failure in SetUp keeps the test body from running, so no test clicks into a
        // window that was not exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree_));
    }

    // Sorting makes the result independent of the order in which selectedItems returns the nodes.
    QStringList Selected() const
    {
        QStringList names;
        for (QTreeWidgetItem *item : tree_.selectedItems())
            names.append(item->text(0));
        names.sort();
        return names;
    }

    // Sends Shift only as a modifier of the mouse click, not as a key press. A test that wants an
    // anchor must therefore press the key itself first. The name must be one that SetUp stored,
    // since operator[] adds a null entry for an unknown one.
    void ShiftClick(const QString &name)
    {
        // visualItemRect answers in viewport coordinates, so the click has to go to the viewport
        // and not to the tree itself.
        const QPoint at = tree_.visualItemRect(items_[name]).center();
        QTest::mouseClick(tree_.viewport(), Qt::LeftButton, Qt::ShiftModifier, at);
    }

    TTreeView_Ext tree_;
    QMap<QString, QTreeWidgetItem *> items_;
};

TEST_F(TreeTest, ShiftClickSelectsTheSiblingsBetweenAnchorAndNode)
{
    tree_.setCurrentItem(items_[u"B"_s]);
    // Pressing Shift makes the current node the anchor. It outlasts the release of the key, as the
    // check after the release shows.
    QTest::keyPress(&tree_, Qt::Key_Shift, Qt::ShiftModifier);
    QTest::keyRelease(&tree_, Qt::Key_Shift, Qt::NoModifier);
    EXPECT_EQ(tree_.Anchor(), items_[u"B"_s]);

    // The range includes both ends, so B to D selects B, C and D and leaves out A.
    ShiftClick(u"D"_s);
    EXPECT_EQ(Selected(), (QStringList{u"B"_s, u"C"_s, u"D"_s}));
}

TEST_F(TreeTest, ShiftClickUnderAnotherParentSelectsNothingMore)
{
    tree_.setCurrentItem(items_[u"C"_s]);
    QTest::keyPress(&tree_, Qt::Key_Shift, Qt::ShiftModifier);

    // C is a top-level node and P2 a child of P, so there is no run of siblings between them. The
    // rows that lie between them on screen, D, P and P1, must stay unselected.
    ShiftClick(u"P2"_s);
    EXPECT_EQ(Selected(), QStringList{u"P2"_s});
}

TEST_F(TreeTest, WithoutAnAnchorShiftClickIsAPlainClick)
{
    // A is current, but no Shift key press reaches the tree, so there is no anchor. The current
    // node alone must not start a range from A to C.
    tree_.setCurrentItem(items_[u"A"_s]);
    ShiftClick(u"C"_s);
    EXPECT_EQ(Selected(), QStringList{u"C"_s});
}

TEST_F(TreeTest, ADeletedAnchorIsForgotten)
{
    tree_.setCurrentItem(items_[u"B"_s]);
    QTest::keyPress(&tree_, Qt::Key_Shift, Qt::ShiftModifier);
    // take removes the map entry before the node is deleted, so items_ keeps no dangling pointer.
    delete items_.take(u"B"_s);
    EXPECT_EQ(tree_.Anchor(), nullptr);
    // With the anchor gone, the click selects only the node under it, as if Shift had never been
    // pressed.
    ShiftClick(u"D"_s);
    EXPECT_EQ(Selected(), QStringList{u"D"_s});
}

TEST(TreeNodeTest, BoldCanBeSetAndCleared)
{
    QTreeWidget tree;
    auto *node = new QTreeWidgetItem(&tree, QStringList{u"db"_s});
    SetTreeNodeBold(node, true);
    EXPECT_TRUE(node->font(0).bold());
    SetTreeNodeBold(node, false);
    EXPECT_FALSE(node->font(0).bold());
    // A null node must be accepted. There is nothing to compare; the call only has to return.
    SetTreeNodeBold(nullptr, true);
}

// ---- up-down ---------------------------------------------------------------------------------

TEST(UpDownTest, ChangesAreAskedWithTheFullValueAndDirection)
{
    TUpDown_Ext upDown;
    EXPECT_EQ(upDown.Min(), 0);
    EXPECT_EQ(upDown.Max(), 100);
    EXPECT_EQ(upDown.Position(), 0);
    // The default maximum of 100 would stop the position long before it exceeds 16 bits, which the
    // checks below need.
    upDown.SetMax(100000);

    struct Ask {
        qint32 value;
        TUpDownDirection direction;
    };
    std::vector<Ask> asked32, asked16;
    int plainAsks = 0;
    bool allow = true;
    // All three handlers are asked about one change. This one and OnChangingEx leave the
    // permission flag alone, so a refusal can come only from OnChangingEx32.
    upDown.OnChanging = [&](QObject *sender, bool &) {
        EXPECT_EQ(sender, &upDown);
        ++plainAsks;
    };
    upDown.OnChangingEx = [&](QObject *, bool &, qint16 value, TUpDownDirection direction) {
        asked16.push_back({value, direction});
    };
    upDown.OnChangingEx32 = [&](QObject *, bool &allowChange, qint32 value, TUpDownDirection direction) {
        asked32.push_back({value, direction});
        allowChange = allow;
    };

    upDown.SetPosition(40000);
    EXPECT_EQ(upDown.Position(), 40000);
    ASSERT_EQ(asked32.size(), 1u);
    EXPECT_EQ(asked32[0].value, 40000);
    EXPECT_EQ(asked32[0].direction, TUpDownDirection::updUp);
    // 40000 does not fit into a qint16, whose maximum is 32767. The 16-bit handler gets the low 15
    // bits instead: 40000 - 32768 = 7232.
    EXPECT_EQ(asked16[0].value, 40000 & 0x7FFF);
    EXPECT_EQ(plainAsks, 1);

    // The same value is no change and asks nobody.
    upDown.SetPosition(40000);
    EXPECT_EQ(asked32.size(), 1u);

    // A step asks the same handlers as SetPosition and passes the position it would lead to, not
    // the step size.
    upDown.stepBy(-1);
    EXPECT_EQ(upDown.Position(), 39999);
    EXPECT_EQ(asked32.back().value, 39999);
    EXPECT_EQ(asked32.back().direction, TUpDownDirection::updDown);

    // Both changes are refused. The step still starts from the kept position, so it asks for 39999
    // + 3 = 40002 and not for 5 + 3.
    allow = false;
    upDown.SetPosition(5);
    upDown.stepBy(3);
    EXPECT_EQ(upDown.Position(), 39999);
    EXPECT_EQ(asked32.back().value, 40002);

    // Beyond the range there is no direction; the control keeps to its range.
    allow = true;
    upDown.SetPosition(200000);
    EXPECT_EQ(asked32.back().direction, TUpDownDirection::updNone);
    EXPECT_EQ(upDown.Position(), 100000);
    // The lower end behaves like the upper one: -10 lies below the new minimum, so the position
    // stops at -5.
    upDown.SetMin(-5);
    upDown.SetPosition(-10);
    EXPECT_EQ(asked32.back().direction, TUpDownDirection::updNone);
    EXPECT_EQ(upDown.Position(), -5);
}

// ---- file dialogs ----------------------------------------------------------------------------

TEST(FileDialogTest, EncodingListIsSortedPreselectedAndKeptOnCancel)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(u"dump.sql"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    TOpenDialog_Ext dialog;
    // SetEncodings leaves Encoding empty here, so the value to preselect has to be assigned after
    // that call.
    dialog.Encoding = u"old"_s;
    dialog.SetEncodings(u"Western European (Windows)|UTF-8"_s);
    EXPECT_EQ(dialog.Encoding, QString());
    dialog.Encoding = u"UTF-8"_s;
    dialog.InitialDir = dir.path();
    // Descriptions and patterns alternate, separated by bars, so this string holds two file types.
    dialog.Filter = u"SQL Script|*.sql|All Files|*.*"_s;

    QStringList entries;
    QString current, label, filters;
    // Must be registered before Execute, which returns only once the box is closed. The callback
    // copies what it sees into local variables for the checks below, and rejects the box so that
    // Execute can return.
    WhenShown<QFileDialog>([&](QFileDialog *box) {
        auto *list = box->findChild<QComboBox *>(u"EncodingList"_s);
        if (list) {
            for (int i = 0; i < list->count(); ++i)
                entries.append(list->itemText(i));
            current = list->currentText();
        }
        if (auto *l = box->findChild<QLabel *>(u"EncodingLabel"_s))
            label = l->text();
        filters = box->nameFilters().join(u'|');
        box->reject();
    });
    EXPECT_FALSE(dialog.Execute());
    // The encodings were passed with the Western European one first, so this order shows that the
    // list is sorted.
    EXPECT_EQ(entries, (QStringList{u"UTF-8"_s, u"Western European (Windows)"_s}));
    EXPECT_EQ(current, u"UTF-8"_s);
    EXPECT_EQ(label, u"&Encoding:"_s);
    EXPECT_EQ(filters, u"SQL Script (*.sql)|All Files (*.*)"_s);
    EXPECT_EQ(dialog.Encoding, u"UTF-8"_s);

    WhenShown<QFileDialog>([&](QFileDialog *box) {
        // In the sorted list index 1 is the Western European entry. Accepting the box writes that
        // choice to Encoding, while the cancel above left it alone.
        box->findChild<QComboBox *>(u"EncodingList"_s)->setCurrentIndex(1);
        ChooseAndAccept(box, file.fileName());
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName, file.fileName());
    EXPECT_EQ(dialog.Encoding, u"Western European (Windows)"_s);
    EXPECT_EQ(dialog.FilterIndex, 1);
}

TEST(FileDialogTest, WithoutEncodingsNoListIsAdded)
{
    QTemporaryDir dir;
    TSaveDialog_Ext dialog;
    dialog.InitialDir = dir.path();
    dialog.Encoding = u"UTF-8"_s;
    // Both variables start with the opposite of what is expected, so the test also fails if the
    // callback never runs.
    bool hasList = true;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    WhenShown<QFileDialog>([&](QFileDialog *box) {
        hasList = box->findChild<QComboBox *>(u"EncodingList"_s) != nullptr;
        mode = box->acceptMode();
        ChooseAndAccept(box, dir.filePath(u"new.csv"_s));
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_FALSE(hasList);
    EXPECT_EQ(mode, QFileDialog::AcceptSave);
    EXPECT_EQ(dialog.FileName, dir.filePath(u"new.csv"_s));
    // SetEncodings was not called, so there is no list to choose from, and accepting the box keeps
    // the encoding set beforehand.
    EXPECT_EQ(dialog.Encoding, u"UTF-8"_s);
}

// The windows' filters name their patterns in the description already ("CSV document
// (*.csv)|*.csv"): the file type list shows them once.
TEST(FileDialogTest, FileTypesShowTheirPatternsOnce)
{
    // Each row pairs a filter string with the entries shown for it. In the workbook row the
    // semicolon between the patterns becomes a space, which is how Qt separates patterns inside a
    // name filter.
    const struct {
        QString filter;
        QStringList shown;
    } cases[] = {
        {u"CSV document (*.csv)|*.csv|Text (*.txt)|*.txt|All Files (*.*)|*.*"_s,
         {u"CSV document (*.csv)"_s, u"Text (*.txt)"_s, u"All Files (*.*)"_s}},
        {u"Workbook (*.xlsx;*.xls)|*.xlsx;*.xls"_s, {u"Workbook (*.xlsx *.xls)"_s}},
        {u"SQL Script|*.sql"_s, {u"SQL Script (*.sql)"_s}},
        // Parentheses that hold no pattern are part of the name.
        {u"Text (plain)|*.txt"_s, {u"Text (plain) (*.txt)"_s}},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        TOpenDialog_Ext dialog;
        dialog.InitialDir = dir.path();
        dialog.Filter = c.filter;
        QStringList shown;
        WhenShown<QFileDialog>([&](QFileDialog *box) {
            // This is the object name of the file type box in Qt's own file dialog. If it is not
            // found, shown stays empty and the comparison below fails.
            if (auto *types = box->findChild<QComboBox *>(u"fileTypeCombo"_s))
                for (int i = 0; i < types->count(); ++i)
                    shown << types->itemText(i);
            box->reject();
        });
        EXPECT_FALSE(dialog.Execute());
        EXPECT_EQ(shown, c.shown) << c.filter.toStdString();
    }
}

TEST(EncodingTest, DescriptionsAndCodePagesMatch)
{
    QStringList all = EncodingDescriptions().split(u'|');
    ASSERT_TRUE(all.contains(u"Unicode (UTF-8)"_s));
    ASSERT_TRUE(all.contains(u"Western European (Windows)"_s));
    // removeDuplicates returns how many entries it dropped. Descriptions must be unique, because
    // they serve as lookup keys below.
    EXPECT_EQ(all.removeDuplicates(), 0);
    // Listed by code page number as text, so 1252 comes before 65001 and 437 after both.
    EXPECT_LT(all.indexOf(u"Western European (Windows)"_s), all.indexOf(u"Unicode (UTF-8)"_s));

    // Each listed description must lead to a code page and back to itself. Zero is the answer for
    // an unknown description.
    for (const QString &description : all) {
        const unsigned codePage = EncodingToCodePage(description);
        EXPECT_NE(codePage, 0u) << description.toStdString();
        EXPECT_EQ(CodePageToEncoding(codePage), description);
    }
    EXPECT_EQ(EncodingToCodePage(u"Unicode (UTF-8)"_s), 65001u);
    // The lookup is case-sensitive: the same words in lower case are not found.
    EXPECT_EQ(EncodingToCodePage(u"unicode (utf-8)"_s), 0u);
    EXPECT_EQ(CodePageToEncoding(1252), u"Western European (Windows)"_s);
    EXPECT_EQ(CodePageToEncoding(4242), QString());
}

// ---- print dialog ----------------------------------------------------------------------------

TEST(PrintDialogTest, KeepsEveryPageRangeUpToTheLastIndex)
{
    TPrintDialog_Ext dialog;
    // Valid indexes run from 0 to 255, and a range that has not been filled reads as {0, 0}.
    EXPECT_EQ(dialog.GetPageRange(255), (std::pair<int, int>{0, 0}));
    try {
        dialog.GetPageRange(256);
        // Reached only if the call returns, which would otherwise pass unnoticed. The try block is
        // used because the message is checked too.
        ADD_FAILURE() << "no exception";
    } catch (const ERangeError &e) {
        EXPECT_EQ(e.Message(), u"Property Index out of range"_s);
    }
    EXPECT_THROW(dialog.GetPageRange(-1), ERangeError);

    QPrinter printer;
    // PDF output works without a printer being installed.
    printer.setOutputFormat(QPrinter::PdfFormat);
    QPageRanges ranges;
    ranges.addRange(1, 2);
    // A single page becomes a range that starts and ends with it. The gaps at pages 3, 4 and 6
    // matter, because QPageRanges merges ranges that touch.
    ranges.addPage(5);
    ranges.addRange(7, 9);
    printer.setPageRanges(ranges);
    dialog.TakePageRanges(printer);
    EXPECT_EQ(dialog.PageRangeCount(), 3);
    EXPECT_EQ(dialog.GetPageRange(1), (std::pair<int, int>{5, 5}));
    EXPECT_EQ(dialog.GetPageRange(2), (std::pair<int, int>{7, 9}));
    // FromPage and ToPage take the first range, 1 to 2, not the span of all of them.
    EXPECT_EQ(dialog.FromPage, 1);
    EXPECT_EQ(dialog.ToPage, 2);

    // Taking only odd pages up to 599 keeps the 300 entries from merging. The dialog keeps the
    // first 256, so the last index, 255, holds page 2 * 255 + 1 = 511.
    QPageRanges many;
    for (int page = 1; page <= 600; page += 2)
        many.addPage(page);
    printer.setPageRanges(many);
    dialog.TakePageRanges(printer);
    EXPECT_EQ(dialog.PageRangeCount(), 256);
    EXPECT_EQ(dialog.GetPageRange(255), (std::pair<int, int>{511, 511}));
}

} // namespace
