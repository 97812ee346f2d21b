// Find, replace and find next in the SQL editor and the SQL log, as a user drives them: the
// search keys and the editor tool bar's buttons, the dialogs' fields, options and buttons.

#include "app/base/FindDialog.h"
#include "app/editor/LogMemo.h"
#include "app/editor/SQLMemo.h"
#include "app/panes/EditorPane.h"
#include "tests/app/ClientFixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace Qt::StringLiterals;

class EditorSearchTest : public test::ClientFixture {
protected:
    // The program idles, as before each key: the search actions follow the focused control.
    void Idle()
    {
        QTest::qWait(10);
        main_->UpdateFocusedActions();
    }
    void Press(QWidget *target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        Idle();
        QTest::keyClick(target, Qt::Key(key), modifiers);
        Idle();
    }
    static void Click(QWidget *widget)
    {
        ASSERT_NE(widget, nullptr);
        // A check box or radio button takes clicks only on its mark and caption, which a
        // layout may leave short of the middle.
        QPoint at = widget->rect().center();
        if (qobject_cast<QCheckBox *>(widget) || qobject_cast<QRadioButton *>(widget))
            at.setX(qMin(at.x(), 6));
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
        QCoreApplication::processEvents();
    }
    template <class T> static T *In(QWidget *dialog, const char *name)
    {
        return dialog->findChild<T *>(QString::fromLatin1(name));
    }
    // The dialog's find text typed anew.
    static void TypeFind(TFindDialog *dialog, const QString &text, const char *field = "FFindText")
    {
        auto *edit = In<QLineEdit>(dialog, field);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    // Back in the main window with that control focused.
    void Focus(QWidget *widget)
    {
        QApplication::setActiveWindow(main_.get());
        widget->setFocus();
        Idle();
    }
    static void Cancel(TFindDialog *dialog)
    {
        for (auto *button : dialog->findChildren<QPushButton *>())
            if (button->text() == u"Cancel"_s)
                Click(button);
    }
    static QString Selected(QsciScintilla *editor) { return editor->selectedText(); }
    static int SelectionLine(QsciScintilla *editor)
    {
        int line = -1, index = 0, toLine = 0, toIndex = 0;
        editor->getSelection(&line, &index, &toLine, &toIndex);
        return line;
    }

    test::SideConnection side_;
};

TEST_F(EditorSearchTest, FindHonoursCaseWholeWordRegularExpressionDirectionAndOrigin)
{
    test::Boxes boxes;
    TWClient *client = OpenInEditor(AddSession(u"Search"_s));
    ASSERT_NE(client, nullptr);
    TSQLMemo *editor = client->SQLEditor()->Memo();
    editor->setText(u"select a FROM t;\nSELECT ab from T;\nselect b2, a;"_s);
    editor->setCursorPosition(0, 0);
    Focus(editor);
    TFindDialog *dialog = Action(u"aSSearchFind"_s)->Dialog;
    ASSERT_NE(dialog, nullptr);

    Press(editor, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(dialog->isVisible());
    TypeFind(dialog, u"select"_s);
    auto *findNext = In<QPushButton>(dialog, "FFindNext");
    const auto find = [&] {
        Click(findNext);
        return std::pair{SelectionLine(editor), Selected(editor)};
    };
    // Case-insensitive from the caret, downwards.
    EXPECT_EQ(find(), (std::pair{0, u"select"_s}));
    EXPECT_EQ(find(), (std::pair{1, u"SELECT"_s}));
    // Match case: from the caret on, only the lower-case one.
    Click(In<QCheckBox>(dialog, "FMatchCase"));
    EXPECT_EQ(find(), (std::pair{2, u"select"_s}));
    EXPECT_TRUE(boxes.texts.isEmpty());
    const QPair<int, QString> before{SelectionLine(editor), Selected(editor)};
    find();
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts.first().contains(u"select"_s)) << boxes.texts.first().toStdString();
    EXPECT_EQ((QPair<int, QString>{SelectionLine(editor), Selected(editor)}), before); // a miss moves nothing
    boxes.texts.clear();
    Click(In<QCheckBox>(dialog, "FMatchCase"));

    // Upwards from the caret, whole words only: "a" but never the "a" of "ab".
    editor->setCursorPosition(2, 13);
    TypeFind(dialog, u"a"_s);
    Click(In<QRadioButton>(dialog, "FUp"));
    Click(In<QCheckBox>(dialog, "FWholeWord"));
    EXPECT_EQ(find(), (std::pair{2, u"a"_s}));
    EXPECT_EQ(find(), (std::pair{0, u"a"_s}));
    Click(In<QCheckBox>(dialog, "FWholeWord"));
    Click(In<QRadioButton>(dialog, "FDown"));

    // A regular expression, with its classes.
    editor->setCursorPosition(0, 0);
    Click(In<QCheckBox>(dialog, "FRegularExpression"));
    TypeFind(dialog, u"[a-z]\\d"_s);
    EXPECT_EQ(find(), (std::pair{2, u"b2"_s}));
    // An empty match at the caret is stepped over, not found for ever: the caret moves on.
    editor->setCursorPosition(0, 0);
    TypeFind(dialog, u"^"_s);
    const auto caret = [&] {
        Click(findNext);
        int line = -1, index = -1;
        editor->getCursorPosition(&line, &index);
        return std::pair{line, index};
    };
    EXPECT_EQ(caret(), (std::pair{1, 0}));
    EXPECT_EQ(caret(), (std::pair{2, 0}));
    EXPECT_TRUE(boxes.texts.isEmpty());
    // The last one reached, a miss leaves the caret where it is.
    EXPECT_EQ(caret(), (std::pair{2, 0}));
    EXPECT_EQ(boxes.texts.size(), 1);
    boxes.texts.clear();
    Click(In<QCheckBox>(dialog, "FRegularExpression"));

    // Only in the selected text: the second line's "from" and then no other.
    editor->setSelection(1, 0, 1, 17);
    Click(In<QRadioButton>(dialog, "FSelectedText"));
    TypeFind(dialog, u"from"_s);
    EXPECT_EQ(find(), (std::pair{1, u"from"_s}));
    find();
    EXPECT_EQ(boxes.texts.size(), 1);
    boxes.texts.clear();
    Click(In<QRadioButton>(dialog, "FFromCursor"));

    // Closed, F3 in the editor goes on with the last search.
    Cancel(dialog);
    EXPECT_FALSE(dialog->isVisible());
    editor->setCursorPosition(0, 0);
    Focus(editor);
    EXPECT_TRUE(Action(u"aSSearchNext"_s)->isEnabled());
    Press(editor, Qt::Key_F3);
    EXPECT_EQ(SelectionLine(editor), 0);
    EXPECT_EQ(Selected(editor), u"FROM"_s);
    Press(editor, Qt::Key_F3);
    EXPECT_EQ(SelectionLine(editor), 1);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
}

TEST_F(EditorSearchTest, ReplaceAndReplaceAllChangeTheTextInOneUndoStep)
{
    test::Boxes boxes;
    TWClient *client = OpenInEditor(AddSession(u"Search"_s));
    ASSERT_NE(client, nullptr);
    TSQLMemo *editor = client->SQLEditor()->Memo();
    const QString original = u"SELECT x FROM t1;\nSELECT xy FROM t2;\nSELECT x FROM t3;"_s;
    editor->setText(original);
    editor->setCursorPosition(0, 0);
    Focus(editor);

    // The tool bar's button opens the replace dialog.
    auto *button = client->findChild<QToolButton *>(u"tbSearchReplace"_s);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    Click(button);
    TFindDialog *dialog = Action(u"aSSearchReplace"_s)->Dialog;
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    TypeFind(dialog, u"x"_s);
    TypeFind(dialog, u"id"_s, "FReplaceText");
    Click(In<QCheckBox>(dialog, "FWholeWord"));
    auto *replace = In<QPushButton>(dialog, "FReplace");
    // The first press finds, the next ones replace the hit and show the next one.
    Click(replace);
    EXPECT_EQ(editor->text(), original);
    EXPECT_EQ(SelectionLine(editor), 0);
    Click(replace);
    EXPECT_EQ(editor->text(0), u"SELECT id FROM t1;\n"_s);
    EXPECT_EQ(SelectionLine(editor), 2); // "xy" is no whole word
    Click(replace);
    EXPECT_EQ(editor->text(2), u"SELECT id FROM t3;"_s);
    EXPECT_EQ(boxes.texts.size(), 1); // nothing after it
    boxes.texts.clear();
    editor->setText(original);

    // Replace all with a regular expression and its groups: one undo step takes it all back.
    Click(In<QCheckBox>(dialog, "FWholeWord"));
    Click(In<QCheckBox>(dialog, "FRegularExpression"));
    TypeFind(dialog, u"t(\\d)"_s);
    TypeFind(dialog, u"tab\\1"_s, "FReplaceText");
    Click(In<QPushButton>(dialog, "FReplaceAll"));
    EXPECT_EQ(editor->text(), u"SELECT x FROM tab1;\nSELECT xy FROM tab2;\nSELECT x FROM tab3;"_s);
    // An empty match replaced everywhere, and no further.
    TypeFind(dialog, u"^"_s);
    TypeFind(dialog, u"-- "_s, "FReplaceText");
    Click(In<QPushButton>(dialog, "FReplaceAll"));
    EXPECT_EQ(editor->text(), u"-- SELECT x FROM tab1;\n-- SELECT xy FROM tab2;\n-- SELECT x FROM tab3;"_s);
    // Only in the selected text.
    editor->setSelection(1, 0, 1, 24);
    Click(In<QRadioButton>(dialog, "FSelectedText"));
    Click(In<QCheckBox>(dialog, "FRegularExpression"));
    TypeFind(dialog, u"-- "_s);
    TypeFind(dialog, QString(), "FReplaceText");
    Click(In<QPushButton>(dialog, "FReplaceAll"));
    EXPECT_EQ(editor->text(), u"-- SELECT x FROM tab1;\nSELECT xy FROM tab2;\n-- SELECT x FROM tab3;"_s);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
    Click(In<QRadioButton>(dialog, "FFromCursor"));
    Cancel(dialog);

    Focus(editor);
    Press(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor->text(), u"-- SELECT x FROM tab1;\n-- SELECT xy FROM tab2;\n-- SELECT x FROM tab3;"_s);
    Press(editor, Qt::Key_Z, Qt::ControlModifier);
    Press(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor->text(), original);

    // Ctrl+R opens it from the keyboard too; nothing replaced finds nothing.
    Press(editor, Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(dialog->isVisible());
    TypeFind(dialog, u"nowhere"_s);
    Click(In<QPushButton>(dialog, "FReplaceAll"));
    EXPECT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(editor->text(), original);
    Cancel(dialog);
}

TEST_F(EditorSearchTest, TheLogFindsAndFindsNextButNeverReplaces)
{
    test::Boxes boxes;
    TWClient *client = OpenInEditor(AddSession(u"Search"_s));
    ASSERT_NE(client, nullptr);
    TLogMemo *log = client->Log();
    log->Clear();
    log->Append(u"SELECT 1;\nSHOW TABLES;\nSELECT 2;"_s);
    log->Flush();
    // The editor tool bar's find button works on the editor; the log is reached by its keys.
    Focus(log);
    EXPECT_TRUE(Action(u"aSSearchFind"_s)->isEnabled());
    EXPECT_FALSE(Action(u"aSSearchReplace"_s)->isEnabled());
    Press(log, Qt::Key_R, Qt::ControlModifier);
    EXPECT_FALSE(Action(u"aSSearchReplace"_s)->Dialog->isVisible());
    log->setCursorPosition(0, 0);
    Press(log, Qt::Key_F, Qt::ControlModifier);
    TFindDialog *dialog = Action(u"aSSearchFind"_s)->Dialog;
    ASSERT_TRUE(dialog->isVisible());
    TypeFind(dialog, u"select"_s);
    Click(In<QPushButton>(dialog, "FFindNext"));
    EXPECT_EQ(SelectionLine(log), 0);
    Cancel(dialog);
    Focus(log);
    Press(log, Qt::Key_F3);
    EXPECT_EQ(SelectionLine(log), 2);
    EXPECT_EQ(log->selectedText(), u"SELECT"_s);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();

    // The editor's find button opens the find dialog for the editor.
    TSQLMemo *editor = client->SQLEditor()->Memo();
    editor->setText(u"SELECT 3;"_s);
    Focus(editor);
    Click(client->findChild<QToolButton *>(u"tbSearchFind"_s));
    EXPECT_TRUE(dialog->isVisible());
    TypeFind(dialog, u"3"_s);
    Click(In<QPushButton>(dialog, "FFindNext"));
    EXPECT_EQ(editor->selectedText(), u"3"_s);
    Cancel(dialog);
}

} // namespace
} // namespace vx
