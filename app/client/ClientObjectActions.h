#pragma once

// What the client window's navigator and object list have in focus and selected, gathered for
// the enabling rules; the routines the object actions run there, and the copy and paste of
// objects. The window forwards the focus to it; it reads the window through its sight.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QMenu;
class QWidget;

namespace vx {

class TActionBinder;
class TActionEnabler;
class TNavigatorPane;
class TObjectCopier;

// What the object actions read of their window and what they run there.
struct TObjectActionsSight {
    std::function<QWidget *()> FocusWidget;
    // The view the window shows (vwObjectBrowser ...).
    std::function<quint8()> View;
    // The window's own popup menus by name ("MNavigator", "MList").
    std::function<QMenu *(const QString &)> PopupMenu;
    // The status bar's figures follow the list's selection.
    std::function<void()> StatusChanged;
    std::function<void(const QString &)> InsertIntoEditor;
    std::function<void()> ExportChart;
    // By the wizard's kind of import or export.
    std::function<void(int)> Import, Export;
    // A new window of the session on that database and table.
    std::function<void(const QString &, const QString &)> OpenInNewWindow;
};

class TClientObjectActions {
public:
    TClientObjectActions(TActionBinder &actions, TNavigatorPane &navigator, TObjectActionsSight sight);
    ~TClientObjectActions();

    TActionEnabler &Enabler() const { return *enabler_; }
    TObjectCopier &ObjectCopier() const { return *objectCopier_; }
    // The popups' own items; once the window's menus are made.
    void CreateObjectMenus();
    void CMChangeObjectMenuTexts();

    // The focus came to or left the navigator or the object list.
    void FNavigatorEnter();
    void FNavigatorExit();
    void FListEnter();
    void FListExit();
    void FNavigatorSetMenuItems();
    // row: the item the selection event reported (-1: none); selected: whether it is selected.
    void FListSelectItem(int row, bool selected, bool fromPopup = false);
    // The object actions serve the window, which became the active one.
    void BindObjectActions();

private:
    void FillNameIntoPlainSQL(int kind);
    void InsertMenuCaption(const QString &caption);
    void BindFocusedObjectActions(bool list);
    void CreateObjectCopier();
    // The handlers of Ctrl+N: the navigator's focused node, the list's selected item.
    void NavigatorOpenInNewWindow();
    void ListOpenInNewWindow();
    void ReleaseOpenInNewWindow();
    // Runs again once the session's waiting request ended; true when it had to wait.
    bool WaitForIdle(bool &queued, std::function<void()> again);

    TActionBinder &actions_;
    TNavigatorPane &navigator_;
    TObjectActionsSight sight_;
    std::unique_ptr<TActionEnabler> enabler_;
    std::unique_ptr<TObjectCopier> objectCopier_;
    QMenu *miNNameIntoPlainSQL_ = nullptr;
    // The queued runs die with these actions.
    QObject idle_;
    bool navigatorQueued_ = false;
    bool listQueued_ = false;
};

} // namespace vx
