/*
 * Runs the import wizard for SQL scripts, CSV files, Excel workbooks and ODBC or Access sources,
 * and also reads a chosen file into a caller's text or receiver without the wizard. Execute asks
 * for a source or file and ExecuteFile takes a given name; both end in RunImport, which chooses
 * between ReadFile and the modal wizard. In the wizard the navigator's PageShown and PageHidden
 * drive everything: each page enables the pages that may follow it, and leaving an options page
 * rebuilds the field mapping. Showing the last page starts RunTool, which turns the state of the
 * widgets into one import tool and runs it. The preview code also fixes the delimiter, quoter and
 * line ending that the CSV import uses later, so it has to run before RunTool.
 */
#include "tools/dialogs/DImport.h"

#include "access/CSVUtils.h"
#include "access/CodePage.h"
#include "access/Errors.h"
#include "access/odbc/ODBCSource.h"
#include "app/dialogs/DDBLogin.h"
#include "app/dialogs/DDatabases.h"
#include "model/BaseTable.h"
#include "model/Charsets.h"
#include "model/Collations.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Engines.h"
#include "model/Field.h"
#include "model/Fields.h"
#include "settings/Preferences.h"
#include "settings/forms/Dialogs_Ext.h"
#include "settings/forms/UIFunctions.h"
#include "settings/forms/ImageList.h"
#include "tools/ImportCSV.h"
#include "tools/ImportExcel.h"
#include "tools/ImportODBC.h"
#include "tools/ImportSQL.h"
#include "tools/SheetError.h"
#include "tools/SheetReader.h"
#include "tools/dialogs/ToolsRunPanel.h"
#include "tools/dialogs/WizardFrame.h"
#include "tools/dialogs/WizardNav.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHideEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

// Bytes of a CSV file read for its preview.
constexpr qint64 PreviewBytes = 65534;
// Lines of data the preview shows.
constexpr int PreviewRows = 5;
// A script larger than this is offered to the import instead of the editor.
constexpr qint64 BigFileSize = 102400;

} // namespace

// The order of the calls matters: LoadOptions and CMChangePreferences dereference the widgets that
// BuildPages creates, and CMChangePreferences finds many of them by the object names given there.
TDImport::TDImport(TPPreferences &preferences, QWidget *parent)
    : TDialogForm_Ext(parent), preferences_(preferences)
{
    setObjectName(u"DImport"_s);
    BuildPages();
    LoadOptions();
    CMChangePreferences();
}

// Destroying the unique_ptr members needs their complete types, and the headers included here
// supply them.
TDImport::~TDImport() = default;

// Builds the pages once; RunImport then reuses them for every run and only changes what is
// enabled, visible or filled. The object names passed along are lookup keys for later findChild
// calls, so renaming one here without its lookup would leave a null pointer to be dereferenced.
void TDImport::BuildPages()
{
    frame_ = new TWizardFrame(*this, preferences_);
    stack_ = frame_->Stack;

    TWizardPage tablesPage(*stack_, "TSTables");
    tables_ = tablesPage.Add<QListWidget>(tablesPage.Group("GTable"), "FTables");
    connect(tables_, &QListWidget::itemSelectionChanged, this, &TDImport::TablesSelected);
    connect(tables_, &QListWidget::itemDoubleClicked, this, [this] {
        TablesSelected();
        if (forward_->isEnabled())
            forward_->click();
    });

    TWizardPage csv(*stack_, "TSCSVOptions");
    QGroupBox *how = csv.Group("GCSVHow");
    auto *howLayout = static_cast<QVBoxLayout *>(how->layout());
    csvHeadline_ = Named<QCheckBox>(how, "FCSVHeadline");
    separatorTab_ = Named<QRadioButton>(how, "FSeparatorTab");
    separatorChar_ = Named<QRadioButton>(how, "FSeparatorChar");
    separator_ = Named<QLineEdit>(how, "FSeparator");
    noQuote_ = Named<QRadioButton>(how, "FNoQuote");
    stringQuote_ = Named<QRadioButton>(how, "FStringQuote");
    quoteChar_ = Named<QLineEdit>(how, "FQuoteChar");
    quoteChar_->setMaxLength(1);
    csvUpdateData_ = Named<QCheckBox>(how, "FCSVUpdateData");
    // Puts widgets side by side on one line of the group; adding them to the line's layout also
    // moves them from the group to the line widget as their parent.
    auto row = [&](std::initializer_list<QWidget *> widgets) {
        auto *line = new QWidget(how);
        auto *lineLayout = new QHBoxLayout(line);
        lineLayout->setContentsMargins(0, 0, 0, 0);
        for (QWidget *w : widgets)
            lineLayout->addWidget(w);
        lineLayout->addStretch();
        howLayout->addWidget(line);
    };
    // Each pair of radio buttons has its own group, so choosing a quote rule does not clear the
    // chosen separator.
    auto *separators = new QButtonGroup(how);
    separators->addButton(separatorTab_);
    separators->addButton(separatorChar_);
    auto *quotes = new QButtonGroup(how);
    quotes->addButton(noQuote_);
    quotes->addButton(stringQuote_);
    howLayout->addWidget(csvHeadline_);
    row({separatorTab_, separatorChar_, separator_});
    row({noQuote_, stringQuote_, quoteChar_});
    howLayout->addWidget(csvUpdateData_);
    preview_ = csv.Add<QTreeWidget>(csv.Group("GCSVPreview", 1), "FCSVPreview");
    preview_->setRootIsDecorated(false);
    // The signals clicked and textEdited answer to the user and not to setChecked or setText, so
    // LoadOptions can fill these widgets without building a preview.
    for (QAbstractButton *button : std::initializer_list<QAbstractButton *>{separatorTab_, separatorChar_, noQuote_,
                                                                           stringQuote_, csvHeadline_})
        connect(button, &QAbstractButton::clicked, this, &TDImport::BuildPreview);
    connect(separator_, &QLineEdit::textEdited, this, &TDImport::BuildPreview);
    connect(quoteChar_, &QLineEdit::textEdited, this, &TDImport::BuildPreview);

    TWizardPage odbcPage(*stack_, "TSODBCOptions");
    odbcPage.Checks("GODBCWhat", {{&objects_, "FObjects"}, {&data_, "FData"}});
    odbcDatabaseHow_ = Named<QGroupBox>(odbcPage.Widget, "GODBCDatabaseHow");
    auto *databaseHowLayout = new QGridLayout(odbcDatabaseHow_);
    engine_ = Named<QComboBox>(odbcDatabaseHow_, "FEngine");
    charset_ = Named<QComboBox>(odbcDatabaseHow_, "FDefaultCharset");
    collation_ = Named<QComboBox>(odbcDatabaseHow_, "FCollation");
    rowFormat_ = Named<QComboBox>(odbcDatabaseHow_, "FRowFormat");
    // The position in this list is the value: it is stored as ODBCRowFormat and cast to TCRowType
    // in RunTool. Reordering or inserting entries would change the meaning of both.
    rowFormat_->addItems({QString(), u"Fixed"_s, u"Dynamic"_s, u"Compressed"_s});
    int howRow = 0;
    for (auto [label, box] : {std::pair{"FLEngine", engine_}, std::pair{"FLDefaultCharset", charset_},
                              std::pair{"FLCollation", collation_}, std::pair{"FLRowFormat", rowFormat_}}) {
        auto *caption = Named<QLabel>(odbcDatabaseHow_, label);
        caption->setBuddy(box);
        databaseHowLayout->addWidget(caption, howRow, 0);
        databaseHowLayout->addWidget(box, howRow++, 1);
    }
    odbcPage.Layout->addWidget(odbcDatabaseHow_);
    odbcTableHow_ = odbcPage.Checks("GODBCTableHow", {{&odbcUpdateData_, "FODBCUpdateData"},
                                                      {&odbcDisableKeys_, "FODBCDisableKeys"},
                                                      {&odbcLockTables_, "FODBCLockTables"}});
    odbcPage.End();
    // Together with the handler of data_ below, this keeps one rule when no target table is given:
    // data without objects cannot be ticked by the user. Unticking objects unticks data, and
    // ticking data ticks objects. With a target table the rule does not apply.
    connect(objects_, &QCheckBox::clicked, this, [this] {
        // Whole tables bring their structure with their data.
        if (!Table && !objects_->isChecked())
            data_->setChecked(false);
        ODBCOptionsRule();
        RemoveMapping();
    });
    connect(data_, &QCheckBox::clicked, this, [this] {
        if (!Table && data_->isChecked())
            objects_->setChecked(true);
        ODBCOptionsRule();
        RemoveMapping();
    });
    // Unlike the click handlers, this one also fires when RunImport fills or selects the character
    // set from code, so the collation list follows those changes too.
    connect(charset_, &QComboBox::currentTextChanged, this, &TDImport::CharsetChanged);

    TWizardPage excelPage(*stack_, "TSExcelOptions");
    excelPage.Checks("GExcelHow", {{&excelHeadline_, "FExcelHeadline"}, {&excelUpdateData_, "FExcelUpdateData"}});
    excelPreview_ = excelPage.Add<QTreeWidget>(excelPage.Group("GExcelPreview", 1), "FExcelPreview");
    excelPreview_->setRootIsDecorated(false);
    connect(excelHeadline_, &QCheckBox::clicked, this, &TDImport::BuildExcelPreview);

    // The mapping rows themselves are made later by BuildMapping, as children of the widget that
    // holds this layout, because their number depends on the source.
    mappingLayout_ = AddFieldsPage(*stack_, "FLSourceFields", "FLFields");
    mappingArea_ = mappingLayout_->parentWidget();

    TWizardPage errors(*stack_, "TSErrors");
    errors.Checks("GErrors", {{&loadDataFile_, "FLoadDataFile"}, {&showErrors_, "FShowErrors"},
                              {&stopOnError_, "FStopOnError"}});
    errors.End();
    connect(loadDataFile_, &QCheckBox::clicked, this, &TDImport::LoadDataRule);

    frame_->AddRunPage(TSExecute);
    panel_ = frame_->Panel;
    back_ = frame_->BackButton;
    forward_ = frame_->ForwardButton;
    cancel_ = frame_->CancelButton;
    nav_ = frame_->Nav;
    connect(nav_, &TWizardNav::PageShown, this, &TDImport::PageShown);
    connect(nav_, &TWizardNav::PageHidden, this, &TDImport::PageHidden);
}

