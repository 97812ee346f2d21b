/*
 * Drives a session list through its public calls and checks what reaches the disk: the registry
 * file, each session's folder with its XML files, the summary file and INI exports. The fixture
 * keeps preferences and list as a pair; a test fills the list, saves, and often closes and reopens
 * the pair to read the files and not memory. Sessions start as unlisted drafts, of which the list
 * stores a copy. Stored passwords depend on a secret in the configuration folder, so switching
 * folders plays another user. Refusals show as false or null results, many with an entry in the
 * list's problems.
 */
#include "settings/Sessions.h"

#include "access/Errors.h"
#include "settings/PasswordCipher.h"
#include "settings/Preferences.h"
#include "settings/XMLNodeByPath.h"
#include "tests/support/PreferencesFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

#include <sys/stat.h>

namespace {

using namespace vx;
using namespace vx::test;
using namespace Qt::StringLiterals;

// A test calls Open itself, so it can first prepare files, switch the configuration folder or
// change setup_.
class SessionsTest : public PreferencesFixture {
protected:
    // Closes while the temporary folder still exists, because a closing list writes its sessions'
    // documents there.
    void TearDown() override { Close(); }

    // The registry file and the per-user secret of the stored passwords live here.
    void UseConfigFolder(const QString &name)
    {
        // The variable and the registry path have to change together: one decides where the secret
        // is found, the other which registry file is used. Both take effect at the next Open.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.filePath(name)));
        setup_.registryFile = dir_.filePath(name + u"/Orvanta/Vellomarix/registry.json"_s);
    }

    void Open()
    {
        // The list keeps working with these preferences, so they are built first.
        prefs_ = std::make_unique<TPPreferences>(setup_);
        list_ = std::make_unique<TSSessions>(*prefs_, prefs_->UserPath);
    }
    // Every handle on the registry goes, so the next Open reads what reached the file.
    void Close()
    {
        // The list goes first because it refers to the preferences. Pointers to its sessions are
        // dead from here on, so tests look sessions up again after reopening.
        list_.reset();
        prefs_.reset();
    }
    void Reopen()
    {
        Close();
        Open();
    }

    QString SessionsFolder() const { return UserData() + u"Sessions/"_s; }

    // Stores a copy of a draft and returns the list's own session, or null when the list refuses
    // the name. Changes meant to be saved go to the returned session; the draft ends here.
    TSSession *Add(const QString &name, const QString &host = u"db"_s, const QString &user = u"root"_s)
    {
        TSSession draft(list_.get(), nullptr, QString());
        draft.Name = name;
        draft.Connection->Host = host;
        draft.Connection->User = user;
        return list_->AddSession(draft);
    }

    static QByteArray ReadFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A file that does not parse is recorded as a failure but the document is still returned;
    // lookups in it then give null elements.
    static QDomDocument ReadXml(const QString &path)
    {
        QDomDocument doc;
        EXPECT_TRUE(doc.setContent(ReadFile(path))) << path.toStdString();
        return doc;
    }

    // Declared before list_ and so destroyed after it, which keeps the order that Close follows.
    std::unique_ptr<TPPreferences> prefs_;
    std::unique_ptr<TSSessions> list_;
};

// ---------------------------------------------------------------------------------------------
// Storing and loading

TEST_F(SessionsTest, ValuesSurviveAFreshList)
{
    Open();
    // Opening the list is enough to create the folder; no session has to exist.
    EXPECT_TRUE(QFileInfo(SessionsFolder()).isDir());
    {
        TSSession draft(list_.get(), nullptr, QString());
        draft.Name = u"Shop – live"_s;
        draft.Path = u"/srv/sql/"_s;
        draft.LastLogin = 45123.75;
        draft.DefaultLimit = 2;
        draft.DefaultSorting = false;
        draft.IconFetched = true;
        draft.Autostart = u"SET NAMES utf8mb4;\nSET sql_mode='';"_s;
        TSConnection &c = *draft.Connection;
        c.Host = u"db.example"_s, c.Database = u"shop,stock"_s, c.Charset = u"utf8mb4"_s;
        // Both the text and its flag are needed: the password is stored only while SavePassword is
        // set.
        c.User = u"Jörg"_s, c.Password = u"pä$$ wörd"_s, c.SavePassword = true;
        c.Port = 3307, c.Timeout = 12, c.LibraryType = ltPHP, c.LibraryFilename = u"libother.so"_s;
        c.PHPTunnelURI = u"https://example/tunnel.php"_s, c.Compression = false, c.SSL = true;
        TSWindow &w = *draft.Window;
        w.AddressBarVisible = w.BookmarksVisible = w.FilesVisible = w.LogVisible = w.SQLHistoryVisible = true;
        w.NavigatorVisible = false;
        // Sets one cell each in two distant rows, so mixed up rows and columns would show. A cell
        // that was not set is expected to read -1 after the reload.
        w.ContentWidths[7][0] = 120;
        w.ContentWidths[2][9] = 33;
        w.DataHeight = 11, w.BlobHeight = 12, w.LogHeight = 13, w.FoldersHeight = 14, w.NavigatorWidth = 15;
        w.Height = 300, w.Left = 40, w.Top = 50, w.Width = 600;
        w.ListViewStyle = vsIcon, w.FilesFilter = u"*.txt"_s, w.ToolBarRefresh = 0;
        w.SetAddress(u"mysql://db.example:3307/browser/shop/items/?offset=100"_s);
        ASSERT_NE(list_->AddSession(draft), nullptr);
    }
    // The draft is gone, so the recent lists are filled on the copy that the list owns.
    TSSession *added = list_->SessionByName(u"Shop – live"_s);
    ASSERT_NE(added, nullptr);
    added->Window->AddressMRU->Add(u"mysql://db.example:3307/objects/"_s);
    added->Window->FilenameMRU->Add(u"/home/u/a.sql"_s);
    // The default session is remembered by name and resolved to a session on request.
    list_->Default = u"Shop – live"_s;
    list_->SelectOrder = 2, list_->Width = 640, list_->Height = 480;
    ASSERT_TRUE(list_->SaveToRegistry());

    Reopen();
    EXPECT_TRUE(list_->Problems().isEmpty()) << list_->Problems().join(u'\n').toStdString();
    ASSERT_EQ(list_->Count(), 1);
    const TSSession &s = *list_->GetSession(0);
    EXPECT_EQ(list_->GetDefaultSession(), &s);
    EXPECT_EQ(list_->SelectOrder, 2);
    EXPECT_EQ(list_->Width, 640);
    EXPECT_EQ(list_->Height, 480);
    EXPECT_EQ(s.Name, u"Shop – live"_s);
    EXPECT_EQ(s.Path, u"/srv/sql/"_s);
    // The fraction .75 is exact in binary, so a difference here comes from storing and not from
    // rounding.
    EXPECT_DOUBLE_EQ(s.LastLogin, 45123.75);
    EXPECT_EQ(s.DefaultLimit, 2);
    EXPECT_FALSE(s.DefaultSorting);
    EXPECT_TRUE(s.IconFetched);
    EXPECT_EQ(s.Autostart, u"SET NAMES utf8mb4;\nSET sql_mode='';"_s);
    const TSConnection &c = *s.Connection;
    EXPECT_EQ(c.Host, u"db.example"_s);
    EXPECT_EQ(c.Database, u"shop,stock"_s);
    EXPECT_EQ(c.Charset, u"utf8mb4"_s);
    EXPECT_EQ(c.User, u"Jörg"_s);
    EXPECT_EQ(c.Password, u"pä$$ wörd"_s); // same machine, same user
    EXPECT_TRUE(c.SavePassword);
    EXPECT_EQ(c.Port, 3307);
    EXPECT_EQ(c.Timeout, 12);
    EXPECT_EQ(c.LibraryType, ltPHP);
    EXPECT_EQ(c.LibraryFilename, u"libother.so"_s);
    EXPECT_EQ(c.PHPTunnelURI, u"https://example/tunnel.php"_s);
    EXPECT_FALSE(c.Compression);
    EXPECT_TRUE(c.SSL);
    const TSWindow &w = *s.Window;
    EXPECT_TRUE(w.AddressBarVisible && w.BookmarksVisible && w.FilesVisible && w.LogVisible && w.SQLHistoryVisible);
    EXPECT_FALSE(w.NavigatorVisible);
    EXPECT_EQ(w.ContentWidths[7][0], 120);
    EXPECT_EQ(w.ContentWidths[2][9], 33);
    EXPECT_EQ(w.ContentWidths[0][0], -1);
    EXPECT_EQ(w.DataHeight, 11);
    EXPECT_EQ(w.BlobHeight, 12);
    EXPECT_EQ(w.LogHeight, 13);
    EXPECT_EQ(w.FoldersHeight, 14);
    EXPECT_EQ(w.NavigatorWidth, 15);
    EXPECT_EQ(w.Height, 300);
    EXPECT_EQ(w.Left, 40);
    EXPECT_EQ(w.Top, 50);
    EXPECT_EQ(w.Width, 600);
    EXPECT_EQ(w.ListViewStyle, vsIcon);
    EXPECT_EQ(w.FilesFilter, u"*.txt"_s);
    EXPECT_EQ(w.ToolBarRefresh, 0);
    EXPECT_EQ(w.Address, u"/browser/shop/items/?offset=100"_s);
    EXPECT_EQ(w.GetAddress(), u"mysql://db.example:3307/browser/shop/items/?offset=100"_s);
    EXPECT_EQ(w.AddressMRU->Values(), QStringList{u"mysql://db.example:3307/objects/"_s});
    EXPECT_EQ(w.FilenameMRU->Values(), QStringList{u"/home/u/a.sql"_s});
}

TEST_F(SessionsTest, AStoredCopyBelongsToTheList)
{
    Open();
    // This session belongs to no list at all; only the stored copy gets an owner.
    TSSession loose(nullptr, nullptr, QString());
    loose.Name = u"Loose"_s;
    TSSession *stored = list_->AddSession(loose);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->Owner(), list_.get());
    EXPECT_EQ(stored->GetFolder(), SessionsFolder() + u"Loose/"_s);
    // The folder exists right after adding, without a save.
    EXPECT_TRUE(QFileInfo(stored->GetFolder()).isDir());
}

