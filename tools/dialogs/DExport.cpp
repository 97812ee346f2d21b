#include "tools/dialogs/DExport.h"

#include "access/CodePage.h"
#include "model/Connection.h"
#include "settings/Preferences.h"
#include "settings/forms/Dialogs_Ext.h"
#include "settings/forms/UIFunctions.h"

#include <QFileInfo>
#include <QSaveFile>

namespace vx {

using namespace Qt::StringLiterals;

TDExport::TDExport(TPPreferences &preferences, QWidget *parent)
    : TDialogForm_Ext(parent), preferences_(preferences)
{
    setObjectName(u"DExport"_s);
}

TDExport::~TDExport() = default;

void TDExport::CMChangePreferences()
{
    setWindowTitle(preferences_.LoadStr(210));
}

void TDExport::CheckAvailable() const
{
    if (ExportType != etSQL || !SQLText)
        throw EVxError(u"This kind of export is not available yet."_s);
}

bool TDExport::Execute()
{
    CheckAvailable();
    CodePage = Connection && Connection->CodePage() != CP_ACP ? Connection->CodePage() : CP_UTF8;

    TSaveDialog_Ext dialog(this);
    dialog.Title = preferences_.LoadStr(185);
    const QFileInfo defaultFile(DefaultFilename);
    if (!DefaultFilename.isEmpty())
        dialog.InitialDir = defaultFile.path();
    dialog.Filter = GetFileTypeDescription(u"sql"_s, &preferences_) + u" (*.sql)|*.sql|"_s
                    + GetFileTypeDescription(u"*"_s, &preferences_) + u" (*.*)|*.*"_s;
    dialog.DefaultExt = u"sql"_s;
    dialog.SetEncodings(EncodingDescriptions());
    dialog.Encoding = CodePageToEncoding(CodePage);
    dialog.EncodingLabel = preferences_.LoadStr(682) + u':';
    dialog.FileName = defaultFile.fileName();
    if (!(OnSaveDialog ? OnSaveDialog(dialog) : dialog.Execute()))
        return false;
    Filename = dialog.FileName;
    if (!dialog.Encoding.isEmpty())
        if (const unsigned chosen = EncodingToCodePage(dialog.Encoding))
            CodePage = chosen;
    return RunExport();
}

bool TDExport::ExecuteFile(const QString &fileName)
{
    CheckAvailable();
    Filename = fileName;
    return RunExport();
}

bool TDExport::RunExport()
{
    // Converted first: a character the code page lacks leaves the old file as it was.
    const QByteArray bytes = CodePage::Encode(*SQLText, CodePage);
    // Written beside the target and renamed over it once complete.
    QSaveFile file(Filename);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        MsgBox(preferences_.LoadStr(522, Filename), preferences_.LoadStr(45), MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

} // namespace vx
