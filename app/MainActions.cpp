/*
 * Holds the main window's commands as two fixed tables, one of actions and one of menus, and hands
 * each out by const reference. The tables are joined by name: an action row names the menu it
 * belongs to, and a submenu row names its parent. For example, aFImportCSV names miFImport, whose
 * own row names miFile, so the action sits two levels down. Nothing here checks these names, so
 * renaming a menu means changing its row, the actions in it and its submenus together. Captions
 * are given as numbers, not as text, and one number may serve several rows.
 */
#include "app/MainActions.h"

namespace vx {

namespace {

// Short names keep each action on one line of the table. The kind is the eighth field, and P is
// written out only where a later field has to be set: aFOpen needs P and a null group to reach its
// separator flag, and aVCancel goes one further to its image. Rows that stop at the seventh field,
// such as aFSave, leave the rest to the defaults of TMainActionEntry.
constexpr auto P = TActionKind::Plain;
// Check rows are independent on/off switches, so they carry no group. aVStatusBar can therefore
// stop right after the kind, while aVAddressBar goes on with a null group because it also sets the
// separator flag.
constexpr auto C = TActionKind::Check;
// Radio rows also need a group name, as that is what ties the alternatives together: "views" joins
// aVObjectBrowser, aVDataBrowser and aVSQLEditor, and "lists" joins aVList and aVReport. A further
// alternative has to repeat the name exactly.
constexpr auto R = TActionKind::Radio;

} // namespace

// The list is built on the first call and lives until the program ends, so references to its rows
// stay valid. Fields go by position: aECut reads as caption 63, no dots, in miEdit, keys Ctrl+X
// and Shift+Del, disabled at start, plain, no group, with a separator. Identify an action by its
// name, not its caption, since 302 serves aDCreateTable, aDDeleteTable and aDEditTable alike. Give
// each key to one row only, because Qt treats a shortcut shared by two enabled actions as
// ambiguous and triggers neither. aVCancel has no menu and caption 0, which leaves it its Esc key
// and image.
const QList<TMainActionEntry> &MainActionEntries()
{
    // name, text, "...", menu, key, second key, enabled at start, kind, group, separator, image
    static const QList<TMainActionEntry> entries = {
        {"aFConnect", 427, true, "miFile", "F12", nullptr, true},
        {"aFOpen", 581, true, "miFile", "Ctrl+O", nullptr, false, P, nullptr, true},
        {"aFSave", 582, false, "miFile", "Ctrl+S", nullptr, false},
        {"aFSaveAs", 583, true, "miFile", nullptr, nullptr, false},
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
        {"aFPrint", 577, true, "miFile", "Ctrl+P", nullptr, false, P, nullptr, true},
        {"aFClose", 7, false, "miFile", "Ctrl+F4", nullptr, true, P, nullptr, true},
        {"aFCloseAll", 590, false, "miFile", nullptr, nullptr, false},
        {"aFExit", 8, false, "miFile", nullptr, nullptr, true, P, nullptr, true},

        {"aEUndo", 425, false, "miEdit", "Ctrl+Z", "Alt+Backspace", true},
        {"aERedo", 705, false, "miEdit", "Shift+Ctrl+Z", nullptr, true},
        {"aECut", 63, false, "miEdit", "Ctrl+X", "Shift+Del", false, P, nullptr, true},
        {"aECopy", 64, false, "miEdit", "Ctrl+C", "Ctrl+Ins", false},
        {"aEPaste", 65, false, "miEdit", "Ctrl+V", "Shift+Ins", false},
        {"aEDelete", 177, false, "miEdit", "Ctrl+Del", nullptr, false},
        {"aESelectAll", 572, false, "miEdit", "Ctrl+A", nullptr, true},
        {"aECopyTo", 182, true, "miEdit", nullptr, nullptr, false, P, nullptr, true},
        {"aEPasteFrom", 183, true, "miEdit", nullptr, nullptr, false},
        {"aECopyMacro", 690, false, "miEdit", nullptr, nullptr, false, P, nullptr, true},
        {"aEPasteMacro", 686, false, "miEdit", nullptr, nullptr, false},
        {"aERename", 98, false, "miEdit", "F2", nullptr, true, P, nullptr, true},

        {"aSSearchFind", 187, true, "miSearch", "Ctrl+F", nullptr, false},
        {"aSSearchReplace", 416, true, "miSearch", "Ctrl+R", nullptr, false},
        {"aSSearchNext", 188, false, "miSearch", "F3", nullptr, false},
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
        {"aVRefresh", 41, false, "miView", nullptr, nullptr, true, P, nullptr, true},
        {"aVRefreshAll", 623, false, "miView", nullptr, nullptr, true},
        {"aVCancel", 0, false, nullptr, "Esc", nullptr, false, P, nullptr, false, 68},

        {"aBAdd", 728, true, "miBookmarks", nullptr, nullptr, true},
        {"aBDelete", 559, false, "miBookmarks", nullptr, nullptr, true},
        {"aBEdit", 97, true, "miBookmarks", nullptr, nullptr, true},

        {"aDCreateDatabase", 38, true, "miDCreate", nullptr, nullptr, false},
        {"aDCreateTable", 302, true, "miDCreate", nullptr, nullptr, false},
        {"aDCreateView", 738, true, "miDCreate", nullptr, nullptr, false},
        {"aDCreateRoutine", 774, true, "miDCreate", nullptr, nullptr, false},
        {"aDCreateEvent", 812, true, "miDCreate", nullptr, nullptr, false},
        {"aDCreateIndex", 163, true, "miDCreate", nullptr, nullptr, false},
        {"aDCreateField", 164, true, "miDCreate", nullptr, nullptr, false},
        {"aDCreateConstraint", 248, true, "miDCreate", nullptr, nullptr, false},
        {"aDCreateTrigger", 788, true, "miDCreate", nullptr, nullptr, false},
        {"aDCreateHost", 560, true, "miDCreate", nullptr, nullptr, false},
        {"aDCreateUser", 561, true, "miDCreate", nullptr, nullptr, false},
        {"aDDeleteDatabase", 38, false, "miDDelete", nullptr, nullptr, false},
        {"aDDeleteTable", 302, false, "miDDelete", nullptr, nullptr, false},
        {"aDDeleteView", 738, false, "miDDelete", nullptr, nullptr, false},
        {"aDDeleteRoutine", 774, false, "miDDelete", nullptr, nullptr, false},
        {"aDDeleteEvent", 812, false, "miDDelete", nullptr, nullptr, false},
        {"aDDeleteIndex", 163, false, "miDDelete", nullptr, nullptr, false},
        {"aDDeleteField", 164, false, "miDDelete", nullptr, nullptr, false},
        {"aDDeleteConstraint", 248, false, "miDDelete", nullptr, nullptr, false},
        {"aDDeleteTrigger", 788, false, "miDDelete", nullptr, nullptr, false},
        {"aDDeleteHost", 560, false, "miDDelete", nullptr, nullptr, false},
        {"aDDeleteProcess", 562, false, "miDDelete", nullptr, nullptr, false},
        {"aDDeleteUser", 561, false, "miDDelete", nullptr, nullptr, false},
        {"aDEditServer", 37, true, "miDProperties", nullptr, nullptr, false},
        {"aDEditDatabase", 38, true, "miDProperties", nullptr, nullptr, false},
        {"aDEditTable", 302, true, "miDProperties", nullptr, nullptr, false},
        {"aDEditRoutine", 774, true, "miDProperties", nullptr, nullptr, false},
        {"aDEditEvent", 812, true, "miDProperties", nullptr, nullptr, false},
        {"aDEditView", 738, true, "miDProperties", nullptr, nullptr, false},
        {"aDEditIndex", 163, true, "miDProperties", nullptr, nullptr, false},
        {"aDEditField", 164, true, "miDProperties", nullptr, nullptr, false},
        {"aDEditConstraint", 248, true, "miDProperties", nullptr, nullptr, false},
        {"aDEditTrigger", 788, true, "miDProperties", nullptr, nullptr, false},
        {"aDEditHost", 560, true, "miDProperties", nullptr, nullptr, false},
        {"aDEditProcess", 562, true, "miDProperties", nullptr, nullptr, false},
        {"aDEditUser", 561, true, "miDProperties", nullptr, nullptr, false},
        {"aDEditVariable", 267, true, "miDProperties", nullptr, nullptr, false},
        {"aDInsertRecord", 179, false, "miDatabase", nullptr, nullptr, false, P, nullptr, true},
        // Its key is aEDelete's until the grid takes it (TWMain::SetGridFocused).
        {"aDDeleteRecord", 178, false, "miDatabase", nullptr, nullptr, false},
        {"aDEditRecord", 500, false, "miDatabase", nullptr, nullptr, false},
        {"aDPostRecord", 516, false, "miDatabase", nullptr, nullptr, false},
        {"aDCancelRecord", 517, false, "miDatabase", nullptr, nullptr, false},
        {"aDRun", 174, false, "miDatabase", "F9", nullptr, false, P, nullptr, true},
        {"aDRunSelection", 175, false, "miDatabase", "Ctrl+F9", nullptr, false},
        {"aDEmpty", 181, false, "miDatabase", nullptr, nullptr, false, P, nullptr, true},
        {"aDAutoCommit", 802, false, "miDatabase", nullptr, nullptr, false, C, nullptr, true},
        {"aDCommit", 803, false, "miDatabase", nullptr, nullptr, false},
        {"aDRollback", 804, false, "miDatabase", nullptr, nullptr, false},

        {"aTFind", 187, true, "miTools", nullptr, nullptr, true},
        {"aTReplace", 416, true, "miTools", nullptr, nullptr, true},
        {"aTTransfer", 753, true, "miTools", nullptr, nullptr, true, P, nullptr, true},
        {"aTSynchro", 708, true, "miTools", nullptr, nullptr, true},
        {"aTTableService", 779, true, "miTools", nullptr, nullptr, true, P, nullptr, true},

        {"aOGlobals", 15, true, "miOptions", nullptr, nullptr, true},
        {"aOSessions", 14, true, "miOptions", nullptr, nullptr, true},
        {"aOLoad", 371, true, "miOptions", nullptr, nullptr, true, P, nullptr, true},
        {"aOSave", 200, true, "miOptions", nullptr, nullptr, true},

        {"aWCascade", 57, false, "miWindow", nullptr, nullptr, true},
        {"aWTileVertical", 59, false, "miWindow", nullptr, nullptr, true},
        {"aWTileHorizontal", 58, false, "miWindow", nullptr, nullptr, true},
        {"aWMinimizeAll", 60, false, "miWindow", nullptr, nullptr, true},
        {"aWArrangeAll", 61, false, "miWindow", nullptr, nullptr, true},

        {"aHIndex", 653, true, "miHelp", "F1", nullptr, true},
        {"aHHomepage", 502, true, "miHelp", nullptr, nullptr, true, P, nullptr, true},
        {"aHForum", 503, true, "miHelp", nullptr, nullptr, true},
        {"aHMySQLManual", 573, true, "miHelp", nullptr, nullptr, true},
        {"aHUpdate", 666, true, "miHelp", nullptr, nullptr, true, P, nullptr, true},
        {"aHAbout", 168, true, "miHelp", nullptr, nullptr, true, P, nullptr, true},
    };
    // Callers share this one list and cannot change it, so the enabled field remains the start
    // value whatever later happens to the action.
    return entries;
}

// Gives the menus that the action rows refer to, built once and shared in the same way as the
// actions. A row holds the menu's name, its caption number and its parent's name, which is null on
// the top level. For example, miDCreate has caption 26 and parent miDatabase, and aDCreateTable in
// turn names miDCreate. Every menu named by an action has a row here, so an action for a new menu
// needs that menu's row as well.
const QList<TMainMenuEntry> &MainMenuEntries()
{
    // The rows read from left to right, then down. The ten top-level menus come first and the six
    // submenus after them, so a parent always precedes its children and one pass in list order can
    // find each parent already made. Keep that order when adding a submenu. Captions may repeat
    // those of actions: miBookmarks and aVBookmarks both use 727.
    static const QList<TMainMenuEntry> entries = {
        {"miFile", 3, nullptr},         {"miEdit", 62, nullptr},       {"miSearch", 424, nullptr},
        {"miView", 9, nullptr},         {"miBookmarks", 727, nullptr}, {"miDatabase", 38, nullptr},
        {"miTools", 707, nullptr},      {"miOptions", 13, nullptr},    {"miWindow", 56, nullptr},
        {"miHelp", 167, nullptr},       {"miFImport", 371, "miFile"},  {"miFExport", 200, "miFile"},
        {"miVSidebar", 736, "miView"},  {"miDCreate", 26, "miDatabase"}, {"miDDelete", 559, "miDatabase"},
        {"miDProperties", 97, "miDatabase"},
    };
    return entries;
}

} // namespace vx
