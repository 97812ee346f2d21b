// The client window's blob pane: the column check, the grid's keys and double-click on blob
// cells, and the write-backs before a post.

#include "app/WClient.h"

#include "access/MySQLDataSet.h"
#include "access/MySQLFields.h"
#include "app/BlobPane.h"
#include "app/DBMySQLGrid.h"
#include "app/EventHook.h"

#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace vx {

void TWClient::CreateBlobPane()
{
    auto *layout = new QVBoxLayout(pBlob_);
    layout->setContentsMargins(0, 0, 0, 0);
    fBlob_ = new TBlobPane(pBlob_);
    layout->addWidget(fBlob_);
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
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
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
    if (blob == wasHidden)
        pBlob_->setVisible(blob);
}

} // namespace vx
