// What a client window's status says after a tool changed rows through its session: the rows
// the whole run changed, not the count of the tool's closing statement.

#include "tools/dialogs/DImport.h"
#include "tools/dialogs/DSearch.h"
#include "tools/dialogs/ToolDialogs.h"
#include "tools/dialogs/ToolsRunPanel.h"

#include "app/client/ClientStatusBar.h"
#include "app/base/ImportDialog.h"
#include "app/base/ObjectKinds.h"
#include "app/navigator/SessionTree.h"
#include "app/navigator/SessionTreeModel.h"
#include "settings/Preferences.h"
#include "settings/forms/Dialogs_Ext.h"
#include "tests/app/ClientFixture.h"
#include "tests/support/DialogDriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

namespace vx::test {
namespace {

// Both tests queue their clicks with WhenShown, trigger the main window's action, and let the
// queued handler work the modal wizard and close it. Only then do they compare the client's status
// panel with the text Affected builds, and the server's rows through the separate side connection.
class ToolStatusTest : public ClientFixture {
protected:
    void SetUp() override
    {
        // Before the main window looks which tool actions have a dialog.
        RegisterToolDialogs();
        ClientFixture::SetUp();
        side.Query(u"CREATE TABLE `%1`.users (id INT PRIMARY KEY, name VARCHAR(40))"_s.arg(db.Name()));
        // With case respected, "ann" occurs in 'Joann' and 'ann' but not in 'Ann Smith' or 'Bob',
        // so a replace over these four rows must change exactly two.
        side.Query(u"INSERT INTO `%1`.users VALUES (1, 'Ann Smith'), (2, 'Joann'), (3, 'ann'), (4, 'Bob')"_s.arg(
            db.Name()));
    }

    static void ClickButton(QWidget *wizard, const char *name)
    {
        auto *button = wizard->findChild<QPushButton *>(QString::fromLatin1(name));
        // A failed fatal assertion leaves only this helper; the calling test goes on with its next
        // step.
        ASSERT_TRUE(button && button->isEnabled()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static void Type(QWidget *wizard, const char *box, const QString &text) { test::TypeIntoBox(wizard, box, text); }
    static void SetChecked(QWidget *wizard, const char *box, bool checked) { test::CheckBySpace(wizard, box, checked); }
    static void ClickNode(TSessionTree &tree, const QModelIndex &node, Qt::KeyboardModifiers modifiers = {})
    {
        // The click is aimed at the node's rectangle, which must lie inside the viewport to be
        // hit.
        tree.scrollTo(node);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, modifiers, tree.visualRect(node).center());
        // Waits for the node's children, because callers look up a child right after clicking its
        // parent.
        Eventually(3000, [&] { return tree.Model().Loaded(node); });
    }
    static QString Status(TWClient *client)
    {
        return client->findChild<TClientStatusBar *>(u"StatusBar"_s)->PanelText(0);
    }
    // The expected text comes from the same string lookup with the count filled in, so the tests
    // depend on the number and not on the wording.
    QString Affected(qint64 rows) { return main_->Preferences().LoadStr(658, QString::number(rows)); }

    SideConnection side;
    TestDatabase db;
};

TEST_F(ToolStatusTest, AnImportSaysTheRowsItAdded)
{
    side.Query(u"CREATE TABLE `%1`.items (id INT PRIMARY KEY)"_s.arg(db.Name()));
    QTemporaryDir folder;
    const QString script = folder.filePath(u"items.sql"_s);
    {
        // The inner block closes the file, which flushes its buffer before the import reads it.
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Each statement adds a single row, so the count of the last one would be 1 while the
        // whole run adds 500.
        for (int id = 1; id <= 500; ++id)
            file.write(u"INSERT INTO `%1`.items VALUES (%2);\n"_s.arg(db.Name()).arg(id).toUtf8());
    }
    TSSession *session = AddSession(u"Window"_s);
    ASSERT_NE(session, nullptr);
    TWClient *client = OpenActive(session);
    ASSERT_NE(client, nullptr);
    auto *import = dynamic_cast<TDImport *>(ImportDialog());
    ASSERT_NE(import, nullptr);
    import->OnOpenDialog = [&](TOpenDialog_Ext &dialog) {
        // Answers the file dialog with the script's path and true for accepted, so no chooser has
        // to be operated.
        dialog.FileName = script;
        return true;
    };
    QString errors;
    // Registered before the trigger, which does not return until the modal wizard is closed.
    WhenShown<TDImport>([&](TDImport *wizard) {
        ClickButton(wizard, "FBForward");
        // Copied out while the wizard is still open and checked after the run.
        errors = wizard->RunPanel().ErrorList();
        ClickButton(wizard, "FBCancel");
    });
    ShowNode(client, kind::Database, db.Name());
    ASSERT_TRUE(Action(u"aFImportSQL"_s)->isEnabled());
    Boxes boxes;
    Action(u"aFImportSQL"_s)->trigger();
    EXPECT_EQ(boxes.texts, QStringList());
    import->OnOpenDialog = nullptr;
    EXPECT_EQ(errors, QString());
    EXPECT_EQ(side.Value(u"SELECT COUNT(*) FROM `%1`.items"_s.arg(db.Name())), u"500"_s);
    EXPECT_EQ(Status(client), Affected(500));
}

TEST_F(ToolStatusTest, AReplaceSaysTheRowsItChanged)
{
    TSSession *session = AddSession(u"Window"_s);
    ASSERT_NE(session, nullptr);
    TWClient *client = OpenActive(session);
    ASSERT_NE(client, nullptr);
    WhenShown<TDSearch>([&](TDSearch *wizard) {
        TSessionTreeModel &model = wizard->TreeModel();
        const QModelIndex node = model.Child({}, u"Window"_s);
        ClickNode(wizard->Tree(), node);
        // The database can be found only once the click on the session has read that session's
        // children.
        ClickNode(wizard->Tree(), model.Child(node, db.Name()));
        ClickButton(wizard, "FBForward");
        // Matching case leaves 'Ann Smith' alone, and switching off whole values lets 'Joann'
        // become 'Joeve'.
        SetChecked(wizard, "FRMatchCase", true);
        SetChecked(wizard, "FRWholeValue", false);
        SetChecked(wizard, "FRRegExpr", false);
        SetChecked(wizard, "FBackup", false);
        Type(wizard, "FRFindText", u"ann"_s);
        Type(wizard, "FReplaceText", u"eve"_s);
        ClickButton(wizard, "FBForward");
        ClickButton(wizard, "FBCancel");
    });
    Action(u"aTReplace"_s)->trigger();
    QStringList names;
    for (const QStringList &row : side.Query(u"SELECT name FROM `%1`.users ORDER BY id"_s.arg(db.Name())))
        names.append(row.at(0));
    EXPECT_EQ(names, (QStringList{u"Ann Smith"_s, u"Joeve"_s, u"eve"_s, u"Bob"_s}));
    // Two rows changed, 'Joann' and 'ann', though the table holds four.
    EXPECT_EQ(Status(client), Affected(2));
}

} // namespace
} // namespace vx::test
