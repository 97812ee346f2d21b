/*
 * Exports database objects, a grid's rows, a text or raw bytes, asking first for the target file
 * and its code page. Text and bytes are written at once by RunExport; objects and grids go through
 * the wizard, where showing a page applies its rule, enables the pages that may follow and, on the
 * last one, runs the export tool. The rule methods read the widgets, correct choices that exclude
 * each other and write them back. The field mapping lives in parallel vectors indexed by row,
 * built when a CSV or Excel options page is left and dropped when it is shown again. Options go to
 * the preferences only when the dialog is accepted.
 */
#include "tools/dialogs/DExport.h"

#include "access/CodePage.h"
#include "access/Errors.h"
#include "access/MySQLConnection.h"
#include "access/MySQLDataSet.h"
#include "app/grid/DBMySQLGrid.h"
#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Event.h"
#include "model/Field.h"
#include "model/Fields.h"
#include "model/Routine.h"
#include "model/Trigger.h"
#include "settings/Preferences.h"
#include "settings/Session.h"
#include "settings/forms/Dialogs_Ext.h"
#include "settings/forms/UIFunctions.h"
#include "tools/ExportCSV.h"
#include "tools/ExportExcel.h"
#include "tools/ExportHTML.h"
#include "tools/ExportSQL.h"
#include "tools/ExportXML.h"
#include "tools/TargetFile.h"
#include "tools/SheetReader.h"
#include "tools/dialogs/DImport.h"
#include "tools/dialogs/GridExportAdapter.h"
#include "tools/dialogs/ToolsRunPanel.h"
#include "tools/dialogs/WizardFrame.h"
#include "tools/dialogs/WizardNav.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHideEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTemporaryFile>
#include <QTextDocument>
#include <QVBoxLayout>

#include <optional>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

// Takes the hotkey mark out of a text that is shown where no hotkey works or that is changed in
// case.
QString NoHotkey(QString text) { return text.remove(u'&'); }

// Works for each kind of object the variant can hold; a null pointer in it gives a null database.
TCDatabase *DatabaseOf(const TExportObject &object)
{
    return std::visit([](auto *o) -> TCDatabase * { return o ? o->Database : nullptr; }, object);
}

} // namespace

// The order matters: LoadOptions sets widgets and runs a rule that needs the navigation, and
// CMChangePreferences looks groups and labels up by name, so the pages must exist before both.
TDExport::TDExport(TPPreferences &preferences, QWidget *parent)
    : TDialogForm_Ext(parent), preferences_(preferences)
{
    setObjectName(u"DExport"_s);
    BuildPages();
    LoadOptions();
    CMChangePreferences();
}

TDExport::~TDExport() = default;

// The names given to groups and labels here are the keys by which CMChangePreferences and
// BuildMapping find them again; a name changed in one place only makes findChild return null
// there.
void TDExport::BuildPages()
{
    frame_ = new TWizardFrame(*this, preferences_);
    stack_ = frame_->Stack;

    // SQL options.
    TWizardPage sql(*stack_, "TSSQLOptions");
    sql.Checks("GSQLWhat", {{&sqlObjects_, "FSQLObjects"}, {&sqlData_, "FSQLData"}});
    sql.Checks("GSQLOptions", {{&createDatabase_, "FCreateDatabase"}, {&useDatabase_, "FUseDatabase"}, {&drop_, "FDrop"},
                               {&updateData_, "FUpdateData"}, {&fullInsert_, "FFullInsert"},
                               {&includeComments_, "FIncludeComments"}, {&disableKeys_, "FDisableKeys"},
                               {&lockTables_, "FLockTables"}});
    sql.End();
    // The comments box is left out because no other choice depends on it. The signal is clicked,
    // which setChecked does not emit, so the rule can correct the boxes without calling itself.
    for (QCheckBox *box : {sqlObjects_, sqlData_, createDatabase_, useDatabase_, drop_, updateData_, fullInsert_,
                           disableKeys_, lockTables_})
        connect(box, &QCheckBox::clicked, this, &TDExport::ApplySQLRule);
    // No preference is loaded or stored for this box, so its starting state is set here; the rule
    // may still clear it.
    fullInsert_->setChecked(true);

    // CSV options.
    TWizardPage csv(*stack_, "TSCSVOptions");
    QGroupBox *csvHow = csv.Group("GCSVOptions");
    csvHeadline_ = csv.Add<QCheckBox>(csvHow, "FCSVHeadline");
    separatorTab_ = Named<QRadioButton>(csvHow, "FSeparatorTab");
    separatorChar_ = Named<QRadioButton>(csvHow, "FSeparatorChar");
    separator_ = Named<QLineEdit>(csvHow, "FSeparator");
    // One character is all StoreOptions keeps of this field.
    separator_->setMaxLength(1);
    fixedWidth_ = Named<QRadioButton>(csvHow, "FFixedFieldWidth");
    noQuote_ = Named<QRadioButton>(csvHow, "FNoQuote");
    stringQuote_ = Named<QRadioButton>(csvHow, "FStringQuote");
    allQuote_ = Named<QRadioButton>(csvHow, "FAllQuote");
    quoteChar_ = Named<QLineEdit>(csvHow, "FQuoteChar");
    quoteChar_->setMaxLength(1);
    // Radio buttons exclude each other among the children of one parent. Separators and quoting
    // therefore get a widget each; side by side in the group box, choosing a tab would clear the
    // choice of quoting.
    auto *separators = new QWidget(csvHow);
    auto *separatorsLayout = new QHBoxLayout(separators);
    separatorsLayout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *w : std::initializer_list<QWidget *>{separatorTab_, separatorChar_, separator_, fixedWidth_})
        separatorsLayout->addWidget(w);
    auto *quotes = new QWidget(csvHow);
    auto *quotesLayout = new QHBoxLayout(quotes);
    quotesLayout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *w : std::initializer_list<QWidget *>{noQuote_, stringQuote_, allQuote_, quoteChar_})
        quotesLayout->addWidget(w);
    csvHow->layout()->addWidget(separators);
    csvHow->layout()->addWidget(quotes);
    csv.End();
    for (QRadioButton *button : {separatorTab_, separatorChar_, fixedWidth_, noQuote_, stringQuote_, allQuote_})
        connect(button, &QRadioButton::clicked, this, &TDExport::ApplyCSVRule);
    // Acts when editing ends and not at each key, so the character can be deleted and another
    // typed before an empty field is taken as no quoting.
    connect(quoteChar_, &QLineEdit::editingFinished, this, &TDExport::ApplyCSVRule);

    // HTML options.
    TWizardPage html(*stack_, "TSHTMLOptions");
    html.Checks("GHTMLWhat", {{&htmlObjects_, "FHTMLObjects"}, {&htmlData_, "FHTMLData"}});
    html.Checks("GHTMLOptions", {{&htmlNullText_, "FHTMLNullText"}, {&htmlMemo_, "FHTMLShowMemoContent"},
                                 {&htmlBlob_, "FHTMLShowBlobContent"}, {&htmlRowBackground_, "FHTMLRowBGColorEnabled"},
                                 {&htmlIndexBackground_, "FHTMLIndexBGColorEnabled"}});
    html.End();
    // These two boxes decide whether there is anything to export and whether the display options
    // apply, so they alone run the rule.
    connect(htmlObjects_, &QCheckBox::clicked, this, &TDExport::ApplyHTMLRule);
    connect(htmlData_, &QCheckBox::clicked, this, &TDExport::ApplyHTMLRule);

    // Excel options.
    TWizardPage excel(*stack_, "TSExcelOptions");
    excel.Checks("GExcelOptions", {{&excelHeadline_, "FExcelHeadline"}});
    excel.End();

    // Fields.
    mappingLayout_ = AddFieldsPage(*stack_, "FLFields", "FLDestFields");
    mappingArea_ = mappingLayout_->parentWidget();

    // Execute.
    frame_->AddRunPage(TSExecute);
    panel_ = frame_->Panel;
    back_ = frame_->BackButton;
    forward_ = frame_->ForwardButton;
    cancel_ = frame_->CancelButton;
    nav_ = frame_->Nav;
    // From here on the navigation drives the dialog: PageShown prepares a page or starts the run,
    // PageHidden builds the mapping.
    connect(nav_, &TWizardNav::PageShown, this, &TDExport::PageShown);
    connect(nav_, &TWizardNav::PageHidden, this, &TDExport::PageHidden);
}

