// The data browser's record actions on the grid's cell and row: edit, empty, post and cancel,
// from the grid and from the editors of the blob pane below it.

#include "app/panes/DataBrowserPane.h"

#include "access/MySQLDataSet.h"
#include "app/base/ActionBinder.h"
#include "app/grid/BlobPane.h"
#include "app/grid/DBMySQLGrid.h"
#include "app/base/MainAction.h"

#include <QTimer>
#include <QWidget>

namespace vx {

using namespace Qt::StringLiterals;

void TDataBrowserPane::FGridEditExecute()
{
    TMySQLDataSet *dataSet = fGrid_->DataSet();
    if (!dataSet || !dataSet->Active() || !fGrid_->currentIndex().isValid())
        return;
    FGridColEnter();
    if (fBlob_->Field()) {
        fBlob_->OpenEditor();
        return;
    }
    // Once a menu that ran the action has closed: it would take the new editor's focus.
    QTimer::singleShot(0, fGrid_, [grid = fGrid_] {
        if (grid->currentIndex().isValid() && !grid->EditorOpen())
            grid->edit(grid->currentIndex());
    });
}

void TDataBrowserPane::FGridEmptyExecute()
{
    TMySQLDataSet *dataSet = fGrid_->DataSet();
    TField *field = fGrid_->SelectedField();
    if (!dataSet || !dataSet->Active() || !field)
        return;
    // The viewers' typed values are dropped with the value they show.
    fBlob_->DropEdits();
    fBlob_->Clear();
    if (!field->IsNull()) {
        try {
            if (dataSet->State() != dsEdit && dataSet->State() != dsInsert)
                dataSet->Edit();
            field->SetNull();
        } catch (const EAbort &) {
        } catch (const std::exception &error) {
            actions_.ShowException(error);
        }
    }
    FGridColEnter();
}

bool TDataBrowserPane::OwnsBlobControl(const QWidget *control) const
{
    return control && pBlob_->isAncestorOf(control);
}

void TDataBrowserPane::FBlobEnter()
{
    if (!actions_.HasMain() || blobBound_)
        return;
    blobBound_ = true;
    // The run key posts the record whose value is typed here; the source loses it first.
    TMainAction *run = actions_.Main(u"aDRun"_s);
    blobRunKeys_ = run->shortcuts();
    run->setShortcuts({});
    actions_.Main(u"aDPostRecord"_s)->setShortcuts(blobRunKeys_);
    BindRowActions(true);
}

void TDataBrowserPane::FBlobExit()
{
    if (!actions_.HasMain() || !blobBound_)
        return;
    blobBound_ = false;
    actions_.Main(u"aDPostRecord"_s)->setShortcuts({});
    actions_.Main(u"aDRun"_s)->setShortcuts(std::exchange(blobRunKeys_, {}));
    BindRowActions(false);
}

void TDataBrowserPane::BindRowActions(bool bind)
{
    TMainAction *post = actions_.Main(u"aDPostRecord"_s);
    TMainAction *cancel = actions_.Main(u"aDCancelRecord"_s);
    if (bind) {
        post->OnExecute = [this] { PostRecord(); };
        cancel->OnExecute = [this] { CancelRecord(); };
        UpdateRowActions();
    } else if (!gridBound_ && !blobBound_) {
        post->OnExecute = nullptr;
        cancel->OnExecute = nullptr;
        post->setEnabled(false);
        cancel->setEnabled(false);
    }
}

void TDataBrowserPane::UpdateRowActions()
{
    if (!actions_.HasMain() || !actions_.Active() || (!gridBound_ && !blobBound_))
        return;
    const TMySQLDataSet *dataSet = fGrid_->DataSet();
    const bool pending = dataSet && dataSet->Active()
                         && (dataSet->State() == dsEdit || dataSet->State() == dsInsert || fGrid_->EditorOpen());
    actions_.Main(u"aDPostRecord"_s)->setEnabled(pending);
    actions_.Main(u"aDCancelRecord"_s)->setEnabled(pending);
}

void TDataBrowserPane::PostRecord()
{
    // A value typed in the blob pane is written back before the post (SQLBeforePost); the
    // grid's open cell editor gives its text first. A failing post is shown once.
    fGrid_->PostEdit();
}

void TDataBrowserPane::CancelRecord()
{
    // Dropped before anything can write them back; the blob pane then shows the value again.
    fBlob_->DropEdits();
    fGrid_->CancelEdit();
    FGridColEnter();
}

} // namespace vx
