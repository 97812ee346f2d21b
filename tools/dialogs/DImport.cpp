#include "tools/dialogs/DImport.h"

#include "access/CSVUtils.h"
#include "access/Errors.h"
#include "access/CodePage.h"
#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Field.h"
#include "model/Fields.h"
#include "settings/Preferences.h"
#include "settings/forms/Dialogs_Ext.h"
#include "settings/forms/UIFunctions.h"
#include "tools/ImportCSV.h"
#include "tools/ImportSQL.h"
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
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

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

TDImport::TDImport(TPPreferences &preferences, QWidget *parent)
    : TDialogForm_Ext(parent), preferences_(preferences)
{
    setObjectName(u"DImport"_s);
    BuildPages();
    LoadOptions();
    CMChangePreferences();
}

TDImport::~TDImport() = default;

void TDImport::BuildPages()
{
    frame_ = new TWizardFrame(*this, preferences_);
    stack_ = frame_->Stack;

    stack_->addWidget(Named<QWidget>(stack_, "TSTables"));

    auto *csv = Named<QWidget>(stack_, "TSCSVOptions");
    auto *csvLayout = new QVBoxLayout(csv);
    auto *how = Named<QGroupBox>(csv, "GCSVHow");
    auto *howLayout = new QVBoxLayout(how);
    csvHeadline_ = Named<QCheckBox>(how, "FCSVHeadline");
    separatorTab_ = Named<QRadioButton>(how, "FSeparatorTab");
    separatorChar_ = Named<QRadioButton>(how, "FSeparatorChar");
    separator_ = Named<QLineEdit>(how, "FSeparator");
    noQuote_ = Named<QRadioButton>(how, "FNoQuote");
    stringQuote_ = Named<QRadioButton>(how, "FStringQuote");
    quoteChar_ = Named<QLineEdit>(how, "FQuoteChar");
    quoteChar_->setMaxLength(1);
    csvUpdateData_ = Named<QCheckBox>(how, "FCSVUpdateData");
    auto row = [&](std::initializer_list<QWidget *> widgets) {
        auto *line = new QWidget(how);
        auto *lineLayout = new QHBoxLayout(line);
        lineLayout->setContentsMargins(0, 0, 0, 0);
        for (QWidget *w : widgets)
            lineLayout->addWidget(w);
        lineLayout->addStretch();
        howLayout->addWidget(line);
    };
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
    csvLayout->addWidget(how);
    auto *previewGroup = Named<QGroupBox>(csv, "GCSVPreview");
    auto *previewLayout = new QVBoxLayout(previewGroup);
    preview_ = Named<QTreeWidget>(previewGroup, "FCSVPreview");
    preview_->setRootIsDecorated(false);
    previewLayout->addWidget(preview_);
    csvLayout->addWidget(previewGroup, 1);
    for (QAbstractButton *button : std::initializer_list<QAbstractButton *>{separatorTab_, separatorChar_, noQuote_,
                                                                           stringQuote_, csvHeadline_})
        connect(button, &QAbstractButton::clicked, this, &TDImport::BuildPreview);
    connect(separator_, &QLineEdit::textEdited, this, &TDImport::BuildPreview);
    connect(quoteChar_, &QLineEdit::textEdited, this, &TDImport::BuildPreview);
    stack_->addWidget(csv);

    stack_->addWidget(Named<QWidget>(stack_, "TSODBCOptions"));
    stack_->addWidget(Named<QWidget>(stack_, "TSExcelOptions"));

    auto *fields = Named<QWidget>(stack_, "TSFields");
    auto *fieldsLayout = new QVBoxLayout(fields);
    auto *fieldsGroup = Named<QGroupBox>(fields, "GFields");
    auto *fieldsGroupLayout = new QVBoxLayout(fieldsGroup);
    auto *scroll = new QScrollArea(fieldsGroup);
    scroll->setWidgetResizable(true);
    mappingArea_ = new QWidget(scroll);
    mappingLayout_ = new QGridLayout(mappingArea_);
    mappingLayout_->addWidget(Named<QLabel>(mappingArea_, "FLSourceFields"), 0, 0);
    mappingLayout_->addWidget(Named<QLabel>(mappingArea_, "FLFields"), 0, 2);
    mappingLayout_->setRowStretch(1000, 1);
    scroll->setWidget(mappingArea_);
    fieldsGroupLayout->addWidget(scroll);
    fieldsLayout->addWidget(fieldsGroup);
    stack_->addWidget(fields);

    auto *errors = Named<QWidget>(stack_, "TSErrors");
    auto *errorsLayout = new QVBoxLayout(errors);
    auto *errorsGroup = Named<QGroupBox>(errors, "GErrors");
    auto *errorsGroupLayout = new QVBoxLayout(errorsGroup);
    loadDataFile_ = Named<QCheckBox>(errorsGroup, "FLoadDataFile");
    showErrors_ = Named<QCheckBox>(errorsGroup, "FShowErrors");
    stopOnError_ = Named<QCheckBox>(errorsGroup, "FStopOnError");
    for (QCheckBox *box : {loadDataFile_, showErrors_, stopOnError_})
        errorsGroupLayout->addWidget(box);
    errorsLayout->addWidget(errorsGroup);
    errorsLayout->addStretch();
    connect(loadDataFile_, &QCheckBox::clicked, this, &TDImport::LoadDataRule);
    stack_->addWidget(errors);

    frame_->AddRunPage(TSExecute);
    panel_ = frame_->Panel;
    back_ = frame_->BackButton;
    forward_ = frame_->ForwardButton;
    cancel_ = frame_->CancelButton;
    nav_ = frame_->Nav;
    connect(nav_, &TWizardNav::PageShown, this, &TDImport::PageShown);
    connect(nav_, &TWizardNav::PageHidden, this, &TDImport::PageHidden);
}

