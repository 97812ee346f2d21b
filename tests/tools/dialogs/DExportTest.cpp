/*
 * Checks that the export dialog writes its SQL text in the wanted code page, leaves an existing
 * file alone until the new one is complete, and reports a failure just once. The writing tests set
 * the text and code page on a fresh dialog, then call ExecuteFile with a path or Execute, which
 * first asks OnSaveDialog for one, and compare the raw bytes on disk. Hooks answer the message
 * boxes and the save dialog, so no test waits for a user. The last test covers how the dialog is
 * found through the registry.
 */
#include "tools/dialogs/DExport.h"

#include "access/CodePage.h"
#include "app/base/DialogRegistry.h"
#include "settings/forms/Dialogs_Ext.h"
#include "tests/support/HookGuards.h"
#include "tests/support/PreferencesFixture.h"
#include "tools/dialogs/ToolDialogs.h"

#include <QDir>
#include <QFile>

#include <memory>

namespace {

using namespace vx;
using namespace vx::test;
using namespace Qt::StringLiterals;

class DExportTest : public PreferencesFixture {
protected:
    void SetUp() override
    {
        PreferencesFixture::SetUp();
        // The preferences come first because the dialog is built on them.
        prefs_ = std::make_unique<TPPreferences>(setup_);
        dialog_ = std::make_unique<TDExport>(*prefs_);
        // Only "out" is created. The folders "start" and "no/such/folder" used further down do not
        // exist.
        ASSERT_TRUE(QDir().mkpath(Temp(u"out"_s)));
    }

    // The marker text keeps a file that cannot be opened apart from one that is empty.
    static QByteArray Read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Whatever lies in the output folder: no temporary file may stay behind.
    QStringList OutFiles() const { return QDir(Temp(u"out"_s)).entryList(QDir::Files | QDir::Hidden); }

    // Declared before the dialog so that it is destroyed after it.
    std::unique_ptr<TPPreferences> prefs_;
    std::unique_ptr<TDExport> dialog_;
};

TEST_F(DExportTest, ExecuteFileWritesTheTextInTheCodePage)
{
    struct Case {
        unsigned codePage;
        QString text;
        QByteArray bytes;
    };
    // In 1251 each Cyrillic letter is one byte, while UTF-8 needs two for ü and three for the
    // check mark. The e after ß is spelled \x65 because a plain e would be read as a further digit
    // of the hex escape before it. CP_ACP is expected to give UTF-8 here.
    const Case cases[] = {
        {1251, u"SELECT 'Привет';\r\n"_s, "SELECT '\xCF\xF0\xE8\xE2\xE5\xF2';\r\n"},
        {1252, u"-- café"_s, "-- caf\xE9"},
        {CP_UTF8, u"SELECT 'Grüße ✓';"_s, "SELECT 'Gr\xC3\xBC\xC3\x9F\x65 \xE2\x9C\x93';"},
        {CP_ACP, u"ü"_s, "\xC3\xBC"},
    };
    // All cases write to the same path, so each one after the first also replaces the file before
    // it.
    const QString file = Temp(u"out/log.sql"_s);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.codePage);
        dialog_->SQLText = c.text;
        dialog_->CodePage = c.codePage;
        ASSERT_TRUE(dialog_->ExecuteFile(file));
        EXPECT_EQ(dialog_->Filename, file);
        EXPECT_EQ(Read(file), c.bytes);
    }
    EXPECT_EQ(OutFiles(), QStringList{u"log.sql"_s});
}

TEST_F(DExportTest, AnUnconvertibleCharacterRaisesAndLeavesTheOldFile)
{
    const QString existing = WriteFile(Temp(u"out/old.sql"_s), "old content");
    dialog_->SQLText = u"SELECT 'Привет';"_s;
    // Code page 1252 has no Cyrillic letters, so the conversion has to fail before the target is
    // touched.
    dialog_->CodePage = 1252;
    int boxes = 0;
    MsgBoxHookGuard guard([&](const QString &, const QString &, int) { return ++boxes, IDOK; });
    EXPECT_THROW(dialog_->ExecuteFile(existing), ECodePageError);
    EXPECT_EQ(Read(existing), "old content");
    // The same failure with a new name must not leave an empty file behind.
    EXPECT_THROW(dialog_->ExecuteFile(Temp(u"out/new.sql"_s)), ECodePageError);
    EXPECT_EQ(OutFiles(), QStringList{u"old.sql"_s});
    EXPECT_EQ(boxes, 0) << "the caller shows the error, once";
}

TEST_F(DExportTest, AnExistingFileIsReplacedWhole)
{
    // Longer than the new text on purpose: writing over it without cutting it off would leave the
    // old tail behind "short".
    const QString existing = WriteFile(Temp(u"out/q.sql"_s), "a much longer old content\n");
    dialog_->SQLText = u"short"_s;
    dialog_->CodePage = CP_UTF8;
    ASSERT_TRUE(dialog_->ExecuteFile(existing));
    EXPECT_EQ(Read(existing), "short");
    EXPECT_EQ(OutFiles(), QStringList{u"q.sql"_s});
}