// Sets the texts apart from building the widgets, so they can be loaded again when the preferences
// change. It needs every widget from BuildPages to exist, since the findChild results are used
// without a test for null.
void TDImport::CMChangePreferences()
{
    TPPreferences &p = preferences_;
    setWindowTitle(p.LoadStr(386));
    findChild<QGroupBox *>(u"GTable"_s)->setTitle(p.LoadStr(234));
    for (const char *how : {"GCSVHow", "GExcelHow", "GODBCDatabaseHow", "GODBCTableHow"})
        findChild<QGroupBox *>(QLatin1String(how))->setTitle(p.LoadStr(238));
    findChild<QGroupBox *>(u"GExcelPreview"_s)->setTitle(p.LoadStr(423));
    findChild<QGroupBox *>(u"GODBCWhat"_s)->setTitle(p.LoadStr(227));
    objects_->setText(p.LoadStr(215));
    data_->setText(p.LoadStr(216));
    findChild<QLabel *>(u"FLEngine"_s)->setText(p.LoadStr(110) + u':');
    findChild<QLabel *>(u"FLDefaultCharset"_s)->setText(p.LoadStr(682) + u':');
    findChild<QLabel *>(u"FLCollation"_s)->setText(p.LoadStr(702) + u':');
    findChild<QLabel *>(u"FLRowFormat"_s)->setText(p.LoadStr(129) + u':');
    // The text is shared with another use: its shortcut marker is removed and it is put in lower
    // case to serve as a check box caption here.
    odbcUpdateData_->setText(p.LoadStr(726).remove(u'&').toLower());
    odbcDisableKeys_->setText(p.LoadStr(621));
    odbcLockTables_->setText(p.LoadStr(622));
    excelHeadline_->setText(p.LoadStr(398));
    excelUpdateData_->setText(p.LoadStr(726).remove(u'&').toLower());
    findChild<QGroupBox *>(u"GCSVPreview"_s)->setTitle(p.LoadStr(423));
    findChild<QGroupBox *>(u"GFields"_s)->setTitle(p.LoadStr(253));
    findChild<QGroupBox *>(u"GErrors"_s)->setTitle(p.LoadStr(387));
    findChild<QLabel *>(u"FLFields"_s)->setText(p.LoadStr(401) + u':');
    csvHeadline_->setText(p.LoadStr(398));
    separatorTab_->setText(p.LoadStr(394));
    separatorChar_->setText(p.LoadStr(395) + u':');
    noQuote_->setText(p.LoadStr(396));
    stringQuote_->setText(p.LoadStr(397));
    csvUpdateData_->setText(p.LoadStr(726).remove(u'&').toLower());
    loadDataFile_->setText(p.LoadStr(554) + u" ("_s + p.LoadStr(555) + u')');
    showErrors_->setText(p.LoadStr(402));
    stopOnError_->setText(p.LoadStr(403));
    frame_->LoadTexts();
}

