/*
 * Edits a stored routine in one of two ways: by its security and comment, or by its whole source.
 * SourceMode decides between them, and OkAllowed, Validate, AfterCheck and Store all follow it, so
 * a new routine, or one whose source was touched, is stored as source alone. Load fills the pages
 * and undoes what AfterCheck hid or disabled in an earlier run. Validate asks the user before a
 * change of source that requires dropping the routine.
 */
#include "editors/DRoutine.h"

#include "access/SQLUtils.h"
#include "app/editor/SQLMemo.h"
#include "editors/EditorParts.h"
#include "editors/StoredObjectRules.h"
#include "model/Connection.h"
#include "model/ObjectStatements.h"
#include "settings/PreferenceSections.h"
#include "settings/Preferences.h"
#include "settings/forms/ImageList.h"
#include "settings/forms/UIFunctions.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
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

constexpr int ProcedureImage = 76, FunctionImage = 77;
// A routine comment, as the server keeps it.
constexpr int CommentLimit = 65535;

// Shown by Validate. Its message box has No as the default button, so pressing Enter at once does
// not confirm the loss.
constexpr QStringView RoutineDropQuestion =
    u"The routine is dropped and created again, and the rights granted on it are lost.\n\nContinue?";

} // namespace

TDRoutine::TDRoutine(TPPreferences &preferences, QWidget *parent)
    : TEditorDialog(preferences, parent, preferences.Routine.get())
{
    setObjectName(u"DRoutine"_s);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(u"PageControl_DRoutine"_s);

    TSBasics = AddPage(PageControl, u"TSBasics"_s);
    // This call sets GBasics, the parent of the controls in the rows below, and so must come
    // before them.
    QFormLayout *form = AddGroupForm(TSBasics, GBasics);
    AddFormRow(form, FLName, FName = new QLineEdit(GBasics), u"FName"_s);
    // Shown only: the name is part of the source.
    FName->setEnabled(false);
    AddRadioRow(form, FLSecurity, FSecurityDefiner, u"FSecurityDefiner"_s, FSecurityInvoker, u"FSecurityInvoker"_s);
    AddFormRow(form, FLComment, FComment = new QLineEdit(GBasics), u"FComment"_s);
    auto *basics = new QVBoxLayout(TSBasics);
    basics->addWidget(GBasics);
    basics->addStretch();

    TSInformations = AddPage(PageControl, u"TSInformations"_s);
    auto *informations = new QVBoxLayout(TSInformations);
    AddValueGroup(informations, GDates, {{&FLCreated, &FCreated, u"FCreated"_s}, {&FLUpdated, &FUpdated, u"FUpdated"_s}});
    AddValueGroup(informations, GDefiner, {{&FLDefiner, &FDefiner, u"FDefiner"_s}});
    AddValueGroup(informations, GSize, {{&FLSize, &FSize, u"FSize"_s}});
    informations->addStretch();

    TSSource = AddPage(PageControl, u"TSSource"_s);
    FSource = new TSQLMemo(TSSource);
    FSource->setObjectName(u"FSource"_s);
    auto *source = new QVBoxLayout(TSSource);
    source->addWidget(FSource);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
    AddButtons(layout);

    // The source memo is not in this list; it has its own connection below. FName is absent
    // because it cannot be edited.
    for (QWidget *control : std::initializer_list<QWidget *>{FComment, FSecurityDefiner, FSecurityInvoker})
        Watch(control);
    // The memo also emits textChanged when the program sets its text. Without the Loading test,
    // filling it in Load would mark the source as touched, and every existing routine would open
    // in source mode.
    connect(FSource, &QsciScintilla::textChanged, this, [this] {
        if (!Loading())
            Touch(FSource);
    });
    SetDesignSize(DesignWidth, DesignHeight);
    CMChangePreferences();
}

TDRoutine::~TDRoutine() = default;

bool TDRoutine::Execute() { return RunModal(); }

void TDRoutine::CMChangePreferences()
{
    TEditorDialog::CMChangePreferences();
    TPPreferences &p = Preferences();
    NameCommonPages(p, PageControl, TSBasics, TSInformations, TSSource, GBasics);
    FLName->setText(LabelText(p, 35));
    FLSecurity->setText(LabelText(p, 798));
    FSecurityDefiner->setText(p.LoadStr(799));
    FSecurityInvoker->setText(p.LoadStr(266));
    FLComment->setText(LabelText(p, 111));
    GDates->setTitle(p.LoadStr(122));
    FLCreated->setText(LabelText(p, 118));
    FLUpdated->setText(LabelText(p, 119));
    GDefiner->setTitle(p.LoadStr(561).remove(u'&'));
    // The same text labels a radio button above; here the ampersand is removed, so this label
    // claims no shortcut.
    FLDefiner->setText(LabelText(p, 799).remove(u'&'));
    GSize->setTitle(p.LoadStr(67));
    FLSize->setText(LabelText(p, 67));
    FSource->ApplyPreferences(p);
}

// The whole dialog turns on this test. It asks whether the memo was touched, not whether its text
// differs, so Validate compares the texts itself.
bool TDRoutine::SourceMode() const { return IsNew || Touched(FSource); }