// Sets the texts only and leaves the choices alone, so it can be called again when the language
// changes.
void TDExport::CMChangePreferences()
{
    TPPreferences &p = preferences_;
    setWindowTitle(p.LoadStr(210));
    findChild<QGroupBox *>(u"GSQLWhat"_s)->setTitle(p.LoadStr(227));
    findChild<QGroupBox *>(u"GFields"_s)->setTitle(p.LoadStr(253));
    findChild<QLabel *>(u"FLFields"_s)->setText(p.LoadStr(401) + u':');
    findChild<QLabel *>(u"FLDestFields"_s)->setText(p.LoadStr(400) + u':');
    findChild<QGroupBox *>(u"GHTMLWhat"_s)->setTitle(p.LoadStr(227));
    for (const char *name : {"GSQLOptions", "GCSVOptions", "GExcelOptions", "GHTMLOptions"})
        findChild<QGroupBox *>(QString::fromLatin1(name))->setTitle(p.LoadStr(238));
    sqlObjects_->setText(p.LoadStr(215));
    sqlData_->setText(p.LoadStr(216));
    htmlObjects_->setText(p.LoadStr(215));
    htmlData_->setText(p.LoadStr(216));
    drop_->setText(p.LoadStr(243));
    updateData_->setText(NoHotkey(p.LoadStr(726)).toLower());
    fullInsert_->setText(p.LoadStr(247));
    createDatabase_->setText(p.LoadStr(245));
    useDatabase_->setText(p.LoadStr(246));
    includeComments_->setText(p.LoadStr(240));
    disableKeys_->setText(p.LoadStr(621));
    lockTables_->setText(p.LoadStr(622));
    csvHeadline_->setText(p.LoadStr(408));
    excelHeadline_->setText(p.LoadStr(408));
    separatorTab_->setText(p.LoadStr(354));
    separatorChar_->setText(p.LoadStr(355) + u':');
    fixedWidth_->setText(p.LoadStr(357));
    noQuote_->setText(p.LoadStr(359));
    stringQuote_->setText(p.LoadStr(360));
    allQuote_->setText(p.LoadStr(361));
    quoteChar_->setToolTip(NoHotkey(p.LoadStr(356)));
    htmlNullText_->setText(p.LoadStr(499));
    htmlMemo_->setText(p.LoadStr(575));
    htmlBlob_->setText(p.LoadStr(576));
    htmlRowBackground_->setText(p.LoadStr(600));
    htmlIndexBackground_->setText(p.LoadStr(458));
    frame_->LoadTexts();
}

