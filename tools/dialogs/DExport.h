#pragma once

// The one dialog that writes files: a text saved in the chosen encoding, or objects exported
// as SQL, CSV, HTML, XML or an Excel workbook, or printed, through a wizard of option pages
// whose last page runs the export tool. The tool writes every file beside its target and
// renames it over it once complete.

#include "app/base/ExportDialog.h"
#include "settings/forms/Forms_Ext.h"

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QWidget;

namespace vx {

class TCTable;

class TPPreferences;
class TSaveDialog_Ext;
class TTExport;
class TToolsRunPanel;
class TWizardNav;
class TWizardFrame;

class TDExport : public TDialogForm_Ext, public TExportDialog {
    Q_OBJECT
public:
    enum TPage : int { TSSQLOptions, TSCSVOptions, TSHTMLOptions, TSExcelOptions, TSFields, TSExecute, PageCount };

    explicit TDExport(TPPreferences &preferences, QWidget *parent = nullptr);
    ~TDExport() override;

    // Runs the prepared save dialog in its place and answers whether it was confirmed (tests;
    // unset: the dialog is shown).
    std::function<bool(TSaveDialog_Ext &dialog)> OnSaveDialog;
    // Runs the print dialog in its place (tests; unset: the dialog is shown).
    std::function<bool(QPrinter &printer)> OnPrintDialog;
    // Called with the tool before it runs (tests).
    std::function<void(TTExport &tool)> OnToolCreated;

    // ECodePageError for a character the code page of a saved text cannot hold (nothing is
    // written then).
    bool Execute() override;
    bool ExecuteFile(const QString &fileName) override;

    // The SQL option rule on the states of the SQL page's boxes: which are enabled, and the
    // boxes that end disabled unchecked (Select Database checked). True: something to export.
    struct TSQLOptions {
        bool Objects = false, Data = false, CreateDatabase = false, UseDatabase = false, Drop = false,
             UpdateData = false, FullInsert = false, DisableKeys = false, LockTables = false;
    };
    static bool SQLOptionRule(TSQLOptions &checked, TSQLOptions &enabled);
    // The delimiter and quote rules of the CSV page. Separator 0 tab, 1 character, 2 fixed
    // width; quote 0 none, 1 strings, 2 all. Answers whether the quote buttons and the quote
    // character are enabled.
    struct TCSVEnables {
        bool QuoteButtons = true, QuoteChar = true;
    };
    static TCSVEnables CSVOptionRule(int separator, int &quote, QString &quoteChar);

    TToolsRunPanel &RunPanel() const { return *panel_; }
    TWizardNav &Nav() const { return *nav_; }

protected:
    void CMChangePreferences() override;
    void reject() override;
    void hideEvent(QHideEvent *event) override;

private:
    bool RunExport();
    bool ShowWizard();
    void BuildPages();
    void LoadOptions();
    void StoreOptions();
    void ApplySQLRule();
    void ApplyCSVRule();
    void ApplyHTMLRule();
    void PageShown(int page);
    void PageHidden(int page);
    // The fields page: one row per field of the one table exported, for CSV and Excel.
    TCTable *MappedTable() const;
    bool ColumnNamesShown() const;
    void BuildMapping();
    void RemoveMapping();
    void MappingChanged(size_t row);
    void MappingLeft(size_t row);
    void ColumnNameRule();
    void RunTool();
    void Print();
    int ObjectCount() const { return int(DBObjects.size()); }
    QString ProposedName(const QString &extension) const;
    unsigned ObjectsCodePage() const;

    TPPreferences &preferences_;
    TWizardFrame *frame_ = nullptr;
    QStackedWidget *stack_ = nullptr;
    QPushButton *back_ = nullptr, *forward_ = nullptr, *cancel_ = nullptr;
    TWizardNav *nav_ = nullptr;
    TToolsRunPanel *panel_ = nullptr;
    QCheckBox *sqlObjects_, *sqlData_, *createDatabase_, *useDatabase_, *drop_, *updateData_, *fullInsert_,
        *includeComments_, *disableKeys_, *lockTables_;
    QCheckBox *csvHeadline_;
    QRadioButton *separatorTab_, *separatorChar_, *fixedWidth_, *noQuote_, *stringQuote_, *allQuote_;
    QLineEdit *separator_, *quoteChar_;
    QCheckBox *htmlObjects_, *htmlData_, *htmlNullText_, *htmlMemo_, *htmlBlob_, *htmlRowBackground_,
        *htmlIndexBackground_;
    QCheckBox *excelHeadline_;
    QWidget *mappingArea_;
    QGridLayout *mappingLayout_;
    std::vector<QComboBox *> fieldCombos_;
    std::vector<QLineEdit *> destFields_;
    std::vector<QWidget *> mappingWidgets_;
};

} // namespace vx
