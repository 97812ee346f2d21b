/*
 * Lets the user pick names from a list: the databases of a connection, or the ODBC data sources
 * when DatabaseMode() is false. Each showing runs FormShow, which restores the bounds, fills the
 * list and selects the names in DatabaseNames; on OK done writes the selection back there. With an
 * ODBCConnection given, OK first has to open the chosen source through OpenDataSource, which asks
 * OnLogin for user and password, and the dialog stays open until that works or the user cancels.
 * The two modes keep their bounds in separate preference sections.
 */
#include "app/dialogs/DDatabases.h"

#include "app/dialogs/DDBLogin.h"

#include "app/base/ProgramServices.h"
#include "access/Errors.h"
#include "access/odbc/ODBCSource.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Databases.h"
#include "settings/Preferences.h"
#include "settings/forms/ImageList.h"
#include "settings/forms/UIFunctions.h"

#include <QMainWindow>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace vx {

using namespace Qt::StringLiterals;

TDDatabases::TDDatabases(TPPreferences &preferences, QWidget *parent)
    : TDialogForm_Ext(parent), preferences_(preferences)
{
    setObjectName(u"DDatabases"_s);
    group_ = new QGroupBox(this);
    FDatabases = new QListView(group_);
    FDatabases->setObjectName(u"FDatabases"_s);
    FDatabases->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FDatabases->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Items = new QStandardItemModel(this);
    FDatabases->setModel(Items);
    auto *groupLayout = new QVBoxLayout(group_);
    groupLayout->addWidget(FDatabases);
    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group_);
    layout->addWidget(Buttons);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // accept leads to done, so a double click goes through the same steps as OK.
    connect(FDatabases, &QListView::doubleClicked, this, &QDialog::accept);
    resize(260, 300);
    designSize_ = size();
    setMinimumSize(designSize_);
}

TDDatabases::~TDDatabases() = default;

void TDDatabases::CMChangePreferences()
{
    setWindowTitle(preferences_.LoadStr(264));
    group_->setTitle(preferences_.LoadStr(265) + u':');
    setWindowIcon(SmallImages().Icon(23));
    Buttons->button(QDialogButtonBox::Ok)->setText(preferences_.LoadStr(29));
    Buttons->button(QDialogButtonBox::Cancel)->setText(preferences_.LoadStr(30));
}

bool TDDatabases::Execute()
{
    return exec() == QDialog::Accepted;
}

