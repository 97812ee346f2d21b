#pragma once

// The program's actions and the main menu that holds them, as data: names, language texts,
// shortcut keys, the menu each belongs to and whether it starts enabled.

#include <QList>
#include <QString>

namespace vx {

enum class TActionKind { Plain, Check, Radio };

struct TMainActionEntry {
    const char *Name;
    int Caption;              // language text; 0: none
    bool Ellipsis;            // "..." after the caption
    const char *Menu;         // object name of the menu; nullptr: tool bar only
    const char *Shortcut;     // portable key text; nullptr: none
    const char *Shortcut2;    // a second key
    bool InitiallyEnabled;
    TActionKind Kind = TActionKind::Plain;
    const char *Group = nullptr;   // radio items of one group exclude each other
    bool SeparatorBefore = false;
    int ImageIndex = -1;
};

struct TMainMenuEntry {
    const char *Name;
    int Caption;
    const char *Parent; // nullptr: the menu bar
};

// In list order: the order decides which of two actions a key would reach.
const QList<TMainActionEntry> &MainActionEntries();
// Menus of the menu bar in order, then the sub-menus; a sub-menu takes its place in its parent
// where its first action comes.
const QList<TMainMenuEntry> &MainMenuEntries();

} // namespace vx
