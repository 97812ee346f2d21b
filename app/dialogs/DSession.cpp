/*
 * Edits one session in a tabbed dialog: name and icon, connection, login, autostart SQL and data
 * browser defaults. The fields work on a session object the dialog owns: FormShow loads it into
 * the fields, and FormHide writes the fields back only after done has accepted the input. While
 * the user types, FEditChange decides whether OK is available. The database picker and the
 * character set list need a live server, so both open a short-lived connection from the current
 * fields. DSession hands out one shared dialog, and CMChangePreferences must have run before the
 * first show, since it creates the session object.
 */
#include "app/dialogs/DSession.h"

#include "app/editor/SQLMemo.h"

#include "app/base/Application.h"
#include "app/base/HelpButton.h"
#include "app/base/ProgramServices.h"
#include "app/dialogs/DDatabases.h"
#include "access/Errors.h"
#include "access/MySQLLibrary.h"
#include "model/Charsets.h"
#include "model/Connection.h"
#include "settings/Connection.h"
#include "settings/Preferences.h"
#include "settings/Session.h"
#include "settings/forms/ImageList.h"
#include "settings/forms/StdCtrls_Ext.h"
#include "settings/forms/UIFunctions.h"

#include <QMainWindow>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

// The server refuses these as the client's character set.
bool RefusedClientCharset(const QString &name)
{
    // Whole names are compared, without regard to case: "UTF16" is refused, while "utf8mb4"
    // passes.
    static const QStringList refused{u"ucs2"_s, u"utf16"_s, u"utf16le"_s, u"utf32"_s};
    return refused.contains(name.trimmed(), Qt::CaseInsensitive);
}

// The length limit holds for text set by code as well as for typing, so it also bounds what
// FormShow can display.
QLineEdit *NewEdit(QWidget *parent, const QString &name, int maxLength)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(maxLength);
    return edit;
}

} // namespace

