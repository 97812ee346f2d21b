// The dialogs that serve the client window's browsing, run modally as the windows run them:
// go to, quick filter value, bookmark and statement information.

#include "app/dialogs/DBookmark.h"
#include "app/dialogs/DGoto.h"
#include "app/dialogs/DQuickFilter.h"
#include "app/dialogs/DStatement.h"

#include "app/editor/SQLMemo.h"
#include "settings/Bookmarks.h"
#include "settings/PreferenceSections.h"
#include "settings/Session.h"
#include "settings/Sessions.h"
#include "settings/Window.h"
#include "tests/support/DialogHarness.h"
#include "tests/support/PreferencesFixture.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <memory>

namespace {

using namespace vx;
using namespace vx::test;
using namespace Qt::StringLiterals;

// Adds a preferences object to the base fixture. Each dialog below takes it by reference, so the
// tests keep their dialogs as locals, which are gone before prefs_ is.
class BrowserDialogsTest : public PreferencesFixture {
protected:
    void SetUp() override
    {
        // The base runs first because the preferences are built on setup_, which belongs to it.
        PreferencesFixture::SetUp();
        prefs_ = std::make_unique<TPPreferences>(setup_);
    }

    std::unique_ptr<TPPreferences> prefs_;
};

// ---------------------------------------------------------------------------------------------
// Go to

TEST_F(BrowserDialogsTest, GotoBuildsOneRowPerKeyColumnAndKeepsThemForTheSameCaptions)
{
    // One dialog object serves all three runs of this test, since what survives from one Execute
    // to the next is the point here.
    TDGoto dialog(*prefs_);
    int pitch = 0;
    dialog.Captions = u"id;name;code"_s;
    // The first callable opens the dialog and the second works on it while it is open. A failed
    // ASSERT in the second leaves only that lambda, which still protects the indexing of Edits()
    // after it.
    ASSERT_TRUE(RunDialog<TDGoto>([&] { return dialog.Execute(); }, [&](TDGoto *d) {
        ASSERT_EQ(d->Edits().size(), 3);
        pitch = d->Edits()[1]->y() - d->Edits()[0]->y();
        EXPECT_GT(pitch, 0);
        EXPECT_EQ(d->Edits()[2]->y() - d->Edits()[1]->y(), pitch);
        // Three rows add one pitch, not two, while the single row in the last run adds none.
        EXPECT_EQ(d->height(), d->DesignHeight + pitch) << "one pitch taller than designed";
        QStringList labels;
        // Labels are found through their buddy, with the edits as the outer loop, so the texts
        // come in row order whatever order findChildren gives.
        for (QLineEdit *edit : d->Edits())
            for (QLabel *label : d->findChildren<QLabel *>())
                if (label->buddy() == edit)
                    labels << label->text();
        EXPECT_EQ(labels, (QStringList{u"id:"_s, u"name:"_s, u"code:"_s}));
        EXPECT_EQ(d->focusWidget(), d->Edits()[0]);
        // Every row must hold text before OK can be pressed.
        EXPECT_FALSE(d->FBOk->isEnabled());
        d->Edits()[0]->setText(u" 7 "_s);
        d->Edits()[1]->setText(u"Smith"_s);
        EXPECT_FALSE(d->FBOk->isEnabled());
        d->Edits()[2]->setText(u"x"_s);
        EXPECT_TRUE(d->FBOk->isEnabled());
    }));
    // Values follow the order of the rows and are trimmed: " 7 " was typed and "7" comes back.
    EXPECT_EQ(dialog.Values, (QStringList{u"7"_s, u"Smith"_s, u"x"_s}));
    EXPECT_EQ(dialog.ShownCaptions, dialog.Captions);

    // The same captions again: the rows and what was typed stay; OK needs no typing.
    dialog.Values.clear();
    // Values was emptied just before, so what is in it after this run can only come from the kept
    // edits.
    ASSERT_TRUE(RunDialog<TDGoto>([&] { return dialog.Execute(); }, [&](TDGoto *d) {
        ASSERT_EQ(d->Edits().size(), 3);
        EXPECT_EQ(d->Edits()[1]->text(), u"Smith"_s);
        EXPECT_TRUE(d->FBOk->isEnabled());
    }));
    EXPECT_EQ(dialog.Values, (QStringList{u"7"_s, u"Smith"_s, u"x"_s}));

    // Other captions rebuild the rows, empty; a cancel keeps the last values.
    dialog.Captions = u"Line Number"_s;
    EXPECT_FALSE(RunDialog<TDGoto>([&] { return dialog.Execute(); }, [&](TDGoto *d) {
        ASSERT_EQ(d->Edits().size(), 1);
        EXPECT_EQ(d->Edits()[0]->text(), QString());
        EXPECT_EQ(d->height(), d->DesignHeight);
        EXPECT_FALSE(d->FBOk->isEnabled());
    }, Press::Cancel));
    EXPECT_EQ(dialog.Values, (QStringList{u"7"_s, u"Smith"_s, u"x"_s}));
    // ShownCaptions follows the captions even though this run was cancelled: it is set by showing
    // the rows, not by OK. Values, in contrast, changes on OK only.
    EXPECT_EQ(dialog.ShownCaptions, u"Line Number"_s);
}

TEST_F(BrowserDialogsTest, GotoALineNeedsTextAndGivesItTrimmed)
{
    TDGoto dialog(*prefs_);
    dialog.Captions = prefs_->LoadStr(678);
    ASSERT_TRUE(RunDialog<TDGoto>([&] { return dialog.Execute(); }, [&](TDGoto *d) {
        ASSERT_EQ(d->Edits().size(), 1);
        EXPECT_EQ(d->height(), d->DesignHeight);
        EXPECT_FALSE(d->FBOk->isEnabled());
        d->Edits()[0]->setText(u" 300 "_s);
        EXPECT_TRUE(d->FBOk->isEnabled());
        // Emptying the edit disables OK again, so the state has to be worked out on each change
        // and not just on the first typing.
        d->Edits()[0]->clear();
        EXPECT_FALSE(d->FBOk->isEnabled());
        d->Edits()[0]->setText(u" 300 "_s);
    }));
    EXPECT_EQ(dialog.Values, QStringList{u"300"_s});
}

// ---------------------------------------------------------------------------------------------
// Quick filter

TEST_F(BrowserDialogsTest, QuickFilterStartsWithTheValueAndGivesItTrimmedOnOkOnly)
{
    TDQuickFilter dialog(*prefs_);
    // The apostrophe must reach the edit as it stands, neither doubled nor escaped.
    dialog.Value = u"O'Brien"_s;
    ASSERT_TRUE(RunDialog<TDQuickFilter>([&] { return dialog.Execute(); }, [&](TDQuickFilter *d) {
        EXPECT_EQ(d->FValue->text(), u"O'Brien"_s);
        EXPECT_EQ(d->focusWidget(), d->FValue);
        d->FValue->setText(u"  row 7 "_s);
    }));
    // Only the ends are trimmed: "  row 7 " becomes "row 7" with its inner space kept.
    EXPECT_EQ(dialog.Value, u"row 7"_s);
    EXPECT_FALSE(RunDialog<TDQuickFilter>([&] { return dialog.Execute(); },
                                          [&](TDQuickFilter *d) { d->FValue->setText(u"other"_s); }, Press::Cancel));
    EXPECT_EQ(dialog.Value, u"row 7"_s);
}

// ---------------------------------------------------------------------------------------------
// Bookmarks

class BookmarkDialogTest : public BrowserDialogsTest {
protected:
    void SetUp() override
    {
        // Each step needs the one before it: the sessions take the preferences, the session takes
        // the sessions, and Marks() reads the session's window.
        BrowserDialogsTest::SetUp();
        sessions_ = std::make_unique<TSSessions>(*prefs_, prefs_->UserPath);
        session_ = std::make_unique<TSSession>(sessions_.get(), nullptr, u"Marks"_s);
        for (const QString &caption : {u"Orders"_s, u"Items"_s}) {
            TSBookmark mark(Marks());
            mark.Caption = caption;
            mark.SetURI(u"mysql://db/browser/shop/"_s + caption.toLower() + u'/');
            ASSERT_TRUE(Marks()->AddBookmark(mark));
        }
    }
    void TearDown() override
    {
        // The session was built with a plain pointer to the sessions, so it has to go first.
        session_.reset();
        sessions_.reset();
    }