TEST_F(SessionsTest, StoredPasswordIsRefusedUnderAnotherSecret)
{
    Open();
    TSSession *s = Add(u"A"_s);
    s->Connection->Password = u"secret"_s;
    s->Connection->SavePassword = true;
    ASSERT_TRUE(list_->SaveToRegistry());
    // The file has to be complete before it is copied, so all handles on it are closed first.
    Close();

    // The same registry file under another user's secret.
    const QString copy = dir_.filePath(u"other/Orvanta/Vellomarix/registry.json"_s);
    // Only the registry file is copied. The secret stays in the first folder, so the second folder
    // has a different one.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(copy).absolutePath()));
    ASSERT_TRUE(QFile::copy(setup_.registryFile, copy));
    UseConfigFolder(u"other"_s);
    Open();
    ASSERT_EQ(list_->Count(), 1);
    // A password that does not decrypt reads as empty while the wish to save it stays on, and one
    // problem names the session.
    EXPECT_TRUE(list_->GetSession(0)->Connection->Password.isEmpty()); // asked at login, no garbage
    EXPECT_TRUE(list_->GetSession(0)->Connection->SavePassword);
    ASSERT_EQ(list_->Problems().size(), 1);
    EXPECT_TRUE(list_->Problems()[0].contains(u"\"A\""_s));

    // Back on the first secret, the password reads again.
    Close();
    UseConfigFolder(u"config"_s);
    Open();
    EXPECT_EQ(list_->GetSession(0)->Connection->Password, u"secret"_s);
}

TEST_F(SessionsTest, NoPasswordIsStoredWithoutTheSecret)
{
    // A damaged secret file is kept as it is and gives no secret.
    UseConfigFolder(u"damaged"_s);
    WriteFile(dir_.filePath(u"damaged/Orvanta/Vellomarix/PasswordSecret"_s), "too short");
    Open();
    TSSession *s = Add(u"A"_s);
    s->Connection->Password = u"secret"_s;
    s->Connection->SavePassword = true;
    ASSERT_TRUE(list_->SaveToRegistry());
    Close();

    QFile registry(setup_.registryFile);
    ASSERT_TRUE(registry.open(QIODevice::ReadOnly));
    // Saving still succeeds, but leaves the password out entirely instead of storing it in a
    // readable form.
    EXPECT_FALSE(registry.readAll().contains("Pwd"));
    Open();
    EXPECT_TRUE(list_->GetSession(0)->Connection->Password.isEmpty());
}

// A password that does not decrypt under the secret at hand is kept through a save, so the
// right secret, once back, reads it again.
TEST_F(SessionsTest, UnreadablePasswordsSurviveASave)
{
    // The two ways to lose a secret: a file that holds no usable one, and a folder without a file,
    // where a new secret is made.
    const struct {
        const char *folder;
        const char *secret; // nullptr: a fresh secret is made
    } cases[] = {{"damaged", "too short"}, {"replaced", nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder);
        // This must be the registry file in the "config" folder, as the sessions are saved there
        // and the copies go from and to this path.
        const QString original = setup_.registryFile;
        UseConfigFolder(u"config"_s);
        // The second round starts without the sessions of the first; otherwise Add would refuse
        // the names A and B.
        QFile::remove(setup_.registryFile);
        Open();
        for (const QString &name : {u"A"_s, u"B"_s}) {
            TSSession *s = Add(name);
            s->Connection->Password = u"pw of "_s + name;
            s->Connection->SavePassword = true;
        }
        ASSERT_TRUE(list_->SaveToRegistry());
        Close();

        const QString folder = QString::fromUtf8(c.folder);
        UseConfigFolder(folder);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(setup_.registryFile).absolutePath()));
        // QFile::copy does not overwrite, so an existing target has to go first.
        QFile::remove(setup_.registryFile);
        ASSERT_TRUE(QFile::copy(original, setup_.registryFile));
        if (c.secret)
            WriteFile(dir_.filePath(folder + u"/Orvanta/Vellomarix/PasswordSecret"_s), c.secret);
        Open();
        EXPECT_TRUE(list_->SessionByName(u"A"_s)->Connection->Password.isEmpty());
        // One problem for each of the two sessions whose password cannot be read.
        EXPECT_EQ(list_->Problems().size(), 2) << list_->Problems().join(u'\n').toStdString();
        // This save runs with empty passwords in memory. It must carry the stored encrypted values
        // over; writing the empty ones would lose them for good.
        ASSERT_TRUE(list_->SaveToRegistry());
        Close();

        // The secret restored: the file saved under the other one reads as before.
        QFile::remove(original);
        // Brings the file saved under the wrong secret back to the folder with the right one; both
        // passwords must then decrypt.
        ASSERT_TRUE(QFile::copy(setup_.registryFile, original));
        UseConfigFolder(u"config"_s);
        Open();
        EXPECT_EQ(list_->SessionByName(u"A"_s)->Connection->Password, u"pw of A"_s);
        EXPECT_EQ(list_->SessionByName(u"B"_s)->Connection->Password, u"pw of B"_s);
        EXPECT_TRUE(list_->Problems().isEmpty());
        Close();
    }
}

TEST_F(SessionsTest, PasswordsAreStoredOnlyWhenBothSwitchesAllowIt)
{
    Open();
    // A key from an older format with the password in the clear.
    {
        // Uses the list's own handle to plant the old key, and closes the key afterwards so that
        // the handle is not left standing on it.
        Registry &r = list_->GetRegistry();
        ASSERT_TRUE(r.OpenKey(TSSessions::KeyName.toString() + u"\\Old\\Connection"_s, true));
        r.WriteString(u"Host"_s, u"h"_s);
        r.WriteString(u"Password"_s, u"plain"_s);
        r.WriteBool(u"SavePassword"_s, true);
        r.CloseKey();
        ASSERT_TRUE(r.Save());
    }
    Reopen();
    TSSession *old = list_->SessionByName(u"Old"_s);
    ASSERT_NE(old, nullptr);
    // The clear text from the old format is still read, so a user loses no password on the way to
    // the new one.
    EXPECT_EQ(old->Connection->Password, u"plain"_s);
    ASSERT_TRUE(list_->SaveToRegistry());
    {
        // A second handle on the same file sees what the list has just stored.
        Registry r(setup_.registryFile);
        ASSERT_TRUE(r.OpenKey(old->Connection->GetRegistryKey(), false));
        // The next save replaces the clear value by an encrypted one under another name; leaving
        // the old value behind would keep the password readable.
        EXPECT_FALSE(r.ValueExists(u"Password"_s));
        ASSERT_TRUE(r.ValueExists(u"Pwd"_s));
        EXPECT_FALSE(r.ReadString(u"Pwd"_s).contains(u"plain"_s));
    }

    // The global switch off: nothing is stored, whatever the session wants.
    prefs_->SavePasswords = false;
    // With the switch off a save also removes the password stored earlier, though the session's
    // own flag is still set.
    ASSERT_TRUE(list_->SaveToRegistry());
    Reopen();
    EXPECT_TRUE(list_->SessionByName(u"Old"_s)->Connection->Password.isEmpty());
    Registry r(setup_.registryFile);
    ASSERT_TRUE(r.OpenKey(list_->SessionByName(u"Old"_s)->Connection->GetRegistryKey(), false));
    EXPECT_FALSE(r.ValueExists(u"Pwd"_s));
    EXPECT_FALSE(r.ValueExists(u"Password"_s));
}

TEST_F(SessionsTest, StoredNumbersOutsideTheirRangeReadAsDefaults)
{
    Open();
    {
        Registry &r = list_->GetRegistry();
        const QString key = TSSessions::KeyName.toString() + u"\\S"_s;
        ASSERT_TRUE(r.OpenKey(key + u"\\Connection"_s, true));
        // 7 is no library type and 9 below is no list style, so both read as defaults. The window
        // state is matched without regard to case.
        r.WriteInteger(u"Type"_s, 7);
        ASSERT_TRUE(r.OpenKey(key + u"\\AllInOne"_s, true));
        r.WriteInteger(u"ListViewStyle"_s, 9);
        r.WriteString(u"WindowState"_s, u"mInImIzEd"_s);
        r.CloseKey();
    }
    // Loads again from the shared data in memory, so the planted values need no save first.
    list_->LoadFromRegistry();
    const TSSession &s = *list_->SessionByName(u"S"_s);
    EXPECT_EQ(s.Connection->LibraryType, ltDirect);
    EXPECT_EQ(s.Window->ListViewStyle, vsList);
    EXPECT_EQ(s.Window->WindowState, wsMinimized);
}

TEST_F(SessionsTest, WindowGeometryIsStoredOnlyInTheNormalState)
{
    Open();
    TSSession *s = Add(u"A"_s);
    TSWindow &w = *s->Window;
    w.Left = 1, w.Top = 2, w.Width = 3, w.Height = 4;
    w.ContentWidths[1][1] = 120;
    w.ContentWidths[1][2] = 80;
    // The first save, in the normal state, puts the four geometry values there that the second
    // save must leave alone.
    ASSERT_TRUE(list_->SaveToRegistry());

    w.WindowState = wsMaximized;
    // While maximized these numbers describe the full screen. Storing them would lose the size the
    // window returns to, so 1, 2, 3 and 4 must stay.
    w.Left = w.Top = w.Width = w.Height = 999;
    // Column widths are saved in every window state tested here, and a width of 0 or -1 removes
    // the stored value.
    w.ContentWidths[1][1] = 0;
    w.ContentWidths[1][2] = -1;
    ASSERT_TRUE(list_->SaveToRegistry());
    Registry r(setup_.registryFile);
    ASSERT_TRUE(r.OpenKey(w.GetRegistryKey(), false));
    EXPECT_EQ(r.ReadString(u"WindowState"_s), u"Maximized"_s);
    EXPECT_EQ(r.ReadInteger(u"Left"_s), 1);
    EXPECT_EQ(r.ReadInteger(u"Top"_s), 2);
    EXPECT_EQ(r.ReadInteger(u"Width"_s), 3);
    EXPECT_EQ(r.ReadInteger(u"Height"_s), 4);
    EXPECT_FALSE(r.ValueExists(u"ContentWidths_1_1"_s));
    EXPECT_FALSE(r.ValueExists(u"ContentWidths_1_2"_s));

    // A minimized window is stored as a normal one.
    EXPECT_EQ(WindowStateToStr(wsMinimized), u"Normal"_s);
}

