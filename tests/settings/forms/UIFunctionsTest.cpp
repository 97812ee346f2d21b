/*
 * Covers the helpers around the forms: finding actions by name, message boxes, the folder dialog,
 * menu entries, file type texts, grouped integers and messages to MDI windows. Several of them
 * depend on state of the whole process, such as the main action list, the hooks and the file type
 * lookup, so a test puts it back before it ends. Modal boxes block their caller; a callback is
 * therefore registered with WhenShown before the call and answers the box from inside its event
 * loop. Tables of cases list input next to expected result.
 */
#include "settings/forms/UIFunctions.h"

#include "access/Errors.h"
#include "settings/forms/Forms_Ext.h"
#include "tests/support/HookGuards.h"
#include "tests/support/PreferencesFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "tests/support/DialogDriver.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using namespace vx;
using namespace vx::test;
using namespace Qt::StringLiterals;

// ---- actions -------------------------------------------------------------------------------

TEST(FindActionTest, FindsTheFirstActionOfThatExactName)
{
    TActionList list;
    QAction copy, cut, laterCopy;
    copy.setObjectName(u"aECopy"_s);
    cut.setObjectName(u"aECut"_s);
    // The same name again, later in the list: the first one added has to win.
    laterCopy.setObjectName(u"aECopy"_s);
    list.Add(&copy);
    list.Add(&cut);
    list.Add(&laterCopy);
    SetMainActionList(&list);

    EXPECT_EQ(FindAction(u"aECopy"_s), &copy);
    EXPECT_EQ(FindAction(u"aECut"_s), &cut);
    try {
        // Differs from a known name in case alone, so the search must respect case. The message
        // repeats the name as it was asked for.
        FindAction(u"aecopy"_s);
        ADD_FAILURE() << "no exception";
    } catch (const EAccessViolation &e) {
        EXPECT_EQ(e.Message(), u"Action \"aecopy\" not found in action FList \"ActionList\""_s);
    }
    // The list is a local variable; the global pointer is cleared before it goes away.
    SetMainActionList(nullptr);
}

TEST(FindActionTest, WithoutAListRaisesInsteadOfCrashing)
{
    SetMainActionList(nullptr);
    EXPECT_THROW(FindAction(u"aECopy"_s), EAccessViolation);
    {
        // The list is still the main one when this block frees it, and its destruction has to
        // clear the global pointer. Otherwise the next search would read freed memory.
        TActionList list;
        SetMainActionList(&list);
    }
    // A list that is gone is no list.
    EXPECT_EQ(MainActionList(), nullptr);
    EXPECT_THROW(FindAction(u"aECopy"_s), EAccessViolation);
}

// ---- message box ---------------------------------------------------------------------------

TEST(MsgBoxTest, HookAnswersAndSeesTheStyle)
{
    struct Call {
        QString text, caption;
        int style;
    };
    std::vector<Call> seen;
    {
        // While the guard lives, the function answers in place of a real box, so nothing waits for
        // a user.
        MsgBoxHookGuard hook([&](const QString &text, const QString &caption, int style) {
            seen.push_back({text, caption, style});
            return IDNO;
        });
        EXPECT_EQ(MsgBox(u"Delete it?"_s, u"Confirmation"_s, 35), IDNO);
        // The call with a fourth argument is seen by the hook with MB_HELP added to the style: 64
        // becomes 64 | MB_HELP.
        EXPECT_EQ(MsgBox(u"Help?"_s, u"Info"_s, 64, 7), IDNO);
    }

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].text, u"Delete it?"_s);
    EXPECT_EQ(seen[0].caption, u"Confirmation"_s);
    EXPECT_EQ(seen[0].style, 35);
    EXPECT_EQ(seen[1].style, 64 | MB_HELP);
}

