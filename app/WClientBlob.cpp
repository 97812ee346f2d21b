// The client window's blob pane: the column check, the grid's keys and double-click on blob
// cells, the write-backs before a post, and a cell's value to and from a file.

#include "app/WClient.h"

#include "access/MySQLDataSet.h"
#include "access/MySQLFields.h"
#include "app/BlobPane.h"
#include "app/DBMySQLGrid.h"
#include "app/EventHook.h"
#include "app/ExportDialog.h"
#include "app/ImportDialog.h"
#include "app/MainAction.h"
#include "app/WMain.h"
#include "model/Connection.h"
#include "model/Variables.h"
#include "settings/Preferences.h"
#include "settings/forms/UIFunctions.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace vx {

using namespace Qt::StringLiterals;

// Shows a pane next to the grid while the current cell holds a blob kind of value, and moves such
// values to and from files. CreateBlobPane must run first, with the grid's selection model in
// place, as it creates the pane and the timer that FGridColEnter uses. Cell moves, double-clicks,
// cancelled edits and finished pastes lead to FGridColEnter, which alone sets the pane's field,
// its visibility and the state of the two file actions. The copy and paste methods check the field
// again themselves and hand the value over through the shared dialogs.
void TWClient::CreateBlobPane()
{
    auto *layout = new QVBoxLayout(pBlob_);
    layout->setContentsMargins(0, 0, 0, 0);
    fBlob_ = new TBlobPane(pBlob_);
    layout->addWidget(fBlob_);
    // Zero interval and single shot: several cell changes in one pass of the event loop restart
    // the timer and end in one check, made after the grid has finished moving.
    colEnterTimer_ = new QTimer(this);
    colEnterTimer_->setSingleShot(true);
    colEnterTimer_->setInterval(0);
    connect(colEnterTimer_, &QTimer::timeout, this, [this] { FGridColEnter(); });
    connect(fGrid_->selectionModel(), &QItemSelectionModel::currentChanged, colEnterTimer_,
            qOverload<>(&QTimer::start));
    connect(fGrid_, &QAbstractItemView::doubleClicked, this, [this] {
        FGridColEnter();
        if (fBlob_->Field())
            fBlob_->OpenEditor();
    });
    connect(fBlob_, &TBlobPane::CancelRequested, this, [this] {
        fGrid_->setFocus();
        fGrid_->CancelEdit();
        FGridColEnter();
    });
    fGrid_->installEventFilter(new TEventHook(fGrid_, [this](QObject *, QEvent *event) {
        if (event->type() != QEvent::KeyPress || fGrid_->EditorOpen())
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // Shift is left out of the mask, so capital letters still reach the pane.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        // A pending check means the pane still holds the previous cell's field; without this call
        // a key typed right after a move would go to that cell.
        if (colEnterTimer_->isActive())
            FGridColEnter();
        return !pBlob_->isHidden() && fBlob_->GridKey(key->key(), key->text());
    }));
}

void TWClient::FGridColEnter()
{
    colEnterTimer_->stop();
    TMySQLDataSet *dataSet = fGrid_->DataSet();
    auto *field = dynamic_cast<TMySQLField *>(fGrid_->SelectedField());
    const bool blob = field && dataSet && dataSet->Active() && TBlobPane::IsBlobKind(*field);
    const bool wasHidden = pBlob_->isHidden();
    fBlob_->SetField(blob ? field : nullptr, wasHidden);
    // Equal values mean the pane is in the wrong state: a blob with the pane hidden shows it, no
    // blob with the pane visible hides it. Otherwise nothing is touched.
    if (blob == wasHidden)
        pBlob_->setVisible(blob);
    // The file actions serve BLOB and TEXT cells while the grid has the focus.
    if (TWMain *main = MainWindow(); main && gridBound_) {
        // False without a blob, which also keeps the null field or data set from being
        // dereferenced in the two lines below.
        const bool file = blob && IsBlobField(*field);
        main->Action(u"aECopyTo"_s)->setEnabled(file && !field->IsNull() && fGrid_->SelectedRecords().size() <= 1);
        main->Action(u"aEPasteFrom"_s)->setEnabled(file && dataSet->CanModify());
    }
}