TEST_F(DExportTest, AFileThatCannotBeCreatedIsReportedOnce)
{
    std::vector<std::tuple<QString, QString, int>> boxes;
    MsgBoxHookGuard guard([&](const QString &text, const QString &caption, int style) {
        boxes.emplace_back(text, caption, style);
        return IDOK;
    });
    // A file error is shown by the dialog itself and returned as false, whereas a conversion error
    // is thrown to the caller.
    const QString file = Temp(u"no/such/folder/q.sql"_s);
    dialog_->SQLText = u"SELECT 1;"_s;
    EXPECT_FALSE(dialog_->ExecuteFile(file));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(std::get<0>(boxes[0]), prefs_->LoadStr(522, file));
    EXPECT_EQ(std::get<1>(boxes[0]), prefs_->LoadStr(45));
    EXPECT_EQ(std::get<2>(boxes[0]), MB_OK | MB_ICONERROR);
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(DExportTest, TheSaveDialogProposesTheDefaultAndItsChoicesWin)
{
    const QString chosen = Temp(u"out/chosen.sql"_s);
    dialog_->SQLText = u"SELECT 'Ж';"_s;
    // The path is split for the save dialog: the folder becomes InitialDir and the rest FileName.
    dialog_->DefaultFilename = Temp(u"start/query.sql"_s);
    dialog_->CodePage = 1252; // Execute takes the connection's instead: UTF-8 without one
    dialog_->OnSaveDialog = [&](TSaveDialog_Ext &dialog) {
        EXPECT_EQ(dialog.Title, prefs_->LoadStr(185));
        EXPECT_EQ(dialog.InitialDir, Temp(u"start"_s));
        EXPECT_EQ(dialog.FileName, u"query.sql"_s);
        EXPECT_EQ(dialog.DefaultExt, u"sql"_s);
        EXPECT_TRUE(dialog.Filter.contains(u" (*.sql)|*.sql|"_s)) << dialog.Filter.toStdString();
        EXPECT_TRUE(dialog.Filter.endsWith(u" (*.*)|*.*"_s)) << dialog.Filter.toStdString();
        EXPECT_EQ(dialog.Encodings(), EncodingDescriptions());
        EXPECT_EQ(dialog.Encoding, CodePageToEncoding(CP_UTF8));
        EXPECT_EQ(dialog.EncodingLabel, prefs_->LoadStr(682) + u':');
        dialog.FileName = chosen;
        // The encoding picked here overrides the proposed UTF-8. In 1251 the letter Ж is the
        // single byte C6, which the file must then contain.
        dialog.Encoding = CodePageToEncoding(1251);
        return true;
    };
    ASSERT_TRUE(dialog_->Execute());
    EXPECT_EQ(dialog_->Filename, chosen);
    EXPECT_EQ(dialog_->CodePage, 1251u);
    EXPECT_EQ(Read(chosen), "SELECT '\xC6';");

    // A folder alone proposes no name; a cancel writes nothing and keeps the last file.
    dialog_->DefaultFilename = Temp(u"start/"_s);
    // The handler enters a name and then cancels, so the test also shows that a name from a
    // cancelled dialog is not taken over.
    dialog_->OnSaveDialog = [&](TSaveDialog_Ext &dialog) {
        EXPECT_EQ(dialog.InitialDir, Temp(u"start"_s));
        EXPECT_EQ(dialog.FileName, QString());
        dialog.FileName = Temp(u"out/other.sql"_s);
        return false;
    };
    EXPECT_FALSE(dialog_->Execute());
    EXPECT_EQ(dialog_->Filename, chosen);
    EXPECT_EQ(OutFiles(), QStringList{u"chosen.sql"_s});
}

TEST_F(DExportTest, NothingToWriteAsksForNoFile)
{
    dialog_->OnSaveDialog = [](TSaveDialog_Ext &) {
        ADD_FAILURE() << "no file is asked for";
        return false;
    };
    // Resetting the text means there is none at all. Both Execute and ExecuteFile then return
    // false for the three export types, before any file is asked for or created.
    dialog_->SQLText.reset();
    for (int type : {TExportDialog::etSQL, TExportDialog::etCSV, TExportDialog::etExcel}) {
        dialog_->ExportType = type;
        EXPECT_FALSE(dialog_->Execute());
        EXPECT_FALSE(dialog_->ExecuteFile(Temp(u"out/x.sql"_s)));
    }
    EXPECT_TRUE(OutFiles().isEmpty());
}

TEST_F(DExportTest, TheWindowsFindTheRegisteredDialogThroughItsInterface)
{
    RegisterToolDialogs();
    EXPECT_TRUE(DialogRegistered(u"DExport"_s));
    EXPECT_EQ(ExportDialog(), nullptr) << "without a main window there is none to own it";

    // Replaces the registered factory with one that needs no main window, so that a dialog can be
    // created here.
    RegisterDialog(u"DExport"_s, [this] { return new TDExport(*prefs_); });
    TExportDialog *found = ExportDialog();
    ASSERT_NE(found, nullptr);
    EXPECT_NE(dynamic_cast<TDExport *>(found), nullptr);
    EXPECT_EQ(ExportDialog(), found) << "one instance";
    // The interface pointer can be cast across to QWidget because the object behind it is a
    // TDExport, which is both.
    EXPECT_EQ(dynamic_cast<QWidget *>(found)->objectName(), u"DExport"_s);
    // The factory captures this test object and must not stay registered once the test is over.
    UnregisterDialog(u"DExport"_s);
    EXPECT_EQ(ExportDialog(), nullptr);
}

} // namespace
