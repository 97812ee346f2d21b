#pragma once

// The client window's rules that depend on nothing but their arguments: which panes a view
// shows, which row of widths an object list keeps, what Del and Ins run, and the tests the
// blob viewer picks its page by.

#include <QString>

#include <typeindex>

namespace vx {

enum TClientView : quint8 { vwObjectBrowser = 0, vwDataBrowser = 1, vwSQLEditor = 2 };

struct TClientPanes {
    bool Editor = false;
    bool List = false;
    bool Result = false;
    bool ResultSplitter = false;
    bool operator==(const TClientPanes &) const = default;
};

// The panes of a view for the selected node's kind (kind::None: nothing selected) and the
// view's data set (fieldCount counts only while it is open).
TClientPanes ClientPanes(int view, int selectedKind, bool dataSetExists, bool dataSetOpen, int fieldCount);

// The row of the layout's ContentWidths an object list of that node kind keeps; ERangeError
// "Invalid ImageIndex for ContentWidth" for any other kind.
int ContentWidthIndex(int kind);

// The main action Del runs on a node or list item of that kind; empty: none.
QString DeleteActionForKind(int kind);
// The main action Ins runs with the navigator focused (on its selected node), or with the
// object list focused (by the navigator's selected node); empty: none.
QString NavigatorInsertAction(int kind);
QString ListInsertAction(int kind);

// The navigator kind of the node that shows a list of that class; -1 for other classes.
int ClassToImageIndex(std::type_index itemClass);

// The text, after every "{" right behind its first character is removed, begins "{\rtf".
bool IsRTF(const QString &text);
// The text without surrounding blanks begins "<?xml".
bool IsXML(const QString &text);

} // namespace vx