// Brings the stored choices into the widgets. Of the page rules only the SQL one runs at the end;
// those for CSV and HTML run when their page is shown.
void TDExport::LoadOptions()
{
    const TPExport &o = *preferences_.Export;
    sqlObjects_->setChecked(o.SQLObjects);
    sqlData_->setChecked(o.SQLData);
    drop_->setChecked(o.SQLDropBeforeCreate);
    updateData_->setChecked(o.SQLUpdateData);
    includeComments_->setChecked(o.SQLIncludeComments);
    createDatabase_->setChecked(o.SQLCreateDatabase);
    useDatabase_->setChecked(o.SQLUseDatabase);
    csvHeadline_->setChecked(o.CSVHeadline);
    // Unchecking the checked button of an exclusive set has no effect in Qt; the button set to
    // true is what clears the others, so the order of these calls does not matter.
    separatorTab_->setChecked(o.CSVSeparatorType == stTab);
    separatorChar_->setChecked(o.CSVSeparatorType == stChar);
    fixedWidth_->setChecked(o.CSVSeparatorType == stFixedWidth);
    separator_->setText(QString(o.CSVSeparator));
    noQuote_->setChecked(o.CSVQuote == 0);
    stringQuote_->setChecked(o.CSVQuote == 1);
    allQuote_->setChecked(o.CSVQuote == 2);
    // A null character stands for no quote character. It is turned into an empty text, since a
    // string made from it would hold one character and not count as empty.
    quoteChar_->setText(o.CSVQuoteChar.isNull() ? QString() : QString(o.CSVQuoteChar));
    excelHeadline_->setChecked(o.ExcelHeadline);
    htmlObjects_->setChecked(o.HTMLObjects);
    htmlData_->setChecked(o.HTMLData);
    // The display options start from the grid's own settings; StoreOptions does not write them
    // back, so changes made here last no longer than the dialog.
    htmlNullText_->setChecked(preferences_.GridNullText);
    htmlMemo_->setChecked(preferences_.GridShowMemoContent);
    htmlRowBackground_->setChecked(preferences_.GridRowBGColorEnabled);
    htmlIndexBackground_->setChecked(preferences_.GridIndexBGColorEnabled);
    ApplySQLRule();
}

// The counterpart of LoadOptions, called from hideEvent. Full insert, disabled keys and locked
// tables have no preference and are not kept.
void TDExport::StoreOptions()
{
    TPExport &o = *preferences_.Export;
    o.SQLObjects = sqlObjects_->isChecked();
    o.SQLData = sqlData_->isChecked();
    o.SQLDropBeforeCreate = drop_->isChecked();
    o.SQLUpdateData = updateData_->isChecked();
    o.SQLIncludeComments = includeComments_->isChecked();
    o.SQLCreateDatabase = createDatabase_->isChecked();
    o.SQLUseDatabase = useDatabase_->isChecked();
    o.CSVHeadline = csvHeadline_->isChecked();
    // The character separator is the fallback when neither of the other two buttons is checked.
    o.CSVSeparatorType = separatorTab_->isChecked() ? stTab : fixedWidth_->isChecked() ? stFixedWidth : stChar;
    // An emptied field leaves the last stored separator in place, as there is no character to take
    // from it.
    if (!separator_->text().isEmpty())
        o.CSVSeparator = separator_->text().at(0);
    o.CSVQuote = noQuote_->isChecked() ? 0 : stringQuote_->isChecked() ? 1 : 2;
    o.CSVQuoteChar = quoteChar_->text().isEmpty() ? QChar() : quoteChar_->text().at(0);
    o.ExcelHeadline = excelHeadline_->isChecked();
    o.HTMLObjects = htmlObjects_->isChecked();
    o.HTMLData = htmlData_->isChecked();
}

// Corrects the choices in c, tells in e which boxes can be changed, and returns whether there is
// anything to export. The steps build on each other. With data only but create and drop still
// ticked, both are cleared first, so that use database is free again and update and full insert
// become available; tested against the old ticks they would stay locked.
bool TDExport::SQLOptionRule(TSQLOptions &c, TSQLOptions &e)
{
    e = TSQLOptions();
    e.Objects = e.Data = e.UpdateData = true;
    e.CreateDatabase = e.Drop = c.Objects;
    if (!e.CreateDatabase)
        c.CreateDatabase = false;
    if (!e.Drop)
        c.Drop = false;
    // Creating the database implies using it: the box is ticked and locked, and becomes free
    // again, still ticked, once create is unticked.
    e.UseDatabase = !c.CreateDatabase;
    if (c.CreateDatabase)
        c.UseDatabase = true;
    // Both need data and neither a new database nor dropped tables, judged by the choices as
    // corrected above.
    e.UpdateData = e.FullInsert = c.Data && !c.CreateDatabase && !c.Drop;
    if (!e.UpdateData)
        c.UpdateData = c.FullInsert = false;
    e.DisableKeys = e.LockTables = c.Data;
    if (!c.Data)
        c.DisableKeys = c.LockTables = false;
    return c.Objects || c.Data;
}

// Corrects quoting (0 none, 1 strings, 2 all) to suit the separator. Fixed width with quote 1 and
// no quote character comes out as quote 2 with the double quote, the quoting buttons locked and
// the character field open; quote 0 stays 0 and locks the field.
TDExport::TCSVEnables TDExport::CSVOptionRule(int separator, int &quote, QString &quoteChar)
{
    TCSVEnables enables;
    if (separator == stFixedWidth) {
        enables.QuoteButtons = false;
        if (quote == 1)
            quote = 2;
    }
    // Quoting needs a character, so an empty one becomes the double quote. This comes after the
    // fixed width step, which does not turn quoting on or off.
    if (quote != 0 && quoteChar.isEmpty())
        quoteChar = u"\""_s;
    enables.QuoteChar = quote != 0;
    return enables;
}

