#pragma once

// The table maintenance wizard: the user picks stored sessions, databases or tables from the
// session tree, then the operations (check, analyze, repair, optimize, flush), and the last
// page runs them database by database and writes the server's answers.

#include "app/base/TableServiceDialog.h"
#include "settings/forms/Forms_Ext.h"

#include <QStringList>

#include <vector>

class QCheckBox;
class QPushButton;
class QStackedWidget;
class QTextEdit;

namespace vx {

class TCConnection;
class TCConnections;
class TCDatabase;
class TPPreferences;
class TSSessions;
class TSessionTree;
class TSessionTreeModel;
class TWizardNav;

class TDTableService : public TDialogForm_Ext, public TTableServiceDialog {
    Q_OBJECT
public:
    enum TPage : int { TSSelect, TSOptions, TSExecute, PageCount };

    TDTableService(TPPreferences &preferences, TSSessions &sessions, TCConnections &connections,
                   QWidget *parent = nullptr);
    ~TDTableService() override;

    bool Execute() override;

    TSessionTree &Tree() const { return *tree_; }
    TSessionTreeModel &TreeModel() const { return *model_; }

    // The tables of one database that one batch statement per operation serves.
    struct TGroup {
        TCConnection *Connection = nullptr;
        TCDatabase *Database = nullptr;
        QStringList Tables;
    };
    // The selected nodes' tables in tree order, grouped by database.
    std::vector<TGroup> CollectTables() const;

protected:
    void CMChangePreferences() override;
    void reject() override;
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void BuildPages();
    void FormShow();
    void Preselect();
    void PageShown(int page);
    void SelectionChanged();
    void OptionChanged();
    void Run();
    void RunGroup(const TGroup &group);
    void Write(const QString &line, bool bold = false);
    bool Stopped(const TCConnection *connection) const;
    QList<QCheckBox *> Options() const;

    TPPreferences &preferences_;
    TSessionTreeModel *model_ = nullptr;
    TSessionTree *tree_ = nullptr;
    QStackedWidget *stack_ = nullptr;
    QCheckBox *check_ = nullptr, *analyze_ = nullptr, *repair_ = nullptr, *optimize_ = nullptr, *flush_ = nullptr;
    QTextEdit *progress_ = nullptr;
    QPushButton *back_ = nullptr, *forward_ = nullptr, *cancel_ = nullptr;
    TWizardNav *nav_ = nullptr;
    // The connection of the group that runs; null outside a run.
    TCConnection *running_ = nullptr;
    bool runDone_ = false;
    bool cancelAsked_ = false;
    bool inRun_ = false;
};

} // namespace vx