TDSession::TDSession(TPPreferences &preferences, TSSessions &sessions, QWidget *parent)
    : TDialogForm_Ext(parent), preferences_(preferences), sessions_(sessions)
{
    setObjectName(u"DSession"_s);
    PageControl = new QTabWidget(this);

    // Creates a caption without text and remembers it with its text number. CMChangePreferences
    // later walks this list, so a new caption made here is translated without further code.
    auto label = [this](QWidget *parent, int text) {
        auto *l = new QLabel(parent);
        labels_.append({l, text});
        return l;
    };

    // General.
    PageCommon = new QWidget(PageControl);
    FName = NewEdit(PageCommon, u"FName"_s, 50);
    FIcon = new QLabel(PageCommon);
    FIcon->setFixedSize(20, 20);
    // A QLabel has no click signal; eventFilter turns a mouse release on the picture into
    // FBIconClick.
    FIcon->installEventFilter(this);
    FBIcon = new QToolButton(PageCommon);
    FBIcon->setText(u"\u00b7\u00b7\u00b7"_s);
    auto *iconRow = new QHBoxLayout;
    iconRow->addWidget(FIcon);
    iconRow->addWidget(FBIcon);
    iconRow->addStretch();
    auto *common = new QFormLayout(PageCommon);
    common->addRow(label(PageCommon, 35), FName);
    common->addRow(label(PageCommon, 761), iconRow);

    // Connection.
    PageConnection = new QWidget(PageControl);
    FHost = NewEdit(PageConnection, u"FHost"_s, 50);
    FPort = NewEdit(PageConnection, u"FPort"_s, 5);
    // Lets eventFilter notice when the field loses the focus, so that FPortExit can refill an
    // empty port.
    FPort->installEventFilter(this);
    FConnectionType = new QComboBox(PageConnection);
    FConnectionType->setObjectName(u"FConnectionType"_s);
    // The three items are placeholders that CMChangePreferences names by index. The index doubles
    // as the library type: FormShow sets it from LibraryType and FormHide casts it back, so the
    // order of the items must match the enumeration.
    FConnectionType->addItems({QString(), QString(), QString()});
    FLibraryFilename = NewEdit(PageConnection, u"FLibraryFilename"_s, 32767);
    FPHPTunnelURI = NewEdit(PageConnection, u"FPHPTunnelURI"_s, 32767);
    FTimeout = NewEdit(PageConnection, u"FTimeout"_s, 4);
    auto *timeoutRow = new QHBoxLayout;
    timeoutRow->addWidget(FTimeout);
    timeoutRow->addWidget(label(PageConnection, -438));
    FCompression = new QCheckBox(PageConnection);
    FCharset = new TComboBox_Ext(PageConnection);
    FCharset->setObjectName(u"FCharset"_s);
    FCharset->setEditable(true);
    FCharset->installEventFilter(this);
    // These two captions are kept as members because FConnectionTypeChange shows and hides them
    // together with their fields.
    FLLibraryFilename = label(PageConnection, 568);
    FLPHPTunnelURI = label(PageConnection, 652);
    auto *connection = new QFormLayout(PageConnection);
    connection->addRow(label(PageConnection, 37), FHost);
    connection->addRow(label(PageConnection, 436), FPort);
    connection->addRow(label(PageConnection, 648), FConnectionType);
    connection->addRow(FLLibraryFilename, FLibraryFilename);
    connection->addRow(FLPHPTunnelURI, FPHPTunnelURI);
    connection->addRow(label(PageConnection, 437), timeoutRow);
    connection->addRow(label(PageConnection, 644), FCompression);
    connection->addRow(label(PageConnection, 682), FCharset);

    // Login.
    PageLogin = new QWidget(PageControl);
    FUser = NewEdit(PageLogin, u"FUser"_s, 50);
    // Passwords are taken as typed, long ones included.
    FPassword = NewEdit(PageLogin, u"FPassword"_s, 1024);
    FPassword->setEchoMode(QLineEdit::Password);
    FSavePassword = new QCheckBox(PageLogin);
    FDatabase = NewEdit(PageLogin, u"FDatabase"_s, 32767);
    FBDatabase = new QToolButton(PageLogin);
    FBDatabase->setText(u"\u00b7\u00b7\u00b7"_s);
    auto *databaseRow = new QHBoxLayout;
    databaseRow->addWidget(FDatabase);
    databaseRow->addWidget(FBDatabase);
    FLPassword = label(PageLogin, 40);
    auto *login = new QFormLayout(PageLogin);
    login->addRow(label(PageLogin, 561), FUser);
    login->addRow(FLPassword, FPassword);
    login->addRow(QString(), FSavePassword);
    login->addRow(label(PageLogin, 38), databaseRow);

    // Autostart.
    PageAutostart = new QWidget(PageControl);
    FAutostart = new TSQLMemo(PageAutostart);
    (new QVBoxLayout(PageAutostart))->addWidget(FAutostart);
    // Its menu runs the program's edit actions; their keys are the editor's own, so none is printed.
    if (MainActionList()) {
        FAutostartMenu = new QMenu(FAutostart);
        FAutostartMenu->setObjectName(u"MAutostart"_s);
        for (const char *name : {"aEUndo", "aECut", "aECopy", "aEPaste", "aEDelete", "aESelectAll"}) {
            // The item's object name is the action's name with its first letter replaced: "aEUndo"
            // gives "miEUndo".
            auto *item = new TMenuItem(QString::fromLatin1(name).replace(0, 1, u"mi"_s),
                                       FindAction(QString::fromLatin1(name)), FAutostartMenu);
            item->HideShortcut();
            FAutostartMenu->addAction(item);
        }
        FAutostart->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(FAutostart, &QWidget::customContextMenuRequested, this,
                [this](const QPoint &at) {
                    // The items show what the field can do now, whichever control had the focus before.
                    for (QAction *item : FAutostartMenu->actions())
                        FAutostart->UpdateAction(MenuItemAction(item));
                    FAutostartMenu->popup(FAutostart->mapToGlobal(at));
                });
    }

    // Data Browser.
    PageBrowser = new QWidget(PageControl);
    FLimitOff = new QRadioButton(PageBrowser);
    FLimitRemember = new QRadioButton(PageBrowser);
    FLimitOn = new QRadioButton(PageBrowser);
    FDefaultSorting = new QCheckBox(PageBrowser);
    auto *limits = new QVBoxLayout;
    limits->addWidget(FLimitOff);
    limits->addWidget(FLimitRemember);
    limits->addWidget(FLimitOn);
    auto *browser = new QFormLayout(PageBrowser);
    browser->addRow(label(PageBrowser, -197), limits);
    browser->addRow(label(PageBrowser, 611), FDefaultSorting);

    // The order fixes the tab indexes: CMChangePreferences sets the captions by the numbers 0 to
    // 4, and the currentChanged handler takes index 0 for the General page. Moving a page means
    // changing both.
    for (QWidget *page : {PageCommon, PageConnection, PageLogin, PageAutostart, PageBrowser})
        PageControl->addTab(page, QString());

    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    FBOk = Buttons->button(QDialogButtonBox::Ok);
    FBCancel = Buttons->button(QDialogButtonBox::Cancel);
    QPushButton *help = Buttons->button(QDialogButtonBox::Help);
    help->setObjectName(u"FBHelp"_s);
    ConnectHelpButton(help);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
    layout->addWidget(Buttons);

    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    for (QLineEdit *edit : {FName, FHost, FDatabase, FUser, FPassword})
        connect(edit, &QLineEdit::textChanged, this, &TDSession::FEditChange);
    connect(FPHPTunnelURI, &QLineEdit::textChanged, this, &TDSession::FEditChange);
    connect(FConnectionType, &QComboBox::currentIndexChanged, this, &TDSession::FConnectionTypeChange);
    // Coming back to the General page offers the host as the session's name if none was typed.
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 0)
            TSCommonShow();
    });
    connect(FBDatabase, &QToolButton::clicked, this, &TDSession::FBDatabaseClick);
    connect(FBIcon, &QToolButton::clicked, this, &TDSession::FBIconClick);

    // A label's "&" names the key that reaches its field.
    for (QFormLayout *form : findChildren<QFormLayout *>())
        for (int row = 0; row < form->rowCount(); ++row) {
            // The label may be missing: the row of FSavePassword was added with an empty caption,
            // for which QFormLayout creates no label.
            auto *caption = qobject_cast<QLabel *>(
                form->itemAt(row, QFormLayout::LabelRole) ? form->itemAt(row, QFormLayout::LabelRole)->widget() : nullptr);
            QLayoutItem *field = form->itemAt(row, QFormLayout::FieldRole);
            QWidget *target = field ? field->widget() : nullptr;
            // Where a row holds a layout instead of a widget, its first widget becomes the target.
            // For the timeout row that is FTimeout, not the unit caption behind it, so the input
            // field has to be added to such a row first.
            if (!target && field && field->layout() && field->layout()->count() > 0)
                target = field->layout()->itemAt(0)->widget();
            if (caption && target)
                caption->setBuddy(target);
        }
    // Wide enough for every page's tab.
    setMinimumWidth(460);
}