    // The list belongs to the session's window; the pointer is good only until TearDown resets
    // session_.
    TSBookmarks *Marks() const { return session_->Window->Bookmarks.get(); }

    // OK's state after typing each caption into the open dialog.
    std::vector<bool> OkAfter(TDBookmark &dialog, const QStringList &captions)
    {
        // The first entry is the state on opening, before any typing, so five captions give six
        // entries.
        std::vector<bool> states;
        // The run ends by Cancel because the last caption may leave OK disabled, and because the
        // dialog is used again afterwards.
        RunDialog<TDBookmark>([&] { return dialog.Execute(); }, [&](TDBookmark *d) {
            states.push_back(d->FBOk->isEnabled());
            for (const QString &caption : captions) {
                d->FCaption->setText(caption);
                states.push_back(d->FBOk->isEnabled());
            }
        }, Press::Cancel);
        return states;
    }

    std::unique_ptr<TSSessions> sessions_;
    std::unique_ptr<TSSession> session_;
};

TEST_F(BookmarkDialogTest, ACaptionOfAnotherBookmarkInAnyCaseDisablesOk)
{
    TDBookmark dialog(*prefs_);
    dialog.Bookmarks = Marks();

    // Editing: its own caption (in any case) and a new one are fine, another's is not.
    dialog.IsNew = false;
    dialog.NewBookmark->Assign(*Marks()->GetBookmark(0));
    // In order: "Orders" as opened and "ORDERS" are its own caption, "items" and "Items " belong
    // to the other bookmark once case and outer blanks are ignored, "Customers" is free, and "  "
    // counts as empty.
    EXPECT_EQ(OkAfter(dialog, {u"ORDERS"_s, u"items"_s, u"Items "_s, u"Customers"_s, u"  "_s}),
              (std::vector<bool>{true, true, false, false, true, false}));

    // Adding: any existing caption is taken.
    dialog.IsNew = true;
    dialog.NewBookmark->Assign(TSBookmark(Marks()));
    // With an address given, only the missing caption holds OK back on opening, which is the first
    // false below.
    dialog.NewBookmark->SetURI(u"mysql://db/objects/"_s);
    EXPECT_EQ(OkAfter(dialog, {u"orders"_s, u"Customers"_s}), (std::vector<bool>{false, false, true}));
}

TEST_F(BookmarkDialogTest, OkGivesTheTrimmedCaptionAndTheAddressInShortForm)
{
    TDBookmark dialog(*prefs_);
    dialog.Bookmarks = Marks();
    dialog.IsNew = false;
    dialog.NewBookmark->Assign(*Marks()->GetBookmark(1));
    ASSERT_TRUE(RunDialog<TDBookmark>([&] { return dialog.Execute(); }, [&](TDBookmark *d) {
        EXPECT_EQ(d->windowTitle(), prefs_->LoadStr(842, u"Items"_s));
        EXPECT_EQ(d->FCaption->text(), u"Items"_s);
        EXPECT_EQ(d->FAddress->text(), Marks()->GetBookmark(1)->GetURI());
        EXPECT_EQ(d->focusWidget(), d->FCaption);
        d->FCaption->setText(u"  All items "_s);
        // The caption is valid at this point, so the blank address alone must disable OK; a single
        // space counts as empty.
        d->FAddress->setText(u" "_s);
        EXPECT_FALSE(d->FBOk->isEnabled()) << "an empty address";
        d->FAddress->setText(u" mysql://db/browser/shop/goods/ "_s);
    }));
    EXPECT_EQ(dialog.NewBookmark->Caption, u"All items"_s);
    // The short form is not spelled out here. A second bookmark given the same address through
    // SetURI supplies it, and GetURI must then give the full address back.
    TSBookmark expected(Marks());
    expected.SetURI(u"mysql://db/browser/shop/goods/"_s);
    EXPECT_EQ(dialog.NewBookmark->URI, expected.URI);
    EXPECT_EQ(dialog.NewBookmark->GetURI(), u"mysql://db/browser/shop/goods/"_s);
}

// ---------------------------------------------------------------------------------------------
// Statement information

struct Shown {
    QString title;
    // The first four tell which group boxes were visible, the last whether the source page was
    // shown.
    bool basics, query, statement, process, source;
    QString executionTime, time;
    QStringList rows; // visible value rows of the groups shown, as "caption value"
};

// Runs the dialog once and copies out what it showed. The copying has to happen while it is open,
// since isVisible() is false for every child of a closed window.
Shown ShowStatement(TDStatement &dialog)
{
    Shown shown;
    RunDialog<TDStatement>([&] { return dialog.Execute(); }, [&](TDStatement *d) {
        shown.title = d->windowTitle();
        shown.basics = d->GBasics->isVisible();
        shown.query = d->GQuery->isVisible();
        shown.statement = d->GStatement->isVisible();
        shown.process = d->GProcess->isVisible();
        shown.source = d->SourceShown();
        shown.executionTime = d->FExecutionTime->text();
        // Takes the label of the visible group. For a process neither group shows, so the text
        // then comes from the hidden statement group and means nothing.
        shown.time = (d->GQuery->isVisible() ? d->FQueryTime : d->FStatementTime)->text();
        // Keeps the value labels only: visible, without buddy or object name, and not ending in a
        // colon as captions do. The basics group is left out, and the tests compare the values in
        // the order findChildren gives them.
        for (QGroupBox *box : {d->GQuery, d->GStatement, d->GProcess})
            if (box->isVisible())
                for (QLabel *label : box->findChildren<QLabel *>())
                    if (label->buddy() == nullptr && label->isVisible() && label->objectName().isEmpty()
                        && !label->text().endsWith(u':'))
                        shown.rows << label->text();
        EXPECT_EQ(d->PageControl->currentWidget(), d->TSInformations);
    }, Press::Cancel);
    return shown;
}

TEST_F(BrowserDialogsTest, StatementShowsTheGroupOfItsKindAndHidesWhatIsUnknown)
{
    TDStatement dialog(*prefs_);
    // These strings carry an ampersand as shortcut mark, which the window title does not have.
    const QString statementTitle = prefs_->LoadStr(794).remove(u'&');
    const QString processTitle = prefs_->LoadStr(562).remove(u'&');

    // A statement of unknown time and duration, without rows affected or insert id.
    dialog.ViewType = TStatementDialog::vtStatement;
    dialog.DateTime = QDateTime();
    dialog.StatementTime = -1;
    dialog.RowsAffected = -1;
    dialog.Info = QString();
    dialog.Id = 0;
    dialog.Source = u"DROP TABLE t;"_s;
    Shown shown = ShowStatement(dialog);
    EXPECT_EQ(shown.title, statementTitle);
    EXPECT_TRUE(shown.basics);
    EXPECT_TRUE(shown.statement);
    EXPECT_FALSE(shown.query);
    EXPECT_FALSE(shown.process);
    EXPECT_TRUE(shown.source);
    EXPECT_EQ(shown.executionTime, u"???"_s);
    EXPECT_EQ(shown.time, u"???"_s);
    EXPECT_EQ(shown.rows, QStringList{u"???"_s});
    // The source page ends the statement with a line break that the caller did not give.
    EXPECT_EQ(dialog.FSource->text(), u"DROP TABLE t;\n"_s);

    // Everything known: every row shows.
    dialog.DateTime = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
    dialog.StatementTime = 1.5;
    // Zero is a known count, unlike -1, so its row must show "0".
    dialog.RowsAffected = 0;
    dialog.Info = u"Records: 3  Duplicates: 0"_s;
    dialog.Id = 17;
    shown = ShowStatement(dialog);
    EXPECT_NE(shown.executionTime, u"???"_s);
    // Only minutes and seconds are compared, which leaves the form of the date and the hour open.
    EXPECT_TRUE(shown.executionTime.contains(u":06:07"_s)) << shown.executionTime.toStdString();
    EXPECT_EQ(shown.rows, (QStringList{u"0"_s, u"Records: 3  Duplicates: 0"_s, u"1.50"_s, u"17"_s}));

    // A query: its counts, the time repeated.
    dialog.ViewType = TStatementDialog::vtQuery;
    dialog.FieldCount = 3;
    // With -1 the record count's row is hidden, leaving the field count and the time. The 1.5
    // seconds still stand from the step before, since the dialog keeps its fields between runs.
    dialog.RecordCount = -1;
    shown = ShowStatement(dialog);
    EXPECT_EQ(shown.title, statementTitle);
    EXPECT_TRUE(shown.query);
    EXPECT_FALSE(shown.statement);
    EXPECT_EQ(shown.rows, (QStringList{u"3"_s, u"1.50"_s}));

    // A process without SQL: its group only, no source page.
    dialog.ViewType = TStatementDialog::vtProcess;
    dialog.Id = 12;
    dialog.User = u"app"_s;
    dialog.Host = u"localhost:4711"_s;
    // The statement of the earlier steps is still set; only an empty source takes the page away.
    dialog.Source.clear();
    shown = ShowStatement(dialog);
    EXPECT_EQ(shown.title, processTitle);
    EXPECT_TRUE(shown.basics);
    EXPECT_FALSE(shown.query);
    EXPECT_FALSE(shown.statement);
    EXPECT_TRUE(shown.process);
    EXPECT_FALSE(shown.source);
    EXPECT_EQ(shown.rows, (QStringList{u"app"_s, u"localhost:4711"_s, u"12"_s}));
}

TEST_F(BrowserDialogsTest, StatementWindowKeepsItsSizeButNeverBelowTheDesign)
{
    {
        TDStatement dialog(*prefs_);
        EXPECT_EQ(dialog.size(), QSize(TDStatement::DesignWidth, TDStatement::DesignHeight));
        // Width and height grow by different amounts, so a mix-up of the two would show. The run
        // is cancelled, and the size has to be stored all the same.
        RunDialog<TDStatement>([&] { return dialog.Execute(); },
                               [&](TDStatement *d) { d->resize(d->width() + 120, d->height() + 80); }, Press::Cancel);
    }
    EXPECT_EQ(prefs_->Statement->Width, TDStatement::DesignWidth + 120);
    EXPECT_EQ(prefs_->Statement->Height, TDStatement::DesignHeight + 80);
    {
        TDStatement dialog(*prefs_);
        EXPECT_EQ(dialog.size(), QSize(TDStatement::DesignWidth + 120, TDStatement::DesignHeight + 80));
    }
    // The stored width is still 120 above the design and only the height is one too small, yet
    // both fall back: a stored size counts as a whole or not at all.
    prefs_->Statement->Height = TDStatement::DesignHeight - 1;
    TDStatement dialog(*prefs_);
    EXPECT_EQ(dialog.size(), QSize(TDStatement::DesignWidth, TDStatement::DesignHeight));
}

} // namespace
