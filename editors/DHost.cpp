/*
 * Lets the user edit one row of host privileges: which database, which host and what is granted.
 * An empty Host or Db in the row means all hosts or all databases, and the radio buttons mirror
 * that. Execute needs Connection set and works on NewObject; Load copies the row into the
 * controls, the signal handlers keep radio buttons and text fields in step, OkAllowed decides
 * about the OK button, and Store copies the controls back. The privilege boxes are driven by one
 * table throughout.
 */
#include "editors/DHost.h"

#include "editors/AccountDialogRules.h"
#include "editors/DropDownComboBox.h"
#include "editors/EditorParts.h"
#include "editors/NewName.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Databases.h"
#include "model/Host.h"
#include "model/Hosts.h"
#include "settings/Preferences.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <array>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

struct THostBox {
    TCHostPrivilege Privilege;
    const char16_t *Name;
    int Text;
};

// Needs exactly one row per privilege: the array has hpCount entries, and a forgotten row would
// still compile, as a zeroed entry with a null name. Boxes and Privileges are indexed by the
// Privilege value, not by the position here.
constexpr std::array<THostBox, hpCount> kHostBoxes = {{
    {hpSelect, u"FSelect", 307},
    {hpInsert, u"FInsert", 308},
    {hpUpdate, u"FUpdate", 309},
    {hpDelete, u"FDelete", 310},
    {hpReferences, u"FReferences", 315},
    {hpCreate, u"FCreate", 311},
    {hpDrop, u"FDrop", 312},
    {hpAlter, u"FAlter", 313},
    {hpIndex, u"FIndex", 314},
    {hpLockTables, u"FLockTable", 316},
    {hpCreateTmpTable, u"FTmpTable", 318},
    {hpGrant, u"FGrant", 332},
    {hpCreateView, u"FCreateView", 763},
    {hpShowView, u"FShowView", 764},
}};


} // namespace

TDHost::TDHost(TPPreferences &preferences, QWidget *parent) : TEditorDialog(preferences, parent, nullptr)
{
    setObjectName(u"DHost"_s);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    GWhat = new QGroupBox(this);
    auto *what = new QGridLayout(GWhat);
    FAll = AddRadio(GWhat, u"FAll"_s);
    FDatabase = AddRadio(GWhat, u"FDatabase"_s);
    FDatabases = new TDropDownComboBox(GWhat);
    FDatabases->setObjectName(u"FDatabases"_s);
    FDatabases->setEditable(true);
    FDatabases->setInsertPolicy(QComboBox::NoInsert);
    what->addWidget(FAll, 0, 0, 1, 2);
    what->addWidget(FDatabase, 1, 0);
    what->addWidget(FDatabases, 1, 1);
    FHost = new QLineEdit;
    GFrom = AddHostChoice(this, FHostAll, FHostSelected, FHost);
    GRights = AddRightsGroup(this, kHostBoxes, 7, Boxes);
    for (const auto &[privilege, check] : Boxes)
        Watch(check);
    QBoxLayout *layout = LayOutRights(this, GWhat, GFrom, GRights);
    AddButtons(layout);
    FBHelp->hide();

    // Choosing all databases empties the name, except during Load, where the controls are being
    // set from the row.
    connect(FAll, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !Loading())
            FDatabases->setEditText(QString());
        CheckOk();
    });
    connect(FDatabase, &QRadioButton::toggled, this, [this] { CheckOk(); });
    // Typing a name selects the single database. Empty text must not, or the clearing done by FAll
    // would at once switch the choice back.
    connect(FDatabases, &QComboBox::editTextChanged, this, [this](const QString &text) {
        if (!text.isEmpty())
            FDatabase->setChecked(true);
        CheckOk();
    });
    // The list is filled on the first drop and kept while it has entries. Adding to an empty combo
    // box selects the first item and overwrites the typed text, so the text is saved and restored;
    // with signals blocked, this does not move the choice away from FAll.
    connect(FDatabases, &TDropDownComboBox::DropDown, this, [this] {
        if (FDatabases->count() || !Connection)
            return;
        const QString text = FDatabases->currentText();
        const QSignalBlocker quiet(FDatabases);
        for (int d = 0; d < Connection->Databases->Count(); ++d)
            FDatabases->addItem(Connection->Databases->GetDatabase(d)->Name);
        FDatabases->setEditText(text);
    });
    // The text decides the choice: deleting the last character selects all hosts. FHostAll then
    // clears a field that is already empty, which emits nothing, so the two handlers do not loop.
    connect(FHost, &QLineEdit::textChanged, this, [this](const QString &text) {
        (text.isEmpty() ? FHostAll : FHostSelected)->setChecked(true);
        CheckOk();
    });
    connect(FHostAll, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            FHost->clear();
        CheckOk();
    });
    connect(FHostSelected, &QRadioButton::toggled, this, [this] { CheckOk(); });
    CMChangePreferences();
}