TDSession::~TDSession() = default;

// Sets every translated text again, so it can run at any time after construction. It leaves the
// contents of the input fields alone.
void TDSession::CMChangePreferences()
{
    // Created on the first call only; later calls keep the session and its data. FormShow
    // dereferences this pointer without a test, so this method has to run before the dialog is
    // shown.
    if (!session_)
        session_ = std::make_unique<TSSession>(&sessions_, nullptr, QString());
    TPPreferences &p = preferences_;
    // A negative number: the text without "&" and without the colon.
    for (const auto &[control, number] : std::as_const(labels_))
        control->setText(number < 0 ? p.LoadStr(-number).remove(u'&') : p.LoadStr(number) + u':');
    PageControl->setTabText(0, p.LoadStr(485));
    PageControl->setTabText(1, p.LoadStr(486));
    PageControl->setTabText(2, p.LoadStr(487));
    PageControl->setTabText(3, p.LoadStr(805));
    PageControl->setTabText(4, p.LoadStr(17));
    FAutostart->ApplyPreferences(p);
    FConnectionType->setItemText(ltDirect, p.LoadStr(649));
    FConnectionType->setItemText(ltDLL, p.LoadStr(650));
    FConnectionType->setItemText(ltPHP, p.LoadStr(651));
    FCompression->setText(p.LoadStr(645));
    FSavePassword->setText(p.LoadStr(50));
    FLimitOff->setText(p.LoadStr(697));
    FLimitRemember->setText(p.LoadStr(698));
    FLimitOn->setText(p.LoadStr(699));
    FDefaultSorting->setText(p.LoadStr(612));
    FBOk->setText(p.LoadStr(29));
    FBCancel->setText(p.LoadStr(30));
    // The help button is found by the object name given in the constructor, so the two names must
    // stay equal.
    if (auto *help = Buttons->findChild<QPushButton *>(u"FBHelp"_s)) {
        help->setText(p.LoadStr(654));
        UpdateHelpButton(help);
    }
}