void TDImport::CMChangePreferences()
{
    TPPreferences &p = preferences_;
    setWindowTitle(p.LoadStr(386));
    findChild<QGroupBox *>(u"GCSVHow"_s)->setTitle(p.LoadStr(238));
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
    loadDataFile_->setChecked(o.LoadDataFile);
    showErrors_->setChecked(o.ShowErrors);
    stopOnError_->setChecked(o.StopOnError);
}

void TDImport::StoreOptions()
{
    TPImport &o = *preferences_.Import;
    o.CSVHeadline = csvHeadline_->isChecked();
    o.CSVSeparatorType = separatorTab_->isChecked() ? stTab : stChar;
    if (!separator_->text().isEmpty())
        o.CSVSeparator = separator_->text().at(0);
    o.CSVQuote = noQuote_->isChecked() ? 0 : 1;
    o.CSVQuoteChar = quoteChar_->text().isEmpty() ? QChar() : quoteChar_->text().at(0);
    if (ImportType == itCSV)
        o.UpdateData = csvUpdateData_->isChecked();
    if (loadDataFile_->isEnabled())
        o.LoadDataFile = loadDataFile_->isChecked();
    if (showErrors_->isEnabled())
        o.ShowErrors = showErrors_->isChecked();
    if (stopOnError_->isEnabled())
        o.StopOnError = stopOnError_->isChecked();
}

QString TDImport::RecordTerminator(QByteArrayView head)
{
    const qsizetype lf = head.indexOf('\n');
    if (lf < 0 || lf + 1 >= head.size())
        return u"\r\n"_s;
    return lf > 0 && head[lf - 1] == '\r' ? u"\r\n"_s : u"\n"_s;
}

QString TDImport::PreviewText(QByteArrayView head, unsigned codePage)
{
    const qsizetype lf = head.lastIndexOf('\n');
    return CodePage::Decode(lf >= 0 ? head.first(lf + 1) : head, codePage);
}

void TDImport::ClearDuplicates(std::vector<int> &choices, size_t changed)
{
    if (changed >= choices.size() || choices[changed] < 0)
        return;
    for (size_t i = 0; i < choices.size(); ++i)
        if (i != changed && choices[i] == choices[changed])
            choices[i] = -1;
}