void TDRoutine::ShowPage(QWidget *page, bool visible) { PageControl->setTabVisible(PageControl->indexOf(page), visible); }

// Works without a NewObject too, leaving the name, comment and source empty. A new routine shows
// only its source page, an existing one all three.
void TDRoutine::Load()
{
    TPPreferences &p = Preferences();
    const bool function = NewObject && NewObject->RoutineType == rtFunction;
    setWindowIcon(SmallImages().Icon(function && !IsNew ? FunctionImage : ProcedureImage));
    setWindowTitle(IsNew ? p.LoadStr(775) : p.LoadStr(842, NewObject ? NewObject->Name : QString()));
    // AfterCheck may have disabled the comment and its label in an earlier run, so they are
    // enabled again here, while the name stays disabled.
    for (QWidget *control : std::initializer_list<QWidget *>{FLName, FName, FLComment, FComment})
        control->setEnabled(control != FName);
    FName->clear();
    FComment->clear();
    FSource->clear();
    if (NewObject) {
        TCRoutine &routine = *NewObject;
        FName->setText(routine.Name);
        FSecurityDefiner->setChecked(routine.Security == seDefiner);
        FSecurityInvoker->setChecked(routine.Security == seInvoker);
        QString comment;
        SQLSingleLine(routine.Comment, comment);
        // Raised before the text is set, because QLineEdit cuts whatever exceeds its maximum
        // length.
        FComment->setMaxLength(qMax(CommentLimit, int(comment.size())));
        FComment->setText(comment);
        FCreated->setText(LocaleTimeText(routine.Created));
        FUpdated->setText(LocaleTimeText(routine.Updated));
        FDefiner->setText(routine.Definer);
        const QString text = IsNew ? routine.Source : routine.GetSourceText();
        // Counts the UTF-16 units of the untrimmed text, not bytes, and groups the digits by the
        // system locale: 12345 becomes 12,345 in US English.
        FSize->setText(QLocale::system().toString(text.size()));
        // The memo gets the text with exactly one line break at its end. Store trims again, so
        // this break does not get into the routine.
        if (!text.isEmpty())
            FSource->setText(text.trimmed() + u'\n');
    }
    ShowPage(TSBasics, !IsNew);
    ShowPage(TSInformations, !IsNew);
    ShowPage(TSSource, true);
    if (IsNew) {
        PageControl->setCurrentWidget(TSSource);
        FSource->setFocus();
    } else {
        PageControl->setCurrentWidget(TSBasics);
        FComment->setFocus();
    }
    FBOk->setEnabled(false);
}

bool TDRoutine::OkAllowed()
{
    // Source is judged with the quoting rules of the current session; without a connection the
    // default ones apply.
    if (SourceMode())
        return RoutineSourceAllowed(FSource->text(), Database && Database->Connection()
                                                         ? Database->Connection()->SessionQuoting()
                                                         : TSQLQuoting());
    // The name cannot be edited: any change of security or comment may be sent.
    return !FName->text().trimmed().isEmpty();
}

// True means the dialog may go on. The question is put only for an existing routine in source
// mode, with a database at hand and a change that needs a drop; answering No gives false.
bool TDRoutine::Validate()
{
    if (IsNew || !SourceMode() || !NewObject || !Database)
        return true;
    const QString text = FSource->text().trimmed();
    // Both sides are trimmed, so white space at the ends is no change. A text edited and then
    // restored passes here without UpdateRoutineDrops being asked.
    if (text == NewObject->GetSourceText().trimmed() || !UpdateRoutineDrops(*Database, *NewObject, text))
        return true;
    // The server cannot replace this routine in place: say what a drop takes along before it runs.
    return MsgBox(RoutineDropQuestion.toString(), Preferences().LoadStr(101),
                  MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

// Leaves only the page whose values Store will use: the source in source mode, otherwise the
// basics. Load brings the other pages back.
void TDRoutine::AfterCheck()
{
    const bool source = SourceMode();
    ShowPage(TSInformations, false);
    ShowPage(TSBasics, !source);
    ShowPage(TSSource, source);
    for (QWidget *control : std::initializer_list<QWidget *>{FLComment, FComment})
        control->setEnabled(!source);
}

// The two ways exclude each other. In source mode only the source is set, and security and comment
// are not taken from their controls.
void TDRoutine::Store()
{
    if (!NewObject)
        return;
    TCRoutine &routine = *NewObject;
    if (SourceMode()) {
        routine.SetSource(FSource->text().trimmed());
        return;
    }
    routine.Name = FName->text().trimmed();
    // With neither button checked, Security keeps the value it had.
    if (FSecurityDefiner->isChecked())
        routine.Security = seDefiner;
    else if (FSecurityInvoker->isChecked())
        routine.Security = seInvoker;
    // The former comment goes in as well, because the field showed only its single-line form.
    routine.Comment = SQLSingleLineEdit(routine.Comment, FComment->text());
}

// Returns to the page on which Load starts, whatever the result passed in.
void TDRoutine::Finish(bool) { PageControl->setCurrentWidget(IsNew ? TSSource : TSBasics); }

} // namespace vx