// Copies the stored preferences into the widgets. The single UpdateData setting feeds both the CSV
// and the Excel box, which is why StoreOptions has to choose which of them to read back.
void TDImport::LoadOptions()
{
    const TPImport &o = *preferences_.Import;
    csvHeadline_->setChecked(o.CSVHeadline);
    separatorTab_->setChecked(o.CSVSeparatorType == stTab);
    separatorChar_->setChecked(o.CSVSeparatorType != stTab);
    separator_->setText(QString(o.CSVSeparator));
    noQuote_->setChecked(o.CSVQuote == 0);
    stringQuote_->setChecked(o.CSVQuote != 0);
    quoteChar_->setText(o.CSVQuoteChar.isNull() ? QString() : QString(o.CSVQuoteChar));
    csvUpdateData_->setChecked(o.UpdateData);
    excelUpdateData_->setChecked(o.UpdateData);
    excelHeadline_->setChecked(o.ExcelHeadline);
    objects_->setChecked(o.ODBCObjects);
    data_->setChecked(o.ODBCData);
    // A stored index outside the list is pulled to its nearest end: with four entries, 7 becomes 3
    // and -1 becomes 0.
    rowFormat_->setCurrentIndex(std::clamp(o.ODBCRowFormat, 0, rowFormat_->count() - 1));
    loadDataFile_->setChecked(o.LoadDataFile);
    showErrors_->setChecked(o.ShowErrors);
    stopOnError_->setChecked(o.StopOnError);
}

// The counterpart of LoadOptions, called from hideEvent after an accepted run. Values that the
// dialog forced, or that belong to another kind of import, are left as they were stored.
void TDImport::StoreOptions()
{
    TPImport &o = *preferences_.Import;
    o.CSVHeadline = csvHeadline_->isChecked();
    o.CSVSeparatorType = separatorTab_->isChecked() ? stTab : stChar;
    // An empty box has no first character to take, so the separator stored before stays.
    if (!separator_->text().isEmpty())
        o.CSVSeparator = separator_->text().at(0);
    o.CSVQuote = noQuote_->isChecked() ? 0 : 1;
    o.CSVQuoteChar = quoteChar_->text().isEmpty() ? QChar() : quoteChar_->text().at(0);
    // Both boxes started from the same setting, and only the one for the current kind was offered
    // to the user. Storing the other as well would overwrite the choice with a stale value; SQL
    // and ODBC runs leave the setting alone.
    if (ImportType == itCSV)
        o.UpdateData = csvUpdateData_->isChecked();
    else if (ImportType == itExcel)
        o.UpdateData = excelUpdateData_->isChecked();
    o.ExcelHeadline = excelHeadline_->isChecked();
    o.ODBCObjects = objects_->isChecked();
    o.ODBCData = data_->isChecked();
    o.ODBCRowFormat = rowFormat_->currentIndex();
    // A disabled box was unticked by PageShown or LoadDataRule and not by the user. Skipping it
    // keeps the stored preference through a run where the option was not available.
    if (loadDataFile_->isEnabled())
        o.LoadDataFile = loadDataFile_->isChecked();
    if (showErrors_->isEnabled())
        o.ShowErrors = showErrors_->isChecked();
    if (stopOnError_->isEnabled())
        o.StopOnError = stopOnError_->isChecked();
}

// Takes the line ending from the first line feed and the byte before it: "a\r\nb" gives CR LF and
// "a\nb" gives LF. A head without a line feed gets CR LF. ReadPreview keeps the result for the CSV
// tool.
QString TDImport::RecordTerminator(QByteArrayView head)
{
    const qsizetype lf = head.indexOf('\n');
    if (lf < 0 || lf + 1 >= head.size())
        return u"\r\n"_s;
    return lf > 0 && head[lf - 1] == '\r' ? u"\r\n"_s : u"\n"_s;
}

// Cuts the bytes after the last line feed before decoding, since a read that stopped at the byte
// limit can end within a line or within a multi-byte character. From "a,b\nc,d\ne" the text
// "a,b\nc,d\n" is left. Bytes with no line feed at all are decoded whole.
QString TDImport::PreviewText(QByteArrayView head, unsigned codePage)
{
    const qsizetype lf = head.lastIndexOf('\n');
    return CodePage::Decode(lf >= 0 ? head.first(lf + 1) : head, codePage);
}

// Keeps the choice at the changed position and sets every other equal one to -1, which means no
// field. With {2, 0, 2} and position 2 changed, the result is {-1, 0, 2}. A position past the end
// or a cleared choice changes nothing, so several rows may stay at -1 together.
void TDImport::ClearDuplicates(std::vector<int> &choices, size_t changed)
{
    if (changed >= choices.size() || choices[changed] < 0)
        return;
    for (size_t i = 0; i < choices.size(); ++i)
        if (i != changed && choices[i] == choices[changed])
            choices[i] = -1;
}

// Called at the start of Execute, ExecuteFile and RunImport. The range test depends on the order
// of the enumeration: a new kind placed between itSQL and itExcel would pass as one that the
// wizard can run.
void TDImport::CheckImportType() const
{
    // The callers' contract: a file read into their text or receiver, or a kind the wizard runs.
    if (!Text && !OnLoadStream && (ImportType < itSQL || ImportType > itExcel))
        throw EVxError(u"Import type %1 reads a file into a text or a receiver, and the caller gave neither."_s.arg(
            ImportType));
}