// The rows of widths go by list, in their stored order; the pane heights are values of their
// own and no row of widths.
TEST_F(SessionsTest, ColumnWidthsGoByListInTheStoredOrder)
{
    Open();
    TSSession *a = Add(u"A"_s, u"db"_s);
    a->GetDesktopNode(); // the desktop is written only once something used it
    TSWindow &w = *a->Window;
    // Ties each list to its row in the registry and to the path of its first column in the desktop
    // file. The rows are part of the stored format, so reordering them would give old widths to
    // other lists.
    const struct {
        TContentList list;
        int row;
        const char *desktopColumn;
    } cases[] = {
        {TContentList::Server, 0, "server\\widths\\name"},
        {TContentList::Database, 1, "database\\widths\\name"},
        {TContentList::Table, 2, "table\\widths\\name"},
        {TContentList::Hosts, 3, "hosts\\widths\\host"},
        {TContentList::Processes, 4, "processes\\widths\\id"},
        {TContentList::Stati, 5, "stati\\widths\\name"},
        {TContentList::Users, 6, "users\\widths\\name"},
        {TContentList::Variables, 7, "variables\\widths\\name"},
    };
    // Each row gets a number of its own, 100 to 107, so two swapped rows cannot pass unnoticed.
    for (const auto &c : cases)
        w.ContentWidthsOf(c.list)[0] = 100 + c.row;
    w.DataHeight = 210;
    w.BlobHeight = 220;
    ASSERT_TRUE(list_->SaveToRegistry());
    const QString desktopFile = a->GetDesktopFilename();
    {
        Registry r(setup_.registryFile);
        ASSERT_TRUE(r.OpenKey(w.GetRegistryKey(), false));
        for (const auto &c : cases) {
            SCOPED_TRACE(c.row);
            EXPECT_EQ(r.ReadInteger(u"ContentWidths_%1_0"_s.arg(c.row)), 100 + c.row);
        }
        EXPECT_EQ(r.ReadInteger(u"DataHeight"_s), 210);
        EXPECT_EQ(r.ReadInteger(u"BlobHeight"_s), 220);
        // Rows end at 7. The two pane heights are stored under their own names and must not appear
        // as a ninth row.
        for (const QString &name : r.GetValueNames())
            EXPECT_FALSE(name.startsWith(u"ContentWidths_8"_s)) << name.toStdString();
        // A row 8 someone else stored is read by nobody.
        r.WriteInteger(u"ContentWidths_8_0"_s, 999);
        r.WriteInteger(u"ContentWidths_8_1"_s, 998);
        r.CloseKey();
        // Saved at once, so that the foreign row is in the file when the list is opened again
        // below.
        ASSERT_TRUE(r.Save());
    }
    // Closing writes the desktop file, so it has to come before the file is read.
    Close();
    const QDomElement browser = ReadXml(desktopFile).documentElement().firstChildElement(u"objectbrowser"_s);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(XMLNodeByPath(browser, QString::fromLatin1(c.desktopColumn), false).toElement().text(),
                  QString::number(100 + c.row));
    }

    Open();
    TSWindow &loaded = *list_->SessionByName(u"A"_s)->Window;
    for (const auto &c : cases)
        EXPECT_EQ(loaded.ContentWidthsOf(c.list)[0], 100 + c.row);
    // The foreign row holds 999 and 998; had it been taken for the heights, these values would not
    // be 210 and 220.
    EXPECT_EQ(loaded.DataHeight, 210);
    EXPECT_EQ(loaded.BlobHeight, 220);
}

// ---------------------------------------------------------------------------------------------
// Names

TEST_F(SessionsTest, HostileNamesAreRefused)
{
    Open();
    ASSERT_NE(Add(u"db"_s), nullptr);
    // Covers the taken name itself and in other cases, the empty name, the two dot names, both
    // kinds of path separator, and control characters.
    for (const QString &name : {u"db"_s, u""_s, u"."_s, u".."_s, u"a/b"_s, u"../x"_s, u"a\\b"_s, u"a\nb"_s,
                                u"tab\there"_s, u"DB"_s, u"Db"_s}) {
        EXPECT_EQ(Add(name), nullptr) << name.toStdString();
    }
    EXPECT_EQ(list_->Count(), 1);

    // Renames follow the same rules.
    TSSession *db = list_->SessionByName(u"db"_s);
    TSSession *other = Add(u"other"_s);
    ASSERT_NE(other, nullptr);
    // "DB" collides with the other session, not with the one being renamed.
    for (const QString &name : {u"a/b"_s, u".."_s, u"DB"_s}) {
        TSSession edited(list_.get(), nullptr, QString());
        edited.Assign(*other);
        edited.Name = name;
        // A refused rename must leave the session as it was, under its old name.
        EXPECT_FALSE(list_->UpdateSession(other, edited)) << name.toStdString();
        EXPECT_EQ(other->Name, u"other"_s);
    }
    EXPECT_EQ(db->Name, u"db"_s);
    EXPECT_FALSE(QFileInfo::exists(UserData() + u"b"_s));
}

TEST_F(SessionsTest, NamesTheFileSystemCannotTakeAreRefusedWithAMessage)
{
    Open();
    ASSERT_NE(Add(u"A"_s), nullptr);
    // 255 bytes is the most a folder name may hold; "%" takes three in it.
    const QString longest = QString(84, u'%') + u"abc"_s;
    // A session named like the summary file would claim its place in the sessions folder, so the
    // name is refused in either case.
    for (const QString &name : {u"Sessions.xml"_s, u"sessions.XML"_s, QString(300, u'n'), longest + u'd'}) {
        const qsizetype before = list_->Problems().size();
        // Unlike the path-like names, which the test above only expects to be refused, these must
        // also leave one message for the user.
        EXPECT_EQ(Add(name), nullptr) << name.size();
        EXPECT_EQ(list_->Problems().size(), before + 1) << name.size();
        // A rename to the same name must fail as well, since it would need the same folder.
        TSSession edited(list_.get(), nullptr, QString());
        edited.Assign(*list_->SessionByName(u"A"_s));
        edited.Name = name;
        EXPECT_FALSE(list_->UpdateSession(list_->SessionByName(u"A"_s), edited)) << name.size();
    }
    EXPECT_EQ(list_->Count(), 1);
    TSSession *fits = Add(longest);
    ASSERT_NE(fits, nullptr);
    EXPECT_TRUE(QFileInfo(fits->GetFolder()).isDir());
    // The summary file is still a file, and written.
    ASSERT_TRUE(list_->SaveToXML());
    EXPECT_TRUE(QFileInfo(SessionsFolder() + u"Sessions.xml"_s).isFile());

    // A name made from a long host and user is shortened to one a folder takes, and numbered.
    const QString address = u"mysql://"_s + QString(100, u'u') + u'@' + QString(250, u'h') + u'/';
    TSSession *first = list_->AddSessionByAddress(address, false);
    TSSession *second = list_->AddSessionByAddress(address, false);
    ASSERT_TRUE(first && second);
    // The second session from the same address must get a different name even though both are
    // shortened.
    EXPECT_NE(first->Name, second->Name);
    EXPECT_TRUE(QFileInfo(second->GetFolder()).isDir());
}

TEST_F(SessionsTest, FolderNamesStayInsideTheSessionsFolder)
{
    // Separators, control characters and names made of dots are written as percent codes. The
    // percent sign is encoded too, so "50% off" cannot clash with a name that was already encoded.
    // Letters outside ASCII stay readable.
    const struct {
        QString name;
        QString folder;
    } cases[] = {
        {u"plain"_s, u"plain"_s},
        {u"50% off"_s, u"50%25 off"_s},
        {u"a/b"_s, u"a%2Fb"_s},
        {u"a\\b"_s, u"a%5Cb"_s},
        {u"."_s, u"%2E"_s},
        {u".."_s, u"%2E%2E"_s},
        {u"x\ny"_s, u"x%0Ay"_s},
        {u"Ünïcødé 名前"_s, u"Ünïcødé 名前"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SessionFolderName(c.name), c.folder) << c.name.toStdString();

    // Two names that differ only outside ASCII get two folders.
    Open();
    TSSession *a = Add(u"Café"_s);
    TSSession *b = Add(u"Cafè"_s);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->GetFolder(), b->GetFolder());
    EXPECT_TRUE(QFileInfo(a->GetFolder()).isDir());
    EXPECT_TRUE(QFileInfo(b->GetFolder()).isDir());
}

// ---------------------------------------------------------------------------------------------
// Rename and delete

TEST_F(SessionsTest, RenameMovesKeyFolderSummaryElementAndPassword)
{
    Open();
    TSSession *a = Add(u"A"_s);
    ASSERT_NE(Add(u"B"_s), nullptr);
    a->Connection->Password = u"pw"_s;
    a->Connection->SavePassword = true;
    // Adding the bookmark writes Bookmarks.xml into A's folder, which gives the rename a file to
    // carry along.
    ASSERT_TRUE(a->Window->Bookmarks->AddBookmark([&] {
        TSBookmark b(a->Window->Bookmarks.get());
        b.Caption = u"x"_s;
        b.URI = u"/objects/"_s;
        return b;
    }()));
    ASSERT_TRUE(list_->SaveToRegistry());
    ASSERT_TRUE(list_->SaveToXML());

    TSSession edited(list_.get(), nullptr, QString());
    edited.Assign(*a);
    // B is taken, so this first attempt fails, and A must still be there for the second one.
    edited.Name = u"B"_s;
    EXPECT_FALSE(list_->UpdateSession(a, edited));
    edited.Name = u"C"_s;
    ASSERT_TRUE(list_->UpdateSession(a, edited));
    EXPECT_EQ(a->Name, u"C"_s);
    // The folder is moved, not created anew: the bookmarks arrive under C and the folder A is
    // gone.
    EXPECT_TRUE(QFileInfo::exists(SessionsFolder() + u"C/Bookmarks.xml"_s));
    EXPECT_FALSE(QFileInfo::exists(SessionsFolder() + u"A"_s));
    ASSERT_TRUE(list_->SaveToXML());
    const QDomElement root = ReadXml(SessionsFolder() + u"Sessions.xml"_s).documentElement();
    QStringList names;
    for (QDomElement e = root.firstChildElement(u"session"_s); !e.isNull(); e = e.nextSiblingElement(u"session"_s))
        names << e.attribute(u"name"_s);
    // The renamed session keeps its place before B in the summary; it is not removed and appended
    // at the end.
    EXPECT_EQ(names, (QStringList{u"C"_s, u"B"_s}));

    Reopen();
    Registry r(setup_.registryFile);
    // The old key must be gone from the saved file; otherwise the session would appear twice after
    // a start.
    EXPECT_FALSE(r.KeyExists(TSSessions::KeyName.toString() + u"\\A"_s));
    TSSession *c = list_->SessionByName(u"C"_s);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Connection->Password, u"pw"_s); // stored again under the new name
    EXPECT_EQ(c->Window->Bookmarks->GetCount(), 1);

    // Only the letter case changes.
    edited.Assign(*c);
    // Old and new name denote the same key, so the check for a taken name must not refuse the
    // change, and the move must not delete the session's data.
    edited.Name = u"c"_s;
    ASSERT_TRUE(list_->UpdateSession(c, edited));
    Reopen();
    ASSERT_NE(list_->SessionByName(u"c"_s), nullptr);
    EXPECT_EQ(list_->SessionByName(u"c"_s)->Connection->Password, u"pw"_s);
}