bool TDSession::Execute()
{
    return exec() == QDialog::Accepted;
}

// A spontaneous show event comes from the window system, for example when a minimized window is
// restored. Loading the fields then would throw away what the user has typed, so only a show by
// the program calls FormShow.
void TDSession::showEvent(QShowEvent *event)
{
    TDialogForm_Ext::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

// Loads the session into the fields and brings the dialog to its starting state. The dialog is
// reused, so whatever the last run could have left behind has to be reset here. When IsNew is
// false, the session object must already hold the session to edit.
void TDSession::FormShow()
{
    TSSession &session = *session_;
    if (IsNew) {
        // The session object may still hold the values of an earlier run; assigning a newly made
        // one brings back the defaults.
        const TSSession fresh(&sessions_, nullptr, QString());
        session.Assign(fresh);
        originalName_.clear();
        setWindowTitle(preferences_.LoadStr(204));
    } else {
        // FEditChange needs the name as it was at opening, to let the session keep it although it
        // is already in the list.
        originalName_ = session.Name;
        setWindowTitle(preferences_.LoadStr(842, session.Name));
    }
    // An empty list makes FCharsetDropDown ask the server again; without this, the character sets
    // of the previously edited session's server would be offered.
    FCharset->clear();

    const vx::TSConnection &c = *session.Connection;
    FName->setText(session.Name);
    const QString iconFile = session.GetIconFilename();
    // With no icon file, or with one that yields no icon, the standard session image is shown
    // instead.
    const QIcon icon = !iconFile.isEmpty() && QFileInfo(iconFile).isFile() ? LoadIconFile(iconFile) : QIcon();
    FIcon->setPixmap((icon.isNull() ? SmallImages().Icon(TSSession::StandardImage) : icon).pixmap(16, 16));
    // FormHide touches the icon file only if the user picks a new icon after this point.
    iconChanged_ = false;
    FHost->setText(c.Host);
    FPort->setText(QString::number(c.Port));
    FConnectionType->setCurrentIndex(int(c.LibraryType));
    FLibraryFilename->setText(c.LibraryFilename);
    FPHPTunnelURI->setText(c.PHPTunnelURI);
    FTimeout->setText(QString::number(c.Timeout));
    FCompression->setChecked(c.Compression);
    FCharset->setEditText(c.Charset);
    FUser->setText(c.User);
    FPassword->setText(c.Password);
    FSavePassword->setChecked(c.SavePassword);
    FDatabase->setText(c.Database);
    FAutostart->setText(session.Autostart);
    // DefaultLimit is 0 for no limit, 1 for the remembered one and 2 for a limit that is on;
    // FormHide maps the buttons back to the same numbers.
    FLimitOff->setChecked(session.DefaultLimit == 0);
    FLimitRemember->setChecked(session.DefaultLimit == 1);
    FLimitOn->setChecked(session.DefaultLimit == 2);
    FDefaultSorting->setChecked(session.DefaultSorting);

    // The password fields are only hidden, not emptied, so FormHide still writes back the values
    // loaded above.
    const bool passwords = preferences_.SavePasswords;
    FLPassword->setVisible(passwords);
    FPassword->setVisible(passwords);
    FSavePassword->setVisible(passwords);

    // Called directly because Qt sends the change signals only when a text or index really
    // changes. Reopening the dialog with equal values would otherwise leave the buttons and the
    // visible fields as the last run set them.
    FEditChange();
    FConnectionTypeChange();
    PageControl->setCurrentIndex(0);
    FName->setFocus();
}

// Decides whether OK and the database button are available. OK needs a name, a host and a name no
// other session has, compared without regard to case.
void TDSession::FEditChange()
{
    const QString name = FName->text().trimmed();
    bool enabled = !name.isEmpty() && !FHost->text().trimmed().isEmpty();
    // An existing session may keep its name or change only its case. With sessions "a" and "b",
    // editing "a" allows "A" but not "B"; a new session may use neither.
    if (enabled && !(!IsNew && name.compare(originalName_, Qt::CaseInsensitive) == 0))
        for (int i = 0; i < sessions_.Count(); ++i)
            if (sessions_[i]->Name.compare(name, Qt::CaseInsensitive) == 0)
                enabled = false;
    // An empty address does not disable OK; FormCloseQuery refuses it later and leads the user to
    // the field.
    if (enabled && FConnectionType->currentIndex() == ltPHP) {
        const QString uri = FPHPTunnelURI->text().trimmed();
        enabled = uri.isEmpty() || uri.startsWith(u"http://"_s, Qt::CaseInsensitive) ||
                  uri.startsWith(u"https://"_s, Qt::CaseInsensitive);
    }
    FBOk->setEnabled(enabled);
    // The host alone is enough here, because FBDatabaseClick checks the other connection fields
    // itself.
    FBDatabase->setEnabled(!FHost->text().trimmed().isEmpty());
}

// Shows the library file only for ltDLL and the tunnel address only for ltPHP. The tunnel address
// counts for OK only with ltPHP, so the buttons are evaluated again at the end.
void TDSession::FConnectionTypeChange()
{
    const int type = FConnectionType->currentIndex();
    FLibraryFilename->setVisible(type == ltDLL);
    FLLibraryFilename->setVisible(type == ltDLL);
    FPHPTunnelURI->setVisible(type == ltPHP);
    FLPHPTunnelURI->setVisible(type == ltPHP);
    FEditChange();
}

void TDSession::FPortExit()
{
    // Only an empty port is replaced, by the one stored in the session; other text stays and is
    // judged when it is used.
    if (FPort->text().trimmed().isEmpty())
        FPort->setText(QString::number(session_->Connection->Port));
}

// With the host "db1" and no name, the name becomes "db1". Setting it fires textChanged, so
// FEditChange checks at once whether that name is taken.
void TDSession::TSCommonShow()
{
    if (FName->text().trimmed().isEmpty())
        FName->setText(FHost->text().trimmed());
}

// Watches the port, the icon and the character set field. It does its work before the widget sees
// the event and then passes the event on to the base class, so the widgets keep their normal
// behaviour.
bool TDSession::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FPort && event->type() == QEvent::FocusOut)
        FPortExit();
    else if (watched == FIcon && event->type() == QEvent::MouseButtonRelease)
        FBIconClick();
    else if (watched == FCharset) {
        // Before the list drops down, by mouse or by keyboard.
        bool dropDown = event->type() == QEvent::MouseButtonPress;
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            // F4 and Alt with the up or down arrow are the keys that open the list.
            dropDown = key->key() == Qt::Key_F4 ||
                       ((key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) && (key->modifiers() & Qt::AltModifier));
        }
        if (dropDown)
            FCharsetDropDown();
    }
    return TDialogForm_Ext::eventFilter(watched, event);
}