// Asks the user for a source and then hands over to RunImport. An ODBC import picks a data source
// and returns early; the other kinds choose a file, and Access then logs in to that file as an
// ODBC source. False means cancelled or failed.
bool TDImport::Execute()
{
    CheckImportType();
    Imported = false;
    // The value -1 stands for no tool having run, which a caller can tell from a run that changed
    // 0 rows.
    RowsChanged = -1;
    // The source lives for one run of the dialog.
    struct SourceCloser {
        // This refers to the member and not to a source of its own, so the one OpenAccess creates
        // later in this call is closed too, on each return and when an exception leaves the
        // function.
        std::unique_ptr<TODBCSource> &source;
        ~SourceCloser() { source.reset(); }
    } closer{odbc_};
    if (ImportType == itODBC) {
        odbc_ = std::make_unique<TODBCSource>();
        if (OnPickSource) {
            if (!OnPickSource(*odbc_))
                return false;
        } else {
            TDDatabases *picker = DDatabases();
            picker->Connection = nullptr;
            picker->ODBCConnection = odbc_.get();
            picker->DatabaseNames.clear();
            // Takes the pointer to the source back from the picker on every way out of this block.
            // The block ends before closer is destroyed, so the picker has let go by the time the
            // source is deleted.
            struct Detach {
                TDDatabases *picker;
                ~Detach() { picker->ODBCConnection = nullptr; }
            } detach{picker};
            if (!picker->Execute())
                return false;
        }
        return odbc_->Connected() && RunImport();
    }
    // The most specific object known decides the suggested code page: the table, then its
    // database, then the connection. Without a connection a value set earlier stays, and 0 or
    // CP_ACP is replaced by UTF-8.
    if (Connection && Database && Table)
        CodePage = Connection->CharsetToCodePage(Table->GetDefaultCharset());
    else if (Connection && Database)
        CodePage = Connection->CharsetToCodePage(Database->GetDefaultCharset());
    else if (Connection)
        CodePage = Connection->CodePage();
    if (CodePage == 0 || CodePage == CP_ACP)
        CodePage = CP_UTF8;

    TOpenDialog_Ext dialog(this);
    dialog.Title = preferences_.LoadStr(581).remove(u'&');
    dialog.InitialDir = Path;
    QString filter, extension;
    // Appends one filter entry, such as "description (*.csv)|*.csv|", and lets the first call set
    // the default extension: for CSV the entries are csv and txt, and csv is the default. The
    // closing bar is needed because the entry for all files is appended below.
    auto add = [&](const QString &ext) {
        filter += GetFileTypeDescription(ext, &preferences_) + u" (*."_s + ext + u")|*."_s + ext + u'|';
        if (extension.isEmpty())
            extension = ext;
    };
    switch (ImportType) {
    case itSQL:
        add(u"sql"_s);
        break;
    case itCSV:
        add(u"csv"_s);
        add(u"txt"_s);
        break;
    case itText:
        add(u"txt"_s);
        break;
    case itAccess:
        add(u"mdb"_s);
        break;
    case itExcel:
        // Both workbook formats; the reader tells them by their first bytes.
        filter += GetFileTypeDescription(u"xlsx"_s, &preferences_) + u" (*.xlsx;*.xls)|*.xlsx;*.xls|"_s;
        extension = u"xlsx"_s;
        break;
    default:
        extension = u"*"_s;
    }
    dialog.Filter = filter + GetFileTypeDescription(u"*"_s, &preferences_) + u" (*.*)|*.*"_s;
    dialog.DefaultExt = extension;
    // An encoding is offered where the bytes are read as text by code page. For the other kinds
    // nothing is set here, and the code page found above stays unless the dialog returns an
    // encoding.
    if (ImportType == itSQL || ImportType == itCSV || (ImportType == itText && Text)) {
        dialog.SetEncodings(EncodingDescriptions());
        dialog.Encoding = CodePageToEncoding(CodePage);
        dialog.EncodingLabel = preferences_.LoadStr(682) + u':';
    }
    // Suggests a name after the target: importing CSV into a table named orders proposes
    // orders.csv.
    if (Table)
        dialog.FileName = Table->Name + u'.' + extension;
    else if (Database)
        dialog.FileName = Database->Name + u'.' + extension;
    // A caller that sets OnOpenDialog answers in place of the dialog; it receives the prepared
    // object and is expected to leave the file name in it.
    if (!(OnOpenDialog ? OnOpenDialog(dialog) : dialog.Execute()))
        return false;
    // An encoding that maps to 0 is ignored, so the code page suggested before stays in force.
    if (!dialog.Encoding.isEmpty())
        if (const unsigned chosen = EncodingToCodePage(dialog.Encoding))
            CodePage = chosen;
    Filename = dialog.FileName;
    if (ImportType == itAccess && !OpenAccess())
        return false;

    // Applies to scripts above 102400 bytes, and just when a receiver is set. Yes runs the script
    // through the wizard, No goes on to load it into the receiver, and any other answer gives up.
    if (ImportType == itSQL && OnLoadStream && QFileInfo(Filename).size() > BigFileSize) {
        switch (MsgBox(preferences_.LoadStr(751), preferences_.LoadStr(101), MB_YESNOCANCEL | MB_ICONQUESTION)) {
        case IDYES: {
            // RunImport reads the file into the receiver as long as OnLoadStream is set, so the
            // receiver is put aside to reach the wizard. It is set to null explicitly because a
            // move does not promise an empty source. Afterwards it is put back for the next call.
            auto loader = std::move(OnLoadStream);
            OnLoadStream = nullptr;
            const bool ok = RunImport();
            OnLoadStream = std::move(loader);
            // Tells the caller that the script was run and not loaded into the receiver; both
            // cases can return true.
            Imported = ok;
            return ok;
        }
        case IDNO:
            break;
        default:
            return false;
        }
    }
    return RunImport();
}

// Imports a named file without the open dialog. A code page set by the caller is kept; if it is 0,
// the connection's is taken unless that is CP_ACP, and UTF-8 is the last resort.
bool TDImport::ExecuteFile(const QString &fileName)
{
    CheckImportType();
    Imported = false;
    RowsChanged = -1;
    if (CodePage == 0)
        CodePage = Connection && Connection->CodePage() != CP_ACP ? Connection->CodePage() : CP_UTF8;
    Filename = fileName;
    return RunImport();
}

// Gets a user and password from OnLogin or the login dialog and opens the chosen file through the
// Access driver. It returns true with odbc_ open. A cancelled login returns false before any
// source is made, and a refused one shows the error and drops the source again.
bool TDImport::OpenAccess()
{
    QString user = u"Admin"_s, password;
    if (OnLogin) {
        if (!OnLogin(user, password))
            return false;
    } else {
        TDDBLogin *login = DDBLogin();
        if (!login)
            throw EVxError(u"The login dialog needs the main window."_s);
        login->Session = nullptr;
        if (!login->Execute())
            return false;
        user = login->UserName;
        password = login->Password;
    }
    odbc_ = std::make_unique<TODBCSource>();
    try {
        QString text = TODBCSource::AccessConnectionString(QLatin1String(AccessDriver), Filename, user, password);
        password.fill(u'\0');
        odbc_->Open(text);
        text.fill(u'\0');
    } catch (const EDatabaseError &error) {
        // Said, not only beeped: a refused name or a file the driver cannot read.
        Beep();
        MsgBox(error.Message(), preferences_.LoadStr(45), MB_OK | MB_ICONERROR);
        odbc_.reset();
        return false;
    }
    return true;
}