void TWClient::FGridCopyToExecute()
{
    auto *field = dynamic_cast<TMySQLField *>(fGrid_->SelectedField());
    TExportDialog *save = ExportDialog();
    if (!field || !IsBlobField(*field) || field->IsNull() || !save)
        return;
    const bool text = field->Tag & ffTextField;
    save->ExportType = text ? TExportDialog::etText : TExportDialog::etFile;
    save->Connection = connection_;
    save->DBObjects.clear();
    save->DBGrid = nullptr;
    save->DefaultFilename = ExplorerFolder() + QDir::separator();
    if (text)
        save->SQLText = field->AsString();
    else
        save->FileBytes = field->Bytes().value_or(QByteArray());
    // Runs on every way out, a cancelled dialog or an exception included, so the dialog does not
    // hold on to a possibly large value.
    const auto clear = qScopeGuard([save] {
        save->SQLText.reset();
        save->FileBytes.reset();
    });
    if (save->Execute())
        SetExplorerFolder(QFileInfo(save->Filename).absolutePath());
}

void TWClient::FGridPasteFromExecute()
{
    auto *field = dynamic_cast<TMySQLField *>(fGrid_->SelectedField());
    TMySQLDataSet *dataSet = fGrid_->DataSet();
    TImportDialog *import = ImportDialog();
    if (!field || !dataSet || !IsBlobField(*field) || !import)
        return;
    const bool text = field->Tag & ffTextField;
    // A value the server cannot take in one packet is refused before anything is posted.
    if (connection_ && connection_->MaxAllowedPacket <= 0)
        connection_->Variables->Count();
    const qint64 limit = connection_ ? connection_->MaxAllowedPacket : 0;
    const auto tooBig = [&](qint64 size) {
        // A limit of 0 means none is known and lets every size pass. With a limit of 1048576, a
        // file of 1048575 bytes passes and one of 1048576 is refused.
        if (limit <= 0 || size < limit)
            return false;
        TWMain *main = MainWindow();
        MsgBox(u"The file has %1 bytes; the server takes at most %2 bytes in one statement (max_allowed_packet)."_s
                   .arg(size)
                   .arg(limit),
               main ? main->Preferences().LoadStr(45) : u"Error"_s, MB_OK | MB_ICONERROR);
        return true;
    };
    QString content;
    std::optional<QByteArray> bytes;
    import->ImportType = text ? TImportDialog::itText : TImportDialog::itFile;
    import->Connection = connection_;
    import->Database = nullptr;
    import->Table = nullptr;
    import->CodePage = 0;
    import->Path = ExplorerFolder() + QDir::separator();
    import->Text = text ? &content : nullptr;
    import->OnLoadStream = nullptr;
    if (!text)
        import->OnLoadStream = [&](QByteArrayView read, unsigned) {
            if (!tooBig(read.size()))
                bytes = read.toByteArray();
        };
    // The dialog points to local variables of this method, so both links must be cut before it
    // returns.
    const auto clear = qScopeGuard([import] {
        import->Text = nullptr;
        import->OnLoadStream = nullptr;
    });
    if (!import->Execute())
        return;
    SetExplorerFolder(import->Path);
    if (text && tooBig(QFileInfo(import->Filename).size()))
        return;
    // Unset bytes mean the callback refused the size or never ran. An empty file still sets them,
    // to an empty array, and is pasted.
    if (!text && !bytes)
        return;
    // A record already being edited or inserted is kept as it is; up to here nothing has changed
    // in the data set.
    if (dataSet->State() != dsEdit && dataSet->State() != dsInsert)
        dataSet->Edit();
    if (text)
        field->SetAsString(content);
    else
        field->SetBytes(*bytes);
    // The current cell stays the same, so no signal would refresh the pane and the actions for the
    // new value.
    FGridColEnter();
}

} // namespace vx