void TDExport::ApplySQLRule()
{
    // Filled by position: the boxes must stay in the order in which TSQLOptions declares its
    // members.
    TSQLOptions c{sqlObjects_->isChecked(), sqlData_->isChecked(),  createDatabase_->isChecked(),
                  useDatabase_->isChecked(), drop_->isChecked(),    updateData_->isChecked(),
                  fullInsert_->isChecked(),  disableKeys_->isChecked(), lockTables_->isChecked()};
    TSQLOptions e;
    const bool any = SQLOptionRule(c, e);
    // For each box the corrected tick and whether it can be changed. Objects and data are missing
    // because the rule never changes them.
    const std::pair<QCheckBox *, std::pair<bool, bool>> boxes[] = {
        {createDatabase_, {c.CreateDatabase, e.CreateDatabase}}, {useDatabase_, {c.UseDatabase, e.UseDatabase}},
        {drop_, {c.Drop, e.Drop}},           {updateData_, {c.UpdateData, e.UpdateData}},
        {fullInsert_, {c.FullInsert, e.FullInsert}}, {disableKeys_, {c.DisableKeys, e.DisableKeys}},
        {lockTables_, {c.LockTables, e.LockTables}}};
    for (const auto &[box, state] : boxes) {
        box->setChecked(state.first);
        box->setEnabled(state.second);
    }
    // Without objects or data there is nothing to run, so the last page is closed.
    nav_->SetPageEnabled(TSExecute, any);
    nav_->CheckActivePageChange(TSSQLOptions);
}

void TDExport::ApplyCSVRule()
{
    const int separator = separatorTab_->isChecked() ? stTab : fixedWidth_->isChecked() ? stFixedWidth : stChar;
    int quote = noQuote_->isChecked() ? 0 : stringQuote_->isChecked() ? 1 : 2;
    // Emptying the character field means no quoting. Only that field as sender tells this apart
    // from a click on a quoting button while the field is empty, where CSVOptionRule puts in the
    // double quote instead.
    if (sender() == quoteChar_ && quoteChar_->text().isEmpty())
        quote = 0;
    QString quoteChar = quoteChar_->text();
    const TCSVEnables enables = CSVOptionRule(separator, quote, quoteChar);
    noQuote_->setChecked(quote == 0);
    stringQuote_->setChecked(quote == 1);
    allQuote_->setChecked(quote == 2);
    // Setting the text does not emit editingFinished, so the rule is not entered again.
    quoteChar_->setText(quoteChar);
    for (QRadioButton *button : {noQuote_, stringQuote_, allQuote_})
        button->setEnabled(enables.QuoteButtons);
    quoteChar_->setEnabled(enables.QuoteChar);
    separator_->setEnabled(separator == stChar);
}

void TDExport::ApplyHTMLRule()
{
    // The display options concern rows only: with objects alone they are locked, though the export
    // can still run.
    const bool any = htmlObjects_->isChecked() || htmlData_->isChecked();
    for (QCheckBox *box : {htmlNullText_, htmlMemo_, htmlBlob_, htmlRowBackground_, htmlIndexBackground_})
        box->setEnabled(htmlData_->isChecked());
    nav_->SetPageEnabled(TSExecute, any);
    nav_->CheckActivePageChange(TSHTMLOptions);
}

// Proposes the name of the one object, the database when several objects share it, or the session
// when they come from several. Two tables of the database shop exported as SQL give shop.sql. A
// saved text keeps its default name, extension included, and a grid without objects gets none.
QString TDExport::ProposedName(const QString &extension) const
{
    if (SQLText)
        return QFileInfo(DefaultFilename).fileName();
    if (DBObjects.empty())
        return {};
    TCDatabase *first = DatabaseOf(DBObjects.front());
    bool oneDatabase = true;
    for (const TExportObject &object : DBObjects)
        oneDatabase = oneDatabase && DatabaseOf(object) == first;
    QString name;
    if (!oneDatabase)
        name = Connection && Connection->Session() ? Connection->Session()->Name : QString();
    else if (DBObjects.size() == 1)
        name = std::visit([](auto *o) { return o->Name; }, DBObjects.front());
    else if (first)
        name = first->Name;
    // An empty name stays empty, so that the dialog does not propose a bare extension.
    return name.isEmpty() ? name : name + u'.' + extension;
}

// Finds the default code page from the closest source: the grid's data set, the single table's
// charset, the charset of the database that all objects share, then the connection. The system
// code page is replaced by UTF-8, as is a missing connection.
unsigned TDExport::ObjectsCodePage() const
{
    // A grid's rows are in its data set's code page.
    if (DBGrid && DBObjects.empty() && !SQLText && DBGrid->DataSet() && DBGrid->DataSet()->Connection())
        if (const unsigned codePage = DBGrid->DataSet()->Connection()->CodePage(); codePage != 0 && codePage != CP_ACP)
            return codePage;
    if (!Connection)
        return CP_UTF8;
    QString charset;
    // A saved text takes the connection's; objects their table's or database's.
    if (!SQLText && DBObjects.size() == 1)
        if (auto *const *table = std::get_if<TCTable *>(&DBObjects.front()))
            if (auto *base = dynamic_cast<TCBaseTable *>(*table))
                charset = base->GetDefaultCharset();
    // Also reached by a single table that names no charset of its own. The database's charset
    // counts only when the first object is a base table; otherwise the connection decides.
    if (charset.isEmpty() && !SQLText && !DBObjects.empty()) {
        TCDatabase *first = DatabaseOf(DBObjects.front());
        // Starts false for a null database, which is dereferenced below when all objects agree.
        bool oneDatabase = first != nullptr;
        for (const TExportObject &object : DBObjects)
            oneDatabase = oneDatabase && DatabaseOf(object) == first;
        auto *const *table = std::get_if<TCTable *>(&DBObjects.front());
        if (oneDatabase && table && dynamic_cast<TCBaseTable *>(*table))
            charset = first->GetDefaultCharset();
    }
    const unsigned codePage = charset.isEmpty() ? Connection->CodePage() : Connection->CharsetToCodePage(charset);
    return codePage == CP_ACP ? CP_UTF8 : codePage;
}