void TDSession::Refuse(QWidget *field, QWidget *page)
{
    Beep();
    // The page comes first: a widget on a hidden page cannot take the keyboard focus visibly. With
    // no page given, the current one stays.
    if (page)
        PageControl->setCurrentWidget(page);
    field->setFocus();
}

// Checks what a connection needs, before one is attempted. The first field that fails gets the
// focus and ends the check. Port and timeout are only tested for being numbers; the parsed value
// is not used.
bool TDSession::CheckConnectionFields()
{
    int number = 0;
    if (FHost->text().trimmed().isEmpty())
        Refuse(FHost, PageConnection);
    else if (!TryStrToIntGrouped(FPort->text().trimmed(), number))
        Refuse(FPort, PageConnection);
    else if (FConnectionType->currentIndex() == ltDLL && FLibraryFilename->text().trimmed().isEmpty())
        Refuse(FLibraryFilename, PageConnection);
    else if (FConnectionType->currentIndex() == ltPHP && FPHPTunnelURI->text().trimmed().isEmpty())
        Refuse(FPHPTunnelURI, PageConnection);
    else if (!TryStrToIntGrouped(FTimeout->text().trimmed(), number))
        Refuse(FTimeout, PageConnection);
    else
        return true;
    return false;
}

// Opens a connection from what the fields hold now, not from the stored session, so unsaved input
// can be tried. The caller owns the result. Null means that the connection was not made, by
// refusal or by an exception; an exception has then already been reported. CheckConnectionFields
// should run first, since port and timeout are converted here.
std::unique_ptr<TCConnection> TDSession::ConnectTemporary()
{
    auto connection = std::make_unique<TCConnection>(OnDBLogin);
    const int type = FConnectionType->currentIndex();
    // One parameter carries either the library file or the tunnel address, depending on the type;
    // for a direct connection it stays empty.
    const QString library = type == ltDLL   ? FLibraryFilename->text().trimmed()
                            : type == ltPHP ? FPHPTunnelURI->text().trimmed()
                                            : QString();
    try {
        if (connection->ConnectWith(type, library, FHost->text().trimmed(), FUser->text().trimmed(),
                                    FPassword->text(), QString(), quint16(SysStrToInt(FPort->text().trimmed())),
                                    quint16(SysStrToInt(FTimeout->text().trimmed())), FCompression->isChecked(),
                                    false))
            return connection;
    } catch (...) {
        TApplication::HandleException(this, std::current_exception());
    }
    return nullptr;
}

