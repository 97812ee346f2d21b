// The client window's address box, its files from addresses, and the address history: back
// and forward through the addresses visited.

#include "app/WClient.h"

#include "access/Errors.h"
#include "app/CommandLine.h"
#include "app/EditorPane.h"
#include "app/WMain.h"
#include "settings/Messages.h"
#include "settings/Preferences.h"
#include "settings/Session.h"
#include "settings/URI.h"
#include "settings/forms/UIFunctions.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QUrl>

namespace vx {

using namespace Qt::StringLiterals;

void TWClient::FAddressApplyClick()
{
    const QString text = fAddress_->currentText().trimmed();
    const QUrl url(text, QUrl::TolerantMode);
    // As the shell's test: a scheme of its own, so neither a bare word nor a drive letter.
    if (!url.isValid() || url.scheme().size() < 2) {
        fAddress_->setFocus();
        Beep();
        return;
    }
    if (text.startsWith(u"mysql://"_s)) {
        const QString before = GetAddress();
        SetAddress(text);
        const QString after = GetAddress();
        if (after != before) {
            if (const int existing = fAddress_->findText(after, Qt::MatchFixedString | Qt::MatchCaseSensitive);
                existing >= 0)
                fAddress_->removeItem(existing);
            fAddress_->insertItem(0, after);
            fAddress_->setCurrentIndex(0);
        }
    } else if (TWMain *main = MainWindow()) {
        main->OpenPage(url);
    }
    fAddress_->setFocus();
}

void TWClient::OpenAddressFile(const QString &fileURL, bool execute, TAddressOrigin origin)
{
    TWMain *main = MainWindow();
    if (!main)
        return;
    TPPreferences &prefs = main->Preferences();
    QString fileName;
    try {
        fileName = URLToFilename(fileURL);
    } catch (const EConvertError &) {
        // A file URL without a folder names a file of the current one.
        const QUrl url(fileURL, QUrl::TolerantMode);
        if (url.isLocalFile() && url.host().isEmpty() && !url.toLocalFile().isEmpty())
            fileName = QDir::current().absoluteFilePath(url.toLocalFile());
    }
    if (fileName.isEmpty()) {
        MsgBox(prefs.LoadStr(523, fileURL), prefs.LoadStr(45), MB_OK | MB_ICONERROR);
        return;
    }
    bool run = execute && QFileInfo(fileName).isFile();
    if (run && origin == TAddressOrigin::Outside) {
        // A link or another program may name any file: its statements run only when the user
        // agrees, knowing where.
        const TSConnection *settings = Session() ? Session()->Connection.get() : nullptr;
        QString host = settings ? settings->Host : QString();
        if (settings && settings->Port != 3306)
            host += u':' + QString::number(settings->Port);
        const QString database = SelectedDatabase();
        const QString question =
            tr("An address from outside the program asks to run a SQL file.\n\nHost: %1\nUser: %2\n"
               "Database: %3\nFile: %4\n\nRun its statements now? No opens the file without running it.")
                .arg(Printable(host), Printable(settings ? settings->User : QString()),
                     database.isEmpty() ? u"-"_s : Printable(database), Printable(fileName));
        run = MsgBox(question, prefs.LoadStr(101), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
    }
    if (!editor_->OpenSQLFile(fileName) || !run)
        return;
    editor_->aDRunExecute();
    // Queued: the program ends once this window's own work has returned.
    QMetaObject::invokeMethod(main, &QWidget::close, Qt::QueuedConnection);
}

void TWClient::HistoryStep(int steps)
{
    const int index = addressHistoryIndex_ + steps;
    if (steps == 0 || index < 0 || index >= addressHistory_.size())
        return;
    addressHistoryIndex_ = index;
    // The visit is no new entry: the entries ahead stay for the way back.
    movingInHistory_ = true;
    try {
        SetAddress(addressHistory_[index]);
    } catch (...) {
        movingInHistory_ = false;
        throw;
    }
    movingInHistory_ = false;
    AddressChanged(this);
}

void TWClient::OpenInNewWindow(const QString &database, const QString &table, const QString &fileName)
{
    TSSession *session = Session();
    TWMain *main = MainWindow();
    if (!session || !session->Connection || !main)
        return;
    if (QMdiSubWindow *frame = SubWindow(); frame && frame->isMaximized())
        frame->showNormal();
    TUURI address;
    address.Scheme = u"mysql"_s;
    address.Host = session->Connection->Host;
    if (session->Connection->Port != 3306)
        address.Port = quint16(session->Connection->Port);
    // The user picks the session; its password stays with it.
    address.Username = session->Connection->User;
    if (!fileName.isEmpty()) {
        address.SetView(u"editor"_s);
        address.SetDatabase(database);
        address.SetParam(u"file"_s, FilenameToURL(QFileInfo(fileName).absoluteFilePath()));
    } else {
        static const char *const views[] = {"objects", "browser", "editor"};
        address.SetView(QString::fromLatin1(views[qMin<int>(GetView(), 2)]));
        address.SetDatabase(database);
        address.SetTable(table);
    }
    PostMessage(main, CM_OPENADDRESS, address.GetAddress());
}

} // namespace vx