// Does the work shared by Execute and ExecuteFile. With a text or receiver it just reads the file;
// otherwise it checks that the target and source are there, resets the wizard to its first state
// for this kind of import and runs it modally.
bool TDImport::RunImport()
{
    CheckImportType();
    bool ok = false;
    if (Text || OnLoadStream) {
        ok = ReadFile();
    } else {
        // CSV and Excel need a table to write to, while an ODBC source needs a database and may go
        // without a table. These are errors of the caller, so they are thrown and not shown as a
        // message.
        if (!Connection || ((ImportType == itCSV || ImportType == itExcel) && !Table) || (ODBCType() && !Database))
            throw EVxError(u"This import needs a connection and a table."_s);
        if (ODBCType() && (!odbc_ || !odbc_->Connected()))
            throw EVxError(u"The ODBC source is not open."_s);
        // The start of the file is read before the dialog opens, so a file that cannot be opened
        // ends the import without showing the wizard.
        if (ImportType == itCSV && !ReadPreview())
            return false;
        setWindowTitle(preferences_.LoadStr(386) +
                       (Filename.isEmpty() ? QString() : u' ' + QFileInfo(Filename).fileName()));
        // Everything left over from an earlier run is switched off, and then one page is enabled
        // as the entry for this kind. The pages after it are enabled by the page rules as the user
        // gives answers.
        for (int page = 0; page < PageCount; ++page)
            nav_->SetPageEnabled(page, false);
        nav_->SetPageEnabled(TSTables, ODBCType() || ImportType == itExcel);
        nav_->SetPageEnabled(TSCSVOptions, ImportType == itCSV);
        nav_->SetPageEnabled(TSErrors, ImportType == itSQL);
        // The list must be emptied here because FillTables leaves a filled list alone; otherwise
        // the names of the previous source would stay.
        tables_->clear();
        // Several source tables can be chosen only when whole tables are imported. A given target
        // table takes one source.
        tables_->setSelectionMode(ODBCType() && !Table ? QAbstractItemView::ExtendedSelection
                                                       : QAbstractItemView::SingleSelection);
        excel_.reset();
        objects_->setEnabled(!Table);
        if (ODBCType()) {
            engine_->clear();
            charset_->clear();
            if (!Table) {
                TCEngines &engines = *Connection->Engines;
                for (int i = 0; i < engines.Count(); ++i)
                    engine_->addItem(engines[i]->Name);
                // With no list of engines from the server the box becomes editable, so that a name
                // can still be typed; the character set below is treated the same way.
                engine_->setEditable(engine_->count() == 0);
                const TCEngine *engine = engines.GetDefaultEngine();
                engine_->setCurrentIndex(engine ? engine_->findText(engine->Name) : -1);
                TCCharsets &charsets = *Connection->Charsets;
                for (int i = 0; i < charsets.Count(); ++i)
                    charset_->addItem(charsets[i]->Name);
                charset_->setEditable(charset_->count() == 0);
                const QString charset = Database ? Database->GetDefaultCharset() : Connection->Charset();
                if (charset_->isEditable())
                    charset_->setEditText(charset);
                else
                    charset_->setCurrentIndex(charset_->findText(charset, Qt::MatchFixedString));
                // Called directly because the change signal stays silent when the selected text is
                // the same as before, and the collation list has to match in that case too.
                CharsetChanged();
                const bool charsets41 = Connection->ServerVersion > 40100;
                for (QWidget *w : {static_cast<QWidget *>(charset_), static_cast<QWidget *>(collation_),
                                   findChild<QWidget *>(u"FLDefaultCharset"_s), findChild<QWidget *>(u"FLCollation"_s)})
                    w->setVisible(charsets41);
            }
            odbcDisableKeys_->setEnabled(Connection->ServerVersion > 39999);
            // RunTool reads this box whether it is enabled or not, so disabling it alone would
            // still pass a stored tick to the tool.
            if (!odbcDisableKeys_->isEnabled())
                odbcDisableKeys_->setChecked(false);
        }
        panel_->SetTablesVisible(ODBCType());
        panel_->SetRecordsLabel(preferences_.LoadStr(ODBCType() || ImportType == itExcel ? 235 : 67));
        back_->setEnabled(false);
        forward_->setEnabled(false);
        cancel_->setText(nav_->CancelText);
        frame_->CloseAfterRun = false;
        panel_->Reset();
        // This must come after the loop that disables all pages, because it enables the page that
        // follows the CSV options, and before the wizard starts, so that the first page appears
        // with its preview.
        if (ImportType == itCSV)
            BuildPreview();
        nav_->Start();
        ok = exec() == QDialog::Accepted;
        // The mapping, the preview lines and the workbook belong to this run. They are dropped
        // after exec returns, whichever way the dialog ended.
        RemoveMapping();
        previewLines_.clear();
        excel_.reset();
    }
    // Remembers the folder of a successful import as the starting folder of the next open dialog;
    // a cancelled one leaves it as it was.
    if (ok && !Filename.isEmpty())
        Path = QFileInfo(Filename).absolutePath() + QDir::separator();
    return ok;
}

// Hands the content of the whole file to OnLoadStream as bytes with their code page, or decodes it
// into Text. If both are set, the receiver gets it and Text is not touched. False means that the
// file could not be opened or read, and the user has been told.
bool TDImport::ReadFile()
{
    QFile file(Filename);
    if (!file.open(QIODevice::ReadOnly)) {
        MsgBox(preferences_.LoadStr(523, Filename), preferences_.LoadStr(45), MB_OK | MB_ICONERROR);
        return false;
    }
    // Mapped, not read: the bytes go to their receiver without a copy of their own.
    const qint64 size = file.size();
    const uchar *mapped = size > 0 ? file.map(0, size) : nullptr;
    QByteArray read;
    QByteArrayView bytes;
    if (mapped) {
        bytes = QByteArrayView(reinterpret_cast<const char *>(mapped), size);
    } else {
        // Reached for an empty file, which is not mapped, and when mapping fails. The array is
        // declared outside this block because the view taken below points into it.
        read = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            MsgBox(preferences_.LoadStr(523, Filename), preferences_.LoadStr(45), MB_OK | MB_ICONERROR);
            return false;
        }
        bytes = read;
    }
    // The UTF-8 mark says what the file is, whatever was chosen, and is no part of the text.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes = bytes.sliced(3);
        CodePage = CP_UTF8;
    }
    // The bytes are a view into the mapping or the local array, and both end with this function. A
    // receiver that needs them later has to make its own copy.
    if (OnLoadStream)
        OnLoadStream(bytes, CodePage);
    else
        *Text = CodePage::Decode(bytes, CodePage);
    return true;
}

// Reads at most the first PreviewBytes bytes and leaves the lines in previewLines_, so that
// BuildPreview can split them again after each change of option without touching the file. It also
// settles the code page and the line ending for the import itself.
bool TDImport::ReadPreview()
{
    QFile file(Filename);
    if (!file.open(QIODevice::ReadOnly)) {
        MsgBox(preferences_.LoadStr(523, Filename), preferences_.LoadStr(45), MB_OK | MB_ICONERROR);
        return false;
    }
    QByteArray head = file.read(PreviewBytes);
    if (head.startsWith("\xEF\xBB\xBF")) {
        head.remove(0, 3);
        CodePage = CP_UTF8;
    }
    csvRecordTerminator_ = RecordTerminator(head);
    // Splitting at LF alone serves both line endings, with the CR removed afterwards. From
    // "a,b\r\nc,d\r\n" come "a,b", "c,d" and an empty last part, which the loop at the end takes
    // away.
    previewLines_ = PreviewText(head, CodePage).split(u'\n');
    for (QString &line : previewLines_)
        if (line.endsWith(u'\r'))
            line.chop(1);
    while (!previewLines_.isEmpty() && previewLines_.last().isEmpty())
        previewLines_.removeLast();
    return true;
}