TEST_F(SessionsTest, DeleteKeepsTheFolderWithBookmarksAndReportsFailure)
{
    Open();
    TSSession *a = Add(u"A"_s);
    const QString folder = a->GetFolder();
    // Bookmarks are the user's own work and stay; the other three files are removed with the
    // session.
    for (const char *name : {"Bookmarks.xml", "Desktop.xml", "History.xml", "Cache.xml"})
        WriteFile(folder + QLatin1StringView(name), "<x/>");
    ASSERT_TRUE(list_->DeleteSession(a));
    EXPECT_EQ(list_->Count(), 0);
    EXPECT_TRUE(QFileInfo::exists(folder + u"Bookmarks.xml"_s));
    for (const char *name : {"Desktop.xml", "History.xml", "Cache.xml"})
        EXPECT_FALSE(QFileInfo::exists(folder + QLatin1StringView(name))) << name;
    // Reopening shows that the registry key is gone too, though no save was asked for.
    Reopen();
    EXPECT_EQ(list_->Count(), 0);

    // An empty folder goes with the session.
    TSSession *b = Add(u"B"_s);
    const QString bFolder = b->GetFolder();
    ASSERT_TRUE(QFileInfo(bFolder).isDir());
    ASSERT_TRUE(list_->DeleteSession(b));
    EXPECT_FALSE(QFileInfo::exists(bFolder));

    // A key that is already gone cannot be deleted: failure, and the session stays listed.
    TSSession *c = Add(u"C"_s);
    {
        // Removes the key behind the list's back. The list's handle shares the data and finds the
        // key missing.
        Registry other(setup_.registryFile);
        ASSERT_TRUE(other.DeleteKey(c->GetRegistryKey()));
    }
    EXPECT_FALSE(list_->DeleteSession(c));
    // On failure the session stays in the list at its index and a problem is recorded, so what the
    // user sees does not claim a deletion.
    EXPECT_EQ(list_->IndexOf(c), 0);
    EXPECT_FALSE(list_->Problems().isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Per-session files

TEST_F(SessionsTest, CorruptBookmarksAreSetAsideAndTheOthersStillLoad)
{
    Open();
    TSSession *a = Add(u"A"_s);
    TSSession *b = Add(u"B"_s);
    TSBookmark mark(b->Window->Bookmarks.get());
    mark.Caption = u"Orders"_s;
    mark.URI = u"/browser/shop/orders/"_s;
    ASSERT_TRUE(b->Window->Bookmarks->AddBookmark(mark));
    // The path is fetched now because the session behind the pointer is freed by Close.
    const QString broken = a->GetBookmarksFilename();
    Close();
    // Cut off in the middle of an element, so it does not parse. B's file stays intact.
    WriteFile(broken, "<bookmarks><standard><bookmark>");

    Open();
    ASSERT_EQ(list_->Count(), 2);
    a = list_->SessionByName(u"A"_s);
    // Only A loses its bookmarks for now; B's still load and the list opens as usual.
    EXPECT_EQ(a->Window->Bookmarks->GetCount(), 0);
    EXPECT_EQ(list_->SessionByName(u"B"_s)->Window->Bookmarks->GetCount(), 1);
    EXPECT_FALSE(QFileInfo::exists(broken));
    EXPECT_EQ(ReadFile(broken + u".bad"_s), QByteArray("<bookmarks><standard><bookmark>"));
    ASSERT_EQ(list_->Problems().size(), 1);
    EXPECT_TRUE(list_->Problems()[0].contains(u"Bookmarks.xml"_s));

    // The next change writes a fresh file and leaves the damaged one alone.
    TSBookmark again(a->Window->Bookmarks.get());
    again.Caption = u"Orders"_s;
    ASSERT_TRUE(a->Window->Bookmarks->AddBookmark(again));
    EXPECT_EQ(ReadXml(broken).documentElement().tagName(), u"bookmarks"_s);
    EXPECT_TRUE(QFileInfo::exists(broken + u".bad"_s));
}

TEST_F(SessionsTest, CorruptHistoryAndDesktopAreSetAsideNotDeleted)
{
    Open();
    TSSession *a = Add(u"A"_s);
    // These files are read when their node is first asked for, not when the session is added, so
    // they can be damaged while the list is open.
    WriteFile(a->GetHistoryFilename(), "<history><sql>unfinished");
    WriteFile(a->GetDesktopFilename(), "not xml at all");
    WriteFile(a->GetDesktopFilename() + u".bad"_s, "an older damaged copy");

    QDomElement history = a->GetHistoryNode();
    // Instead of the damaged document the caller gets an empty one with the right root, ready to
    // be filled.
    EXPECT_EQ(history.tagName(), u"history"_s);
    EXPECT_EQ(history.childNodes().size(), 0);
    history.appendChild(history.ownerDocument().createElement(u"sql"_s)).appendChild(
        history.ownerDocument().createTextNode(u"SELECT 1"_s));
    EXPECT_EQ(a->GetDesktopNode().tagName(), u"desktop"_s);
    const QString folder = a->GetFolder();
    EXPECT_EQ(ReadFile(folder + u"History.xml.bad"_s), QByteArray("<history><sql>unfinished"));
    // The older copy keeps its name and content; the new one takes the next free name,
    // Desktop.xml.2.bad.
    EXPECT_EQ(ReadFile(folder + u"Desktop.xml.bad"_s), QByteArray("an older damaged copy"));
    EXPECT_EQ(ReadFile(folder + u"Desktop.xml.2.bad"_s), QByteArray("not xml at all"));
    EXPECT_EQ(list_->Problems().size(), 2);

    // The entry was added to the live document only; closing the list brings it to the file, with
    // the version attribute.
    Close(); // the session writes its documents
    const QDomElement saved = ReadXml(folder + u"History.xml"_s).documentElement();
    EXPECT_EQ(saved.attribute(u"version"_s), u"1.0"_s);
    EXPECT_EQ(saved.firstChildElement(u"sql"_s).text(), u"SELECT 1"_s);
}

TEST_F(SessionsTest, HistoryIsTrimmedToTheLogLineCount)
{
    Open();
    prefs_->LogLineCount = 200;
    TSSession *a = Add(u"A"_s);
    QDomElement history = a->GetHistoryNode();
    // The entries are numbered, so the result shows which ones were dropped.
    for (int i = 1; i <= 250; ++i)
        history.appendChild(history.ownerDocument().createElement(u"sql"_s))
            .appendChild(history.ownerDocument().createTextNode(QString::number(i)));
    const QString fileName = a->GetHistoryFilename();
    Close();
    const QDomElement root = ReadXml(fileName).documentElement();
    EXPECT_EQ(root.childNodes().size(), 200);
    // Of 250 entries 200 remain. The oldest 50 go, so the first one left is 51 and the last is
    // still 250.
    EXPECT_EQ(root.firstChildElement().text(), u"51"_s);
    EXPECT_EQ(root.lastChildElement().text(), u"250"_s);
}

TEST_F(SessionsTest, OlderDesktopMovesItsDatabasesUnderTheDataBrowser)
{
    Open();
    TSSession *a = Add(u"A"_s);
    // An older layout: no version attribute, and the databases directly below the root.
    WriteFile(a->GetDesktopFilename(),
              "<?xml version=\"1.0\"?><desktop><databases><database name=\"shop\"/></databases></desktop>");
    // On the first call the databases also appear below "databrowser" and the version becomes 1.1,
    // while the old element can still be seen.
    QDomElement first = a->GetDesktopNode();
    EXPECT_EQ(first.attribute(u"version"_s), u"1.1"_s);
    EXPECT_EQ(XMLNodeByPath(first, u"databrowser\\databases\\database"_s, false).toElement().attribute(u"name"_s),
              u"shop"_s);
    EXPECT_FALSE(first.firstChildElement(u"databases"_s).isNull());
    QDomElement second = a->GetDesktopNode();
    // By the second call the old element is gone and only the new place holds the databases.
    EXPECT_TRUE(second.firstChildElement(u"databases"_s).isNull());
    EXPECT_FALSE(XMLNodeByPath(second, u"databrowser\\databases"_s, false).toElement().isNull());
}

TEST_F(SessionsTest, DesktopHoldsTheLayout)
{
    Open();
    TSSession *a = Add(u"A"_s, u"db"_s);
    a->GetDesktopNode(); // the desktop is written only once something used it
    TSWindow &w = *a->Window;
    w.NavigatorVisible = false;
    w.FilesVisible = true;
    // Row 7 belongs to the variables list, where the file is checked for 77 below.
    w.ContentWidths[7][0] = 77;
    w.SetAddress(u"mysql://db/objects/shop/"_s);
    w.AddressMRU->Add(u"mysql://db/objects/"_s);
    w.AddressMRU->Add(u"mysql://other/objects/"_s);
    ASSERT_TRUE(list_->SaveToRegistry());
    const QString fileName = a->GetDesktopFilename();
    Close();
    const QDomElement desktop = ReadXml(fileName).documentElement();
    const auto at = [&](const QString &path) { return XMLNodeByPath(desktop, path, false).toElement().text(); };
    EXPECT_EQ(at(u"objectbrowser\\variables\\widths\\name"_s), u"77"_s);
    // Layout flags are stored as words, so the visible files pane is expected as "Explorer".
    EXPECT_EQ(at(u"sidebar\\visible"_s), u"Explorer"_s);
    EXPECT_EQ(at(u"address"_s), u"/objects/shop/"_s);
    EXPECT_EQ(at(u"state"_s), u"Normal"_s);
    EXPECT_EQ(at(u"toolbar\\refresh"_s), u"All"_s);
    EXPECT_EQ(at(u"addressbar\\visible"_s), u"False"_s);
    QStringList mru;
    for (QDomElement e = XMLNodeByPath(desktop, u"addressbar\\mru"_s, false).toElement().firstChildElement();
         !e.isNull(); e = e.nextSiblingElement())
        mru << e.text();
    // The newest address comes first. The one on the session's own host loses scheme and host,
    // while the foreign one loses the scheme only.
    EXPECT_EQ(mru, (QStringList{u"//other/objects/"_s, u"/objects/"_s}));
}

// The session files hold statements, addresses and layout: 0600 files in 0700 folders, also
// when an older file was readable by others. Folders that exist keep their mode.
TEST_F(SessionsTest, SessionFilesArePrivate)
{
    // The mask also covers the setuid, setgid and sticky bits, so a stray one would fail the
    // comparison.
    const auto mode = [](const QString &path) {
        struct stat info {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
        return info.st_mode & 07777;
    };
    // Under this common mask a plainly created file would be 0644 and a folder 0755, so the
    // stricter modes must be set on purpose.
    const mode_t oldMask = ::umask(022);
    Open();
    TSSession *a = Add(u"A"_s, u"db"_s);
    const QString folder = a->GetFolder();
    WriteFile(a->GetHistoryFilename(), "<?xml version=\"1.0\"?><history version=\"1.0\"/>");
    // Makes an existing file readable by others, to show that writing it again narrows the mode
    // and does not keep it.
    ASSERT_TRUE(QFile::setPermissions(a->GetHistoryFilename(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                                   | QFile::ReadOther));
    TSBookmark b(a->Window->Bookmarks.get());
    b.Caption = u"shop"_s;
    b.SetURI(u"mysql://db/objects/shop/"_s);
    ASSERT_TRUE(a->Window->Bookmarks->AddBookmark(b));
    // Asking for the node marks the desktop as used; otherwise Close would write no file for it.
    a->GetDesktopNode();
    QDomElement history = a->GetHistoryNode();
    history.appendChild(history.ownerDocument().createElement(u"sql"_s));
    ASSERT_TRUE(list_->SaveToXML());
    ASSERT_TRUE(list_->SaveToRegistry());
    // Closing writes the history and desktop files, so it must happen while the test's mask is in
    // force.
    Close();
    ::umask(oldMask);

    for (const char *name : {"Bookmarks.xml", "Desktop.xml", "History.xml"})
        EXPECT_EQ(mode(folder + QString::fromUtf8(name)), 0600u) << name;
    EXPECT_EQ(mode(SessionsFolder() + u"Sessions.xml"_s), 0600u);
    EXPECT_EQ(mode(setup_.registryFile), 0600u);
    for (const QString &path : {folder, SessionsFolder(), UserData(), dir_.filePath(u"data/Orvanta"_s),
                                QFileInfo(setup_.registryFile).absolutePath()})
        EXPECT_EQ(mode(path), 0700u) << path.toStdString();
}

TEST_F(SessionsTest, WithoutADataFolderNothingIsWritten)
{
    Open();
    // A session that is built with a name but not stored in the list has no folder, and so empty
    // file names.
    TSSession temp(list_.get(), nullptr, u"Nowhere"_s);
    EXPECT_TRUE(temp.GetBookmarksFilename().isEmpty());
    EXPECT_TRUE(temp.GetDesktopFilename().isEmpty());
    EXPECT_TRUE(temp.GetHistoryFilename().isEmpty());
    EXPECT_TRUE(temp.GetMacrosFolder().isEmpty());
    TSBookmark mark(temp.Window->Bookmarks.get());
    mark.Caption = u"x"_s;
    // The bookmark is still accepted in memory; having no file to write is no failure.
    EXPECT_TRUE(temp.Window->Bookmarks->AddBookmark(mark));
    temp.GetHistoryNode();
    // Asking for the history must not create the folder as a side effect.
    EXPECT_FALSE(QFileInfo::exists(temp.GetFolder()));
}

// ---------------------------------------------------------------------------------------------
// Bookmarks

TEST_F(SessionsTest, BookmarkChangesWriteTheFileAndNotifyOnce)
{
    Open();
    TSSession *s = Add(u"A"_s, u"db"_s);
    TSBookmarks &marks = *s->Window->Bookmarks;
    int events = 0;
    int listenerCalls = 0;
    // Each listener is registered under a pointer that also removes it later. This one counts
    // bookmark events only, as the comparison adds 0 for other types.
    s->RegisterEventProc(this, [&](std::type_index changed) { events += changed == typeid(TSBookmarks); });
    s->RegisterEventProc(&marks, [&](std::type_index) { ++listenerCalls; });
    // Parses the file afresh on every call, so comparing it with the list shows that each change
    // was written at once.
    const auto fileCaptions = [&] {
        QStringList captions;
        const QDomElement standard =
            XMLNodeByPath(ReadXml(s->GetBookmarksFilename()).documentElement(), u"standard"_s, false).toElement();
        for (QDomElement e = standard.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            captions << e.firstChildElement(u"caption"_s).text() + u'=' + e.firstChildElement(u"uri"_s).text();
        return captions;
    };
    const auto listCaptions = [&] {
        QStringList captions;
        for (int i = 0; i < marks.GetCount(); ++i)
            captions << marks[i]->Caption + u'=' + marks[i]->URI;
        return captions;
    };
    const auto add = [&](const QString &caption, const QString &uri) {
        TSBookmark b(&marks);
        b.Caption = caption;
        b.SetURI(uri);
        return marks.AddBookmark(b);
    };
    ASSERT_TRUE(add(u"orders"_s, u"mysql://db/browser/shop/orders/"_s));
    ASSERT_TRUE(add(u"Items"_s, u"mysql://db:3307/browser/shop/items/"_s));
    ASSERT_TRUE(add(u"Users"_s, u"mysql://db/objects/"_s));
    EXPECT_EQ(events, 3);
    EXPECT_EQ(listenerCalls, 3);
    // Captions must be unique without regard to case, and a refused bookmark causes no event.
    EXPECT_FALSE(add(u"Orders"_s, u"mysql://db/"_s));
    EXPECT_EQ(events, 3);
    // The session's port is 3306, so the address with port 3307 keeps its host and port, while the
    // others shrink to their path.
    const QStringList three{u"orders=/browser/shop/orders/"_s, u"Items=//db:3307/browser/shop/items/"_s,
                            u"Users=/objects/"_s};
    EXPECT_EQ(fileCaptions(), three);
    EXPECT_EQ(marks.BookmarkByCaption(u"ITEMS"_s)->GetURI(), u"mysql://db:3307/browser/shop/items/"_s);

    // The index is the place in the finished list: moving the first of 0, 1, 2 to index 2 gives 1,
    // 2, 0.
    marks.MoveBookmark(*marks[0], 2);
    EXPECT_EQ(listCaptions(), (QStringList{three[1], three[2], three[0]}));
    EXPECT_EQ(fileCaptions(), listCaptions());
    // An index of -1 means the end, so 1, 2, 0 becomes 2, 0, 1.
    marks.MoveBookmark(*marks[0], -1);
    EXPECT_EQ(listCaptions(), (QStringList{three[2], three[0], three[1]}));
    EXPECT_EQ(fileCaptions(), listCaptions());
    EXPECT_EQ(events, 5);

    TSBookmark edited(&marks);
    edited.Caption = u"Customers"_s;
    edited.SetURI(u"mysql://db/browser/shop/customers/"_s);
    ASSERT_TRUE(marks.UpdateBookmark(*marks.BookmarkByCaption(u"ORDERS"_s), edited));
    // The changed bookmark keeps its place in the middle of the list and the file.
    EXPECT_EQ(listCaptions(), (QStringList{three[2], u"Customers=/browser/shop/customers/"_s, three[1]}));
    EXPECT_EQ(fileCaptions(), listCaptions());

    ASSERT_TRUE(marks.DeleteBookmark(*marks.BookmarkByCaption(u"users"_s)));
    EXPECT_EQ(listCaptions(), (QStringList{u"Customers=/browser/shop/customers/"_s, three[1]}));
    EXPECT_EQ(fileCaptions(), listCaptions());
    TSBookmark missing(&marks);
    missing.Caption = u"nothing"_s;
    EXPECT_FALSE(marks.DeleteBookmark(missing));
    EXPECT_FALSE(marks.UpdateBookmark(missing, edited));
    // Three added, two moved, one updated and one deleted make seven; the refused and failed calls
    // add nothing.
    EXPECT_EQ(events, 7);

    s->UnRegisterEventProc(this);
    ASSERT_TRUE(add(u"More"_s, u"mysql://db/"_s));
    EXPECT_EQ(events, 7);
    // The second listener is still registered and gets the eighth change, while the removed one
    // stays at seven.
    EXPECT_EQ(listenerCalls, 8);
    s->UnRegisterEventProc(&marks);

    // Loading skips bookmarks without an address and keeps other children of "bookmarks".
    const QString fileName = s->GetBookmarksFilename();
    Close();
    // The bookmark without a caption is kept because it has an address; the one without an address
    // cannot lead anywhere and is skipped.
    WriteFile(fileName, "<?xml version=\"1.0\"?><bookmarks><private/><standard>"
                        "<bookmark><caption>a</caption><uri>/objects/</uri></bookmark>"
                        "<bookmark><caption>no address</caption></bookmark>"
                        "<bookmark><uri>/browser/</uri></bookmark></standard></bookmarks>");
    Open();
    TSBookmarks &loaded = *list_->SessionByName(u"A"_s)->Window->Bookmarks;
    ASSERT_EQ(loaded.GetCount(), 2);
    EXPECT_EQ(loaded[1]->Caption, QString());
    TSBookmark b(&loaded);
    b.Caption = u"new"_s;
    ASSERT_TRUE(loaded.AddBookmark(b));
    // The change rewrites the file, and the element the program does not use must still be in it.
    EXPECT_FALSE(ReadXml(fileName).documentElement().firstChildElement(u"private"_s).isNull());
}

// "standard" may hold elements that are no item: moving an item must move its own element and
// leave those where they are.
TEST_F(SessionsTest, MovingABookmarkKeepsElementsThatAreNoItems)
{
    // Each case moves one caption to an index counted among the listed bookmarks, and gives the
    // order expected in the list and in the file, where the skipped element also has a place.
    const struct {
        const char *name;
        const char *caption;
        int newIndex;
        QStringList list;
        QStringList file; // the "bookmark" elements' captions, "-" for the one without an address
    } cases[] = {
        {"last to first", "C", 0, {"C", "A", "B"}, {"C", "A", "-", "B"}},
        {"second to first", "B", 0, {"B", "A", "C"}, {"B", "A", "-", "C"}},
        {"first to last", "A", 2, {"B", "C", "A"}, {"-", "B", "C", "A"}},
        {"first to the end", "A", -1, {"B", "C", "A"}, {"-", "B", "C", "A"}},
        {"first to the middle", "A", 1, {"B", "A", "C"}, {"-", "B", "A", "C"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        TSSession *s = Add(u"S"_s);
        const QString fileName = s->GetBookmarksFilename();
        Close();
        WriteFile(fileName, "<?xml version=\"1.0\"?><bookmarks><standard>"
                            "<bookmark><caption>A</caption><uri>/a/</uri></bookmark>"
                            "<!-- kept -->"
                            "<bookmark><caption>no address</caption><note>x</note></bookmark>"
                            "<bookmark><caption>B</caption><uri>/b/</uri></bookmark>"
                            "<bookmark><caption>C</caption><uri>/c/</uri></bookmark></standard></bookmarks>");
        Open();
        TSBookmarks &marks = *list_->SessionByName(u"S"_s)->Window->Bookmarks;
        ASSERT_EQ(marks.GetCount(), 3);
        // A list index is not a position among the XML elements. Moving A to index 1 turns A, -,
        // B, C into -, B, A, C: A lands directly behind B and the skipped element stays in front
        // of it.
        marks.MoveBookmark(*marks.BookmarkByCaption(QString::fromLatin1(c.caption)), c.newIndex);

        const auto listed = [](const TSBookmarks &bookmarks) {
            QStringList captions;
            for (int i = 0; i < bookmarks.GetCount(); ++i)
                captions << bookmarks[i]->Caption;
            return captions;
        };
        EXPECT_EQ(listed(marks), c.list);
        const QDomElement standard = ReadXml(fileName).documentElement().firstChildElement(u"standard"_s);
        QStringList file;
        for (QDomElement e = standard.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            // An element counts as a bookmark if it has a uri, the same rule by which the list
            // loads it.
            const bool item = !e.firstChildElement(u"uri"_s).isNull();
            file << (item ? e.firstChildElement(u"caption"_s).text() + u'=' + e.firstChildElement(u"uri"_s).text()
                          : u"-"_s);
            if (!item) {
                EXPECT_FALSE(e.firstChildElement(u"note"_s).isNull());
            }
        }
        // Builds the full entries from the captions, for example "C" becomes "C=/c/", so an
        // address separated from its caption would also show.
        QStringList expected;
        for (const QString &caption : c.file)
            expected << (caption == u"-"_s ? caption : caption + u"=/"_s + caption.toLower() + u'/');
        EXPECT_EQ(file, expected);
        int comments = 0;
        // Comments are not elements, so the loop above passes over them; they are counted on their
        // own.
        for (QDomNode n = standard.firstChild(); !n.isNull(); n = n.nextSibling())
            comments += n.isComment();
        EXPECT_EQ(comments, 1);

        Reopen(); // the file gives the same order back
        EXPECT_EQ(listed(*list_->SessionByName(u"S"_s)->Window->Bookmarks), c.list);
        Close();
        // The next case uses the same session name and must not find this one's folder or key. The
        // list is closed first, so it writes nothing afterwards.
        QDir(SessionsFolder()).removeRecursively();
        QFile::remove(setup_.registryFile);
    }
}

// ---------------------------------------------------------------------------------------------
// Addresses

TEST_F(SessionsTest, ShortAndFullAddresses)
{
    Open();
    TSSession s(list_.get(), nullptr, QString());
    s.Connection->Host = u"db"_s;
    // Scheme and host are dropped if the host matches without case and the port is the session's,
    // 3306 here. With another host or port only the scheme goes, and an address without a path
    // becomes empty.
    const struct {
        QString full;
        QString shortForm;
    } shorts[] = {
        {u"mysql://db/objects/shop/"_s, u"/objects/shop/"_s},
        {u"mysql://DB/objects/"_s, u"/objects/"_s},
        {u"mysql://db:3306/browser/?offset=5"_s, u"/browser/?offset=5"_s},
        {u"mysql://db:3307/objects/"_s, u"//db:3307/objects/"_s},
        {u"mysql://other/browser/a/b/"_s, u"//other/browser/a/b/"_s},
        {u"mysql://db"_s, u""_s},
        {u""_s, u""_s},
    };
    for (const auto &c : shorts)
        EXPECT_EQ(s.ShortAddress(c.full), c.shortForm) << c.full.toStdString();

    EXPECT_EQ(s.FullAddress(u"/objects/"_s), u"mysql://db/objects/"_s);
    // A leading double slash means that only the scheme is missing, so the host comes from the
    // text and not from the connection.
    EXPECT_EQ(s.FullAddress(u"//x/y/"_s), u"mysql://x/y/"_s);
    EXPECT_EQ(s.FullAddress(u"mysql://x/y/"_s), u"mysql://x/y/"_s);
    s.Connection->Port = 3307;
    EXPECT_EQ(s.FullAddress(u"/objects/"_s), u"mysql://db:3307/objects/"_s);
    // The session's port is now 3307, so the first two addresses shrink to a path and the third
    // keeps its host; each must come back letter for letter.
    for (const QString &address : {u"mysql://db:3307/objects/shop/items/?filter=a%3Db"_s, u"mysql://db:3307/"_s,
                                   u"mysql://elsewhere/editor/"_s})
        EXPECT_EQ(s.FullAddress(s.ShortAddress(address)), address);
}

TEST_F(SessionsTest, DatabaseListAndOpeningDatabase)
{
    Open();
    TSSession s(list_.get(), nullptr, QString());
    s.Connection->Host = u"db"_s;
    // Names match without case, but blanks in the list count: "a, b" does not list "b". An empty
    // list admits every name, and an empty name is in no list that has entries.
    const struct {
        QString list;
        QString name;
        bool listed;
    } cases[] = {
        {u"a,b"_s, u"B"_s, true}, {u"a,b"_s, u"c"_s, false}, {u"a, b"_s, u"b"_s, false},
        {u""_s, u"anything"_s, true}, {u"a,b"_s, u""_s, false},
    };
    for (const auto &c : cases) {
        s.Connection->Database = c.list;
        EXPECT_EQ(s.IsDatabaseListed(c.name), c.listed) << c.list.toStdString() << " / " << c.name.toStdString();
    }

    s.Connection->Database = u"shop,stock"_s;
    s.Window->SetAddress(u"mysql://db/browser/stock/items/"_s);
    // The database in the window's address wins, as it is one of those listed.
    EXPECT_EQ(s.GetDatabase(), u"stock"_s);
    s.Window->SetAddress(u"mysql://db/browser/other/"_s);
    // "other" is not listed, so the whole list text is given back unchanged.
    EXPECT_EQ(s.GetDatabase(), u"shop,stock"_s);
    s.Connection->Database.clear();
    // With an empty list nothing is excluded, so the address decides again.
    EXPECT_EQ(s.GetDatabase(), u"other"_s);
}

TEST_F(SessionsTest, SessionByAddress)
{
    Open();
    TSSession *a = Add(u"A"_s, u"db"_s, u"root"_s);
    TSSession *b = Add(u"B"_s, u"db"_s, u"admin"_s);
    // An address that fits two sessions is ambiguous: it gives null and no third session is made.
    EXPECT_EQ(list_->SessionByAddress(u"mysql://db/"_s), nullptr); // two match
    EXPECT_EQ(list_->SessionByAddress(u"mysql://ROOT@db/"_s), a);
    EXPECT_EQ(list_->SessionByAddress(u"MySQL://admin@db/shop/"_s), b);
    // Another scheme, or none, is refused without adding a session, as the count below shows.
    EXPECT_EQ(list_->SessionByAddress(u"http://db/"_s), nullptr);
    EXPECT_EQ(list_->SessionByAddress(u"db"_s), nullptr);
    EXPECT_EQ(list_->Count(), 2);

    TSSession *made = list_->SessionByAddress(u"mysql://Db/"_s); // hosts match with case
    ASSERT_NE(made, nullptr);
    // The name is the host and then the user in brackets, which are empty because the address
    // names no user.
    EXPECT_EQ(made->Name, u"Db ()"_s);
    EXPECT_EQ(list_->Count(), 3);

    ASSERT_NE(Add(u"h (u)"_s, u"elsewhere"_s), nullptr);
    ASSERT_NE(Add(u"h (u)2"_s, u"elsewhere"_s), nullptr);
    TSSession *third = list_->SessionByAddress(u"mysql://u:pw@h:3310/shop/"_s);
    ASSERT_NE(third, nullptr);
    // "h (u)" and "h (u)2" are taken, though by sessions on another host, so the number goes on to
    // 3.
    EXPECT_EQ(third->Name, u"h (u)3"_s);
    EXPECT_EQ(third->Connection->Host, u"h"_s);
    EXPECT_EQ(third->Connection->Port, 3310);
    EXPECT_EQ(third->Connection->User, u"u"_s);
    EXPECT_EQ(third->Connection->Password, u"pw"_s);
    EXPECT_FALSE(third->Connection->SavePassword); // an address's password is not stored unasked
    EXPECT_EQ(third->Connection->Database, u"shop"_s);
    // The address names no port, yet it finds the session on port 3310.
    EXPECT_EQ(list_->SessionByAddress(u"mysql://u@h/"_s), third);

    // A name made from an outside host never becomes a path.
    TSSession *odd = list_->SessionByAddress(u"mysql://a%2F..%5Cb\\c/"_s);
    // The host contains encoded and plain separators. The name made from it must pass the same
    // check as a typed one, and its folder must stay below the sessions folder.
    ASSERT_NE(odd, nullptr);
    EXPECT_TRUE(IsValidSessionName(odd->Name)) << odd->Name.toStdString();
    EXPECT_TRUE(odd->GetFolder().startsWith(SessionsFolder()));
    EXPECT_TRUE(QFileInfo(odd->GetFolder()).isDir());
}

TEST_F(SessionsTest, FindSessionsByAddressAddsNothing)
{
    Open();
    TSSession *a = Add(u"A"_s, u"db"_s, u"root"_s);
    TSSession *b = Add(u"B"_s, u"db"_s, u"admin"_s);
    // Host and user decide the match, the user without case and the host with it. Port, password
    // and database in the address are ignored: B has the default port and is still found for port
    // 3310.
    const struct {
        QString address;
        std::vector<TSSession *> found;
    } cases[] = {
        {u"mysql://db/"_s, {a, b}},         {u"mysql://ROOT@db/"_s, {a}}, {u"MYSQL://admin:pw@db:3310/shop/"_s, {b}},
        {u"mysql://nobody@db/"_s, {}},      {u"mysql://Db/"_s, {}},       {u"mysql://elsewhere/"_s, {}},
        {u"http://db/"_s, {}},              {u"db"_s, {}},                {u""_s, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(list_->FindSessionsByAddress(c.address), c.found) << c.address.toStdString();
    EXPECT_EQ(list_->Count(), 2);
    EXPECT_TRUE(TSSessions::IsAddress(u"MySQL://x"_s));
    // Both slashes are required after the scheme, whose case does not matter.
    EXPECT_FALSE(TSSessions::IsAddress(u"mysql:/x"_s));
    // A port above 65535 is an error and not merely no match, so the caller has to be ready for
    // the exception.
    EXPECT_THROW(list_->FindSessionsByAddress(u"mysql://db:99999/"_s), EConvertError);
}

TEST_F(SessionsTest, AddSessionByAddressLeavesThePasswordOut)
{
    Open();
    // With false as second argument the password in the address is dropped, while the other parts
    // are taken over.
    TSSession *made = list_->AddSessionByAddress(u"MYSQL://u:secret@h:3310/shop/"_s, false);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Name, u"h (u)"_s);
    EXPECT_EQ(made->Connection->Port, 3310);
    EXPECT_EQ(made->Connection->User, u"u"_s);
    EXPECT_EQ(made->Connection->Database, u"shop"_s);
    EXPECT_TRUE(made->Connection->Password.isEmpty());
    EXPECT_EQ(list_->AddSessionByAddress(u"http://h/"_s, false), nullptr);

    // The new session survives without a call to SaveToRegistry, as adding it already puts it into
    // the registry.
    Reopen();
    ASSERT_EQ(list_->Count(), 1);
    EXPECT_EQ(list_->GetSession(0)->Name, u"h (u)"_s);
    EXPECT_EQ(list_->GetSession(0)->Connection->Host, u"h"_s);
    EXPECT_TRUE(list_->GetSession(0)->Connection->Password.isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Summary file

TEST_F(SessionsTest, SummaryFileHoldsNoPassword)
{
    Open();
    TSSession *a = Add(u"A"_s, u"db"_s);
    a->Connection->Password = u"pw"_s;
    a->Connection->SavePassword = true;
    a->Connection->LibraryType = ltDLL;
    a->LastLogin = 45123.5;
    a->DefaultLimit = 0;
    // German numbers use a decimal comma. The file must hold 45123.5 with a point whatever the
    // user's locale is.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ASSERT_TRUE(list_->SaveToXML());
    // The default locale belongs to the whole process, so it is set back before other code formats
    // numbers.
    QLocale::setDefault(QLocale::c());
    const QByteArray bytes = ReadFile(SessionsFolder() + u"Sessions.xml"_s);
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>")) << bytes.left(60).toStdString();
    const QDomElement root = ReadXml(SessionsFolder() + u"Sessions.xml"_s).documentElement();
    EXPECT_EQ(root.tagName(), u"sessions"_s);
    EXPECT_EQ(root.attribute(u"version"_s), u"1.0"_s);
    const QDomElement session = root.firstChildElement(u"session"_s);
    EXPECT_EQ(session.attribute(u"name"_s), u"A"_s);
    const auto at = [&](const QString &path) { return XMLNodeByPath(session, path, false).toElement().text(); };
    EXPECT_EQ(at(u"lastlogin"_s), u"45123.5"_s);
    // A limit of 0 is written as an empty element, not as the digit.
    EXPECT_EQ(at(u"limit"_s), u""_s);
    EXPECT_EQ(at(u"sorting"_s), u"True"_s);
    EXPECT_EQ(at(u"connection\\host"_s), u"db"_s);
    EXPECT_EQ(at(u"connection\\library\\type"_s), u"File"_s);
    EXPECT_EQ(at(u"connection\\savepassword"_s), u"True"_s);
    EXPECT_EQ(at(u"connection\\port"_s), u"3306"_s);
    EXPECT_TRUE(XMLNodeByPath(session, u"connection\\password"_s, false).toElement().isNull());
    // Looks for the password as the text of some element, wherever it might be.
    EXPECT_FALSE(bytes.contains("pw<"));

    // A damaged summary is set aside and written anew.
    Close();
    // The summary is not loaded as the source of the sessions: with it damaged the list still
    // knows A and can write the file again.
    WriteFile(SessionsFolder() + u"Sessions.xml"_s, "<sessions><session");
    Open();
    EXPECT_TRUE(list_->SaveToXML());
    EXPECT_EQ(ReadFile(SessionsFolder() + u"Sessions.xml.bad"_s), QByteArray("<sessions><session"));
    EXPECT_EQ(ReadXml(SessionsFolder() + u"Sessions.xml"_s).documentElement().firstChildElement().attribute(u"name"_s),
              u"A"_s);
    EXPECT_EQ(list_->Problems().size(), 1);
}

// ---------------------------------------------------------------------------------------------
// Icons

TEST_F(SessionsTest, SessionIconsAreAppendedOnLoadAndAgainAfterASkinReload)
{
    Open();
    TSSession *a = Add(u"A"_s);
    Add(u"B"_s);
    // Only A gets an icon file, so the callback should be called for A alone.
    WriteFile(a->GetIconFilename(), "icon bytes");
    Close();

    // Built by hand and not through Open, because the constructor needs the callback that loads
    // the icons.
    prefs_ = std::make_unique<TPPreferences>(setup_);
    QStringList appended;
    int images = 40; // the skin's icons come first
    // Plays the image list: it records the file and returns the index the icon got, counting on
    // from the skin's own images.
    const auto appendIcon = [&](const QString &file) {
        appended << file;
        return images++;
    };
    list_ = std::make_unique<TSSessions>(*prefs_, prefs_->UserPath, nullptr, nullptr, appendIcon);
    EXPECT_EQ(appended, QStringList{list_->SessionByName(u"A"_s)->GetIconFilename()});
    EXPECT_EQ(list_->SessionByName(u"A"_s)->ImageIndex, 40);
    EXPECT_EQ(list_->SessionByName(u"B"_s)->ImageIndex, 39); // the skin's standard session icon
    EXPECT_EQ(TSSession(list_.get(), nullptr, QString()).ImageIndex, 39);

    images = 45; // the image list was rebuilt from another skin
    // After a rebuild the old indexes mean nothing, so the icons are appended again and A's index
    // follows.
    list_->AppendIcons();
    EXPECT_EQ(appended.size(), 2);
    EXPECT_EQ(list_->SessionByName(u"A"_s)->ImageIndex, 45);

    // A negative index says that the file gave no image; the session then shows the standard icon
    // instead of keeping its old index.
    list_->AppendIcon = [](const QString &) { return -1; }; // not an icon after all
    list_->AppendIcons();
    EXPECT_EQ(list_->SessionByName(u"A"_s)->ImageIndex, 39);
}

// ---------------------------------------------------------------------------------------------
// Settings file and older versions

TEST_F(SessionsTest, ExportAndImportRoundTrip)
{
    Open();
    TSSession *a = Add(u"A"_s, u"db1"_s, u"u1"_s);
    a->Connection->Password = u"saved"_s;
    a->Connection->SavePassword = true;
    a->Connection->LibraryType = ltDLL;
    a->Connection->LibraryFilename = DefaultClientLibraryName;
    // Mixes a backslash followed by the letter n with a real line break and with quotes. The INI
    // format holds one line per value, so each must be escaped in a way that keeps them apart.
    a->Autostart = u"SET @a = '\\n';\r\nSELECT \"quoted\";"_s;
    a->DefaultLimit = 0;
    a->Window->ContentWidths[3][0] = 99;
    a->Window->SetAddress(u"mysql://db1/objects/shop/"_s);
    TSSession *b = Add(u"B"_s, u"db2"_s, u"u2"_s);
    // SavePassword is off here, so this password must not appear in the file in any form.
    b->Connection->Password = u"not saved"_s;
    b->Connection->LibraryFilename = u"libMySQL.dll"_s;
    TSSession *c = Add(u"C"_s, u"db3"_s, u"u3"_s);
    c->Connection->LibraryFilename = u"libnothing-here.so.9"_s;
    // Found where the loader looks, by name or by path: kept.
    TSSession *d = Add(u"D"_s, u"db4"_s, u"u4"_s);
    // Named without a folder, this library has to be found by the loader's own search.
    d->Connection->LibraryFilename = u"libz.so.1"_s;
    const QString ownLibrary = dir_.filePath(u"libown.so"_s);
    WriteFile(ownLibrary, "not even a library: it is never loaded on import");
    TSSession *e = Add(u"E"_s, u"db5"_s, u"u5"_s);
    e->Connection->LibraryFilename = ownLibrary;
    list_->Default = u"B"_s;
    list_->SelectOrder = 3;
    const QString fileName = dir_.filePath(u"export.ini"_s);
    {
        // The caller owns the file and writes it with UpdateFile; the list only adds its sections.
        IniFile file(fileName);
        file.WriteString(u"Global"_s, u"Type"_s, u"Options"_s);
        list_->ExportToIni(file);
        ASSERT_TRUE(file.UpdateFile());
    }
    // The file carries encrypted passwords, so group and others get no access.
    EXPECT_EQ(QFileInfo(fileName).permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    const QByteArray text = ReadFile(fileName);
    EXPECT_FALSE(text.contains("not saved"));
    EXPECT_FALSE(text.contains("saved")) << "passwords are encrypted";
    EXPECT_EQ(text.count("Pwd="), 1);

    // Import into a fresh registry.
    Close();
    // The new folder has no secret of the first one. A's password must still arrive, so the form
    // used in the export must not depend on that secret.
    UseConfigFolder(u"second"_s);
    Open();
    list_->ImportFromIni(IniFile(fileName));
    EXPECT_TRUE(list_->Problems().isEmpty()) << list_->Problems().join(u'\n').toStdString();
    // Reopening shows that the import reached the registry and did not only fill the list.
    Reopen();
    ASSERT_EQ(list_->Count(), 5);
    // The sessions come back in the order of the file.
    EXPECT_EQ(list_->GetSession(0)->Name, u"A"_s);
    EXPECT_EQ(list_->GetSession(1)->Name, u"B"_s);
    EXPECT_EQ(list_->Default, u"B"_s);
    EXPECT_EQ(list_->SelectOrder, 3);
    const TSSession &ia = *list_->SessionByName(u"A"_s);
    EXPECT_EQ(ia.Connection->Password, u"saved"_s);
    EXPECT_EQ(ia.Connection->LibraryType, ltDLL);
    EXPECT_EQ(ia.Autostart, u"SET @a = '\\n';\r\nSELECT \"quoted\";"_s);
    EXPECT_EQ(ia.DefaultLimit, 0);
    EXPECT_EQ(ia.Window->ContentWidths[3][0], 99);
    EXPECT_EQ(ia.Window->GetAddress(), u"mysql://db1/objects/shop/"_s);
    EXPECT_EQ(ia.Connection->Host, u"db1"_s);
    EXPECT_TRUE(list_->SessionByName(u"B"_s)->Connection->Password.isEmpty());
    // Client libraries that do not load here fall back to the system's.
    EXPECT_EQ(list_->SessionByName(u"B"_s)->Connection->LibraryFilename, DefaultClientLibraryName);
    EXPECT_EQ(list_->SessionByName(u"C"_s)->Connection->LibraryFilename, DefaultClientLibraryName);
    EXPECT_EQ(list_->SessionByName(u"D"_s)->Connection->LibraryFilename, u"libz.so.1"_s);
    EXPECT_EQ(list_->SessionByName(u"E"_s)->Connection->LibraryFilename, ownLibrary);
}

TEST_F(SessionsTest, ExportHoldsNoPasswordWhenTheGlobalSwitchIsOff)
{
    Open();
    prefs_->SavePasswords = false;
    TSSession *a = Add(u"A"_s);
    a->Connection->Password = u"pw"_s;
    a->Connection->SavePassword = true;
    const QString fileName = dir_.filePath(u"export.ini"_s);
    IniFile file(fileName);
    list_->ExportToIni(file);
    ASSERT_TRUE(file.UpdateFile());
    // The switch keeps the password out, but the session's own flag is still exported.
    EXPECT_FALSE(ReadFile(fileName).contains("Pwd"));
    EXPECT_TRUE(ReadFile(fileName).contains("SavePassword=1"));
}

TEST_F(SessionsTest, ImportSkipsNamesThatCannotBeSessions)
{
    const QString fileName = dir_.filePath(u"import.ini"_s);
    // Five entries, of which three cannot be sessions: a path, an empty name and one that differs
    // from the first only in case.
    WriteFile(fileName, "[Sessions]\nSessions=5\nSession_1=good\nSession_2=../../etc\nSession_3=\n"
                        "Session_4=GOOD\nSession_5=also good\n"
                        "[Session_1_Connection]\nHost=h1\n[Session_5_Connection]\nHost=h5\nPwd=garbage\n");
    Open();
    list_->ImportFromIni(IniFile(fileName));
    ASSERT_EQ(list_->Count(), 2);
    EXPECT_EQ(list_->GetSession(0)->Connection->Host, u"h1"_s);
    // Sections are found by the number in the file, not by the place in the list: the second
    // session still belongs to section 5.
    EXPECT_EQ(list_->GetSession(1)->Name, u"also good"_s);
    EXPECT_TRUE(list_->GetSession(1)->Connection->Password.isEmpty());
    // Three names are skipped but two of them reported; the third problem is the password that
    // does not decrypt.
    EXPECT_EQ(list_->Problems().size(), 3); // two names and one password
    EXPECT_FALSE(QFileInfo::exists(UserData() + u"etc"_s));
}

TEST_F(SessionsTest, OlderVersionsRegistryExportIsImported)
{
    // "ab" scrambled with the key digit 3; "OnlyDBs" with ";"; REGEDIT writes UTF-16LE.
    const QString text = uR"(Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Software\Vellomarix]
"windowtop"=dword:0000012c
"lastcon"="second"
"DataLimit"=dword:00000002

[HKEY_CURRENT_USER\Software\Vellomarix\Servers\first]
"Host"="db1"
"User"="root"
"Password"="64653"
"OnlyDBs"="a;b;c"
"Port"="3307"
"Timeout"="x"

[hkey_current_user\software\vellomarix\servers\second]
"Host"="db2"
)"_s;
    // The two bytes mark little-endian UTF-16. The text is then appended as it lies in memory,
    // which fits on a little-endian machine.
    QByteArray bytes("\xFF\xFE");
    bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    const QString fileName = dir_.filePath(u"old.reg"_s);
    // The length is passed because UTF-16 holds a zero byte in each ASCII letter, where a C string
    // would end.
    WriteFile(fileName, std::string_view(bytes.constData(), size_t(bytes.size())));

    Open();
    // This session is not in the file. The import replaces the list, so it is missing from the
    // count of 2, though its key remains.
    Add(u"dropped"_s);
    list_->ImportFromIni(IniFile(fileName));
    ASSERT_EQ(list_->Count(), 2);
    EXPECT_EQ(list_->Default, u"second"_s);
    const TSSession &first = *list_->GetSession(0);
    EXPECT_EQ(first.Name, u"first"_s);
    // The limit stood in the program's own section and is handed on to the sessions.
    EXPECT_EQ(first.DefaultLimit, 2);
    EXPECT_EQ(first.Connection->Host, u"db1"_s);
    EXPECT_EQ(first.Connection->User, u"root"_s);
    EXPECT_EQ(first.Connection->Password, u"ab"_s);
    // The older format had no such flag, so a stored password turns it on; the second session has
    // none and stays off.
    EXPECT_TRUE(first.Connection->SavePassword);
    EXPECT_EQ(first.Connection->Database, u"a,b,c"_s);
    EXPECT_EQ(first.Connection->Port, 3307);
    // "x" is no number, so the default of 30 is used, whereas the port given as text, "3307", is
    // taken.
    EXPECT_EQ(first.Connection->Timeout, 30);
    EXPECT_EQ(list_->GetSession(1)->Name, u"second"_s);
    EXPECT_FALSE(list_->GetSession(1)->Connection->SavePassword);

    // Sessions not in the file stay in the registry and come back.
    Reopen();
    // The two imported sessions and the one left in the registry make three.
    EXPECT_EQ(list_->Count(), 3);
    EXPECT_EQ(list_->SessionByName(u"first"_s)->Connection->Password, u"ab"_s);
}

TEST_F(SessionsTest, RegistryExportNumbers)
{
    const QString fileName = dir_.filePath(u"numbers.reg"_s);
    WriteFile(fileName, "[S]\n\"a\"=dword:0000012c\n\"b\"=300\n\"c\"=dword:12G4\n\"d\"=DWORD:1\n\"e\"=dword:\n");
    const IniFile file(fileName);
    // Numbers count only after a lower-case "dword:" and are read as hex: 12c is 300. Reading
    // stops at the first other character, so 12G4 gives 0x12, which is 18, and no digits give 0. A
    // missing prefix or key gives the default 7. The quotes are part of the key names.
    const struct {
        const char *key;
        int expected;
    } cases[] = {{"\"a\"", 300}, {"\"b\"", 7}, {"\"c\"", 18}, {"\"d\"", 7}, {"\"e\"", 0}, {"\"missing\"", 7}};
    for (const auto &c : cases)
        EXPECT_EQ(ReadRegExportDWord(file, u"S"_s, QString::fromLatin1(c.key), 7), c.expected) << c.key;
}

TEST_F(SessionsTest, FirstRunTakesOverTheOlderVersionsSessionsAndFolders)
{
    {
        Registry r(setup_.registryFile);
        ASSERT_TRUE(r.OpenKey(u"\\Software\\Vellomarix"_s, true));
        // The same value stands in two places; the one below Servers decides, so this one must
        // have no effect.
        r.WriteString(u"lastcon"_s, u"ignored"_s);
        ASSERT_TRUE(r.OpenKey(u"\\Software\\Vellomarix\\Servers"_s, true));
        r.WriteString(u"lastcon"_s, u"beta"_s);
        ASSERT_TRUE(r.OpenKey(u"\\Software\\Vellomarix\\Servers\\alpha"_s, true));
        r.WriteString(u"Host"_s, u"a.example"_s);
        r.WriteString(u"Password"_s, u"64653"_s);
        r.WriteString(u"OnlyDBs"_s, u"x;y"_s);
        r.WriteString(u"Port"_s, u"3310"_s);
        ASSERT_TRUE(r.OpenKey(u"\\Software\\Vellomarix\\Servers\\beta"_s, true));
        r.WriteString(u"Host"_s, u"b.example"_s);
        // The older version kept numbers as text, so port and timeout must be converted while they
        // are taken over.
        r.WriteString(u"Timeout"_s, u"5"_s);
        ASSERT_TRUE(r.Save());
    }
    // The older version's session folders lie directly in the user data folder, so this one has to
    // move below Sessions.
    WriteFile(UserData() + u"alpha/Bookmarks.xml"_s, "<bookmarks/>");

    Open();
    ASSERT_EQ(list_->Count(), 2);
    EXPECT_EQ(list_->Default, u"beta"_s);
    const TSSession &alpha = *list_->SessionByName(u"alpha"_s);
    EXPECT_EQ(alpha.Connection->Host, u"a.example"_s);
    EXPECT_EQ(alpha.Connection->Password, u"ab"_s);
    EXPECT_TRUE(alpha.Connection->SavePassword);
    EXPECT_EQ(alpha.Connection->Database, u"x,y"_s);
    EXPECT_EQ(alpha.Connection->Port, 3310);
    EXPECT_EQ(list_->SessionByName(u"beta"_s)->Connection->Timeout, 5);
    EXPECT_TRUE(QFileInfo::exists(SessionsFolder() + u"alpha/Bookmarks.xml"_s));
    EXPECT_FALSE(QFileInfo::exists(UserData() + u"alpha"_s));

    Reopen(); // the sessions key exists now: no second take-over
    ASSERT_EQ(list_->Count(), 2);
    EXPECT_EQ(list_->SessionByName(u"alpha"_s)->Connection->Password, u"ab"_s);
    Registry r(setup_.registryFile);
    // The sessions now exist in the new layout, with their connection in a key of its own.
    EXPECT_TRUE(r.KeyExists(TSSessions::KeyName.toString() + u"\\alpha\\Connection"_s));
}

TEST_F(SessionsTest, SelectSessionAsksTheCallback)
{
    Open();
    TSSession *a = Add(u"A"_s);
    a->Connection->Database = u"shop"_s;
    QString seenCaption;
    // Plays the dialog: it records the caption it was given and answers with a session, or with
    // null when it was not asked to open one.
    list_->OnSelectSession = [&](TSSessions &, const QString &caption, bool openMode, QString &) -> TSSession * {
        seenCaption = caption;
        return openMode ? a : nullptr;
    };
    QString database;
    EXPECT_EQ(list_->SelectSession(u"Open session"_s, true, database), a);
    EXPECT_EQ(seenCaption, u"Open session"_s);
    // An empty text goes in and stays empty, although the session has a database.
    EXPECT_TRUE(database.isEmpty());
    database = u"x"_s;
    EXPECT_EQ(list_->SelectSession(u"Open session"_s, true, database), a);
    // With text in the variable the call replaces it by the chosen session's database: "x" becomes
    // "shop".
    EXPECT_EQ(database, u"shop"_s);
    // A null answer from the callback is handed on to the caller as it is.
    EXPECT_EQ(list_->SelectSession(u"Sessions"_s, false, database), nullptr);
}

} // namespace