// Asks for the target and then runs the export; false when there is nothing to export or a dialog
// is cancelled. A text or raw bytes need no connection, while objects and grids do.
bool TDExport::Execute()
{
    if (!SQLText && !FileBytes && ((DBObjects.empty() && !DBGrid) || !Connection))
        return false;
    // Must precede the save dialog, which offers this code page as its preselected encoding.
    CodePage = ObjectsCodePage();
    if (ExportType == etPrint) {
        // HTML into a private temporary file, removed whatever happens (Print).
        QTemporaryFile temp(QDir::temp().filePath(u"~VXXXXXXX.html"_s));
        // The file must outlive this object, which only reserves a unique name for it; ShowWizard
        // deletes it after the dialog has closed.
        temp.setAutoRemove(false);
        if (!temp.open())
            return false;
        Filename = temp.fileName();
        temp.close();
        return RunExport();
    }
    // Several CSV objects become several files, so a folder is asked for. The closing slash leaves
    // the file name part empty, by which ShowWizard knows that there is none to put in its
    // caption.
    if (ExportType == etCSV && DBObjects.size() >= 2) {
        const QString folder = QFileDialog::getExistingDirectory(
            this, preferences_.LoadStr(351) + u':', QFileInfo(DefaultFilename).path());
        if (folder.isEmpty())
            return false;
        Filename = folder + u'/';
        return RunExport();
    }

    struct TKind {
        int Type;
        const char *Filter;
        const char *Extension;
    };
    // The filter lists the extensions offered, parted by semicolons, and the last column is the
    // one added by default. An empty filter leaves just the entry for all files.
    static const TKind kinds[] = {{etSQL, "sql", "sql"},  {etCSV, "csv;txt", "csv"}, {etHTML, "html", "html"},
                                  {etXML, "xml", "xml"},  {etExcel, "xlsx", "xlsx"}, {etText, "txt", "txt"},
                                  {etFile, "", "*"}};
    const TKind *kind = nullptr;
    for (const TKind &k : kinds)
        if (k.Type == ExportType)
            kind = &k;
    // An export type that the table does not list has no file to ask for.
    if (!kind)
        return false;
    TSaveDialog_Ext dialog(this);
    dialog.Title = preferences_.LoadStr(185);
    const QFileInfo defaultFile(DefaultFilename);
    if (!DefaultFilename.isEmpty())
        dialog.InitialDir = defaultFile.path();
    QString filter;
    // Each extension adds a description, its patterns and a closing bar: csv;txt gives an entry
    // for *.csv and one for *.txt, and the entry for all files is appended behind the last bar.
    for (const QString &extension : QString::fromLatin1(kind->Filter).split(u';', Qt::SkipEmptyParts)) {
        const QString patterns = extension == u"html"_s ? u"*.html;*.htm"_s : u"*."_s + extension;
        filter += GetFileTypeDescription(extension, &preferences_) + u" ("_s + patterns + u")|"_s + patterns + u'|';
    }
    dialog.Filter = filter + GetFileTypeDescription(u"*"_s, &preferences_) + u" (*.*)|*.*"_s;
    dialog.DefaultExt = QString::fromLatin1(kind->Extension);
    // Relies on the order of the export types: those up to etExcel offer an encoding, so the place
    // of a new type in the enumeration decides whether it does.
    if (ExportType <= etExcel) {
        dialog.SetEncodings(EncodingDescriptions());
        dialog.Encoding = CodePageToEncoding(CodePage);
        dialog.EncodingLabel = preferences_.LoadStr(682) + u':';
    }
    dialog.FileName = ProposedName(dialog.DefaultExt);
    // A handler, when set, takes the place of the dialog; it must leave its answers in the same
    // members, which are read below.
    if (!(OnSaveDialog ? OnSaveDialog(dialog) : dialog.Execute()))
        return false;
    Filename = dialog.FileName;
    // An encoding left empty or without a code page keeps the one found by ObjectsCodePage.
    if (!dialog.Encoding.isEmpty())
        if (const unsigned chosen = EncodingToCodePage(dialog.Encoding))
            CodePage = chosen;
    return RunExport();
}

// Runs without asking for a target. A code page set by the caller is kept, and only 0 has it
// derived from the objects.
bool TDExport::ExecuteFile(const QString &fileName)
{
    Filename = fileName;
    if (CodePage == 0)
        CodePage = ObjectsCodePage();
    return RunExport();
}

// The sources are tried in a fixed order: raw bytes win over a text, and a text over objects and a
// grid. Raw bytes are written as they are, without regard to the code page.
bool TDExport::RunExport()
{
    if (FileBytes) {
        TToolsError error;
        if (!TTargetFile::Write(Filename, *FileBytes, error)) {
            MsgBox(preferences_.LoadStr(522, Filename), preferences_.LoadStr(45), MB_OK | MB_ICONERROR);
            return false;
        }
        return true;
    }
    if (SQLText) {
        // Converted first: a character the code page lacks leaves the old file as it was.
        const QByteArray bytes = CodePage::Encode(*SQLText, CodePage);
        TToolsError error;
        if (!TTargetFile::Write(Filename, bytes, error)) {
            MsgBox(preferences_.LoadStr(522, Filename), preferences_.LoadStr(45), MB_OK | MB_ICONERROR);
            return false;
        }
        return true;
    }
    if ((!DBObjects.empty() || DBGrid) && Connection)
        return ShowWizard();
    return false;
}

