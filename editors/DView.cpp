/*
 * Edits a view through its working copy, NewObject, on three pages: basics, informations and
 * source. Load fills the pages, edits are checked by OkAllowed through the base class, and Store
 * writes the fields back when OK is accepted. The query is shown laid out for reading but goes
 * back unchanged unless it was touched, so the touched state kept by the base class matters to
 * Store. The records are counted when the informations page is first shown in a run, and while
 * that count runs the dialog can't be closed.
 */
#include "editors/DView.h"

#include "access/SQLUtils.h"
#include "app/editor/SQLMemo.h"
#include "editors/EditorParts.h"
#include "editors/NewName.h"
#include "editors/SourcePage.h"
#include "editors/StoredObjectRules.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Tables.h"
#include "settings/PreferenceSections.h"
#include "settings/Preferences.h"
#include "settings/forms/ImageList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

constexpr int ViewImage = 74;
// A view's name, as the server takes it.
constexpr int NameLimit = 64;

// The query laid out for reading: a line break before each clause.
QString LaidOut(const QString &statement, TSQLQuoting quoting)
{
    static const QStringList keywords{u"from"_s, u"where"_s, u"group by"_s, u"having"_s,
                                      u"order by"_s, u"limit"_s, u"procedure"_s};
    QString result;
    SQLFormatStmt(statement, keywords, 2, result, quoting);
    // Trimming first makes the text end in exactly one line break, whatever the formatter left
    // there. Store trims it off again.
    return result.replace(u"\r\n"_s, u"\n"_s).trimmed() + u'\n';
}

} // namespace

TDView::TDView(TPPreferences &preferences, QWidget *parent)
    : TEditorDialog(preferences, parent, preferences.View.get())
{
    setObjectName(u"DView"_s);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(u"PageControl_DView"_s);

    TSBasics = AddPage(PageControl, u"TSBasics"_s);
    QFormLayout *form = AddGroupForm(TSBasics, GBasics);
    AddFormRow(form, FLName, FName = new QLineEdit(GBasics), u"FName"_s);
    AddFormRow(form, FLAlgorithm, FAlgorithm = new QComboBox(GBasics), u"FAlgorithm"_s);
    AddRadioRow(form, FLSecurity, FSecurityDefiner, u"FSecurityDefiner"_s, FSecurityInvoker, u"FSecurityInvoker"_s);
    auto *check = new QWidget(GBasics);
    auto *checkRow = new QHBoxLayout(check);
    checkRow->setContentsMargins(0, 0, 0, 0);
    FCheckOption = new QCheckBox(check);
    FCheckOption->setObjectName(u"FCheckOption"_s);
    FCheckOptionCascade = new QCheckBox(check);
    FCheckOptionCascade->setObjectName(u"FCheckOptionCascade"_s);
    FCheckOptionLocal = new QCheckBox(check);
    FCheckOptionLocal->setObjectName(u"FCheckOptionLocal"_s);
    checkRow->addWidget(FCheckOption);
    checkRow->addWidget(FCheckOptionCascade);
    checkRow->addWidget(FCheckOptionLocal);
    checkRow->addStretch();
    FLCheckOption = new QLabel(GBasics);
    FLCheckOption->setBuddy(FCheckOption);
    form->addRow(FLCheckOption, check);
    FLStatement = new QLabel(TSBasics);
    FStatement = new TSQLMemo(TSBasics);
    FStatement->setObjectName(u"FStatement"_s);
    FLStatement->setBuddy(FStatement);
    auto *basics = new QVBoxLayout(TSBasics);
    basics->addWidget(GBasics);
    basics->addWidget(FLStatement);
    basics->addWidget(FStatement, 1);

    TSInformations = AddPage(PageControl, u"TSInformations"_s);
    auto *informations = new QVBoxLayout(TSInformations);
    AddValueGroup(informations, GDefiner, {{&FLDefiner, &FDefiner, u"FDefiner"_s}});
    AddValueGroup(informations, GRecordCount, {{&FLRecordCount, &FRecordCount, u"FRecordCount"_s}});
    informations->addStretch();

    TSSource = new TSourcePage;
    TSSource->setObjectName(u"TSSource"_s);
    // NewObject is read when the function is called, not here: it belongs to a run and is not set
    // yet during construction. An empty source stays empty instead of becoming a lone line break.
    TSSource->Text = [this] {
        const QString text = NewObject ? NewObject->GetSourceText() : QString();
        return text.isEmpty() ? text : text + u'\n';
    };
    PageControl->addTab(TSSource, QString());

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
    AddButtons(layout);

    for (QWidget *control : std::initializer_list<QWidget *>{FName, FAlgorithm, FSecurityDefiner, FSecurityInvoker})
        Watch(control);
    // textEdited is raised by typing but not by setText, so LowerCaseInput can replace the text
    // without being called again for it.
    connect(FName, &QLineEdit::textEdited, this, &TDView::LowerCaseInput);
    // Watch has no case for this kind of control, so it is connected by hand. Without the Loading
    // test, filling the memo in Load would mark it as touched, and Store would then replace the
    // server's query with the laid out one.
    connect(FStatement, &QsciScintilla::textChanged, this, [this] {
        if (!Loading())
            Touch(FStatement);
    });
    // clicked comes from the user only, unlike toggled, so the setChecked calls in Load and
    // CheckOptionClicked don't lead back into the handler.
    for (QCheckBox *box : {FCheckOption, FCheckOptionCascade, FCheckOptionLocal})
        connect(box, &QCheckBox::clicked, this, [this, box] { CheckOptionClicked(box); });
    connect(PageControl, &QTabWidget::currentChanged, this, [this] {
        if (PageControl->currentWidget() == TSInformations)
            ShowInformations();
    });
    SetDesignSize(DesignWidth, DesignHeight);
    CMChangePreferences();
}