// Runs when a separator, quote or headline option changes, and once before the wizard starts.
// Besides drawing the preview it sets csvDelimiter_ and csvQuoter_ for RunTool and
// previewCaptions_ for SourceNames, so it cannot be skipped as mere display.
void TDImport::BuildPreview()
{
    separator_->setEnabled(separatorChar_->isChecked());
    quoteChar_->setEnabled(stringQuote_->isChecked());
    csvDelimiter_ = separatorTab_->isChecked() ? u"\t"_s : separator_->text();
    csvQuoter_ = stringQuote_->isChecked() && !quoteChar_->text().isEmpty() ? quoteChar_->text().left(1) : QString();
    preview_->clear();
    previewCaptions_.clear();
    // With no lines or an empty separator the captions stay empty, and the mapping page then gets
    // no rows.
    if (!previewLines_.isEmpty() && !csvDelimiter_.isEmpty()) {
        TCSVValues values;
        CSVSplitValues(previewLines_.first(), csvDelimiter_, u"\\"_s, csvQuoter_, values, TCSVMode::Import);
        for (qsizetype i = 0; i < values.size(); ++i) {
            QString caption = values[i];
            // The first line sets the number of columns in either case. Without a headline its
            // values are replaced by numbered captions that start at 1.
            if (!csvHeadline_->isChecked())
                caption = preferences_.LoadStr(372) + u' ' + QString::number(i + 1);
            previewCaptions_.append(caption);
        }
        preview_->setColumnCount(int(previewCaptions_.size()));
        preview_->setHeaderLabels(previewCaptions_);
        const int first = csvHeadline_->isChecked() ? 1 : 0;
        for (int line = first; line < previewLines_.size() && line < first + PreviewRows; ++line) {
            TCSVValues row;
            CSVSplitValues(previewLines_[line], csvDelimiter_, u"\\"_s, csvQuoter_, row, TCSVMode::Import);
            auto *item = new QTreeWidgetItem(preview_);
            // A line with more values than the first one is cut to the known columns, and a
            // shorter one leaves its last cells empty.
            for (qsizetype i = 0; i < row.size() && i < previewCaptions_.size(); ++i)
                item->setText(int(i), row[i]);
        }
        for (int i = 0; i < preview_->columnCount(); ++i)
            preview_->resizeColumnToContents(i);
    }
    // The rows of the mapping describe the old columns, so they are dropped; BuildMapping makes
    // new ones when the page is left.
    RemoveMapping();
    nav_->SetPageEnabled(TSFields, Table != nullptr);
    nav_->SetPageEnabled(TSErrors, Table == nullptr);
    nav_->CheckActivePageChange(TSCSVOptions);
}

// The three lists share their pointers: mappingWidgets_ holds each widget of a row, and the other
// two repeat some of them. They have to be cleared together, or the loops over fieldCombos_ would
// reach deleted widgets.
void TDImport::RemoveMapping()
{
    for (QWidget *widget : mappingWidgets_)
        delete widget;
    mappingWidgets_.clear();
    sourceFields_.clear();
    fieldCombos_.clear();
}

// Returns one entry for each source column, in source order, because the position is what the
// mapping carries on. The flag byName tells BuildMapping whether the entries are real names to
// match or just labels, for which the position decides.
QStringList TDImport::SourceNames(bool &byName)
{
    byName = true;
    switch (ImportType) {
    case itCSV:
        byName = csvHeadline_->isChecked();
        return previewCaptions_;
    case itODBC:
    case itAccess: {
        const QList<QListWidgetItem *> chosen = tables_->selectedItems();
        QStringList names;
        if (odbc_ && !chosen.isEmpty()) {
            try {
                for (const TODBCColumnInfo &column : odbc_->Columns(chosen.first()->text()))
                    names.append(column.Name);
            } catch (const EDatabaseError &error) {
                // A failure to read the columns is shown and gives an empty list, so the mapping
                // page appears without rows instead of the exception leaving the page change.
                MsgBox(error.Message(), preferences_.LoadStr(45), MB_OK | MB_ICONERROR);
            }
        }
        return names;
    }
    case itExcel: {
        // The columns of the used range, as the import reads them.
        byName = excelHeadline_->isChecked();
        QStringList names;
        const TSheetRange &range = excel_->UsedRange();
        for (int column = range.FirstColumn; column <= range.LastColumn; ++column) {
            if (!byName)
                names.append(TSheetReader::ColumnName(column));
            else if (excel_->CellType(range.FirstRow, column) == sctText)
                names.append(excel_->Cell(range.FirstRow, column).Text);
            else
                names.append(QString());
        }
        return names;
    }
    }
    return {};
}

// Makes one row for each source column with a suggested target field, throwing away any earlier
// choices. It does nothing beyond clearing when the fields page is disabled, no target table is
// given or no sheet is selected.
void TDImport::BuildMapping()
{
    RemoveMapping();
    if (!nav_->PageEnabled(TSFields) || !Table || (ImportType == itExcel && (!excel_ || excel_->SelectedSheet() < 0)))
        return;
    findChild<QLabel *>(u"FLSourceFields"_s)->setText(preferences_.LoadStr(ODBCType() ? 610 : 400) + u':');
    const TCFields *fields = Table->GetFields();
    QStringList names;
    for (int i = 0; fields && i < fields->GetCount(); ++i)
        names.append(fields->GetField(i)->Name);
    bool byName = true;
    const QStringList sources = SourceNames(byName);
    for (qsizetype i = 0; i < sources.size(); ++i) {
        auto *source = new QLineEdit(sources[i], mappingArea_);
        source->setObjectName(u"FSourceField%1"_s.arg(i + 1));
        source->setReadOnly(true);
        source->setEnabled(false);
        auto *arrow = new QLabel(u"->"_s, mappingArea_);
        auto *combo = new QComboBox(mappingArea_);
        combo->setObjectName(u"FField%1"_s.arg(i + 1));
        combo->addItem(QString());
        combo->addItems(names);
        // Entry 0 of the box is empty and means no field, so the field at index n sits at n + 1.
        // With the fields id and name, a source column NAME matches without regard to case and
        // gets 2. By position, a third column finds no field and stays at 0.
        int choice = 0;
        if (byName) {
            for (qsizetype n = 0; n < names.size() && choice == 0; ++n)
                if (names[n].compare(sources[i], Qt::CaseInsensitive) == 0)
                    choice = int(n) + 1;
        } else if (i < names.size()) {
            choice = int(i) + 1;
        }
        combo->setCurrentIndex(choice);
        // The rows begin at 1 in the grid, which leaves row 0 free of them.
        const int gridRow = int(i) + 1;
        mappingLayout_->addWidget(source, gridRow, 0);
        mappingLayout_->addWidget(arrow, gridRow, 1);
        mappingLayout_->addWidget(combo, gridRow, 2);
        // Connected after the suggestion is set, so that building the rows does not switch pages
        // on and off. This signal reports every change of the index, while activated below reports
        // a choice by the user.
        connect(combo, &QComboBox::currentIndexChanged, this, &TDImport::MappingChanged);
        const size_t index = size_t(i);
        connect(combo, &QComboBox::activated, this, [this, index] { MappingChosen(index); });
        sourceFields_.push_back(source);
        fieldCombos_.push_back(combo);
        mappingWidgets_.insert(mappingWidgets_.end(), {source, arrow, combo});
    }
    // The captions' keys lead to the first row: "&" never shows.
    if (!fieldCombos_.empty()) {
        findChild<QLabel *>(u"FLSourceFields"_s)->setBuddy(sourceFields_.front());
        findChild<QLabel *>(u"FLFields"_s)->setBuddy(fieldCombos_.front());
    }
}