// Lets the user pick databases from the server. The field changes only if the picker is accepted,
// and it gets the focus back whether or not a connection was made.
void TDSession::FBDatabaseClick()
{
    if (!CheckConnectionFields())
        return;
    if (std::unique_ptr<TCConnection> connection = ConnectTemporary()) {
        TDDatabases *picker = DDatabases();
        // The picker only borrows the connection, which is destroyed at the end of this block. Its
        // pointer is therefore cleared on both the normal and the error path.
        picker->Connection = connection.get();
        picker->ODBCConnection = nullptr;
        picker->DatabaseNames = FDatabase->text();
        try {
            if (picker->Execute())
                FDatabase->setText(picker->DatabaseNames);
        } catch (...) {
            picker->Connection = nullptr;
            TApplication::HandleException(this, std::current_exception());
        }
        picker->Connection = nullptr;
    }
    FDatabase->setFocus();
}

// Fills the list when it is first opened after a show. A list with entries is left alone, so
// opening it again does not connect again. If the fields are incomplete or the connection fails,
// the list stays empty and the next opening tries once more.
void TDSession::FCharsetDropDown()
{
    if (FCharset->count() > 0 || !CheckConnectionFields())
        return;
    std::unique_ptr<TCConnection> connection = ConnectTemporary();
    if (!connection)
        return;
    const QString typed = FCharset->currentText();
    try {
        TCCharsets &charsets = *connection->Charsets;
        for (int i = 0; i < charsets.Count(); ++i) {
            const QString name = charsets[i]->Name;
            if (RefusedClientCharset(name))
                continue;
            // Finds the place that keeps the list sorted without regard to case. With "big5" and
            // "latin1" present, "greek" sorts after the first only, so position becomes 1 and it
            // goes between them.
            int position = 0;
            for (int j = 0; j < FCharset->count(); ++j)
                if (FCharset->itemText(j).compare(name, Qt::CaseInsensitive) < 0)
                    position = j + 1;
            FCharset->insertItem(position, name);
        }
    } catch (...) {
        TApplication::HandleException(this, std::current_exception());
    }
    // Filling the list must not replace what was typed.
    FCharset->setEditText(typed);
}

// Picks a new icon and shows it. The session and its icon file stay unchanged for now; the choice
// is only noted, and FormHide carries it out if the dialog is accepted.
void TDSession::FBIconClick()
{
    QFileDialog dialog(this, preferences_.LoadStr(115).remove(u'&'), QDir::currentPath(), u"*.ico"_s);
    dialog.setNameFilter(u"(*.ico)"_s);
    dialog.setDefaultSuffix(u"ico"_s);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        const QString file = dialog.selectedFiles().constFirst();
        const int index = SmallImages().AddFile(file);
        // A negative index means that the image list could not take the file; the icon shown
        // before and any earlier choice then stay.
        if (index < 0) {
            MsgBox(preferences_.LoadStr(523, file), preferences_.LoadStr(45), MB_OK | MB_ICONERROR);
        } else {
            FIcon->setPixmap(SmallImages().Icon(index).pixmap(16, 16));
            iconSource_ = file;
            iconIndex_ = index;
            iconChanged_ = true;
        }
    }
    if (FBOk->isEnabled())
        FBOk->setFocus();
}