TDView::~TDView() = default;

bool TDView::Execute() { return RunModal(); }

void TDView::CMChangePreferences()
{
    TEditorDialog::CMChangePreferences();
    TPPreferences &p = Preferences();
    setWindowIcon(SmallImages().Icon(ViewImage));
    NameCommonPages(p, PageControl, TSBasics, TSInformations, TSSource, GBasics);
    FLName->setText(LabelText(p, 35));
    FLAlgorithm->setText(LabelText(p, 743));
    {
        // Refilling the list loses the current entry, so its index is kept and set again; this
        // works because the order of the entries is fixed. In the call from the constructor the
        // index is -1, and nothing is chosen until Load.
        const int chosen = FAlgorithm->currentIndex();
        TQuiet quiet(*this);
        FAlgorithm->clear();
        FAlgorithm->addItem(u'<' + p.LoadStr(744) + u'>', int(vaUndefined));
        FAlgorithm->addItem(p.LoadStr(745), int(vaMerge));
        FAlgorithm->addItem(p.LoadStr(318), int(vaTemptable));
        FAlgorithm->setCurrentIndex(chosen);
    }
    FLSecurity->setText(LabelText(p, 798));
    FSecurityDefiner->setText(p.LoadStr(799));
    FSecurityInvoker->setText(p.LoadStr(266));
    // "Check", not the foreign key caption: the box is the view's check option.
    FLCheckOption->setText(LabelText(p, 172));
    FCheckOption->setText(p.LoadStr(529));
    FCheckOptionCascade->setText(p.LoadStr(256));
    FCheckOptionLocal->setText(p.LoadStr(746));
    FLStatement->setText(LabelText(p, 307));
    GDefiner->setTitle(p.LoadStr(561).remove(u'&'));
    FLDefiner->setText(LabelText(p, 799).remove(u'&'));
    GRecordCount->setTitle(p.LoadStr(170));
    FLRecordCount->setText(LabelText(p, 116));
    FStatement->ApplyPreferences(p);
    TSSource->ApplyPreferences(p);
}

void TDView::LowerCaseInput(const QString &text)
{
    TCConnection *connection = Database ? Database->Connection() : nullptr;
    if (!connection || !connection->LowerCaseTableNames || text == text.toLower())
        return;
    // setText moves the cursor to the end. Putting it back lets the user type on in the middle of
    // a name: a capital typed as the third letter leaves the cursor at 3.
    const int cursor = FName->cursorPosition();
    FName->setText(text.toLower());
    FName->setCursorPosition(cursor);
}

