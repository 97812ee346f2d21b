#include "app/navigator/NavigatorTree.h"
#include "settings/forms/ListDelegate.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QPaintEvent>
#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace vx;
using namespace Qt::StringLiterals;

// The region a widget was last asked to paint, over all its paint events since the last reset.
class PaintedRegion : public QObject {
public:
    explicit PaintedRegion(QWidget *widget) { widget->installEventFilter(this); }
    QRegion Painted;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            Painted += static_cast<QPaintEvent *>(event)->region();
        return false;
    }
};

// A window with a tree of nodes and a field that takes the focus from it.
struct Window {
    QWidget top;
    QTreeView *tree;
    QLineEdit *field;
    QStandardItemModel model;

    Window(bool ours, bool inactiveColours)
    {
        for (int i = 0; i < 30; ++i) {
            auto *node = new QStandardItem(u"node %1"_s.arg(i));
            node->appendRow(new QStandardItem(u"child"_s));
            model.appendRow(node);
        }
        tree = ours ? new TNavigatorTree(&top) : new QTreeView(&top);
        tree->setHeaderHidden(true);
        tree->setModel(&model);
        tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
        TListDelegate::Install(tree);
        if (inactiveColours) {
            QPalette palette = tree->palette();
            palette.setColor(QPalette::Inactive, QPalette::Highlight, Qt::darkYellow);
            palette.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::blue);
            tree->setPalette(palette);
        }
        field = new QLineEdit(&top);
        auto *layout = new QHBoxLayout(&top);
        layout->addWidget(tree);
        layout->addWidget(field);
        top.resize(400, 400);
        top.show();
        QApplication::setActiveWindow(&top);
        tree->expand(model.index(3, 0));
        tree->selectionModel()->select(model.index(2, 0), QItemSelectionModel::Select);
        tree->selectionModel()->select(model.index(7, 0), QItemSelectionModel::Select);
        tree->selectionModel()->setCurrentIndex(model.index(5, 0), QItemSelectionModel::NoUpdate);
        tree->setFocus();
        QApplication::processEvents();
    }

    QImage Picture()
    {
        QApplication::processEvents();
        return top.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    }
};

// The window's pictures with the focus on the tree, on the field, on the tree again; and the part
// of the tree repainted when it lost the focus.
struct Steps {
    std::vector<QImage> Pictures;
    QRegion Repainted;
    int Row = 0;
};

Steps FocusSteps(bool ours, bool inactiveColours)
{
    Window window(ours, inactiveColours);
    Steps steps;
    steps.Row = window.tree->visualRect(window.model.index(5, 0)).height();
    steps.Pictures.push_back(window.Picture());
    PaintedRegion painted(window.tree->viewport());
    window.field->setFocus();
    QApplication::processEvents();
    steps.Repainted = painted.Painted; // before the picture, which paints it all
    steps.Pictures.push_back(window.Picture());
    window.tree->setFocus();
    steps.Pictures.push_back(window.Picture());
    return steps;
}

TEST(NavigatorTreeTest, LosingTheFocusRepaintsTheCurrentAndSelectedNodesAsThePlainTreeShowsThem)
{
    for (const bool inactiveColours : {false, true}) {
        SCOPED_TRACE(inactiveColours ? "inactive colours of its own" : "the same colours");
        const Steps plain = FocusSteps(false, inactiveColours), ours = FocusSteps(true, inactiveColours);
        ASSERT_EQ(ours.Pictures.size(), plain.Pictures.size());
        for (std::size_t i = 0; i < ours.Pictures.size(); ++i)
            EXPECT_EQ(ours.Pictures[i], plain.Pictures[i]) << "picture " << i;
        // The current row, and the two selected rows where their colours change.
        int height = 0;
        for (const QRect &rows : ours.Repainted)
            height += rows.height();
        EXPECT_EQ(height, (inactiveColours ? 3 : 1) * ours.Row);
        EXPECT_EQ(plain.Pictures[0] != plain.Pictures[1], true) << "the focus frame is not shown";
    }
}

} // namespace
