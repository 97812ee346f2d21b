/*
 * Holds the main window's actions and menus as two constant tables; nothing here creates an action
 * or a menu. The tables are joined by name: an action row names the menu it belongs to, and a
 * submenu's row in the second table names its parent. Each function builds its list on the first
 * call and returns the same list from then on. Changing a menu's name therefore means changing it
 * in both tables, in the action rows as well as in the rows of its submenus.
 */
#include "app/mainwindow/MainActions.h"

namespace vx {

namespace {

// Short names keep a table row on one line, and the unnamed namespace keeps them out of other
// source files. Values are given by position, so a row that needs a separator or an image must
// also spell out the kind and the group before it; that is why many plain rows carry P and a null
// group, as in "P, nullptr, false, 104".
constexpr auto P = TActionKind::Plain;
// Used for the rows that switch something on or off by themselves, such as the status bar or
// aDAutoCommit. None of them names a group, since each is independent of the others.
constexpr auto C = TActionKind::Check;
// Used for choices that exclude one another. Each such row names a group: "views" joins the three
// rows with F6, F7 and F8, and "lists" joins aVList and aVReport. A new radio row needs a group as
// well, or nothing in the table says which rows it belongs with.
constexpr auto R = TActionKind::Radio;

} // namespace

// A row is read strictly by position. For aFOpen it says: text 581 with "...", in miFile, key
// Ctrl+O, no second key, disabled at start, plain, no group, with a separator, image 108. A row
// may stop early, as aFRecentOpen does after the enabled flag; the remaining members then take
// what TMainActionEntry gives them by default. Leaving out a value in the middle isn't possible:
// it would move all later ones one place to the left, so an absent menu, key or group is written
// as nullptr.
const QList<TMainActionEntry> &MainActionEntries()
{
    // name, text, "...", menu, key, second key, enabled at start, kind, group, separator, image
    static const QList<TMainActionEntry> entries = {
        {"aFConnect", 427, true, "miFile", "F12", nullptr, true, P, nullptr, false, 39},
        {"aFOpen", 581, true, "miFile", "Ctrl+O", nullptr, false, P, nullptr, true, 108},
        {"aFSave", 582, false, "miFile", "Ctrl+S", nullptr, false, P, nullptr, false, 109},
        {"aFSaveAs", 583, true, "miFile", nullptr, nullptr, false, P, nullptr, false, 110},
        {"aFRecentOpen", 613, false, "miFile", nullptr, nullptr, false},
        {"aFImportSQL", 409, true, "miFImport", nullptr, nullptr, false},
        {"aFImportCSV", 410, true, "miFImport", nullptr, nullptr, false},
        {"aFImportAccess", 695, true, "miFImport", nullptr, nullptr, false},
        {"aFImportExcel", 801, true, "miFImport", nullptr, nullptr, false},
        {"aFImportODBC", 607, true, "miFImport", nullptr, nullptr, false},
        {"aFExportSQL", 409, true, "miFExport", nullptr, nullptr, false},
        {"aFExportCSV", 410, true, "miFExport", nullptr, nullptr, false},
        {"aFExportHTML", 453, true, "miFExport", nullptr, nullptr, false},
        {"aFExportXML", 454, true, "miFExport", nullptr, nullptr, false},
        {"aFExportExcel", 801, true, "miFExport", nullptr, nullptr, false},
        {"aFExportChart", 800, true, "miFExport", nullptr, nullptr, false},
        {"aFPrint", 577, true, "miFile", "Ctrl+P", nullptr, false, P, nullptr, true, 111},
        {"aFClose", 7, false, "miFile", "Ctrl+F4", nullptr, true, P, nullptr, true, 100},
        {"aFCloseAll", 590, false, "miFile", nullptr, nullptr, false},
        {"aFExit", 8, false, "miFile", nullptr, nullptr, true, P, nullptr, true, 100},

        {"aEUndo", 425, false, "miEdit", "Ctrl+Z", "Alt+Backspace", true, P, nullptr, false, 105},
        {"aERedo", 705, false, "miEdit", "Shift+Ctrl+Z", nullptr, true, P, nullptr, false, 106},
        {"aECut", 63, false, "miEdit", "Ctrl+X", "Shift+Del", false, P, nullptr, true, 101},
        {"aECopy", 64, false, "miEdit", "Ctrl+C", "Ctrl+Ins", false, P, nullptr, false, 102},
        {"aEPaste", 65, false, "miEdit", "Ctrl+V", "Shift+Ins", false, P, nullptr, false, 103},
        {"aEDelete", 177, false, "miEdit", "Ctrl+Del", nullptr, false, P, nullptr, false, 104},
        {"aESelectAll", 572, false, "miEdit", "Ctrl+A", nullptr, true, P, nullptr, false, 107},
        {"aECopyTo", 182, true, "miEdit", nullptr, nullptr, false, P, nullptr, true},
        {"aEPasteFrom", 183, true, "miEdit", nullptr, nullptr, false},
        {"aECopyMacro", 690, false, "miEdit", nullptr, nullptr, false, P, nullptr, true},
        {"aEPasteMacro", 686, false, "miEdit", nullptr, nullptr, false, P, nullptr, false, 119},
        {"aERename", 98, false, "miEdit", "F2", nullptr, true, P, nullptr, true},

        {"aSSearchFind", 187, true, "miSearch", "Ctrl+F", nullptr, false, P, nullptr, false, 12},
        {"aSSearchReplace", 416, true, "miSearch", "Ctrl+R", nullptr, false, P, nullptr, false, 29},
        {"aSSearchNext", 188, false, "miSearch", "F3", nullptr, false, P, nullptr, false, 12},
        {"aSGoto", 676, true, "miSearch", "Ctrl+G", nullptr, false, P, nullptr, true},
        {"aSAddress", 730, true, "miSearch", "Ctrl+L", nullptr, false},

        {"aVObjectBrowser", 4, false, "miView", "F6", nullptr, true, R, "views"},
        {"aVDataBrowser", 5, false, "miView", "F7", nullptr, true, R, "views"},
        {"aVSQLEditor", 6, false, "miView", "F8", nullptr, true, R, "views"},
        {"aVAddressBar", 731, false, "miView", nullptr, nullptr, false, C, nullptr, true},
        {"aVNavigator", 10, false, "miVSidebar", "F11", nullptr, false, C},
        {"aVBookmarks", 727, false, "miVSidebar", "Alt+F11", nullptr, false, C},
        {"aVSQLHistory", 807, false, "miVSidebar", nullptr, nullptr, false, C},
        {"aVExplorer", 435, false, "miVSidebar", nullptr, nullptr, false, C},
        {"aVSQLLog", 11, false, "miView", "Ctrl+F11", nullptr, false, C},
        {"aVList", 670, false, "miView", nullptr, nullptr, false, R, "lists", true},
        {"aVReport", 671, false, "miView", nullptr, nullptr, false, R, "lists"},
        {"aVWindowBar", 689, false, "miView", nullptr, nullptr, true, C, nullptr, true},
        {"aVStatusBar", 694, false, "miView", nullptr, nullptr, true, C},
        {"aVRefresh", 41, false, "miView", nullptr, nullptr, true, P, nullptr, true, 22},
        {"aVRefreshAll", 623, false, "miView", nullptr, nullptr, true},
        {"aVCancel", 0, false, nullptr, "Esc", nullptr, false, P, nullptr, false, 68},

        {"aBAdd", 728, true, "miBookmarks", nullptr, nullptr, false, P, nullptr, false, 73},
        {"aBDelete", 559, false, "miBookmarks", nullptr, nullptr, false},
        {"aBEdit", 97, true, "miBookmarks", nullptr, nullptr, false},

        {"aDCreateDatabase", 38, true, "miDCreate", nullptr, nullptr, false, P, nullptr, false, 24},
        {"aDCreateTable", 302, true, "miDCreate", nullptr, nullptr, false, P, nullptr, false, 25},
        {"aDCreateView", 738, true, "miDCreate", nullptr, nullptr, false, P, nullptr, false, 74},
        {"aDCreateRoutine", 774, true, "miDCreate", nullptr, nullptr, false, P, nullptr, false, 76},
        {"aDCreateEvent", 812, true, "miDCreate", nullptr, nullptr, false, P, nullptr, false, 85},
        {"aDCreateIndex", 163, true, "miDCreate", nullptr, nullptr, false, P, nullptr, false, 26},
        {"aDCreateField", 164, true, "miDCreate", nullptr, nullptr, false, P, nullptr, false, 27},
        {"aDCreateConstraint", 248, true, "miDCreate", nullptr, nullptr, false, P, nullptr, false, 28},
        {"aDCreateTrigger", 788, true, "miDCreate", nullptr, nullptr, false, P, nullptr, false, 78},
        {"aDCreateHost", 560, true, "miDCreate", nullptr, nullptr, false, P, nullptr, false, 71},
        {"aDCreateUser", 561, true, "miDCreate", nullptr, nullptr, false, P, nullptr, false, 41},
        {"aDDeleteDatabase", 38, false, "miDDelete", nullptr, nullptr, false, P, nullptr, false, 104},
        {"aDDeleteTable", 302, false, "miDDelete", nullptr, nullptr, false, P, nullptr, false, 104},
        {"aDDeleteView", 738, false, "miDDelete", nullptr, nullptr, false, P, nullptr, false, 104},
        {"aDDeleteRoutine", 774, false, "miDDelete", nullptr, nullptr, false, P, nullptr, false, 104},
        {"aDDeleteEvent", 812, false, "miDDelete", nullptr, nullptr, false, P, nullptr, false, 104},
        {"aDDeleteIndex", 163, false, "miDDelete", nullptr, nullptr, false, P, nullptr, false, 104},
        {"aDDeleteField", 164, false, "miDDelete", nullptr, nullptr, false, P, nullptr, false, 104},
        {"aDDeleteConstraint", 248, false, "miDDelete", nullptr, nullptr, false, P, nullptr, false, 104},
        {"aDDeleteTrigger", 788, false, "miDDelete", nullptr, nullptr, false, P, nullptr, false, 104},
        {"aDDeleteHost", 560, false, "miDDelete", nullptr, nullptr, false, P, nullptr, false, 104},
        {"aDDeleteProcess", 562, false, "miDDelete", nullptr, nullptr, false, P, nullptr, false, 104},
        {"aDDeleteUser", 561, false, "miDDelete", nullptr, nullptr, false, P, nullptr, false, 104},
        {"aDEditServer", 37, true, "miDProperties", nullptr, nullptr, false, P, nullptr, false, 11},
        {"aDEditDatabase", 38, true, "miDProperties", nullptr, nullptr, false, P, nullptr, false, 11},
        {"aDEditTable", 302, true, "miDProperties", nullptr, nullptr, false, P, nullptr, false, 11},
        {"aDEditRoutine", 774, true, "miDProperties", nullptr, nullptr, false, P, nullptr, false, 11},
        {"aDEditEvent", 812, true, "miDProperties", nullptr, nullptr, false, P, nullptr, false, 11},
        {"aDEditView", 738, true, "miDProperties", nullptr, nullptr, false, P, nullptr, false, 11},
        {"aDEditIndex", 163, true, "miDProperties", nullptr, nullptr, false, P, nullptr, false, 11},
        {"aDEditField", 164, true, "miDProperties", nullptr, nullptr, false, P, nullptr, false, 11},
        {"aDEditConstraint", 248, true, "miDProperties", nullptr, nullptr, false, P, nullptr, false, 11},
        {"aDEditTrigger", 788, true, "miDProperties", nullptr, nullptr, false, P, nullptr, false, 11},
        {"aDEditHost", 560, true, "miDProperties", nullptr, nullptr, false, P, nullptr, false, 11},
        {"aDEditProcess", 562, true, "miDProperties", nullptr, nullptr, false, P, nullptr, false, 11},
        {"aDEditUser", 561, true, "miDProperties", nullptr, nullptr, false, P, nullptr, false, 11},
        {"aDEditVariable", 267, true, "miDProperties", nullptr, nullptr, false, P, nullptr, false, 11},
        {"aDInsertRecord", 179, false, "miDatabase", nullptr, nullptr, false, P, nullptr, true, 113},
        // Its key is aEDelete's until the grid takes it (TWMain::SetGridFocused).
        {"aDDeleteRecord", 178, false, "miDatabase", nullptr, nullptr, false, P, nullptr, false, 114},
        {"aDEditRecord", 500, false, "miDatabase", nullptr, nullptr, false},
        {"aDPostRecord", 516, false, "miDatabase", nullptr, nullptr, false},
        {"aDCancelRecord", 517, false, "miDatabase", nullptr, nullptr, false},
        {"aDRun", 174, false, "miDatabase", "F9", nullptr, false, P, nullptr, true, 83},
        {"aDRunSelection", 175, false, "miDatabase", "Ctrl+F9", nullptr, false, P, nullptr, false, 112},
        {"aDEmpty", 181, false, "miDatabase", nullptr, nullptr, false, P, nullptr, true, 115},
        {"aDAutoCommit", 802, false, "miDatabase", nullptr, nullptr, false, C, nullptr, true},
        {"aDCommit", 803, false, "miDatabase", nullptr, nullptr, false},
        {"aDRollback", 804, false, "miDatabase", nullptr, nullptr, false},

        {"aTFind", 187, true, "miTools", nullptr, nullptr, true, P, nullptr, false, 12},
        {"aTReplace", 416, true, "miTools", nullptr, nullptr, true, P, nullptr, false, 29},
        {"aTTransfer", 753, true, "miTools", nullptr, nullptr, true, P, nullptr, true},
        {"aTSynchro", 708, true, "miTools", nullptr, nullptr, true},
        {"aTTableService", 779, true, "miTools", nullptr, nullptr, true, P, nullptr, true},

        {"aOGlobals", 15, true, "miOptions", nullptr, nullptr, true, P, nullptr, false, 34},
        {"aOSessions", 14, true, "miOptions", nullptr, nullptr, true, P, nullptr, false, 39},
        {"aOLoad", 371, true, "miOptions", nullptr, nullptr, true, P, nullptr, true},
        {"aOSave", 200, true, "miOptions", nullptr, nullptr, true},

        {"aWCascade", 57, false, "miWindow", nullptr, nullptr, true, P, nullptr, false, 116},
        {"aWTileVertical", 59, false, "miWindow", nullptr, nullptr, true, P, nullptr, false, 118},
        {"aWTileHorizontal", 58, false, "miWindow", nullptr, nullptr, true, P, nullptr, false, 117},
        {"aWMinimizeAll", 60, false, "miWindow", nullptr, nullptr, true},
        {"aWArrangeAll", 61, false, "miWindow", nullptr, nullptr, true},

        {"aHIndex", 653, true, "miHelp", "F1", nullptr, true, P, nullptr, false, 120},
        {"aHHomepage", 502, true, "miHelp", nullptr, nullptr, true, P, nullptr, true, 121},
        {"aHForum", 503, true, "miHelp", nullptr, nullptr, true, P, nullptr, false, 121},
        {"aHMySQLManual", 573, true, "miHelp", nullptr, nullptr, true, P, nullptr, false, 121},
        {"aHUpdate", 666, true, "miHelp", nullptr, nullptr, true, P, nullptr, true, 122},
        {"aHAbout", 168, true, "miHelp", nullptr, nullptr, true, P, nullptr, true},
    };
    // The name is what identifies a row. Text numbers repeat, 38 for instance stands in the
    // create, delete and edit rows for databases, and so do images, with 104 in all the miDDelete
    // rows. Other code looks actions up by name, as the help button does with "aHIndex", so a
    // renamed row must be renamed there too. No key appears twice, counting both key columns; Qt
    // treats a shortcut shared by two enabled actions in the same context as ambiguous and
    // triggers neither. Code that walks the list must expect a null menu and text 0, as in
    // aVCancel.
    return entries;
}

// The three values are the menu's name, the number of its text and the name of its parent. A null
// parent marks one of the ten menus at the top level; the other six are submenus, such as
// miFImport below miFile. Each menu named in an action row above has its row here, and a new
// action needs a menu from this list or none at all.
const QList<TMainMenuEntry> &MainMenuEntries()
{
    // The submenus stand after all the top-level menus, so a reader that goes through the list
    // once has already met the parent when it comes to a submenu. Keep that order when adding one.
    // Text numbers are shared with action rows here too: 727 serves both miBookmarks and
    // aVBookmarks, and 371 both miFImport and aOLoad, so a change to such a text shows in both
    // places.
    static const QList<TMainMenuEntry> entries = {
        {"miFile", 3, nullptr},         {"miEdit", 62, nullptr},       {"miSearch", 424, nullptr},
        {"miView", 9, nullptr},         {"miBookmarks", 727, nullptr}, {"miDatabase", 38, nullptr},
        {"miTools", 707, nullptr},      {"miOptions", 13, nullptr},    {"miWindow", 56, nullptr},
        {"miHelp", 167, nullptr},       {"miFImport", 371, "miFile"},  {"miFExport", 200, "miFile"},
        {"miVSidebar", 736, "miView"},  {"miDCreate", 26, "miDatabase"}, {"miDDelete", 559, "miDatabase"},
        {"miDProperties", 97, "miDatabase"},
    };
    // The list is static and constant, so the reference stays good after the call and callers
    // needn't copy it. The language makes sure that it is built only once, even if two threads
    // make the first call together. The same holds for the action list.
    return entries;
}

} // namespace vx
