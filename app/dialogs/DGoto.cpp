/*
 * Builds a small modal dialog with one labelled edit per caption and hands the typed texts back in
 * Values. Captions must be set before Execute; showEvent compares it with ShownCaptions and calls
 * BuildRows only when they differ or no rows exist yet. CheckOk runs on each text change and keeps
 * OK disabled while an edit is empty. On OK, done fills Values, and it notes the captions shown so
 * that the next showing can reuse the rows.
 */
#include "app/dialogs/DGoto.h"

#include "app/dialogs/OkCancelButtons.h"
#include "settings/Preferences.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

constexpr int kWidth = 283;
constexpr int kHeight = 107;
constexpr int kButtonsFromBottom = 33;

} // namespace

TDGoto::TDGoto(TPPreferences &preferences, QWidget *parent)
    : TDialogForm_Ext(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      DesignHeight(kHeight), preferences_(preferences)
{
    setObjectName(u"DGoto"_s);
    FLPrimary = new QLabel(this);
    FLPrimary->setGeometry(8, 15, 110, 21);
    FPrimary = new QLineEdit(this);
    FPrimary->setGeometry(120, 12, 153, 23);
    FLSecondary = new QLabel(this);
    FLSecondary->setGeometry(8, 43, 110, 21);
    FSecondary = new QLineEdit(this);
    FSecondary->setGeometry(120, 40, 153, 23);
    for (QWidget *row : {static_cast<QWidget *>(FLPrimary), static_cast<QWidget *>(FPrimary),
                         static_cast<QWidget *>(FLSecondary), static_cast<QWidget *>(FSecondary)})
        row->hide();

    MakeOkCancelButtons(this, FBOk, FBCancel);
    setFixedSize(kWidth, DesignHeight);
    CMChangePreferences();
}

void TDGoto::CMChangePreferences()
{
    setWindowTitle(preferences_.LoadStr(676).remove(u'&'));
    FBOk->setText(preferences_.LoadStr(29));
    FBCancel->setText(preferences_.LoadStr(30));
}

bool TDGoto::Execute() { return exec() == QDialog::Accepted; }

// Drops the old rows and makes new ones from the hidden templates: row j lies j pitches below the
// first. With the template edits at y 12 and 40 the pitch is 28, so the third row's edit lands at
// y 68.
void TDGoto::BuildRows()
{
    qDeleteAll(labels_);
    qDeleteAll(edits_);
    labels_.clear();
    edits_.clear();
    const QStringList captions = Captions.split(u';');
    const int editPitch = FSecondary->y() - FPrimary->y();
    const int labelPitch = FLSecondary->y() - FLPrimary->y();
    for (qsizetype j = 0; j < captions.size(); ++j) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(u"FValue"_s + QString::number(j));
        edit->setGeometry(FPrimary->x(), FPrimary->y() + int(j) * editPitch, FPrimary->width(), FPrimary->height());
        connect(edit, &QLineEdit::textChanged, this, &TDGoto::CheckOk);
        auto *label = new QLabel(captions[j] + u':', this);
        label->setGeometry(FLPrimary->x(), FLPrimary->y() + int(j) * labelPitch, FLPrimary->width(),
                           FLPrimary->height());
        label->setBuddy(edit);
        edit->show();
        label->show();
        edits_.append(edit);
        labels_.append(label);
    }
    // The designed height of 107 holds two rows and each further one adds a pitch: three captions
    // give 107 + 28 = 135, which puts the buttons at y 102.
    const int height = DesignHeight + int(std::max<qsizetype>(0, captions.size() - 2)) * editPitch;
    setFixedSize(kWidth, height);
    const int top = height - kButtonsFromBottom;
    FBCancel->setGeometry(kWidth - 8 - 75, top, 75, 25);
    FBOk->setGeometry(FBCancel->x() - 8 - 75, top, 75, 25);
    // Tab order follows the rows, then the buttons.
    QWidget *previous = nullptr;
    for (QLineEdit *edit : std::as_const(edits_)) {
        if (previous)
            setTabOrder(previous, edit);
        previous = edit;
    }
    if (previous) {
        setTabOrder(previous, FBOk);
        setTabOrder(FBOk, FBCancel);
    }
}

void TDGoto::CheckOk()
{
    FBOk->setEnabled(!edits_.isEmpty()
                     && std::all_of(edits_.cbegin(), edits_.cend(), [](QLineEdit *edit) { return !edit->text().isEmpty(); }));
}

void TDGoto::showEvent(QShowEvent *event)
{
    // Same captions as last time: the rows stay, with what was typed into them.
    if (Captions != ShownCaptions || edits_.isEmpty())
        BuildRows();
    // Reused rows may already hold text and new ones are empty, so OK is worked out afresh for
    // each showing.
    CheckOk();
    TDialogForm_Ext::showEvent(event);
    if (!edits_.isEmpty()) {
        edits_.first()->setFocus();
        edits_.first()->selectAll();
    }
}

void TDGoto::done(int result)
{
    if (result == QDialog::Accepted) {
        Values.clear();
        for (QLineEdit *edit : std::as_const(edits_))
            Values.append(edit->text().trimmed());
    }
    // Noted on Cancel too, so reopening with the same captions finds the typed text again; Values
    // keeps its former content then.
    ShownCaptions = Captions;
    TDialogForm_Ext::done(result);
}

} // namespace vx
