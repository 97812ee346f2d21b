#pragma once

// A client window on the test server whose actions open the real editor dialogs: the test
// chooses a navigator node as a click does, triggers an action and plays its turns on each
// opening of the dialog; what reached the server is read on a second connection.

#include "app/navigator/NavigatorModel.h"
#include "app/panes/NavigatorPane.h"
#include "app/base/ObjectKinds.h"
#include "app/navigator/ObjectListModel.h"
#include "app/client/WClient.h"
#include "tests/app/ClientFixture.h"
#include "tests/support/DialogHarness.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

#include <functional>
#include <vector>

namespace vx::test {

class EditorWindowFixture : public ClientFixture {
protected:
    TWClient *OpenClient(const QString &name = u"Editors"_s)
    {
        TWClient *client = Open(AddSession(name));
        if (client) {
            QApplication::setActiveWindow(main_.get());
            Activate(client);
        }
        return client;
    }

    // The navigator on a database (the server without one), or on a node below it (each step a
    // caption, of a kind).
    void Choose(TWClient *client, const QString &database, const std::vector<std::pair<QString, int>> &path = {})
    {
        // A closed dialog gives the activation back to the main window, as a desktop does.
        QApplication::setActiveWindow(main_.get());
        Activate(client);
        TNavigatorModel *model = client->Navigator()->Model();
        QModelIndex node = database.isEmpty() ? model->Root() : model->LastChild(model->Root(), database, {kind::Database});
        for (const auto &[caption, nodeKind] : path) {
            model->Expand(node);
            node = model->LastChild(node, caption, {nodeKind});
        }
        EXPECT_TRUE(node.isValid());
        client->Navigator()->Tree()->setFocus();
        client->Navigator()->Tree()->setCurrentIndex(node);
        QCoreApplication::processEvents();
    }

    // Selects the rows of the window's object list that pass, with the list focused, as clicks do.
    static void SelectListItems(TWClient *client, const std::function<bool(int row)> &wanted)
    {
        client->Navigator()->ListViewRefresh(nullptr);
        TObjectListModel *list = client->Navigator()->ListModel();
        QItemSelection selection;
        for (int row = 0; row < list->rowCount(); ++row)
            if (wanted(row))
                selection.select(list->index(row, 0), list->index(row, list->columnCount() - 1));
        ASSERT_FALSE(selection.isEmpty());
        client->Navigator()->ListView()->setFocus();
        client->Navigator()->ListView()->selectionModel()->setCurrentIndex(selection.indexes().first(),
                                                                           QItemSelectionModel::NoUpdate);
        client->Navigator()->ListView()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        QCoreApplication::processEvents();
    }

    // Triggers the action and plays the turns on the dialog as it opens, in order; an opening
    // beyond them fails the test and is cancelled. Answers how often the dialog opened.
    template <class D> int Run(const char *actionName, std::vector<std::function<Press(D *)>> turns)
    {
        TMainAction *action = Action(QString::fromLatin1(actionName));
        EXPECT_TRUE(action->isEnabled()) << actionName;
        return test::PlayDialogs<D>([action] { action->trigger(); }, std::move(turns));
    }

    // Goes through the pages with Ctrl+Tab until the page is there.
    static void ShowPage(QTabWidget *pages, QWidget *page)
    {
        ASSERT_TRUE(pages->isTabVisible(pages->indexOf(page)));
        for (int i = 0; i < pages->count() && pages->currentWidget() != page; ++i)
            QTest::keyClick(pages, Qt::Key_Tab, Qt::ControlModifier);
        ASSERT_EQ(pages->currentWidget(), page);
    }

    // Replaces an edit's text as typing does.
    static void Type(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    static void ClickTool(QToolBar *bar, QAction *action)
    {
        QWidget *button = bar->widgetForAction(action);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    SideConnection side;
    TestDatabase db;
};

} // namespace vx::test
