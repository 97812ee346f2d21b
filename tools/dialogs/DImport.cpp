#include "tools/dialogs/DImport.h"

#include "access/CodePage.h"
#include "model/Connection.h"
#include "settings/Preferences.h"
#include "settings/forms/Dialogs_Ext.h"
#include "settings/forms/UIFunctions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vx {

using namespace Qt::StringLiterals;

TDImport::TDImport(TPPreferences &preferences, QWidget *parent)
    : TDialogForm_Ext(parent), preferences_(preferences)
{
    setObjectName(u"DImport"_s);
}

TDImport::~TDImport() = default;

void TDImport::CMChangePreferences()
{
    setWindowTitle(preferences_.LoadStr(371).remove(u'&'));
}

void TDImport::CheckAvailable() const
{
    if (ImportType != itSQL || (!OnLoadStream && !Text))
        throw EVxError(u"This kind of import is not available yet."_s);
}

bool TDImport::Execute()
{
    CheckAvailable();
    CodePage = Connection && Connection->CodePage() != CP_ACP ? Connection->CodePage() : CP_UTF8;

    TOpenDialog_Ext dialog(this);
    dialog.Title = preferences_.LoadStr(581).remove(u'&');
    dialog.InitialDir = Path;
    dialog.Filter = GetFileTypeDescription(u"sql"_s, &preferences_) + u" (*.sql)|*.sql|"_s
                    + GetFileTypeDescription(u"*"_s, &preferences_) + u" (*.*)|*.*"_s;
    dialog.DefaultExt = u"sql"_s;
    dialog.SetEncodings(EncodingDescriptions());
    dialog.Encoding = CodePageToEncoding(CodePage);
    dialog.EncodingLabel = preferences_.LoadStr(682) + u':';
    if (!(OnOpenDialog ? OnOpenDialog(dialog) : dialog.Execute()))
        return false;
    if (!dialog.Encoding.isEmpty())
        if (const unsigned chosen = EncodingToCodePage(dialog.Encoding))
            CodePage = chosen;
    Filename = dialog.FileName;
    return ReadFile();
}

bool TDImport::ExecuteFile(const QString &fileName)
{
    CheckAvailable();
    if (CodePage == 0)
        CodePage = Connection && Connection->CodePage() != CP_ACP ? Connection->CodePage() : CP_UTF8;
    Filename = fileName;
    return ReadFile();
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
    Path = QFileInfo(Filename).absolutePath() + QDir::separator();
    return true;
}

} // namespace vx
