#pragma once

// The transfer and synchronisation wizard: the user picks tables, databases or a session in the
// tree of stored sessions on the left and the destination on the right, then the options, and
// the last page moves or synchronises the tables with one synchronisation tool.

#include "app/base/TransferDialog.h"
#include "settings/forms/Forms_Ext.h"

#include <QPersistentModelIndex>

#include <functional>

class QAction;
class QCheckBox;
class QLabel;
class QGroupBox;
class QMenu;

namespace vx {

class TCConnection;
class TCConnections;
class TPPreferences;
class TSSessions;
class TSessionTree;
class TSessionTreeModel;
class TTSynchro;
class TToolsRunPanel;
class TWizardFrame;
class TWizardNav;

class TDTransfer : public TDialogForm_Ext, public TTransferDialog {
    Q_OBJECT
public:
    enum TPage : int { TSSelect, TSTransferOptions, TSSynchroOptions, TSExecute, PageCount };

    TDTransfer(TPPreferences &preferences, TSSessions &sessions, TCConnections &connections,
               QWidget *parent = nullptr);
    ~TDTransfer() override;

    bool Execute() override;

    // Called with the tool, its items added, before it runs (tests and benchmarks).
    std::function<void(TTSynchro &tool)> OnToolCreated;

    TSessionTree &Master() const { return *master_; }
    TSessionTree &Slave() const { return *slave_; }
    TSessionTreeModel &MasterModel() const { return *masterModel_; }
    TSessionTreeModel &SlaveModel() const { return *slaveModel_; }
    TToolsRunPanel &RunPanel() const;
    TWizardNav &Nav() const { return *nav_; }
    // Whether the trees' selection may go on: a source and a destination that is not the
    // source itself, on whatever session it is reached.
    bool SelectionAllowed() const;
    // Whether two connections reach one server (host name, port and data folder).
    static bool SameServer(TCConnection &a, TCConnection &b);

protected:
    void CMChangePreferences() override;
    void reject() override;
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void BuildPages();
    void LoadOptions();
    void StoreOptions();
    void FormShow();
    void FillTrees();
    void Preselect(TSessionTree &tree, TCConnection *connection, const QString &database, const QString &table,
                   Qt::CaseSensitivity cs);
    void PageShown(int page);
    void SelectionChanged();
    void TransferOptionsRule();
    void SynchroOptionsRule();
    bool Opening() const;
    void MasterMenu(const QPoint &position);
    void Run();
    // The tool's items from the selection; false when there is nothing to run.
    bool AddItems(TTSynchro &tool) const;

    TPPreferences &preferences_;
    TSessionTreeModel *masterModel_ = nullptr, *slaveModel_ = nullptr;
    TSessionTree *master_ = nullptr, *slave_ = nullptr;
    QGroupBox *masterGroup_ = nullptr, *slaveGroup_ = nullptr;
    QMenu *masterMenu_ = nullptr;
    QAction *selectAll_ = nullptr;
    QPersistentModelIndex pressed_;
    TWizardFrame *frame_ = nullptr;
    TWizardNav *nav_ = nullptr;
    QCheckBox *synchroStructure_, *synchroData_, *oneWay_, *updateObjects_, *updateData_, *synchroDisableKeys_,
        *synchroLockTables_, *synchroBackup_;
    QCheckBox *transferStructure_, *transferData_, *transferUpdate_, *transferDisableKeys_, *transferLockTables_,
        *transferLoadDataFile_;
    QLabel *transferLoadDataLabel_ = nullptr, *transferLoadDataNote_ = nullptr;
    bool dataFileAllowed_ = false;
    bool closing_ = false;
};

} // namespace vx