// Shows the wizard for the export type and returns whether it was accepted. Pages are first all
// closed, then the one that starts this type is opened; the rules open the following ones as the
// user goes on.
bool TDExport::ShowWizard()
{
    // Exporting binary contents has no preference and starts unticked each time, even when the
    // dialog object is used again.
    htmlBlob_->setChecked(false);
    QString caption = ExportType == etPrint ? preferences_.LoadStr(577) : preferences_.LoadStr(210);
    if (ExportType != etPrint && !Filename.isEmpty() && !QFileInfo(Filename).fileName().isEmpty())
        caption += u' ' + QFileInfo(Filename).fileName();
    setWindowTitle(caption);
    for (int page = 0; page < PageCount; ++page)
        nav_->SetPageEnabled(page, false);
    nav_->SetPageEnabled(TSSQLOptions, ExportType == etSQL);
    nav_->SetPageEnabled(TSCSVOptions, ExportType == etCSV);
    nav_->SetPageEnabled(TSHTMLOptions, ExportType == etHTML || ExportType == etPrint);
    nav_->SetPageEnabled(TSExcelOptions, ExportType == etExcel);
    // XML has no options page, so the run page is the only one open and the buttons for moving
    // between pages are hidden.
    nav_->SetPageEnabled(TSExecute, ExportType == etXML);
    back_->setVisible(ExportType != etXML);
    forward_->setVisible(ExportType != etXML);
    back_->setEnabled(false);
    forward_->setEnabled(false);
    cancel_->setText(nav_->CancelText);
    frame_->CloseAfterRun = false;
    panel_->Reset();
    nav_->Start();
    const bool ok = exec() == QDialog::Accepted;
    // Runs for an accepted and for a cancelled dialog alike, so the temporary file made by Execute
    // does not stay behind.
    if (ExportType == etPrint)
        QFile::remove(Filename);
    return ok;
}

// Prepares the page that has just come up. Showing the run page is what starts the export; no
// separate button does it.
void TDExport::PageShown(int page)
{
    switch (page) {
    case TSSQLOptions:
        sqlObjects_->setEnabled(true);
        sqlData_->setEnabled(true);
        ApplySQLRule();
        break;
    case TSCSVOptions:
    case TSExcelOptions: {
        // The mapping depends on the headline choice made on this page, so it is dropped here and
        // built anew when the page is left. Changes made on the fields page are lost by coming
        // back.
        RemoveMapping();
        if (page == TSCSVOptions)
            ApplyCSVRule();
        // A single object goes on to the fields page, and the run page stays closed until that one
        // is shown. Several objects or a grid have no mapping and go straight to the run.
        const bool one = ObjectCount() == 1 && !DBGrid;
        nav_->SetPageEnabled(TSFields, one);
        nav_->SetPageEnabled(TSExecute, !one);
        nav_->CheckActivePageChange(page);
        break;
    }
    case TSFields:
        // The default mapping sends each field out under its own name and is valid as it stands;
        // ColumnNameRule closes the run page again after a change that is not.
        nav_->SetPageEnabled(TSExecute, true);
        nav_->CheckActivePageChange(TSFields);
        break;
    case TSHTMLOptions:
        ApplyHTMLRule();
        break;
    case TSExecute:
        RunTool();
        break;
    }
}

void TDExport::PageHidden(int page)
{
    if (page == TSCSVOptions || page == TSExcelOptions)
        BuildMapping();
}

// The table whose fields can be mapped: the single object of a CSV or Excel export, or null when
// that object is no table.
TCTable *TDExport::MappedTable() const
{
    if (ObjectCount() != 1 || (ExportType != etCSV && ExportType != etExcel))
        return nullptr;
    auto *const *table = std::get_if<TCTable *>(&DBObjects.front());
    return table ? *table : nullptr;
}

// Excel shows names in any case, since without a headline the sheet's own column names stand
// there.
bool TDExport::ColumnNamesShown() const
{
    return (ExportType == etCSV && csvHeadline_->isChecked()) || ExportType == etExcel;
}

// Deleting the widgets also takes them out of the layout and ends their connections. The other two
// vectors point at the same widgets, so all three must be emptied together.
void TDExport::RemoveMapping()
{
    for (QWidget *widget : mappingWidgets_)
        delete widget;
    mappingWidgets_.clear();
    fieldCombos_.clear();
    destFields_.clear();
}