void TDView::Load()
{
    TPPreferences &p = Preferences();
    // The dialog can be run again for another view, so the last count is dropped here; otherwise
    // ShowInformations would show it as this view's.
    recordCount_ = -1;
    counted_ = false;
    TSSource->Reset();
    setWindowTitle(IsNew ? p.LoadStr(741) : p.LoadStr(842, NewObject ? NewObject->Name : QString()));
    if (!NewObject)
        return;
    TCView &view = *NewObject;
    const TCViewDetails &details = *view.GetDetails();

    QString name = view.Name;
    // A view without a name gets the default one. For a new view FreeName varies it, with a test
    // that finds names already used by a table in the database.
    if (name.isEmpty()) {
        name = p.LoadStr(747);
        if (IsNew)
            name = FreeName(name, [this](const QString &candidate) { return Database && Database->TableByName(candidate); });
    }
    // Never cut below what was loaded.
    FName->setMaxLength(qMax(NameLimit, int(name.size())));
    // The maximum length has to be set before the text, as QLineEdit cuts a text that is too long.
    // A loaded name of 70 characters raises the limit to 70, one of 10 leaves it at 64.
    FName->setText(name);
    // An algorithm that is not in the list gives index -1, which shows no entry; Store then leaves
    // the algorithm in the details as it is.
    FAlgorithm->setCurrentIndex(FAlgorithm->findData(int(details.Algorithm)));
    FSecurityDefiner->setChecked(details.Security == seDefiner);
    FSecurityInvoker->setChecked(details.Security == seInvoker);
    const TCheckOptionBoxes boxes = CheckOptionBoxes(details.CheckOption);
    FCheckOption->setChecked(boxes.enabled);
    FCheckOptionCascade->setChecked(boxes.cascaded);
    FCheckOptionLocal->setChecked(boxes.local);
    if (details.Stmt.isEmpty())
        FStatement->clear();
    else if (details.Stmt == storedStatement_ && !typed_.isEmpty())
        FStatement->setText(typed_);
    else
        // The server printed the query under the session's mode.
        FStatement->setText(LaidOut(details.Stmt, Database && Database->Connection()
                                                      ? Database->Connection()->SessionQuoting()
                                                      : TSQLQuoting()));
    FDefiner->setText(details.Definer);

    // A new view has neither records nor a source yet. For an existing one this also brings back
    // the source page that AfterCheck hid in an earlier run.
    PageControl->setTabVisible(PageControl->indexOf(TSInformations), !IsNew);
    PageControl->setTabVisible(PageControl->indexOf(TSSource), !IsNew);
    PageControl->setCurrentWidget(TSBasics);
    FBOk->setEnabled(false);
    FName->setFocus();
}

bool TDView::OkAllowed()
{
    const QString name = FName->text().trimmed();
    QStringList taken;
    // Only the names that match the typed one: the list is not copied for each key.
    if (!IsNew && Database && Database->Tables && !name.isEmpty()) {
        // Collects the names equal to the typed one except for case: "Orders" finds "orders" as
        // well. The view's own name can be among them, so its present name is passed to
        // ViewNameAllowed too. For a new view the list stays empty.
        TCTables &tables = *Database->Tables;
        for (int i = 0; i < tables.GetCount(); ++i)
            if (tables.GetTable(i)->Name.compare(name, Qt::CaseInsensitive) == 0)
                taken.append(tables.GetTable(i)->Name);
    }
    return ViewNameAllowed(name, IsNew, NewObject && !IsNew ? NewObject->Name : QString(), taken)
           && ViewStatementAllowed(FStatement->text(), Database && Database->Connection()
                                                           ? Database->Connection()->SessionQuoting()
                                                           : TSQLQuoting());
}

// Runs after each check of the OK button, so after an edit. The source page shows NewObject, which
// gets the edits only in Store, so the page would no longer agree with the fields; it stays hidden
// until the next Load.
void TDView::AfterCheck() { PageControl->setTabVisible(PageControl->indexOf(TSSource), false); }