void TDDatabases::showEvent(QShowEvent *event)
{
    TDialogForm_Ext::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TDDatabases::FormShow()
{
    int left = -1, top = -1, width = -1, height = -1;
    if (DatabaseMode()) {
        const TPDatabases &section = *preferences_.Databases;
        left = section.Left, top = section.Top, width = section.Width, height = section.Height;
    } else {
        const TPODBC &section = *preferences_.ODBC;
        left = section.Left, top = section.Top, width = section.Width, height = section.Height;
    }
    // Position and size are taken separately: a negative left or top leaves the window where it
    // is, and a stored size smaller than the present one in either direction is ignored.
    if (left >= 0 && top >= 0)
        move(left, top);
    if (width >= this->width() && height >= this->height())
        resize(width, height);

    Items->clear();
    const QIcon icon = SmallImages().Icon(24);
    QStringList names;
    if (DatabaseMode()) {
        TCDatabases &databases = *Connection->Databases;
        for (int i = 0; i < databases.Count(); ++i)
            names.append(databases[i]->Name.trimmed());
    } else {
        names = TODBCSource::DataSources();
    }
    for (const QString &name : std::as_const(names))
        Items->appendRow(new QStandardItem(icon, name));

    QStringList wanted;
    // "sales, ,Test" gives sales and Test. The comparison below ignores case, and a name that is
    // not in the list is passed over, so it is gone from DatabaseNames after OK.
    for (const QString &name : DatabaseNames.split(u','))
        if (!name.trimmed().isEmpty())
            wanted.append(name.trimmed());
    QItemSelectionModel *selection = FDatabases->selectionModel();
    selection->clearSelection();
    QModelIndex focus;
    for (int row = 0; row < Items->rowCount(); ++row) {
        const QModelIndex index = Items->index(row, 0);
        if (wanted.contains(index.data().toString(), Qt::CaseInsensitive)) {
            selection->select(index, QItemSelectionModel::Select);
            if (!focus.isValid())
                focus = index;
        }
    }
    if (!focus.isValid() && Items->rowCount() > 0)
        focus = Items->index(0, 0);
    // NoUpdate moves only the focus. A selecting command would replace the selection just made, or
    // select the first row when no name matched.
    if (focus.isValid())
        selection->setCurrentIndex(focus, QItemSelectionModel::NoUpdate);
    FDatabases->setFocus();
}

bool TDDatabases::OpenDataSource()
{
    // Several rows can be selected, but only one source is opened: the first in the list the
    // selection model returns.
    const QModelIndexList chosen = FDatabases->selectionModel()->selectedRows();
    if (chosen.isEmpty()) {
        Beep();
        return false;
    }
    QString user, password;
    // A cancelled login returns false, which keeps the picker open. Without OnLogin the source is
    // opened by its DSN alone.
    if (OnLogin && !OnLogin(user, password))
        return false;
    QStringList params{u"DSN="_s + chosen.first().data().toString()};
    if (OnLogin)
        params << u"UID="_s + user << u"PWD="_s + password;
    QString text = TODBCSource::ConnectionString(params);
    try {
        ODBCConnection->Open(text);
    } catch (const EDatabaseError &error) {
        Beep();
        MsgBox(error.Message(), preferences_.LoadStr(45), MB_OK | MB_ICONERROR);
    }
    // The password is not kept.
    text.fill(u'\0');
    params.clear();
    // A failed Open was reported above and is not passed on; the connection's own state tells done
    // whether it may close.
    return ODBCConnection->Connected();
}

void TDDatabases::done(int result)
{
    // Returning before the inherited done keeps the dialog open, with the list and its selection
    // as they are.
    if (result == QDialog::Accepted && !DatabaseMode() && ODBCConnection && !OpenDataSource())
        return;
    if (result == QDialog::Accepted) {
        QStringList names;
        // Walking the rows gives the names in list order, whatever order they were selected in.
        for (int row = 0; row < Items->rowCount(); ++row)
            if (FDatabases->selectionModel()->isRowSelected(row, {}))
                names.append(Items->index(row, 0).data().toString());
        DatabaseNames = names.join(u',');
    }
    // Cancel stores the bounds too; an OK refused above does not.
    StoreBounds();
    TDialogForm_Ext::done(result);
}

void TDDatabases::StoreBounds()
{
    const QRect bounds = geometry();
    if (DatabaseMode()) {
        TPDatabases &section = *preferences_.Databases;
        section.Left = bounds.left(), section.Top = bounds.top();
        section.Width = bounds.width(), section.Height = bounds.height();
    } else {
        TPODBC &section = *preferences_.ODBC;
        section.Left = bounds.left(), section.Top = bounds.top();
        section.Width = bounds.width(), section.Height = bounds.height();
    }
}

TDDatabases *DDatabases()
{
    static QPointer<TDDatabases> instance;
    if (!instance) {
        TProgramServices *main = ProgramServices();
        if (!main)
            throw EVxError(u"The database picker needs the main window."_s);
        instance = new TDDatabases(main->Preferences(), main->Frame());
        // An ODBC source asks user and password in the login dialog without a session.
        instance->OnLogin = [](QString &user, QString &password) {
            TDDBLogin *login = DDBLogin();
            // The login dialog is shared and may still hold a session from an earlier use; its
            // done would then write this password into that session.
            login->Session = nullptr;
            if (!login->Execute())
                return false;
            user = login->UserName;
            password = login->Password;
            return true;
        };
        SendMessage(instance, CM_CHANGEPREFERENCES);
    }
    return instance;
}

} // namespace vx