// Makes a row for each field of the mapped table: a box to choose the field, an arrow and the name
// it gets in the target. Without such a table the page stays empty and the tool later receives no
// field list.
void TDExport::BuildMapping()
{
    RemoveMapping();
    TCTable *table = MappedTable();
    const TCFields *fields = table ? table->GetFields() : nullptr;
    if (!fields)
        return;
    const bool named = ColumnNamesShown();
    // Excel without a headline names the sheet's columns, which cannot be changed.
    const bool editable = ExportType == etCSV || excelHeadline_->isChecked();
    findChild<QLabel *>(u"FLDestFields"_s)->setVisible(named);
    QStringList names;
    for (int i = 0; i < fields->GetCount(); ++i)
        names.append(fields->GetField(i)->Name);
    for (qsizetype i = 0; i < names.size(); ++i) {
        auto *combo = new QComboBox(mappingArea_);
        combo->setObjectName(u"FField%1"_s.arg(i + 1));
        // The empty first entry means that the row exports nothing, so field i is entry i + 1: the
        // third row starts on entry 3, which is field 2.
        combo->addItem(QString());
        combo->addItems(names);
        combo->setCurrentIndex(int(i) + 1);
        auto *arrow = new QLabel(u"->"_s, mappingArea_);
        arrow->setObjectName(u"FLReferrer%1"_s.arg(i + 1));
        auto *dest = new QLineEdit(editable ? names[i] : TSheetReader::ColumnName(int(i)), mappingArea_);
        dest->setObjectName(u"FDestField%1"_s.arg(i + 1));
        dest->setEnabled(editable);
        arrow->setVisible(named);
        dest->setVisible(named);
        // Row 0 of the grid is left to the headings.
        const int gridRow = int(i) + 1;
        mappingLayout_->addWidget(combo, gridRow, 0);
        mappingLayout_->addWidget(arrow, gridRow, 1);
        mappingLayout_->addWidget(dest, gridRow, 2);
        const size_t row = size_t(i);
        // Connected only after the starting values are set, because the handlers index vectors
        // that do not hold this row yet. currentIndexChanged also follows changes made by code,
        // while activated follows the user's choice alone.
        connect(combo, &QComboBox::currentIndexChanged, this, [this, row] { MappingChanged(row); });
        connect(combo, &QComboBox::activated, this, [this, row] { MappingLeft(row); });
        connect(dest, &QLineEdit::textChanged, this, &TDExport::ColumnNameRule);
        fieldCombos_.push_back(combo);
        destFields_.push_back(dest);
        mappingWidgets_.insert(mappingWidgets_.end(), {combo, arrow, dest});
    }
    if (!fieldCombos_.empty()) {
        findChild<QLabel *>(u"FLFields"_s)->setBuddy(fieldCombos_.front());
        findChild<QLabel *>(u"FLDestFields"_s)->setBuddy(destFields_.front());
    }
}

// Keeps the target name in step with the chosen field. A row without a field loses its name; a row
// that gets one takes the field's name only if it has none, so a typed name such as total survives
// a switch from price to cost.
void TDExport::MappingChanged(size_t row)
{
    QComboBox *combo = fieldCombos_[row];
    QLineEdit *dest = destFields_[row];
    const bool chosen = combo->currentIndex() > 0;
    // For Excel without a headline the names are the sheet's columns and stay as they are.
    if (ExportType == etCSV || excelHeadline_->isChecked()) {
        dest->setEnabled(chosen);
        if (!chosen)
            dest->clear();
        else if (dest->text().isEmpty())
            dest->setText(combo->currentText());
    }
    ColumnNameRule();
}

// Makes the choices unique after the user has picked a field in this row. The choices are field
// indexes, one below the box's entry: entry 3 becomes 2 and the empty entry becomes -1.
void TDExport::MappingLeft(size_t row)
{
    // A field goes out once.
    std::vector<int> choices;
    for (QComboBox *combo : fieldCombos_)
        choices.push_back(combo->currentIndex() - 1);
    // The row is passed along so that the helper knows which choice was made last.
    TDImport::ClearDuplicates(choices, row);
    // A box that changes here runs MappingChanged, which clears the name of a row that lost its
    // field. It does not emit activated, so this method is not called again.
    for (size_t i = 0; i < choices.size(); ++i)
        fieldCombos_[i]->setCurrentIndex(choices[i] + 1);
}

// Opens the run page when at least one field goes out and no target name occurs twice. Id and ID
// count as the same name; rows without a field are ignored.
void TDExport::ColumnNameRule()
{
    const bool named = ColumnNamesShown();
    bool any = false, twice = false;
    QStringList seen;
    for (size_t i = 0; i < fieldCombos_.size(); ++i) {
        if (fieldCombos_[i]->currentIndex() <= 0)
            continue;
        const QString name = destFields_[i]->text();
        // Where names are shown, a field counts only once it has one; for CSV without a headline
        // the chosen field is enough.
        any = any || !named || !name.isEmpty();
        // Locked names are the sheet's own columns, which need no comparison.
        if (named && destFields_[i]->isEnabled() && !name.isEmpty()) {
            twice = twice || seen.contains(name, Qt::CaseInsensitive);
            seen.append(name);
        }
    }
    nav_->SetPageEnabled(TSExecute, any && !twice);
    nav_->CheckActivePageChange(TSFields);
}