void TDView::CheckOptionClicked(QCheckBox *box)
{
    const TCheckOptionBox which = box == FCheckOption         ? TCheckOptionBox::Enabled
                                  : box == FCheckOptionCascade ? TCheckOptionBox::Cascaded
                                                               : TCheckOptionBox::Local;
    // The vx:: is needed, as the method of the same name hides the free function. The states
    // passed already include the click, since Qt changes the box before it raises clicked; the
    // rule returns the states all three boxes should have.
    const TCheckOptionBoxes boxes = vx::CheckOptionClicked(
        {FCheckOption->isChecked(), FCheckOptionCascade->isChecked(), FCheckOptionLocal->isChecked()}, which,
        box->isChecked());
    {
        TQuiet quiet(*this);
        FCheckOption->setChecked(boxes.enabled);
        FCheckOptionCascade->setChecked(boxes.cascaded);
        FCheckOptionLocal->setChecked(boxes.local);
    }
    // The three boxes are not watched, so the change has to be reported here for OK to be checked
    // again.
    Touch(FCheckOption);
}

void TDView::Store()
{
    if (!NewObject)
        return;
    TCView &view = *NewObject;
    TCViewDetails &details = *view.GetDetails();
    // Trimmed as in OkAllowed, so the name stored is the one that was checked.
    view.Name = FName->text().trimmed();
    if (FAlgorithm->currentIndex() >= 0)
        details.Algorithm = TCViewAlgorithm(FAlgorithm->currentData().toInt());
    // With neither button checked, the security in the details stays as it was.
    if (FSecurityDefiner->isChecked())
        details.Security = seDefiner;
    else if (FSecurityInvoker->isChecked())
        details.Security = seInvoker;
    details.CheckOption =
        CheckOptionOf({FCheckOption->isChecked(), FCheckOptionCascade->isChecked(), FCheckOptionLocal->isChecked()});
    // An untouched query goes back as the server wrote it: the layout is for reading only.
    if (IsNew || Touched(FStatement)) {
        // Both forms are kept for Load: if the statement in the details still equals
        // storedStatement_, the dialog shows typed_ instead of laying the query out anew. Typing
        // "select 1;" and a line break keeps that text in typed_ and stores "select 1".
        typed_ = FStatement->text();
        QString statement = typed_.trimmed();
        if (statement.endsWith(u';'))
            statement.chop(1);
        details.Stmt = statement;
        storedStatement_ = statement;
    }
}

void TDView::Finish(bool accepted)
{
    // After a cancel the typed text must not return, so the next Load lays out the statement in
    // the details. After OK it is kept, in case the dialog opens again with the same statement.
    if (!accepted)
        typed_.clear();
    TSSource->Reset();
    PageControl->setCurrentWidget(TSBasics);
}

void TDView::ShowInformations()
{
    // Stands while the count runs, and stays if the result is negative. A count of 0 is a result
    // and is shown.
    FRecordCount->setText(u"???"_s);
    if (!counted_ && NewObject && !IsNew) {
        // Set before the count starts, so that coming back to the page, even during the count,
        // does not start a second one. counting_ covers just the call, and keyPressEvent and done
        // test it for input that arrives meanwhile.
        counted_ = true;
        counting_ = true;
        recordCount_ = NewObject->CountRecords();
        counting_ = false;
    }
    if (recordCount_ >= 0)
        FRecordCount->setText(QLocale::system().toString(recordCount_));
}

void TDView::keyPressEvent(QKeyEvent *event)
{
    // Esc while the records are counted stops the count, not the dialog.
    if (counting_ && event->key() == Qt::Key_Escape) {
        // counting_ stays set here; ShowInformations clears it when CountRecords returns, and only
        // then can the dialog close.
        if (Database && Database->Connection())
            Database->Connection()->CancelRequest();
        event->accept();
        return;
    }
    TEditorDialog::keyPressEvent(event);
}

// accept and reject both end here, so OK, Cancel and closing the window are all held back during a
// count. Such a request is dropped, not kept for later, and Store does not run.
void TDView::done(int result)
{
    // Closing waits for the count the dialog is inside.
    if (counting_)
        return;
    TEditorDialog::done(result);
}

} // namespace vx