bool TDImport::Execute()
{
    Imported = false;
    if (ImportType == itODBC || ImportType == itAccess || ImportType == itExcel)
        throw EVxError(u"This kind of import is not available yet."_s);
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
    default:
        extension = u"*"_s;
    }
    dialog.Filter = filter + GetFileTypeDescription(u"*"_s, &preferences_) + u" (*.*)|*.*"_s;
    dialog.DefaultExt = extension;
    if (ImportType == itSQL || ImportType == itCSV || (ImportType == itText && Text)) {
        dialog.SetEncodings(EncodingDescriptions());
        dialog.Encoding = CodePageToEncoding(CodePage);
        dialog.EncodingLabel = preferences_.LoadStr(682) + u':';
    }
    if (Table)
        dialog.FileName = Table->Name + u'.' + extension;
    else if (Database)
        dialog.FileName = Database->Name + u'.' + extension;
    if (!(OnOpenDialog ? OnOpenDialog(dialog) : dialog.Execute()))
        return false;
    if (!dialog.Encoding.isEmpty())
        if (const unsigned chosen = EncodingToCodePage(dialog.Encoding))
            CodePage = chosen;
    Filename = dialog.FileName;

    if (ImportType == itSQL && OnLoadStream && QFileInfo(Filename).size() > BigFileSize) {
        switch (MsgBox(preferences_.LoadStr(751), preferences_.LoadStr(101), MB_YESNOCANCEL | MB_ICONQUESTION)) {
        case IDYES: {
            auto loader = std::move(OnLoadStream);
            OnLoadStream = nullptr;
            const bool ok = RunImport();
            OnLoadStream = std::move(loader);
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

bool TDImport::ExecuteFile(const QString &fileName)
{
    Imported = false;
    if (CodePage == 0)
        CodePage = Connection && Connection->CodePage() != CP_ACP ? Connection->CodePage() : CP_UTF8;
    Filename = fileName;
    return RunImport();
}

bool TDImport::RunImport()
{
    bool ok = false;
    if (Text || OnLoadStream)
        ok = ReadFile();
    else if (ImportType == itSQL || ImportType == itCSV) {
        if (!Connection || (ImportType == itCSV && !Table))
            throw EVxError(u"This import needs a connection and a table."_s);
        if (ImportType == itCSV && !ReadPreview())
            return false;
        setWindowTitle(preferences_.LoadStr(386) + u' ' + QFileInfo(Filename).fileName());
        for (int page = 0; page < PageCount; ++page)
            nav_->SetPageEnabled(page, false);
        nav_->SetPageEnabled(TSCSVOptions, ImportType == itCSV);
        nav_->SetPageEnabled(TSErrors, ImportType == itSQL);
        panel_->SetTablesVisible(false);
        panel_->SetRecordsLabel(preferences_.LoadStr(67));
        back_->setEnabled(false);
        forward_->setEnabled(false);
        cancel_->setText(nav_->CancelText);
        frame_->CloseAfterRun = false;
        panel_->Reset();
        if (ImportType == itCSV)
            BuildPreview();
        nav_->Start();
        ok = exec() == QDialog::Accepted;
        RemoveMapping();
        previewLines_.clear();
    } else {
        throw EVxError(u"This kind of import is not available yet."_s);
    }
    if (ok)
        Path = QFileInfo(Filename).absolutePath() + QDir::separator();
    return ok;
}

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
    if (OnLoadStream)
        OnLoadStream(bytes, CodePage);
    else
        *Text = CodePage::Decode(bytes, CodePage);
    return true;
}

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
    previewLines_ = PreviewText(head, CodePage).split(u'\n');
    for (QString &line : previewLines_)
        if (line.endsWith(u'\r'))
            line.chop(1);
    while (!previewLines_.isEmpty() && previewLines_.last().isEmpty())
        previewLines_.removeLast();
    return true;
}

void TDImport::BuildPreview()
{
    separator_->setEnabled(separatorChar_->isChecked());
    quoteChar_->setEnabled(stringQuote_->isChecked());
    csvDelimiter_ = separatorTab_->isChecked() ? u"\t"_s : separator_->text();
    csvQuoter_ = stringQuote_->isChecked() && !quoteChar_->text().isEmpty() ? quoteChar_->text().left(1) : QString();
    preview_->clear();
    previewCaptions_.clear();
    if (!previewLines_.isEmpty() && !csvDelimiter_.isEmpty()) {
        TCSVValues values;
        CSVSplitValues(previewLines_.first(), csvDelimiter_, u"\\"_s, csvQuoter_, values, TCSVMode::Import);
        for (qsizetype i = 0; i < values.size(); ++i) {
            QString caption = values[i];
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
            for (qsizetype i = 0; i < row.size() && i < previewCaptions_.size(); ++i)
                item->setText(int(i), row[i]);
        }
        for (int i = 0; i < preview_->columnCount(); ++i)
            preview_->resizeColumnToContents(i);
    }
    RemoveMapping();
    nav_->SetPageEnabled(TSFields, Table != nullptr);
    nav_->SetPageEnabled(TSErrors, Table == nullptr);
    nav_->CheckActivePageChange(TSCSVOptions);
}

void TDImport::RemoveMapping()
{
    for (QWidget *widget : mappingWidgets_)
        delete widget;
    mappingWidgets_.clear();
    sourceFields_.clear();
    fieldCombos_.clear();
}

void TDImport::BuildMapping()
{
    RemoveMapping();
    if (!nav_->PageEnabled(TSFields) || !Table)
        return;
    findChild<QLabel *>(u"FLSourceFields"_s)->setText(preferences_.LoadStr(400) + u':');
    const TCFields *fields = Table->GetFields();
    QStringList names;
    for (int i = 0; fields && i < fields->GetCount(); ++i)
        names.append(fields->GetField(i)->Name);
    for (qsizetype i = 0; i < previewCaptions_.size(); ++i) {
        auto *source = new QLineEdit(previewCaptions_[i], mappingArea_);
        source->setObjectName(u"FSourceField%1"_s.arg(i + 1));
        source->setReadOnly(true);
        source->setEnabled(false);
        auto *arrow = new QLabel(u"->"_s, mappingArea_);
        auto *combo = new QComboBox(mappingArea_);
        combo->setObjectName(u"FField%1"_s.arg(i + 1));
        combo->addItem(QString());
        combo->addItems(names);
        int choice = 0;
        if (csvHeadline_->isChecked()) {
            for (qsizetype n = 0; n < names.size() && choice == 0; ++n)
                if (names[n].compare(previewCaptions_[i], Qt::CaseInsensitive) == 0)
                    choice = int(n) + 1;
        } else if (i < names.size()) {
            choice = int(i) + 1;
        }
        combo->setCurrentIndex(choice);
        const int gridRow = int(i) + 1;
        mappingLayout_->addWidget(source, gridRow, 0);
        mappingLayout_->addWidget(arrow, gridRow, 1);
        mappingLayout_->addWidget(combo, gridRow, 2);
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

void TDImport::MappingChanged()
{
    bool any = false;
    for (QComboBox *combo : fieldCombos_)
        any = any || combo->currentIndex() > 0;
    nav_->SetPageEnabled(TSErrors, any);
    nav_->CheckActivePageChange(TSFields);
}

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

void TDImport::LoadDataRule()
{
    const bool loadData = loadDataFile_->isChecked();
    for (QCheckBox *box : {showErrors_, stopOnError_}) {
        box->setEnabled(!loadData);
        if (loadData)
            box->setChecked(false);
    }
}

void TDImport::PageShown(int page)
{
    switch (page) {
    case TSCSVOptions:
        nav_->CheckActivePageChange(TSCSVOptions);
        break;
    case TSFields:
        nav_->SetPageEnabled(TSErrors, true);
        nav_->CheckActivePageChange(TSFields);
        break;
    case TSErrors: {
        const bool allowed = ImportType != itSQL && Connection && Connection->DataFileAllowed();
        loadDataFile_->setEnabled(allowed);
        if (!allowed)
            loadDataFile_->setChecked(false);
        LoadDataRule();
        nav_->SetPageEnabled(TSExecute, true);
        nav_->CheckActivePageChange(TSErrors);
        break;
    }
    case TSExecute:
        RunTool();
        break;
    }
}

void TDImport::PageHidden(int page)
{
    if (page == TSCSVOptions)
        BuildMapping();
}

void TDImport::RunTool()
{
    const bool loadData = loadDataFile_->isChecked();
    frame_->BeginRun();
    panel_->StopOnError = stopOnError_->isChecked();
    panel_->ShowErrors = showErrors_->isChecked();

    std::unique_ptr<TTImport> tool;
    if (ImportType == itSQL) {
        tool = std::make_unique<TTImportSQL>(Filename, *Connection, Database, CodePage);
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
    frame_->Attach(*tool);
    if (OnToolCreated)
        OnToolCreated(*tool);

    // A cancelled run is rolled back.
    const bool cancelled = frame_->Run([&tool] { tool->Execute(); });
    tool.reset();

    frame_->EndRun();
    // Cancel during the run: the tool stopped, and the dialog closes.
    if (cancelled)
        QDialog::reject();
}

void TDImport::reject()
{
    if (!frame_->Reject(Connection))
        QDialog::reject();
}

void TDImport::hideEvent(QHideEvent *event)
{
    if (result() == QDialog::Accepted)
        StoreOptions();
    TDialogForm_Ext::hideEvent(event);
}

} // namespace vx
