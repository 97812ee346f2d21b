#pragma once

// The table designer: creates a base table, edits one, or sets common options of several. It
// edits the working copy only; the window hands it to the model.

#include "app/base/ObjectDialogTable.h"
#include "editors/EditorDialog.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTreeView;

namespace vx {

class TCharsetCollationPair;
class TDPartition;
class TDTableServiceSmall;
class TDropDownComboBox;
class TListPage;
class TOptionalIntEdit;
class TSourcePage;

class TDTable : public TEditorDialog, public TTableDialog {
    Q_OBJECT
public:
    explicit TDTable(TPPreferences &preferences, QWidget *parent = nullptr);
    ~TDTable() override;

    bool Execute() override;

    static constexpr int DesignWidth = 520;
    static constexpr int DesignHeight = 440;

    QTabWidget *PageControl;
    // One table.
    QWidget *TSTable;
    QGroupBox *GBasics;
    QLabel *FLName, *FLEngine, *FLDefaultCharset, *FLCollation, *FLComment;
    QLineEdit *FName;
    QComboBox *FEngine;
    QComboBox *FDefaultCharset;
    TDropDownComboBox *FCollation;
    QLineEdit *FComment;
    QGroupBox *GRecords;
    QLabel *FLRowType, *FLAutoIncrement;
    QComboBox *FRowType;
    TOptionalIntEdit *FAutoIncrement;
    // Several tables.
    QWidget *TSTables;
    QGroupBox *GTables;
    QLabel *FLTablesCount, *FTablesCount, *FLDatabase, *FLTablesEngine, *FLTablesCharset, *FLTablesCollation;
    QLineEdit *FDatabase;
    QComboBox *FTablesEngine;
    QComboBox *FTablesCharset;
    TDropDownComboBox *FTablesCollation;
    QGroupBox *GTablesRecords;
    QLabel *FLTablesRowFormat;
    QComboBox *FTablesRowFormat;
    // Information.
    QWidget *TSInformations;
    QGroupBox *GDates, *GMemory, *GRecordCount;
    QLabel *FLCreated, *FCreated, *FLUpdated, *FUpdated, *FLIndexSize, *FIndexSize, *FLDataSize, *FDataSize;
    QLabel *FLRecordCount, *FRecordCount;
    // The lists.
    TListPage *TSFields, *TSIndices, *TSForeignKeys;
    QTreeView *FFields, *FIndices, *FForeignKeys;
    QWidget *TSTriggers, *TSReferenced;
    QTreeView *FTriggers, *FReferenced;
    QWidget *TSPartitions;
    QGroupBox *GPartitions;
    QLabel *FLPartitionType, *FLPartitionExpr, *FLPartitionCount, *FLPartitions;
    QComboBox *FPartitionType;
    QCheckBox *FLinear;
    QLineEdit *FPartitionExpr;
    QSpinBox *FPartitionCount;
    TListPage *PartitionsList;
    QTreeView *FPartitions;
    // Extras.
    QWidget *TSExtras;
    QGroupBox *GOptimize, *GCheck, *GFlush;
    QLabel *FLUnusedSize, *FUnusedSize, *FLChecked, *FChecked;
    QPushButton *FBOptimize, *FBCheck, *FBFlush;
    TSourcePage *TSSource;

    // The partition editor and the table service box, made on first use.
    TDPartition *PartitionEditor();
    TDTableServiceSmall *ServiceBox();

protected:
    void CMChangePreferences() override;
    void Load() override;
    bool OkAllowed() override;
    void AfterCheck() override;
    void Store() override;
    void Finish(bool accepted) override;

private:
    bool Several() const { return !TableNames.isEmpty(); }
    TCConnection *DialogConnection() const;
    void BuildGeneral();
    void BuildSeveral();
    void BuildInformations();
    void BuildLists();
    void BuildPartitions();
    void BuildExtras();
    void ShowPage(QWidget *page, bool visible);

    void LoadSeveral();
    void LoadOne();
    void ApplyTemplate();
    void SetPages();
    void LowerCaseInput(const QString &text);

    void ShowInformations();
    void ShowExtras();
    void RefreshFields();
    void RefreshIndices();
    void RefreshForeignKeys();
    void RefreshTriggers();
    void RefreshReferenced();
    void RefreshPartitions();
    void PartitionTypeChosen();
    void PartitionListChanged();
    void ListEdited(QWidget *list);

    QString SourceText();

    // The Extras buttons: each runs once per show through the service box.
    void OptimizeClick();
    void CheckClick();
    void FlushClick();
    bool RunService(int service, const QStringList &names);
    void ExtrasUsed(QPushButton *button);
    QStringList ExtrasNames() const;
    void EditPartition(int row);

    std::unique_ptr<TCharsetCollationPair> charsets_, tablesCharsets_;
    qint64 recordCount_ = -1;
    bool partitionsShown_ = false;
    bool edited_ = false;
    // The working copy of one table last closed with OK: shown again, it is the window's
    // repeat after a refusal, and the user's changes in it still wait to be sent. Compared
    // only by the next show, while that copy still lives.
    const TCBaseTable *sentCopy_ = nullptr;
    TDPartition *partitionEditor_ = nullptr;
    TDTableServiceSmall *serviceBox_ = nullptr;
};

} // namespace vx
