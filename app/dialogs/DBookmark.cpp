/*
 * Lets the user edit the caption and address of one bookmark. The caller sets NewBookmark and
 * IsNew, and Bookmarks for the duplicate check, before Execute. showEvent fills the fields from
 * the bookmark, each text change decides again whether OK is enabled, and done writes the fields
 * back only on acceptance, so cancelling leaves the bookmark untouched.
 */
#include "app/dialogs/DBookmark.h"

#include "app/dialogs/OkCancelButtons.h"
#include "app/base/HelpButton.h"
#include "settings/Bookmarks.h"
#include "settings/Preferences.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

// Searches with a temporary bookmark that carries just the caption. Without a list the answer is
// -1, so no caption counts as taken.
int IndexOfCaption(const TSBookmarks *bookmarks, const QString &caption)
{
    if (!bookmarks)
        return -1;
    TSBookmark probe(nullptr);
    probe.Caption = caption;
    return bookmarks->IndexOf(&probe);
}

} // namespace

TDBookmark::TDBookmark(TPPreferences &preferences, QWidget *parent)
    : TDialogForm_Ext(parent), preferences_(preferences)
{
    setObjectName(u"DBookmark"_s);
    GBasics = new QGroupBox(this);
    FLCaption = new QLabel(GBasics);
    FCaption = new QLineEdit(GBasics);
    FCaption->setObjectName(u"FCaption"_s);
    FLCaption->setBuddy(FCaption);
    FLAddress = new QLabel(GBasics);
    FAddress = new QLineEdit(GBasics);
    FAddress->setObjectName(u"FAddress"_s);
    FLAddress->setBuddy(FAddress);
    connect(FCaption, &QLineEdit::textChanged, this, &TDBookmark::FBOkCheckEnabled);
    // An emptied address must not be confirmed either.
    connect(FAddress, &QLineEdit::textChanged, this, &TDBookmark::FBOkCheckEnabled);
    auto *fields = new QFormLayout(GBasics);
    fields->addRow(FLCaption, FCaption);
    fields->addRow(FLAddress, FAddress);

    FBHelp = new QPushButton(this);
    FBHelp->setObjectName(u"FBHelp"_s);
    // Keeps the Enter key from pressing Help.
    FBHelp->setAutoDefault(false);
    MakeOkCancelButtons(this, FBOk, FBCancel);
    ConnectHelpButton(FBHelp);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(FBHelp);
    buttons->addStretch();
    buttons->addWidget(FBOk);
    buttons->addWidget(FBCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(GBasics);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(353, 159);
    // Runs last, as it sets texts on widgets that must all exist.
    CMChangePreferences();
}

void TDBookmark::CMChangePreferences()
{
    GBasics->setTitle(preferences_.LoadStr(85));
    FLCaption->setText(preferences_.LoadStr(35) + u':');
    FLAddress->setText(preferences_.LoadStr(730) + u':');
    FBHelp->setText(preferences_.LoadStr(654));
    FBOk->setText(preferences_.LoadStr(29));
    FBCancel->setText(preferences_.LoadStr(30));
}

bool TDBookmark::Execute() { return exec() == QDialog::Accepted; }

void TDBookmark::showEvent(QShowEvent *event)
{
    if (IsNew) {
        setWindowTitle(preferences_.LoadStr(728).remove(u'&'));
        editedIndex_ = -1;
    } else {
        setWindowTitle(preferences_.LoadStr(842, NewBookmark->Caption));
        // Remembered so that a bookmark's own caption does not count as taken while it is edited.
        editedIndex_ = IndexOfCaption(Bookmarks, NewBookmark->Caption);
    }
    UpdateHelpButton(FBHelp);
    FCaption->setText(NewBookmark->Caption);
    FAddress->setText(NewBookmark->GetURI());
    // Called directly because textChanged stays silent when the texts set equal those already
    // there, such as two empty ones.
    FBOkCheckEnabled();
    TDialogForm_Ext::showEvent(event);
    FCaption->setFocus();
}

void TDBookmark::FBOkCheckEnabled()
{
    // Trimmed just as done stores it. When editing index 2, a match at 2 is allowed and one at 3
    // is not; for a new bookmark any match blocks OK.
    const int index = IndexOfCaption(Bookmarks, FCaption->text().trimmed());
    // Another bookmark's caption, in any letter case, cannot be taken.
    const bool free = index < 0 || (!IsNew && index == editedIndex_);
    FBOk->setEnabled(!FCaption->text().trimmed().isEmpty() && !FAddress->text().trimmed().isEmpty() && free);
}

void TDBookmark::done(int result)
{
    if (result == QDialog::Accepted) {
        // Written before the base class ends the dialog, so the bookmark is complete when Execute
        // returns true.
        NewBookmark->Caption = FCaption->text().trimmed();
        NewBookmark->SetURI(FAddress->text().trimmed());
    }
    TDialogForm_Ext::done(result);
}

} // namespace vx