TEST(MsgBoxTest, RealBoxMapsStyleToButtonsIconAndIds)
{
    using SB = QMessageBox::StandardButton;
    // A style is a sum of parts: the low digits choose the buttons, 16 to 64 the icon, and
    // MB_DEFBUTTON2 or 3 moves the default button. 35 is 32 + 3, a question with Yes, No and
    // Cancel. Without a default part the first button is the default.
    const struct {
        int style;
        QMessageBox::StandardButtons buttons;
        QMessageBox::Icon icon;
        SB defaultButton;
        SB press; // NoButton: close with Escape
        int answer;
    } cases[] = {
        {0, SB::Ok, QMessageBox::NoIcon, SB::Ok, SB::Ok, IDOK},
        {16, SB::Ok, QMessageBox::Critical, SB::Ok, SB::NoButton, IDOK},
        {1 | 48, SB::Ok | SB::Cancel, QMessageBox::Warning, SB::Ok, SB::Cancel, IDCANCEL},
        {2 | 16, SB::Abort | SB::Retry | SB::Ignore, QMessageBox::Critical, SB::Abort, SB::Retry, IDRETRY},
        {2 | 16 | MB_DEFBUTTON3, SB::Abort | SB::Retry | SB::Ignore, QMessageBox::Critical, SB::Ignore, SB::Ignore,
         IDIGNORE},
        {35, SB::Yes | SB::No | SB::Cancel, QMessageBox::Question, SB::Yes, SB::No, IDNO},
        {35, SB::Yes | SB::No | SB::Cancel, QMessageBox::Question, SB::Yes, SB::NoButton, IDCANCEL},
        {4 | 32 | MB_DEFBUTTON2, SB::Yes | SB::No, QMessageBox::Question, SB::No, SB::Yes, IDYES},
        {5 | 64, SB::Retry | SB::Cancel, QMessageBox::Information, SB::Retry, SB::Retry, IDRETRY},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.style);
        QMessageBox::StandardButtons shownButtons;
        QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
        SB shownDefault = SB::NoButton;
        Qt::TextFormat format = Qt::AutoText;
        // Registered before MsgBox, which returns after the box has been closed. What the box
        // showed is copied out here because it cannot be asked afterwards.
        WhenShown<QMessageBox>([&](QMessageBox *box) {
            shownButtons = box->standardButtons();
            shownIcon = box->icon();
            shownDefault = box->standardButton(box->defaultButton());
            format = box->textFormat();
            // Closing without a button gives the answer of the escape button: IDCANCEL where there
            // is a Cancel, and IDOK for a box that has just OK.
            if (c.press == SB::NoButton)
                box->reject();
            else
                box->button(c.press)->click();
        });
        EXPECT_EQ(MsgBox(u"<b>text</b>"_s, u"caption"_s, c.style), c.answer);
        EXPECT_EQ(shownButtons, c.buttons);
        EXPECT_EQ(shownIcon, c.icon);
        EXPECT_EQ(shownDefault, c.defaultButton);
        // The text contains tags on purpose. Plain text shows them as they are, where automatic
        // detection would turn them into bold type.
        EXPECT_EQ(format, Qt::PlainText);
    }
}

TEST(BeepTest, HookRecordsEveryBeep)
{
    int beeps = 0;
    {
        BeepHookGuard hook([&] { ++beeps; });
        Beep();
        Beep();
    }
    Beep(); // the hook is gone
    // Two and not three: the call after the block no longer reaches the hook, which also means the
    // guard has removed it.
    EXPECT_EQ(beeps, 2);
}

TEST(CloneCursorTest, IsADrawnCursorWithItsHotSpotAtTheTip)
{
    const QCursor &cursor = CloneCursor();
    EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
    EXPECT_FALSE(cursor.pixmap().isNull());
    EXPECT_EQ(cursor.hotSpot(), QPoint(0, 0));
    // The cursor is made once and handed out by reference, so callers may compare or keep the
    // address.
    EXPECT_EQ(&CloneCursor(), &cursor);
}

// ---- folder dialog --------------------------------------------------------------------------

