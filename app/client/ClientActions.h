#pragma once

// The client window's own actions and pop-up menus: the actions by name with their texts and
// keys, the pop-up menus by name, and the edit keys taken away while a caption is edited.

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QString>

#include <functional>

class QMenu;
class QWidget;

namespace vx {

class TMainAction;
class TPPreferences;

class TClientActions {
public:
    // window: the actions' and the menus' parent; the actions' keys work only inside it.
    explicit TClientActions(QWidget *window);

    // The window's own actions ("aEDelete", "aVList" ...); throws for an unknown name.
    TMainAction *ClientAction(const QString &name) const;
    // The window's pop-up menus by name; null for an unknown one.
    QMenu *PopupMenu(const QString &name) const { return menus_.value(name); }
    // A pane's menu, found by its name like the window's own.
    void AddMenu(QMenu *popup);
    // emptyLog: the log popup's "Empty"; refresh: the refresh menu's items (all lists or one).
    void CreateMenus(std::function<void()> emptyLog, std::function<void(bool all)> refresh);
    void ApplyTexts(TPPreferences &prefs);

    // A tree or list starts and ends editing an item's caption: the edit keys go to the editor.
    void BeginLabelEdit();
    void EndLabelEdit();

private:
    void CreateActions();

    QWidget *window_;
    QList<TMainAction *> clientActions_;
    QHash<QString, QMenu *> menus_;
    // Shortcuts taken away while a caption is edited.
    QHash<QString, QList<QKeySequence>> savedShortcuts_;
};

} // namespace vx