TDHost::~TDHost() = default;

void TDHost::CMChangePreferences()
{
    TEditorDialog::CMChangePreferences();
    TPPreferences &p = Preferences();
    GWhat->setTitle(p.LoadStr(299));
    FAll->setText(p.LoadStr(300));
    FDatabase->setText(p.LoadStr(301) + u':');
    GFrom->setTitle(p.LoadStr(304));
    FHostAll->setText(p.LoadStr(327));
    FHostSelected->setText(p.LoadStr(305) + u':');
    GRights->setTitle(p.LoadStr(284));
    // The ampersand is removed because Qt would turn it into a keyboard shortcut.
    for (const THostBox &box : kHostBoxes)
        Boxes[box.Privilege]->setText(p.LoadStr(box.Text).remove(u'&'));
}

bool TDHost::Execute()
{
    // Without host rows on the server there is nothing to edit, and nothing is sent.
    if (!Connection || !Connection->Hosts->Available())
        return false;
    // An object supplied by the caller is kept; a blank one is made only when there is none.
    if (!NewObject)
        NewObject = std::make_unique<TCHost>(Connection->Hosts.get());
    return RunModal();
}

void TDHost::Load()
{
    TPPreferences &p = Preferences();
    TCHost &host = *NewObject;
    if (IsNew) {
        host.Host.clear();
        host.Db.clear();
        host.Privileges.fill(false);
    }
    setWindowTitle(IsNew ? p.LoadStr(338) : p.LoadStr(842, host.GetCaption()));
    // Emptying the list also makes the next drop read the databases of the current connection
    // again.
    FDatabases->clear();
    FDatabases->setEditText(host.Db);
    (host.Db.isEmpty() ? FAll : FDatabase)->setChecked(true);
    const QString name = IsNew ? FreeName(p.LoadStr(340), [this](const QString &candidate) { return Connection->HostByName(candidate); })
                               : host.Host;
    FHost->setText(name);
    (name.isEmpty() ? FHostAll : FHostSelected)->setChecked(true);
    for (const THostBox &box : kHostBoxes)
        Boxes[box.Privilege]->setChecked(host.Privileges[box.Privilege]);
    // A new row is created without privileges: they are given once it exists.
    GRights->setVisible(!IsNew);
    adjustSize();
    (FAll->isChecked() ? FAll : FDatabase)->setFocus();
    FBOk->setEnabled(OkAllowed());
}

bool TDHost::OkAllowed()
{
    if (!NewObject || !Connection)
        return false;
    THostRowInput input;
    input.allDatabases = FAll->isChecked();
    input.database = FDatabases->currentText();
    input.allHosts = FHostAll->isChecked();
    input.host = FHost->text();
    TCHosts &hosts = *Connection->Hosts;
    // The edited row must not count as its own duplicate. NewObject still holds the old values
    // until Store, so when editing localhost/shop the row LOCALHOST/Shop is skipped, while
    // localhost/blog is passed on. For a new row, none is skipped.
    for (int i = 0; i < hosts.GetCount(); ++i) {
        const TCHost &other = *hosts.GetHost(i);
        const bool self = !IsNew && other.Host.compare(NewObject->Host, Qt::CaseInsensitive) == 0 &&
                          other.Db.compare(NewObject->Db, Qt::CaseInsensitive) == 0;
        if (!self)
            input.otherRows.emplace_back(other.Host, other.Db);
    }
    return HostOkAllowed(input);
}

void TDHost::Store()
{
    TCHost &host = *NewObject;
    // The radio button wins over the text, and an empty string is stored for all.
    host.Host = FHostSelected->isChecked() ? FHost->text().trimmed() : QString();
    host.Db = FDatabase->isChecked() ? FDatabases->currentText().trimmed() : QString();
    for (const THostBox &box : kHostBoxes)
        host.Privileges[box.Privilege] = Boxes[box.Privilege]->isChecked();
}

} // namespace vx