// The last check before the fields are written. False keeps the dialog open, with the focus on the
// field to correct.
bool TDSession::FormCloseQuery()
{
    // Pressing Enter inside the port field does not move the focus by itself. Moving it here makes
    // that field lose it, so FPortExit restores an empty port before FormHide reads it.
    FBOk->setFocus();
    if (const QString problem = SessionNameProblem(FName->text().trimmed()); !problem.isEmpty()) {
        MsgBox(problem, preferences_.LoadStr(45), MB_OK | MB_ICONERROR);
        Refuse(FName, PageCommon);
        return false;
    }
    const int type = FConnectionType->currentIndex();
    if (type == ltDLL && FLibraryFilename->text().trimmed().isEmpty()) {
        Refuse(FLibraryFilename, PageConnection);
        return false;
    }
    const QString uri = FPHPTunnelURI->text().trimmed();
    if (type == ltPHP && !uri.startsWith(u"http://"_s) && !uri.startsWith(u"https://"_s)) {
        Refuse(FPHPTunnelURI, PageConnection);
        return false;
    }
    return true;
}

// Writes the fields into the session object, the reverse of FormShow. It runs only after
// FormCloseQuery has agreed, and before the dialog closes, so the values are in place when Execute
// returns true.
void TDSession::FormHide()
{
    TSSession &session = *session_;
    session.Name = FName->text().trimmed();
    if (iconChanged_) {
        const QString target = session.GetIconFilename();
        bool saved = !target.isEmpty() && QDir().mkpath(QFileInfo(target).absolutePath());
        if (saved) {
            // QFile::copy does not overwrite, so an existing icon has to go first.
            QFile::remove(target);
            saved = QFile::copy(iconSource_, target);
        }
        // If the icon could not be stored, the user is told and the session keeps its old image
        // index; the other fields are still written.
        if (saved)
            session.ImageIndex = iconIndex_;
        else
            MsgBox(preferences_.LoadStr(522, target), preferences_.LoadStr(45), MB_OK | MB_ICONERROR);
    }
    vx::TSConnection &c = *session.Connection;
    c.Host = FHost->text().trimmed();
    int number = 0;
    // A text that is not a number leaves the stored port as it was; the timeout below follows the
    // same rule.
    if (TryStrToIntGrouped(FPort->text().trimmed(), number))
        c.Port = number;
    c.LibraryType = TMySQLLibraryType(FConnectionType->currentIndex());
    c.LibraryFilename = FLibraryFilename->text().trimmed();
    c.PHPTunnelURI = FPHPTunnelURI->text().trimmed();
    if (TryStrToIntGrouped(FTimeout->text().trimmed(), number))
        c.Timeout = number;
    c.Compression = FCompression->isChecked();
    c.Charset = FCharset->currentText().trimmed();
    c.User = FUser->text().trimmed();
    // Set before the password, which depends on it: without this option the session's password is
    // emptied.
    c.SavePassword = FSavePassword->isChecked();
    // Blanks belong to a password: it is kept exactly as typed.
    c.Password = c.SavePassword ? FPassword->text() : QString();
    // Databases are stored separated by commas, so "a;b" becomes "a,b".
    c.Database = FDatabase->text().trimmed().replace(u';', u',');
    session.Autostart = FAutostart->text().trimmed();
    session.DefaultLimit = FLimitOff->isChecked() ? 0 : FLimitOn->isChecked() ? 2 : 1;
    session.DefaultSorting = FDefaultSorting->isChecked();
}

// Both accept and reject end here. Returning without calling the base class keeps the dialog open,
// which is how refused input is held back. The state of OK is tested again because accept can be
// called without a click on the button. Cancelling skips the check and the writing.
void TDSession::done(int result)
{
    if (result == QDialog::Accepted) {
        if (!FBOk->isEnabled() || !FormCloseQuery())
            return;
        FormHide();
    }
    TDialogForm_Ext::done(result);
}

// Creates the dialog on first use and returns the same one afterwards. Its parent is the main
// frame, which owns and deletes it; the QPointer then turns null, and a later call would build a
// new dialog. Without program services it throws instead of returning null.
TDSession *DSession()
{
    static QPointer<TDSession> instance;
    if (!instance) {
        TProgramServices *main = ProgramServices();
        if (!main)
            throw EVxError(u"The session editor needs the main window."_s);
        instance = new TDSession(main->Preferences(), main->Sessions(), main->Frame());
        instance->OnDBLogin = [main](TSSession &session, bool firstAttempt) { return main->DBLogin(session, firstAttempt); };
        // Sets the captions and, through CMChangePreferences, creates the session object that
        // FormShow relies on.
        SendMessage(instance, CM_CHANGEPREFERENCES);
    }
    return instance;
}

} // namespace vx