TEST(FolderDialogTest, OpensOnTheFolderWithoutItsFinalSeparatorAndReturnsTheChoice)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(u"chosen"_s));
    QWidget owner;
    TFolderDialog dialog(&owner);
    dialog.Title = u"Pick one"_s;
    // The separator is added to see it removed for the dialog, while the field itself keeps the
    // caller's spelling.
    dialog.Folder = dir.path() + u"/"_s;

    QString shownFolder, shownTitle;
    WhenShown<QFileDialog>([&](QFileDialog *box) {
        shownFolder = box->directory().absolutePath();
        shownTitle = box->windowTitle();
        box->reject();
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(shownFolder, dir.path());
    EXPECT_EQ(shownTitle, u"Pick one"_s);
    // Cancelling leaves the field untouched, down to the separator at its end.
    EXPECT_EQ(dialog.Folder, dir.path() + u"/"_s);

    WhenShown<QFileDialog>([&](QFileDialog *box) {
        ChooseAndAccept(box, dir.filePath(u"chosen"_s));
    });
    EXPECT_TRUE(dialog.Execute());
    // The choice is stored as the dialog gives it, without a separator at the end.
    EXPECT_EQ(dialog.Folder, dir.filePath(u"chosen"_s));
}

// ---- menus ---------------------------------------------------------------------------------

class MenuTest : public ::testing::Test {
protected:
    // The fixture is built anew for each test, so a test may change the texts and states of the
    // two actions freely.
    MenuTest()
    {
        enabledAction.setObjectName(u"aEnabled"_s);
        enabledAction.setText(u"&Copy"_s);
        disabledAction.setObjectName(u"aDisabled"_s);
        disabledAction.setText(u"&Paste"_s);
        disabledAction.setEnabled(false);
    }

    QAction enabledAction, disabledAction;
};

TEST_F(MenuTest, MenuItemTakesTheActionsStateAndRunsIt)
{
    // The entry is an action of its own that mirrors the program action: it takes over text and
    // state now and follows later changes, as the lines further down show.
    TMenuItem item(u"miCopy"_s, &enabledAction);
    EXPECT_EQ(item.text(), u"&Copy"_s);
    EXPECT_TRUE(item.isEnabled());
    EXPECT_FALSE(item.HasClickHandler());

    int runs = 0;
    QObject::connect(&enabledAction, &QAction::triggered, [&] { ++runs; });
    // Without a handler of its own, the entry passes the trigger on to its action.
    item.trigger();
    EXPECT_EQ(runs, 1);

    enabledAction.setText(u"C&opy"_s);
    enabledAction.setEnabled(false);
    EXPECT_EQ(item.text(), u"C&opy"_s);
    EXPECT_FALSE(item.isEnabled());

    // A handler of the entry's own runs instead of the action.
    enabledAction.setEnabled(true);
    int clicks = 0;
    item.SetOnClick([&] { ++clicks; });
    EXPECT_TRUE(item.HasClickHandler());
    // The entry has to be enabled again for this, because Qt ignores a trigger on a disabled
    // action. The run count stays at 1, so the handler replaces the action and does not run beside
    // it.
    item.trigger();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(runs, 1);
}

TEST_F(MenuTest, UpdateVisibilityHidesWhatCanDoNothing)
{
    QMenu root;
    QMenu *separators = root.addMenu(u"Only separators"_s);
    separators->addSeparator();
    separators->addSeparator();

    QMenu *mixed = root.addMenu(u"Mixed"_s);
    // The menu is the parent and frees the entry; adding it to the menu alone would not pass on
    // ownership.
    auto *useful = new TMenuItem(u"miUseful"_s, &enabledAction, mixed);
    mixed->addAction(useful);
    // An enabled entry whose action is disabled and that has no click handler of its own.
    auto *idle = new TMenuItem(u"miIdle"_s, &disabledAction, mixed);
    // Enabled by hand against its action's state: visibility must follow whether the action can
    // run, not the flag of the entry.
    idle->setEnabled(true);
    mixed->addAction(idle);
    // Entries of their own: with a click handler, disabled although it has one, without one.
    auto *own = new TMenuItem(mixed);
    own->SetOnClick([] {});
    mixed->addAction(own);
    auto *ownDisabled = new TMenuItem(mixed);
    ownDisabled->SetOnClick([] {});
    ownDisabled->setEnabled(false);
    mixed->addAction(ownDisabled);
    // Enabled, but with neither an action nor a handler, so choosing it would do nothing.
    auto *bare = new TMenuItem(mixed);
    mixed->addAction(bare);
    // Plain actions placed in a menu are their own actions.
    QAction *plainOn = mixed->addAction(u"Plain"_s);
    QAction *plainOff = mixed->addAction(u"Plain off"_s);
    plainOff->setEnabled(false);
    QAction *separator = mixed->addSeparator();
    // The default entry is one that is about to be hidden, to see that a hidden entry does not
    // stay the default.
    mixed->setDefaultAction(idle);

    QMenu *allIdle = root.addMenu(u"All idle"_s);
    allIdle->addAction(new TMenuItem(u"miIdle2"_s, &disabledAction, allIdle));

    // Goes through the submenus as well. A submenu stays visible if something useful is left in
    // it; one with nothing but separators or idle entries is hidden and disabled.
    UpdateMenuItemVisibility(&root);

    EXPECT_FALSE(separators->menuAction()->isVisible());
    EXPECT_FALSE(separators->menuAction()->isEnabled());
    EXPECT_TRUE(mixed->menuAction()->isVisible());
    EXPECT_TRUE(mixed->menuAction()->isEnabled());
    EXPECT_TRUE(useful->isVisible());
    EXPECT_FALSE(idle->isVisible());
    EXPECT_TRUE(own->isVisible());
    EXPECT_FALSE(ownDisabled->isVisible());
    EXPECT_FALSE(bare->isVisible());
    EXPECT_TRUE(plainOn->isVisible());
    EXPECT_FALSE(plainOff->isVisible());
    EXPECT_FALSE(separator->isVisible());
    // The entry that was the default has been hidden, so the menu has none now.
    EXPECT_EQ(mixed->defaultAction(), nullptr);
    EXPECT_FALSE(allIdle->menuAction()->isVisible());
    EXPECT_FALSE(allIdle->menuAction()->isEnabled());
    // Hiding a menu entry leaves the program action alone.
    EXPECT_TRUE(enabledAction.isVisible());

    // Results: visible entries answer true, separators false even when visible.
    EXPECT_TRUE(UpdateMenuItemVisibility(mixed->menuAction()));
    // The submenu of separators is still hidden and answers false on its own just as it did within
    // the tree.
    EXPECT_FALSE(UpdateMenuItemVisibility(separators->menuAction()));
    // The text "-" makes an entry a separator even with a click handler. It answers false, so it
    // does not keep a menu visible, yet is not hidden itself.
    TMenuItem dash;
    dash.setText(u"-"_s);
    dash.SetOnClick([] {});
    EXPECT_FALSE(UpdateMenuItemVisibility(&dash));
    EXPECT_TRUE(dash.isVisible());

    // Once its action is enabled the hidden entry comes back.
    disabledAction.setEnabled(true);
    // Visibility is worked out anew on every run, so entries and submenus hidden by an earlier run
    // come back when their action can be used again.
    UpdateMenuItemVisibility(&root);
    EXPECT_TRUE(idle->isVisible());
    EXPECT_TRUE(allIdle->menuAction()->isVisible());
}

TEST_F(MenuTest, FindMenuItemSearchesDepthFirstPreOrder)
{
    QMenuBar bar;
    QMenu *file = bar.addMenu(u"File"_s);
    file->menuAction()->setObjectName(u"miFile"_s);
    QMenu *recent = file->addMenu(u"Recent"_s);
    recent->menuAction()->setObjectName(u"miRecent"_s);
    // The two twins share name and action. This one is a level deeper but inside a submenu that
    // comes first, so a search level by level would find the other one.
    auto *deep = new TMenuItem(u"miTwin"_s, &enabledAction, recent);
    recent->addAction(deep);
    auto *shallow = new TMenuItem(u"miTwin"_s, &enabledAction, file);
    file->addAction(shallow);
    QMenu *edit = bar.addMenu(u"Edit"_s);
    auto *paste = new TMenuItem(u"miPaste"_s, &disabledAction, edit);
    edit->addAction(paste);

    // The order is miFile, miRecent, the deep twin, the shallow twin, then the Edit menu: an entry
    // comes before its children and these before its next sibling.
    EXPECT_EQ(FindMenuItem(&bar, u"miTwin"_s), deep);
    // The entry the search starts from is itself a candidate.
    EXPECT_EQ(FindMenuItem(file->menuAction(), u"miFile"_s), file->menuAction());
    EXPECT_EQ(FindMenuItem(&bar, u"miPaste"_s), paste);
    // Names are compared with case, and a name that is not there gives null and no exception,
    // unlike FindAction.
    EXPECT_EQ(FindMenuItem(&bar, u"mipaste"_s), nullptr);
    // The cast picks the overload for a menu entry; a null start is allowed and finds nothing.
    EXPECT_EQ(FindMenuItem(static_cast<QAction *>(nullptr), u"miPaste"_s), nullptr);

    EXPECT_EQ(FindMenuItemByAction(&bar, &enabledAction), deep);
    EXPECT_EQ(FindMenuItemByAction(edit->menuAction(), &disabledAction), paste);
    // The action is used in the Edit menu, but the search does not leave the File menu it was
    // started on.
    EXPECT_EQ(FindMenuItemByAction(file->menuAction(), &disabledAction), nullptr);
    EXPECT_EQ(FindMenuItemByAction(static_cast<QAction *>(nullptr), &disabledAction), nullptr);
}

TEST_F(MenuTest, ToolBarHintsAreActionCaptionsWithoutAmpersands)
{
    QToolBar toolBar;
    QAction noCaption;
    // Every ampersand is dropped, the doubled one too, so two spaces remain between the words:
    // "Rock  Roll".
    QAction rock(u"&Rock && &Roll"_s);
    toolBar.addAction(&enabledAction);
    toolBar.addAction(&noCaption);
    toolBar.addAction(&rock);
    auto *proxy = new TMenuItem(u"tbPaste"_s, &disabledAction, &toolBar);
    toolBar.addAction(proxy);

    SetToolBarHints(&toolBar);
    // Read from the button, where the hint is shown, and not from the action. QAction makes up a
    // tool tip from its text by itself, so asking the action would prove little.
    const auto hint = [&](QAction *a) { return qobject_cast<QToolButton *>(toolBar.widgetForAction(a))->toolTip(); };
    EXPECT_EQ(hint(&enabledAction), u"Copy"_s);
    EXPECT_EQ(hint(&noCaption), QString());
    EXPECT_EQ(hint(&rock), u"Rock  Roll"_s);
    EXPECT_EQ(hint(proxy), u"Paste"_s);
}

// ---- file types ----------------------------------------------------------------------------

TEST(FileTypeTest, TableWhenTheSystemKnowsNothing)
{
    // Turns off the question to the system, whose answers differ between machines, so the built-in
    // table is tested alone. The switch holds for the whole process and is set back at the end.
    SetFileTypeLookup(false);
    // Extensions match regardless of case, "ini" and "err" share a text, and an unknown or empty
    // extension gives an empty string and not a made-up description.
    const struct {
        QString extension, description;
    } cases[] = {
        {u"sql"_s, u"SQL Script"_s},      {u"SQL"_s, u"SQL Script"_s},          {u"csv"_s, u"Text File"_s},
        {u"html"_s, u"HTML Document"_s},  {u"xml"_s, u"XML Data File"_s},       {u"mdb"_s, u"MS Access File"_s},
        {u"XLS"_s, u"MS Excel File"_s},   {u"txt"_s, u"Text Files"_s},          {u"ini"_s, u"Configuration File"_s},
        {u"err"_s, u"Configuration File"_s}, {u"ico"_s, u"Icon File"_s},        {u"*"_s, u"All Files"_s},
        {u"pdf"_s, QString()},            {QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetFileTypeDescription(c.extension), c.description) << c.extension.toStdString();
    SetFileTypeLookup(true);
}

TEST(FileTypeTest, LanguageTextsComeThroughThePreferences)
{
    QTemporaryDir dir;
    QFile language(dir.filePath(u"Deutsch.ini"_s));
    ASSERT_TRUE(language.open(QIODevice::WriteOnly));
    // The language file names its texts by number. Two are given, so the third lookup below shows
    // what happens to a text without a translation.
    language.write("[Font]\nCodePage=65001\n[Strings]\n184=SQL-Skript\n695=MS &Access-Datei\n");
    language.close();
    TPPreferences preferences(PreferencesSetupIn(dir.path()));
    preferences.LanguageFile = language.fileName();

    SetFileTypeLookup(false);
    EXPECT_EQ(GetFileTypeDescription(u"sql"_s, &preferences), u"SQL-Skript"_s);
    // The ampersand in the translated text is taken out, since the description is not a menu
    // caption.
    EXPECT_EQ(GetFileTypeDescription(u"mdb"_s, &preferences), u"MS Access-Datei"_s);
    // No translation in the file: the built-in English text is used.
    EXPECT_EQ(GetFileTypeDescription(u"csv"_s, &preferences), u"Text File"_s);
    SetFileTypeLookup(true);
}

TEST(FileTypeTest, SystemDescriptionWinsWhenThereIsOne)
{
    // The expected text is asked from the same database, because what a system knows about ".sql"
    // depends on the machine. Without any type the table's text is expected.
    const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName(u"x.sql"_s);
    const QString expected = types.isEmpty() ? u"SQL Script"_s : types.constFirst().comment();
    EXPECT_EQ(GetFileTypeDescription(u"sql"_s), expected);
    // No type knows "*": the table answers.
    EXPECT_EQ(GetFileTypeDescription(u"*"_s), u"All Files"_s);
}

// ---- numbers --------------------------------------------------------------------------------

TEST(GroupedIntegerTest, ThousandSeparatorsOfTheLocaleAreDropped)
{
    // Both locales are named outright, so the results do not depend on the settings of the
    // machine.
    const TFormatSettings german = FormatSettingsFromLocale(QLocale(QLocale::German, QLocale::Germany));
    const TFormatSettings english = FormatSettingsFromLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    // The cases below rest on these two separators. If the locale data had others, the failure
    // should show here and not in every row.
    ASSERT_EQ(german.ThousandSeparator, u'.');
    ASSERT_EQ(english.ThousandSeparator, u',');

    // The rows refer to the settings without copying them, so both have to outlive the table. The
    // limits are those of a 32-bit int: 2147483647 passes and one more fails. The smallest value
    // is written as -2147483647 - 1 because 2147483648 does not fit an int literal.
    const struct {
        const TFormatSettings &settings;
        QString text;
        // Empty text counts as zero, while blanks, a lone sign and a leading space are refused. A
        // decimal part is refused as well and not cut off: "1,5" is no German integer.
        bool ok;
        int value;
    } cases[] = {
        {german, u"1.234"_s, true, 1234},
        {german, u""_s, true, 0},
        {german, u"1.234.567"_s, true, 1234567},
        {german, u"-1.000"_s, true, -1000},
        {german, u"+7"_s, true, 7},
        {german, u"2147483647"_s, true, 2147483647},
        {german, u"-2.147.483.648"_s, true, -2147483647 - 1},
        {german, u"2147483648"_s, false, 0},
        {german, u"99999999999999999999"_s, false, 0},
        {german, u"12a"_s, false, 0},
        {german, u"  "_s, false, 0},
        {german, u" 12"_s, false, 0},
        {german, u"1,5"_s, false, 0},
        {german, u"-"_s, false, 0},
        {german, u"1,234"_s, false, 0},
        {english, u"1,234"_s, true, 1234},
        {english, u"1.234"_s, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // A value that no row expects, so an untouched variable can be told from one set to zero
        // on failure.
        int value = -99;
        EXPECT_EQ(TryStrToIntGrouped(c.text, value, c.settings), c.ok);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
            // SysStrToInt accepts the same texts but reports a refusal by raising EConvertError.
            EXPECT_EQ(SysStrToInt(c.text, c.settings), c.value);
        } else {
            EXPECT_EQ(value, -99);
            EXPECT_THROW(SysStrToInt(c.text, c.settings), EConvertError);
        }
    }
}

TEST(GroupedIntegerTest, LocaleSettingsUseOurPictureNotation)
{
    const TFormatSettings german = FormatSettingsFromLocale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(german.DecimalSeparator, u',');
    EXPECT_EQ(german.DateSeparator, u'.');
    EXPECT_EQ(german.TimeSeparator, u':');
    // Months are written "mm" and minutes "nn", where Qt's own patterns use "MM" and "mm". A
    // pattern taken over unchanged would confuse the two.
    EXPECT_EQ(german.ShortDateFormat, u"dd.mm.yy"_s);
    EXPECT_EQ(german.ShortTimeFormat, u"hh:nn"_s);
    EXPECT_EQ(german.ListSeparator, u';');

    const TFormatSettings english = FormatSettingsFromLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(english.ShortDateFormat, u"m/d/yy"_s);
    EXPECT_EQ(english.ShortTimeFormat, u"h:nn AM/PM"_s);

    // The process's own copy is the system locale's and stays the same object.
    EXPECT_EQ(&LocaleFormatSettings(), &LocaleFormatSettings());
    EXPECT_EQ(LocaleFormatSettings().ShortDateFormat, FormatSettingsFromLocale(QLocale::system()).ShortDateFormat);
    int value = 0;
    // Without settings the default is used; "42" has no separator and so reads the same under any
    // locale.
    EXPECT_TRUE(TryStrToIntGrouped(u"42"_s, value));
    EXPECT_EQ(value, 42);
    EXPECT_EQ(SysStrToInt(QString()), 0);
}

// ---- client windows ------------------------------------------------------------------------

TEST(BroadcastTest, EveryOtherClientWindowGetsTheCaptionUpdateAtOnce)
{
    std::vector<QString> order;
    // Notes its name when the message arrives, so the vector shows who was reached and in which
    // order. The pointer has to be set before the first broadcast.
    struct Client : TForm_Ext {
        std::vector<QString> *order;
        bool event(QEvent *e) override
        {
            if (IsMessage(e, CM_UPDATECAPTION)) {
                order->push_back(objectName());
                return true;
            }
            // Other events still need the base class, or the form would not react to showing and
            // resizing.
            return TForm_Ext::event(e);
        }
    };
    QMdiArea area;
    Client *clients[3];
    for (int i = 0; i < 3; ++i) {
        clients[i] = new Client;
        clients[i]->order = &order;
        // The names count from 1 and the array from 0: clients[1] is "client2".
        clients[i]->setObjectName(u"client%1"_s.arg(i + 1));
        area.addSubWindow(clients[i]);
    }
    // Activation order must not matter.
    area.setActiveSubWindow(area.subWindowList().at(0));

    // The sender is left out. No events are processed between this call and the check, so the
    // messages must be delivered before it returns.
    BroadcastToOtherClients(clients[1]);
    EXPECT_EQ(order, (std::vector<QString>{u"client1"_s, u"client3"_s}));

    order.clear();
    // This overload takes the area and the sub-window to skip; number 2 in creation order is
    // "client3".
    BroadcastToOtherClients(&area, area.subWindowList().at(2));
    EXPECT_EQ(order, (std::vector<QString>{u"client1"_s, u"client2"_s}));

    order.clear();
    QWidget outside;
    // A widget outside an MDI area has no other clients, so the call does nothing.
    BroadcastToOtherClients(&outside);
    EXPECT_TRUE(order.empty());
}

} // namespace