// The errors page can be reached once at least one source column has a target field; clearing the
// last one closes it again.
void TDImport::MappingChanged()
{
    bool any = false;
    for (QComboBox *combo : fieldCombos_)
        any = any || combo->currentIndex() > 0;
    nav_->SetPageEnabled(TSErrors, any);
    nav_->CheckActivePageChange(TSFields);
}

// Runs after a choice by the user and takes the same field away from other rows. With boxes at 1,
// 2, 2 and the last one just chosen, the choices are 0, 1, 1, then 0, -1, 1, and the boxes end at
// 1, 0, 2. Setting an index from code does not emit activated, so this does not call itself.
void TDImport::MappingChosen(size_t row)
{
    // A target field takes one source column.
    std::vector<int> choices;
    for (QComboBox *combo : fieldCombos_)
        choices.push_back(combo->currentIndex() - 1);
    ClearDuplicates(choices, row);
    for (size_t i = 0; i < choices.size(); ++i)
        fieldCombos_[i]->setCurrentIndex(choices[i] + 1);
}

// Loading by data file excludes the two error options, so they are unticked as well as disabled,
// because RunTool reads them in either state. Unticking the option enables them again but does not
// bring back their earlier ticks.
void TDImport::LoadDataRule()
{
    const bool loadData = loadDataFile_->isChecked();
    for (QCheckBox *box : {showErrors_, stopOnError_}) {
        box->setEnabled(!loadData);
        if (loadData)
            box->setChecked(false);
    }
}

// Fills the list on the first visit to the page in a run. Returning to the page keeps the list and
// its selection. If the source cannot be read, the message is shown and the list stays empty, so a
// later visit tries again.
void TDImport::FillTables()
{
    if (tables_->count() > 0)
        return;
    QStringList names;
    try {
        if (ImportType == itExcel) {
            excel_ = TSheetReader::Open(Filename);
            names = excel_->SheetNames();
        } else if (odbc_) {
            names = odbc_->Tables();
        }
    } catch (const EVxError &error) {
        MsgBox(error.Message(), preferences_.LoadStr(45), MB_OK | MB_ICONERROR);
    }
    // After sorting, a row in the list no longer gives the position of a sheet in its workbook;
    // PageHidden therefore looks the sheet up by name.
    std::sort(names.begin(), names.end());
    const QIcon icon = SmallImages().Icon(25);
    for (const QString &name : std::as_const(names))
        new QListWidgetItem(icon, name, tables_);
}

// Opens the options page that fits the kind of source as soon as something is selected, and closes
// it when nothing is.
void TDImport::TablesSelected()
{
    // Emptying the list for another run changes no page.
    if (nav_->ActivePage() != TSTables)
        return;
    const bool chosen = !tables_->selectedItems().isEmpty();
    nav_->SetPageEnabled(TSODBCOptions, ODBCType() && chosen);
    nav_->SetPageEnabled(TSExcelOptions, ImportType == itExcel && chosen);
    nav_->CheckActivePageChange(TSTables);
}

// With neither structure nor data ticked there is nothing to import and both next pages are
// closed. Otherwise a given table leads to the field mapping, and whole tables go straight to the
// error options.
void TDImport::ODBCOptionsRule()
{
    const bool what = objects_->isChecked() || data_->isChecked();
    nav_->SetPageEnabled(TSFields, what && Table);
    nav_->SetPageEnabled(TSErrors, what && !Table);
    nav_->CheckActivePageChange(TSODBCOptions);
}

// Rebuilds the collations for the current character set, with an empty entry first so that none
// needs to be named. Without a character set the box is disabled, and when the server gave no
// collations at all a name can be typed.
void TDImport::CharsetChanged()
{
    const QString charset = charset_->currentText();
    collation_->clear();
    collation_->addItem(QString());
    if (Connection && !charset.isEmpty()) {
        TCCollations &collations = *Connection->Collations;
        for (int i = 0; i < collations.Count(); ++i)
            if (const TCCollation *c = collations[i]; c->Charset && c->Charset->Name.compare(charset, Qt::CaseInsensitive) == 0)
                collation_->addItem(c->Name);
        collation_->setEditable(collations.Count() == 0);
    }
    collation_->setEnabled(!charset.isEmpty());
    findChild<QLabel *>(u"FLCollation"_s)->setEnabled(!charset.isEmpty());
}

// Shows the start of the selected sheet. It runs when a sheet has been selected or the headline
// option changes, and both alter the source names, so the mapping is dropped first, even if there
// is no sheet to show.
void TDImport::BuildExcelPreview()
{
    excelPreview_->clear();
    RemoveMapping();
    if (!excel_ || excel_->SelectedSheet() < 0)
        return;
    const TSheetRange &range = excel_->UsedRange();
    const bool headline = excelHeadline_->isChecked();
    QStringList captions;
    for (int column = range.FirstColumn; column <= range.LastColumn; ++column)
        captions.append(headline ? excel_->CellText(range.FirstRow, column) : TSheetReader::ColumnName(column));
    excelPreview_->setColumnCount(int(captions.size()));
    excelPreview_->setHeaderLabels(captions);
    int shown = 0;
    for (int row = range.FirstRow + (headline ? 1 : 0); row <= range.LastRow && shown < PreviewRows; ++row) {
        // Blank rows are passed over and not counted, so up to five rows with content appear even
        // when gaps lie between them.
        if (excel_->RowEmpty(row))
            continue;
        auto *item = new QTreeWidgetItem(excelPreview_);
        for (int column = range.FirstColumn; column <= range.LastColumn; ++column)
            item->setText(column - range.FirstColumn, excel_->CellText(row, column));
        ++shown;
    }
    for (int i = 0; i < excelPreview_->columnCount(); ++i)
        excelPreview_->resizeColumnToContents(i);
}

// Brings a page up to date as it appears and decides which page may follow. The rules are run
// again here because setChecked does not emit the clicked signal that they are otherwise bound to.
void TDImport::PageShown(int page)
{
    switch (page) {
    case TSTables:
        FillTables();
        TablesSelected();
        break;
    case TSODBCOptions:
        // An existing table keeps its structure, so objects is unticked first; the next statement
        // then ticks data because a table is given. Without a table, data follows the state of
        // objects.
        if (Table)
            objects_->setChecked(false);
        data_->setChecked(objects_->isChecked() || Table);
        odbcDatabaseHow_->setVisible(!Table);
        odbcTableHow_->setVisible(Table);
        ODBCOptionsRule();
        break;
    case TSExcelOptions:
        nav_->SetPageEnabled(TSFields, Table != nullptr);
        nav_->SetPageEnabled(TSErrors, Table == nullptr);
        nav_->CheckActivePageChange(TSExcelOptions);
        break;
    case TSCSVOptions:
        nav_->CheckActivePageChange(TSCSVOptions);
        break;
    case TSFields:
        nav_->SetPageEnabled(TSErrors, true);
        nav_->CheckActivePageChange(TSFields);
        break;
    case TSErrors: {
        // A SQL script is run as statements and never uses a data file. For the other kinds the
        // connection decides whether one is allowed.
        const bool allowed = ImportType != itSQL && Connection && Connection->DataFileAllowed();
        loadDataFile_->setEnabled(allowed);
        if (!allowed)
            loadDataFile_->setChecked(false);
        LoadDataRule();
        nav_->SetPageEnabled(TSExecute, true);
        nav_->CheckActivePageChange(TSErrors);
        break;
    }
    // The run starts as soon as this page is shown; RunTool returns after the tool has finished or
    // was cancelled.
    case TSExecute:
        RunTool();
        break;
    }
}

