// The main window's export of the preferences and sessions to a settings file, and their import
// from one.

#include "app/mainwindow/WMain.h"

#include "access/Errors.h"
#include "app/base/Application.h"
#include "app/mainwindow/WaitCursor.h"
#include "settings/IniFile.h"
#include "settings/Preferences.h"
#include "settings/Sessions.h"
#include "settings/forms/Dialogs_Ext.h"
#include "settings/forms/UIFunctions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace vx {

using namespace Qt::StringLiterals;

QString TWMain::SettingsFileName() const
{
    // Cuts the program's name at its last dot: "tool.1.exe" gives "tool.1.ini".
    return QFileInfo(preferences_->ProgramFile()).completeBaseName() + u".ini"_s;
}

// The name comes from the hook if one is set, else from the dialog. An empty name means the user
// cancelled, and nothing is written.
void TWMain::SaveSettings()
{
    QString fileName;
    if (ChooseSettingsFile) {
        // True asks for a name to save to; LoadSettings passes false to the same hook.
        fileName = ChooseSettingsFile(true);
    } else {
        TSaveDialog_Ext dialog(this);
        dialog.Title = preferences_->LoadStr(185);
        dialog.InitialDir = QDir::currentPath();
        dialog.Filter = GetFileTypeDescription(u"ini"_s, preferences_.get()) + u" (*.ini)|*.ini"_s;
        dialog.DefaultExt = u"ini"_s;
        dialog.FileName = SettingsFileName();
        if (dialog.Execute())
            fileName = dialog.FileName;
    }
    if (!fileName.isEmpty())
        ExportSettings(fileName);
}

void TWMain::ExportSettings(const QString &fileName)
{
    TWaitCursor wait;
    // The old file stays whole until the new one is complete (written beside it, then renamed).
    IniFile file(fileName);
    // Sections already in the file would otherwise survive beside the new ones and come back with
    // the next import.
    for (const QString &section : file.ReadSections())
        file.EraseSection(section);
    // ImportSettings looks for this mark and turns away a file that has neither it nor the old
    // export section.
    file.WriteString(u"Global"_s, u"Type"_s, u"Options"_s);
    preferences_->ExportToIni(file);
    sessions_->ExportToIni(file);
    // Exports may hold passwords: owner only, also for a file that was there before.
    if (file.FileExisted())
        QFile::setPermissions(fileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!file.Save())
        throw EVxError(file.ErrorString());
}

// Does nothing while a session window is open, and does not even ask for a file.
void TWMain::LoadSettings()
{
    if (!mdiArea_->subWindowList().isEmpty())
        return;
    QString fileName;
    if (ChooseSettingsFile) {
        fileName = ChooseSettingsFile(false);
    } else {
        TOpenDialog_Ext dialog(this);
        // The text is also used as a menu label, so the ampersand that marks its shortcut key is
        // taken out for the title.
        dialog.Title = preferences_->LoadStr(115).remove(u'&');
        dialog.InitialDir = QDir::currentPath();
        // Label and pattern alternate between the bars, so this makes two choices: ini files
        // first, then reg files.
        dialog.Filter = GetFileTypeDescription(u"ini"_s, preferences_.get()) + u" (*.ini)|*.ini|"_s +
                        GetFileTypeDescription(u"reg"_s, preferences_.get()) + u" (*.reg)|*.reg"_s;
        dialog.DefaultExt = u"ini"_s;
        dialog.FileName = SettingsFileName();
        if (dialog.Execute())
            fileName = dialog.FileName;
    }
    if (!fileName.isEmpty())
        ImportSettings(fileName);
}

void TWMain::ImportSettings(const QString &fileName)
{
    // Tested again because this method can be called with a file name directly, without passing
    // LoadSettings.
    if (!mdiArea_->subWindowList().isEmpty())
        return;
    IniFile file(fileName);
    // Either mark is enough. A file without the Type key falls back to the default, which does not
    // match, so it needs the old section to be accepted.
    if (file.ReadString(u"Global"_s, u"Type"_s, {}) != u"Options"_s &&
        !file.SectionExists(TPPreferences::OldExportSection.toString())) {
        MsgBox(preferences_->LoadStr(451, fileName), preferences_->LoadStr(45), MB_OK | MB_ICONERROR);
        return;
    }
    // Set after the check, so that the error box above appears with the normal cursor.
    TWaitCursor wait;
    // Lets pending events, such as repainting where the file dialog stood, run before the import
    // holds up the thread.
    QCoreApplication::processEvents();
    preferences_->ImportFromIni(file);
    sessions_->ImportFromIni(file);
    // Comes last, so that whoever is told reads preferences and sessions that are both already
    // imported.
    BroadcastChangePreferences(this);
}

} // namespace vx
