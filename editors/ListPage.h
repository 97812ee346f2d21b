#pragma once

// A page of sub-objects: a list with New, Remove and Properties (and, where the order counts,
// Up and Down) on a tool bar, in a popup menu that offers only what is enabled, and on the
// keys Insert, Delete and Enter. Removing asks once, whatever the number of rows.

#include <QList>
#include <QWidget>

#include <functional>

class QAction;
class QMenu;
class QToolBar;
class QTreeView;

namespace vx {

class TPPreferences;
class TTextTableModel;

// What the actions of a list depend on.
struct TListState {
    int selectedCount = 0;
    // The row of the one selected item; -1 with none or several.
    int selectedRow = -1;
    int rowCount = 0;
    // Up and Down are offered.
    bool movable = false;
    // Remove must leave at least one row (a table keeps a column).
    bool keepOne = false;
    // The editor for New and Properties is there.
    bool editorAvailable = true;
};

struct TListActions {
    bool create = false, remove = false, edit = false, up = false, down = false;
    bool operator==(const TListActions &) const = default;
};

TListActions ListActionsEnabled(const TListState &state);

class TListPage : public QWidget {
    Q_OBJECT
public:
    // oneQuestion: the text asking to remove one row, "%1" its caption.
    TListPage(TPPreferences &preferences, int oneQuestion, bool movable, QWidget *parent = nullptr);

    QTreeView *List;
    // The list's rows: the owner resets them from its object whenever that changes.
    TTextTableModel *Rows;
    QToolBar *ToolBar;
    QAction *ACreate, *ARemove, *AEdit, *AUp, *ADown;
    QMenu *Menu;

    bool KeepOne = false;
    bool EditorAvailable = true;

    // The actions' work; each gets the selected rows in list order.
    std::function<void()> OnCreate;
    std::function<void(int row)> OnEdit;
    std::function<void(const QList<int> &rows)> OnRemove;
    std::function<void(int row)> OnUp;
    std::function<void(int row)> OnDown;
    // The user selected other rows.
    std::function<void()> OnSelect;

    QList<int> SelectedRows() const;
    // Selects the row of that caption (first column), if any.
    void SelectCaption(const QString &caption);
    // The one selected row's caption as it read when it was selected: the owner may have
    // changed the row's object before it lists the rows anew.
    QString SelectedCaption() const;
    void UpdateActions();
    void Retranslate();

private:
    void Remove();

    TPPreferences &preferences_;
    int oneQuestion_;
    bool movable_;
    QString selectedCaption_;
};

} // namespace vx