// Carries the answers of the page being left into what the later pages show: the chosen sheet into
// the workbook and its preview, and the options into the field mapping.
void TDImport::PageHidden(int page)
{
    switch (page) {
    case TSTables:
        if (ODBCType()) {
            RemoveMapping();
        } else if (ImportType == itExcel && excel_) {
            const QList<QListWidgetItem *> chosen = tables_->selectedItems();
            try {
                // The sheet has to be selected before the preview below is built, because the
                // preview reads the used range and cells of the selected one.
                if (!chosen.isEmpty())
                    excel_->SelectSheet(int(excel_->SheetNames().indexOf(chosen.first()->text())));
            } catch (const EVxError &error) {
                MsgBox(error.Message(), preferences_.LoadStr(45), MB_OK | MB_ICONERROR);
            }
            BuildExcelPreview();
        }
        break;
    // The mapping is built on leaving and not on each click, so it sees the final options. Passing
    // through an options page again replaces choices made earlier on the fields page.
    case TSCSVOptions:
    case TSODBCOptions:
    case TSExcelOptions:
        BuildMapping();
        break;
    }
}

// Makes the tool for the kind of import from the present state of the widgets, runs it and adds up
// the result. It counts on the earlier pages having left odbc_, excel_ or the CSV settings ready
// for use.
void TDImport::RunTool()
{
    const bool loadData = loadDataFile_->isChecked();
    frame_->BeginRun();
    panel_->StopOnError = stopOnError_->isChecked();
    panel_->ShowErrors = showErrors_->isChecked();

    // The field of each mapping row; null where the row names none.
    std::vector<TCField *> mapped;
    if (const TCFields *fields = Table ? Table->GetFields() : nullptr)
        for (QComboBox *combo : fieldCombos_)
            mapped.push_back(combo->currentIndex() > 0 ? fields->GetField(combo->currentIndex() - 1) : nullptr);
    // Empty entries at the end are cut, while those between stay, because the position in the list
    // names the source column. A mapping of id, none, name, none becomes id, none, name.
    while (!mapped.empty() && !mapped.back())
        mapped.pop_back();

    std::unique_ptr<TTImport> tool;
    if (ImportType == itSQL) {
        tool = std::make_unique<TTImportSQL>(Filename, *Connection, Database, CodePage);
    } else if (ODBCType()) {
        auto odbc = std::make_unique<TTImportODBC>(*odbc_, loadData, *Database);
        const QString target = Table ? Table->Name : QString();
        if (Table) {
            // An existing table supplies the properties itself and receives data only; the choices
            // of engine, character set and row format apply to tables that the import creates.
            odbc->Charset = Table->GetDefaultCharset();
            odbc->Collation = Table->Collation;
            odbc->Engine = Table->GetEngine();
            odbc->RowType = Table->RowType;
            odbc->Structure = false;
            odbc->Data = true;
            odbc->UpdateData = odbcUpdateData_->isChecked();
            odbc->DisableKeys = odbcDisableKeys_->isChecked();
            odbc->LockTables = odbcLockTables_->isChecked();
            // An unmapped column is passed as an empty name and not left out, which keeps the
            // later names beside their own source columns.
            for (const TCField *field : mapped)
                odbc->Fields.append(field ? field->Name : QString());
        } else {
            odbc->Charset = charset_->currentText();
            odbc->Collation = collation_->currentText();
            odbc->Engine = engine_->currentText();
            odbc->RowType = TCRowType(rowFormat_->currentIndex());
            odbc->Structure = objects_->isChecked();
            odbc->Data = data_->isChecked();
        }
        for (int row = 0; row < tables_->count(); ++row)
            if (tables_->item(row)->isSelected())
                odbc->Add(target, tables_->item(row)->text());
        tool = std::move(odbc);
    } else if (ImportType == itExcel) {
        auto excel = std::make_unique<TTImportExcel>(*excel_, loadData, *Table);
        excel->Headline = excelHeadline_->isChecked();
        excel->UpdateData = excelUpdateData_->isChecked();
        excel->Fields = mapped;
        tool = std::move(excel);
    } else {
        auto csv = std::make_unique<TTImportCSV>(Filename, loadData, *Table, CodePage);
        csv->Delimiter = csvDelimiter_;
        csv->RecordTerminator = csvRecordTerminator_;
        csv->Quoter = noQuote_->isChecked() ? QString() : csvQuoter_;
        csv->Escaper = u"\\"_s;
        csv->Headline = csvHeadline_->isChecked();
        csv->UpdateData = csvUpdateData_->isChecked();
        const TCFields *fields = Table->GetFields();
        // Each field carries its source column: an unmapped column between shifts nothing.
        for (size_t i = 0; i < fieldCombos_.size(); ++i)
            if (const int choice = fieldCombos_[i]->currentIndex() - 1; choice >= 0 && fields)
                csv->Fields.push_back({fields->GetField(choice), int(i)});
        tool = std::move(csv);
    }
    // The tool is attached to the frame, and the caller's hook sees it, before it runs, so both
    // can still act on it.
    frame_->Attach(*tool);
    if (OnToolCreated)
        OnToolCreated(*tool);

    // A cancelled run is rolled back.
    const bool cancelled = frame_->Run([&tool] { tool->Execute(); });
    // Turns the starting value -1 into 0 before adding, so that further runs in the same dialog
    // sum up: after 5 rows and then 3 it holds 8. The count has to be read before the tool is
    // destroyed in the next step.
    RowsChanged = std::max<qint64>(0, RowsChanged) + tool->RowsChanged();
    tool.reset();

    frame_->EndRun();
    // Cancel during the run: the tool stopped, and the dialog closes.
    if (cancelled)
        QDialog::reject();
}

// The frame is asked first and may take the request itself; the dialog closes here only when it
// returns false.
void TDImport::reject()
{
    if (!frame_->Reject(Connection))
        QDialog::reject();
}

// Stores the options once the dialog disappears with an accepted result, so a cancelled import
// leaves the preferences unchanged.
void TDImport::hideEvent(QHideEvent *event)
{
    if (result() == QDialog::Accepted)
        StoreOptions();
    TDialogForm_Ext::hideEvent(event);
}

} // namespace vx
