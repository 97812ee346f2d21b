#pragma once

// The find and replace wizard: the user picks stored sessions, databases, tables or fields
// from the session tree, types the text and the options, and one find or replace tool runs.
// A find lists every table with hits; a double-click on a hit shows that table's data in a
// client window of its session, or opens the session for it.

#include "app/base/SearchDialog.h"
#include "settings/forms/Forms_Ext.h"
#include "tools/ToolsTypes.h"

#include <QString>

#include <vector>

class QCheckBox;
class QComboBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStackedWidget;

namespace vx {

class TCConnections;
class TPPreferences;
class TSSessions;
class TSessionTree;
class TSessionTreeModel;
class TTFind;
class TTools;
class TToolsRunPanel;
class TWizardFrame;
class TWizardNav;
struct TTFindItem;

class TDSearch : public TDialogForm_Ext, public TSearchDialog {
    Q_OBJECT
public:
    enum TPage : int { TSSelect, TSFOptions, TSFExecute, TSROptions, TSRExecute, PageCount };

    TDSearch(TPPreferences &preferences, TSSessions &sessions, TCConnections &connections, QWidget *parent = nullptr);
    ~TDSearch() override;

    bool Execute() override;

    TSessionTree &Tree() const { return *tree_; }
    TSessionTreeModel &TreeModel() const { return *model_; }

    // One row of the hit list.
    struct TDSTableItem {
        TSSession *Session = nullptr;
        QString DatabaseName;
        QString TableName;
    };
    const std::vector<TDSTableItem> &TableItems() const { return tableItems_; }

    // The selected nodes' tables (and fields) into the tool.
    void CollectTables(TTFind &tool) const;

protected:
    void CMChangePreferences() override;
    void reject() override;
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void BuildPages();
    void FormShow();
    void Preselect();
    void EnableModePages();
    void PageShown(int page);
    void SelectionChanged();
    void SearchTextChanged();
    void RunFind();
    void RunReplace();
    bool FindUpdate(TTools &tool, const TToolsProgress &progress, bool force);
    void HitActivated(QListWidgetItem *row);
    void StoreOptions();
    QComboBox *SearchText() const;
    TCConnection *RunningConnection() const;

    TPPreferences &preferences_;
    TSessionTreeModel *model_ = nullptr;
    TSessionTree *tree_ = nullptr;
    TWizardFrame *frame_ = nullptr;
    QStackedWidget *stack_ = nullptr;
    TWizardNav *nav_ = nullptr;
    TToolsRunPanel *panel_ = nullptr;
    QPushButton *back_ = nullptr, *forward_ = nullptr, *cancel_ = nullptr;
    QComboBox *fFindText_ = nullptr, *rFindText_ = nullptr, *replaceText_ = nullptr;
    QCheckBox *fMatchCase_ = nullptr, *fWholeValue_ = nullptr, *fRegExpr_ = nullptr;
    QCheckBox *rMatchCase_ = nullptr, *rWholeValue_ = nullptr, *rRegExpr_ = nullptr, *lockTables_ = nullptr;
    QCheckBox *backup_ = nullptr;
    QListWidget *tables_ = nullptr;
    std::vector<TDSTableItem> tableItems_;
    // The tool while it runs; the item whose row was added last.
    TTFind *running_ = nullptr;
    const TTFindItem *listed_ = nullptr;
    int lastSecond_ = -1;
};

} // namespace vx
