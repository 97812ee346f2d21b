#pragma once

// The dialog that reads files: a file loaded into a text or handed to its caller, or an SQL
// script, a CSV file, a sheet of a workbook or tables of an ODBC source or Access file imported
// into the server through a wizard of option pages (the source's tables, delimiters, the mapping
// of source columns to the table's fields, the error handling) whose last page runs the import
// tool.

#include "app/base/ImportDialog.h"
#include "settings/forms/Forms_Ext.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QListWidget;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;

namespace vx {

class TODBCSource;
class TPPreferences;
class TSheetReader;
class TOpenDialog_Ext;
class TTImport;
class TToolsRunPanel;
class TWizardNav;
class TWizardFrame;

class TDImport : public TDialogForm_Ext, public TImportDialog {
    Q_OBJECT
public:
    enum TPage : int { TSTables, TSCSVOptions, TSODBCOptions, TSExcelOptions, TSFields, TSErrors, TSExecute, PageCount };

    explicit TDImport(TPPreferences &preferences, QWidget *parent = nullptr);
    ~TDImport() override;

    // Runs the prepared open dialog in its place and answers whether it was confirmed (tests;
    // unset: the dialog is shown).
    std::function<bool(TOpenDialog_Ext &dialog)> OnOpenDialog;
    // Runs in place of the ODBC source picker and opens the source (tests; unset: the picker).
    std::function<bool(TODBCSource &source)> OnPickSource;
    // Runs in place of the login dialog of an Access file (tests; unset: the dialog).
    std::function<bool(QString &user, QString &password)> OnLogin;
    // Called with the tool before it runs (tests).
    std::function<void(TTImport &tool)> OnToolCreated;

    // EVxError for an import this dialog cannot do.
    bool Execute() override;
    bool ExecuteFile(const QString &fileName) override;

    // The record terminator of a CSV file from its first bytes: "\n" when the first line ends
    // in a lone line feed and another line follows, else "\r\n".
    static QString RecordTerminator(QByteArrayView head);
    // The first bytes of a file decoded, ending at the last line feed so that no character
    // is cut (the whole when there is none).
    static QString PreviewText(QByteArrayView head, unsigned codePage);
    // A choice of a mapping row: every other row naming the same field is cleared (-1 none).
    static void ClearDuplicates(std::vector<int> &choices, size_t changed);
    // The ODBC driver that reads Access files.
    static constexpr const char *AccessDriver = "MDBTools";

    TToolsRunPanel &RunPanel() const { return *panel_; }
    TWizardNav &Nav() const { return *nav_; }

protected:
    void CMChangePreferences() override;
    void reject() override;
    void hideEvent(QHideEvent *event) override;

private:
    bool RunImport();
    // Throws when the type is none the callers may give (see TImportDialog).
    void CheckImportType() const;
    bool OpenAccess();
    bool ReadFile();
    bool ReadPreview();
    void BuildPages();
    void LoadOptions();
    void StoreOptions();
    void PageShown(int page);
    void PageHidden(int page);
    void BuildPreview();
    void FillTables();
    void TablesSelected();
    void ODBCOptionsRule();
    void CharsetChanged();
    void BuildExcelPreview();
    // The names of the source's columns for the mapping rows; whether they are names (matched
    // to the fields by name) rather than positions.
    QStringList SourceNames(bool &byName);
    bool ODBCType() const { return ImportType == itODBC || ImportType == itAccess; }
    void BuildMapping();
    void RemoveMapping();
    void MappingChanged();
    void MappingChosen(size_t row);
    void LoadDataRule();
    void RunTool();

    TPPreferences &preferences_;
    TWizardFrame *frame_ = nullptr;
    QStackedWidget *stack_ = nullptr;
    QPushButton *back_ = nullptr, *forward_ = nullptr, *cancel_ = nullptr;
    TWizardNav *nav_ = nullptr;
    TToolsRunPanel *panel_ = nullptr;
    QCheckBox *csvHeadline_, *csvUpdateData_;
    QRadioButton *separatorTab_, *separatorChar_, *noQuote_, *stringQuote_;
    QLineEdit *separator_, *quoteChar_;
    QTreeWidget *preview_;
    QWidget *mappingArea_;
    QGridLayout *mappingLayout_;
    std::vector<QLineEdit *> sourceFields_;
    std::vector<QComboBox *> fieldCombos_;
    std::vector<QWidget *> mappingWidgets_;
    QCheckBox *loadDataFile_, *showErrors_, *stopOnError_;
    QListWidget *tables_;
    QCheckBox *objects_, *data_, *odbcUpdateData_, *odbcDisableKeys_, *odbcLockTables_;
    QGroupBox *odbcDatabaseHow_, *odbcTableHow_;
    QComboBox *engine_, *charset_, *collation_, *rowFormat_;
    QCheckBox *excelHeadline_, *excelUpdateData_;
    QTreeWidget *excelPreview_;
    std::unique_ptr<TODBCSource> odbc_;
    std::unique_ptr<TSheetReader> excel_;
    QStringList previewLines_;
    QStringList previewCaptions_;
    QString csvDelimiter_, csvQuoter_, csvRecordTerminator_ = QStringLiteral("\r\n");
};

} // namespace vx