// Builds the tool for the export type from the widgets, hands it the objects and the grid, runs it
// and reports to the frame. The widgets are read here directly, not the preferences, which are
// stored later.
void TDExport::RunTool()
{
    frame_->BeginRun();

    std::unique_ptr<TTExport> tool;
    switch (ExportType) {
    case etSQL: {
        auto sql = std::make_unique<TTExportSQL>(*Connection, CodePage, Filename);
        sql->Structure = sqlObjects_->isChecked();
        sql->Data = sqlData_->isChecked();
        sql->IncludeComments = includeComments_->isChecked();
        sql->DisableKeys = disableKeys_->isChecked();
        sql->LockTables = lockTables_->isChecked();
        sql->DropBeforeCreate = drop_->isChecked();
        sql->UpdateData = updateData_->isChecked();
        sql->FullInsert = fullInsert_->isChecked();
        sql->UseDatabase = useDatabase_->isChecked();
        sql->CreateDatabase = createDatabase_->isChecked();
        tool = std::move(sql);
        break;
    }
    case etCSV: {
        auto csv = std::make_unique<TTExportCSV>(*Connection, CodePage, Filename);
        // For CSV the structure is the headline with the column names.
        csv->Structure = csvHeadline_->isChecked();
        csv->Data = true;
        csv->FixedWidth = fixedWidth_->isChecked();
        // With fixed width, or with an empty separator field, the tool keeps its own default
        // delimiter.
        if (separatorTab_->isChecked())
            csv->Delimiter = u"\t"_s;
        else if (separatorChar_->isChecked() && !separator_->text().isEmpty())
            csv->Delimiter = separator_->text();
        csv->QuoteStrings = stringQuote_->isChecked();
        csv->QuoteAll = allQuote_->isChecked();
        if (!quoteChar_->text().isEmpty())
            csv->Quoter = quoteChar_->text().left(1);
        csv->Escaper = u"\\"_s;
        // Tables of the same name in different databases would meet in one folder, so each
        // database gets its own as soon as two differ.
        TCDatabase *first = DBObjects.empty() ? nullptr : DatabaseOf(DBObjects.front());
        bool severalDatabases = false;
        for (const TExportObject &object : DBObjects)
            severalDatabases = severalDatabases || DatabaseOf(object) != first;
        csv->FolderPerDatabase = severalDatabases;
        csv->FilePerTable = DBObjects.size() > 1;
        // Rows set to the empty entry are skipped in both lists, so a field and its target name
        // keep the same position. With fields 0 and 2 chosen, the name of field 2 is the second
        // one.
        for (size_t i = 0; i < fieldCombos_.size(); ++i)
            if (const int choice = fieldCombos_[i]->currentIndex() - 1; choice >= 0) {
                // The choice indexes the same field list, in the same order, from which
                // BuildMapping filled the boxes.
                csv->Fields.push_back(MappedTable()->GetFields()->GetField(choice));
                if (csvHeadline_->isChecked())
                    csv->DestinationFields.append(destFields_[i]->text());
            }
        tool = std::move(csv);
        break;
    }
    // Printing is an HTML export into the temporary file, which Print then reads back.
    case etHTML:
    case etPrint: {
        auto html = std::make_unique<TTExportHTML>(*Connection, CodePage, Filename);
        html->Structure = htmlObjects_->isChecked();
        html->Data = htmlData_->isChecked();
        html->BlobContent = htmlBlob_->isChecked();
        html->IndexBackground = htmlIndexBackground_->isChecked();
        html->MemoContent = htmlMemo_->isChecked();
        html->NullText = htmlNullText_->isChecked();
        html->RowBackground = htmlRowBackground_->isChecked();
        tool = std::move(html);
        break;
    }
    case etXML:
        tool = std::make_unique<TTExportXML>(*Connection, CodePage, Filename);
        tool->Structure = excelHeadline_->isChecked();
        tool->Data = true;
        break;
    case etExcel: {
        auto excel = std::make_unique<TTExportExcel>(*Connection, CodePage, Filename);
        excel->Structure = excelHeadline_->isChecked();
        excel->Data = true;
        for (size_t i = 0; i < fieldCombos_.size(); ++i)
            if (const int choice = fieldCombos_[i]->currentIndex() - 1; choice >= 0) {
                excel->Fields.push_back(MappedTable()->GetFields()->GetField(choice));
                // Added even without a headline; the names are then those of the sheet's columns.
                excel->DestinationFields.append(destFields_[i]->text());
            }
        tool = std::move(excel);
        break;
    }
    }
    // The user can go back and change the options; the wizard stays open.
    if (!tool || tool->CreateError()) {
        MsgBox(preferences_.LoadStr(522, Filename), preferences_.LoadStr(45), MB_OK | MB_ICONERROR);
        back_->setEnabled(true);
        return;
    }
    for (const TExportObject &object : DBObjects)
        std::visit([&](auto *o) { tool->AddDBObject(*o); }, object);
    // Declared outside the condition because the tool works on the adapter during the run, so it
    // must live until the tool is gone.
    std::optional<TGridExportAdapter> grid;
    if (DBGrid && DBGrid->DataSet()) {
        grid.emplace(*DBGrid);
        tool->AddDBGrid(*grid);
    }
    frame_->Attach(*tool);
    // Lets the owner reach the finished tool, with its objects and the frame attached, before it
    // starts.
    if (OnToolCreated)
        OnToolCreated(*tool);
    // Shows the panel with all counts at zero before the run brings its first progress.
    TToolsProgress zero;
    zero.ObjectsDone = zero.ObjectsSum = 0;
    zero.RecordsDone = zero.RecordsSum = 0;
    panel_->Update(*tool, zero, false);

    // A cancelled run's file is gone.
    const bool cancelled = frame_->Run([&tool] { tool->Execute(); });
    // Destroyed before Print opens the file that the tool has written, and before the grid adapter
    // goes out of scope.
    tool.reset();

    if (ExportType == etPrint && !cancelled)
        Print();
    frame_->EndRun();
    // A print job leaves no result to look at, so the dialog closes by itself, after a cancelled
    // run as well.
    if (ExportType == etPrint)
        accept();
}

// Reads the exported HTML back and sends it to the printer once the user has confirmed. A file
// that cannot be opened ends it without a message.
void TDExport::Print()
{
    QFile file(Filename);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QTextDocument document;
    // Decoded with the code page that the HTML tool was given; any other would garble characters
    // beyond ASCII.
    document.setHtml(CodePage::Decode(file.readAll(), CodePage));
    QPrinter printer;
    bool confirmed;
    // A handler, when set, replaces the print dialog and sets up the printer itself.
    if (OnPrintDialog) {
        confirmed = OnPrintDialog(printer);
    } else {
        QPrintDialog dialog(&printer, this);
        confirmed = dialog.exec() == QDialog::Accepted;
    }
    if (confirmed)
        document.print(&printer);
}

void TDExport::reject()
{
    // The frame is asked first; when it returns true, the dialog stays open.
    if (!frame_->Reject(Connection))
        QDialog::reject();
}

void TDExport::hideEvent(QHideEvent *event)
{
    // Qt sets the result before it hides the dialog, and exec clears it at the start, so a
    // cancelled dialog, or one hidden while still in use, stores nothing.
    if (result() == QDialog::Accepted)
        StoreOptions();
    TDialogForm_Ext::hideEvent(event);
}

} // namespace vx
