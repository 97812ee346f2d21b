/*
 * Pins down how IniFile parses, decodes, edits and saves a settings file. A typical test writes
 * exact bytes with the fixture, opens them with an IniFile and compares either the values read or
 * the bytes saved. Edits stay in the object until Save or UpdateFile writes them out, as UTF-8
 * with a byte order mark whatever the file was before. The last test stands outside the fixture,
 * because it needs a child process with a file size limit of its own.
 */
#include "settings/IniFile.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace {

using namespace vx;
using namespace Qt::StringLiterals;

// GoogleTest makes a new fixture object for each test, so each one starts with an empty folder,
// and what one test writes cannot reach the next.
class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // folder.
        ASSERT_TRUE(dir_.isValid());
        // Never the user's own settings.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.path()));
        // This sets the path only. The file stays absent until WriteFile or a save creates it,
        // which the tests of new files rely on.
        file_ = dir_.filePath(u"test.ini"_s);
    }

    // Replaces the whole file with exactly these bytes. The file is not opened in text mode, so
    // CR, LF and invalid UTF-8 arrive unchanged, and the QFile is closed on return, so an IniFile
    // opened next sees everything.
    void WriteFile(std::string_view bytes) const
    {
        QFile file(file_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes.data(), qsizetype(bytes.size()));
    }

    // A file that cannot be opened gives an empty array, just like an empty file, so use
    // QFile::exists where the difference matters.
    QByteArray FileBytes() const
    {
        QFile file(file_);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir_;
    QString file_;
};

// Each row is a small file, one lookup and its result. For instance, k=""v"" loses one outer pair
// of quotes and reads as "v" with its quotes, while the unmatched pair in "v' stays whole.
TEST_F(IniFileTest, ParsesLikeTheProfileFunctions)
{
    struct Case {
        const char *name;
        std::string_view content;
        const char *section;
        const char *key;
        std::optional<QString> expected; // nullopt: the key is not there
    };
    const Case cases[] = {
        {"plain", "[A]\nk=v\n", "A", "k", u"v"_s},
        {"names ignore case", "[Sec]\nKey=v", "sEC", "KEY", u"v"_s},
        {"blanks trimmed", "[ A ]\n \tk  =  v  w \t\n", "A", "k", u"v  w"_s},
        {"after the first =", "[A]\nk=a=b", "A", "k", u"a=b"_s},
        {"empty value", "[A]\nk=\n", "A", "k", u""_s},
        {"line without =", "[A]\nk\n", "A", "k", u""_s},
        {"double quotes dropped", "[A]\nk=\"v w\"", "A", "k", u"v w"_s},
        {"single quotes dropped", "[A]\nk='v'", "A", "k", u"v"_s},
        {"blanks inside quotes kept", "[A]\nk=\"  v \"", "A", "k", u"  v "_s},
        {"one pair only", "[A]\nk=\"\"v\"\"", "A", "k", u"\"v\""_s},
        {"mixed quotes kept", "[A]\nk=\"v'", "A", "k", u"\"v'"_s},
        {"lone quote kept", "[A]\nk=\"", "A", "k", u"\""_s},
        {"empty quotes", "[A]\nk=\"\"", "A", "k", u""_s},
        {"first duplicate wins", "[A]\nk=1\nK=2\n", "A", "k", u"1"_s},
        {"comment ignored", "[A]\n;k=1\n  ; k=3\nk=2", "A", "k", u"2"_s},
        {"comment is no key", "[A]\n;k=1", "A", ";k", std::nullopt},
        {"keys before any section ignored", "k=1\n[A]\n", "A", "k", std::nullopt},
        {"other section", "[A]\nk=1\n[B]\nj=2", "A", "j", std::nullopt},
        {"repeated section", "[A]\nk=1\n[B]\n[a]\nj=2", "A", "j", u"2"_s},
        {"header without bracket", "[A\nk=v", "A", "k", u"v"_s},
        {"text after header", "[A] ; note\nk=v", "A", "k", u"v"_s},
        {"CR LF", "[A]\r\nk=v\r\nj=w\r\n", "A", "j", u"w"_s},
        {"CR only", "[A]\rk=v\r", "A", "k", u"v"_s},
        {"backslashes and commas", "[HKEY_CURRENT_USER\\Software\\X]\nk=a\\b,c", "hkey_current_user\\software\\x", "k",
         u"a\\b,c"_s},
        {"quoted key names stay quoted", "[A]\n\"windowtop\"=dword:0000012c", "A", "\"windowtop\"",
         u"dword:0000012c"_s},
        {"UTF-8 byte order mark", "\xEF\xBB\xBF[A]\nk=\xC3\xA9", "A", "k", u"é"_s},
        {"valid UTF-8 without mark", "[A]\nk=\xE8\xA1\xA8", "A", "k", u"表"_s},
        {"otherwise Windows-1252", "[A]\nk=\xE9\x80", "A", "k", u"é€"_s},
        {"ideographic space is text", "[A]\nk=\xE3\x80\x80x", "A", "k", u"\u3000x"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(c.content);
        // The object is built after the write, so that each row is parsed from its own content and
        // not from the row before.
        const IniFile ini(file_);
        const QString section = QString::fromUtf8(c.section);
        const QString key = QString::fromUtf8(c.key);
        // ValueExists tells an empty value from a missing key: "k=" and a bare "k" both exist and
        // read as empty text, while a missing key reads as "<default>".
        EXPECT_EQ(ini.ValueExists(section, key), c.expected.has_value());
        EXPECT_EQ(ini.ReadString(section, key, u"<default>"_s), c.expected.value_or(u"<default>"_s));
    }
}

TEST_F(IniFileTest, ReadsIntegersAndBooleans)
{
    struct Case {
        const char *value;
        int expected; // the default is 42
    };
    // The whole value must be a number that fits 32 bits, or the default 42 comes back.
    // Hexadecimal may use all 32 bits, so $FFFFFFFF is -1, but decimal 2147483648 is one above
    // INT_MAX and fails. Quotes are dropped before the number is read, so "7" in quotes is 7.
    const Case cases[] = {
        {"12", 12},         {"-5", -5},          {"+7", 7},           {"$1F", 31},       {"0x1f", 31},
        {"0X1F", 31},       {"$FFFFFFFF", -1},   {"2147483647", INT_MAX}, {"-2147483648", INT_MIN},
        {"2147483648", 42}, {"$100000000", 42},  {"abc", 42},         {"12a", 42},       {"", 42},
        {"1 2", 42},        {"0x", 42},          {"$", 42},           {"\"7\"", 7},      {"- 5", 42},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        WriteFile(std::string("[A]\nk=") + c.value + "\n");
        const IniFile ini(file_);
        EXPECT_EQ(ini.ReadInteger(u"A"_s, u"k"_s, 42), c.expected);
        // One column serves both reads: where the text is no number, ReadBool gives its default
        // true, and the expected 42 is not 0 either.
        EXPECT_EQ(ini.ReadBool(u"A"_s, u"k"_s, true), c.expected != 0);
    }

    WriteFile("[A]\nbig=500\nsmall=-3\nbad=x\n");
    const IniFile ini(file_);
    // The limits clamp a number found in the file: 500 becomes 100 and -3 becomes 0. The default
    // is returned as given, so the unreadable "x" yields 500 although that is above the maximum.
    EXPECT_EQ(ini.ReadInteger(u"A"_s, u"big"_s, 5, 0, 100), 100);
    EXPECT_EQ(ini.ReadInteger(u"A"_s, u"small"_s, 5, 0, 100), 0);
    EXPECT_EQ(ini.ReadInteger(u"A"_s, u"bad"_s, 500, 0, 100), 500);
    EXPECT_FALSE(ini.ReadBool(u"A"_s, u"missing"_s, false));
}

TEST_F(IniFileTest, DecodesByTheDeclaredCodePage)
{
    // "[Font] CodePage" is found before the code page is known; the texts are decoded by it.
    WriteFile("[Font]\nCodePage=1251\n[Strings]\n1=\xC0\xE1\xE2\n");
    // PeekString needs no IniFile object, so a caller can learn the code page first and then pass
    // it to the constructor. Like the other reads it ignores case, and it gives nullopt for a
    // missing key.
    EXPECT_EQ(IniFile::PeekString(file_, u"font"_s, u"codepage"_s), u"1251"_s);
    EXPECT_EQ(IniFile::PeekString(file_, u"Font"_s, u"Missing"_s), std::nullopt);
    const IniFile cyrillic(file_, 1251);
    EXPECT_EQ(cyrillic.ReadString(u"Strings"_s, u"1"_s, QString()), u"Абв"_s);
    EXPECT_EQ(cyrillic.CodePage(), 1251u);

    // Shift-JIS trail bytes 0x5B, 0x5C and 0x5D look like "[", "\" and "]": decode first, then
    // parse, and the escape "\n" after a character stays intact.
    WriteFile("[Strings]\n"
              "1=\x95\x5C\\n\n"       // 表\n
              "2=\x83\x5C\x81\x5B\n"  // ソー
              "[\x83\x5D]\n"          // [ゾ]
              "k=\x82\xA0\n");         // あ
    const IniFile japanese(file_, 932);
    // The value still holds a backslash and an n as two characters, because IniFile does not
    // expand escapes.
    EXPECT_EQ(japanese.ReadString(u"Strings"_s, u"1"_s, QString()), u"表\\n"_s);
    EXPECT_EQ(japanese.ReadString(u"Strings"_s, u"2"_s, QString()), u"ソー"_s);
    EXPECT_EQ(japanese.ReadString(u"ゾ"_s, u"k"_s, QString()), u"あ"_s);

    // A byte order mark wins over the caller's code page.
    WriteFile("\xEF\xBB\xBF[Strings]\n1=\xD0\x90\n");
    // D0 90 is one Cyrillic letter in UTF-8 but would be two characters in code page 1251, so this
    // shows which decoding was used.
    EXPECT_EQ(IniFile(file_, 1251).ReadString(u"Strings"_s, u"1"_s, QString()), u"А"_s);

    // A REGEDIT5 export is UTF-16LE with a byte order mark.
    const QString regedit = u"Windows Registry Editor Version 5.00\r\n\r\n"
                            u"[HKEY_CURRENT_USER\\Software\\Vellomarix]\r\n"
                            u"\"windowtop\"=dword:0000012c\r\n\"lastcon\"=\"Jörg\"\r\n"_s;
    QByteArray utf16("\xFF\xFE");
    // Little-endian means low byte first. ASCII characters get a zero as their second byte, which
    // is why the bytes are passed to WriteFile with an explicit size: a plain C string would end
    // at the first zero.
    for (QChar c : regedit) {
        utf16.append(char(c.unicode() & 0xFF));
        utf16.append(char(c.unicode() >> 8));
    }
    WriteFile(std::string_view(utf16.constData(), size_t(utf16.size())));
    const IniFile reg(file_);
    // 1200 is the Windows number for UTF-16LE, reported here although the caller named no code
    // page.
    EXPECT_EQ(reg.CodePage(), 1200u);
    // Quotes around a key are part of its name and must be given in the lookup, while the quotes
    // around the value are dropped.
    EXPECT_EQ(reg.ReadString(u"HKEY_CURRENT_USER\\Software\\Vellomarix"_s, u"\"lastcon\""_s, QString()), u"Jörg"_s);
    // PeekString has to decode UTF-16 as well, since a search for the plain characters in the raw
    // bytes would find nothing.
    EXPECT_EQ(IniFile::PeekString(file_, u"HKEY_CURRENT_USER\\Software\\Vellomarix"_s, u"\"windowtop\""_s),
              u"dword:0000012c"_s);
}

TEST_F(IniFileTest, EditedLegacyFileIsRewrittenAsUtf8)
{
    WriteFile("[Session_1]\nName=\xC1\xE0\xE7\xE0\n");
    IniFile ini(file_, 1251);
    ini.WriteString(u"Session_1"_s, u"User"_s, u"Иван"_s);
    ASSERT_TRUE(ini.Save());
    // The encoding belongs to the whole file, so the untouched Name line is converted along with
    // the new User line. Leaving its old bytes in place would mix two encodings under one byte
    // order mark.
    EXPECT_EQ(FileBytes(), QByteArray("\xEF\xBB\xBF[Session_1]\nName=База\nUser=Иван\n"));
    // The caller still passes 1251, as it did before the save. The byte order mark overrides it,
    // otherwise the name would come back garbled.
    const IniFile reread(file_, 1251);
    EXPECT_EQ(reread.ReadString(u"session_1"_s, u"name"_s, QString()), u"База"_s);
}

// The reader trims blanks and drops one pair of quotes, so the writer has to add a pair wherever
// the reader would otherwise change the value. These values cover blanks, quotes and characters
// with a meaning in the file format.
TEST_F(IniFileTest, WrittenValuesReadBackUnchanged)
{
    const QString values[] = {
        u"plain"_s,
        u""_s,
        u"\"quoted\""_s,
        u"'single'"_s,
        u"\"\""_s,
        u"\""_s,
        u"\"mixed'"_s,
        u"  padded  "_s,
        u"\ttab"_s,
        u"a=b;c"_s,
        u"; not a comment"_s,
        u"[not a section]"_s,
        u"C:\\path\\with,commas"_s,
        u"Jürgen 表 \u3000"_s,
        QString(100000, u'x'), // no 2047-character limit
    };
    {
        IniFile ini(file_);
        EXPECT_FALSE(ini.FileExisted());
        for (size_t i = 0; i < std::size(values); ++i)
            ini.WriteString(u"Values"_s, QString::number(i), values[i]);
        ASSERT_TRUE(ini.UpdateFile()) << ini.ErrorString().toStdString();
    }
    const QByteArray bytes = FileBytes();
    // Value 2 already has quotes and gets a second pair, of which the reader removes just one.
    // Value 3 is wrapped in double quotes so that its single quotes survive. Plain and empty
    // values are written bare.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF[Values]\n0=plain\n1=\n2=\"\"quoted\"\"\n3=\"'single'\"\n"));
    // Whatever code page the reader is given, the byte order mark decides.
    for (unsigned codePage : {IniFile::AutoDetect, 1252u, 932u}) {
        const IniFile ini(file_, codePage);
        for (size_t i = 0; i < std::size(values); ++i) {
            SCOPED_TRACE(i);
            // The default "<missing>" keeps a lost key from passing as value 1, which is empty.
            EXPECT_EQ(ini.ReadString(u"Values"_s, QString::number(i), u"<missing>"_s), values[i]);
        }
    }
}

TEST_F(IniFileTest, RefusesWhatAnIniFileCannotHold)
{
    IniFile ini(file_);
    struct Case {
        const char *name;
        QString section;
        QString key;
        QString value;
    };
    // Written as they stand, these would read back as something else: "k=1" with value "v" would
    // become key "k" with value "1=v", ";k" would be a comment, and "USE db" after a line feed
    // would be a key of its own. A key of blanks counts as empty.
    const Case cases[] = {
        {"LF in value", u"A"_s, u"k"_s, u"SET NAMES utf8;\nUSE db"_s},
        {"CR in value", u"A"_s, u"k"_s, u"a\rb"_s},
        {"CR LF in value", u"A"_s, u"k"_s, u"a\r\n"_s},
        {"= in key", u"A"_s, u"k=1"_s, u"v"_s},
        {"comment key", u"A"_s, u";k"_s, u"v"_s},
        {"empty key", u"A"_s, u"  "_s, u"v"_s},
        {"line break in key", u"A"_s, u"k\nj"_s, u"v"_s},
        {"] in section", u"A]"_s, u"k"_s, u"v"_s},
        {"empty section", u""_s, u"k"_s, u"v"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(ini.WriteString(c.section, c.key, c.value), EIniFileError);
    }
    // All cases share one object, so this also shows that a refused write leaves nothing behind,
    // not even the section "A" with its valid name.
    EXPECT_FALSE(ini.IsModified());
    EXPECT_TRUE(ini.ReadSections().isEmpty());
}

TEST_F(IniFileTest, EditsKeepTheRestOfTheFile)
{
    WriteFile("; settings\r\n"
              "[Global]\r\n"
              "Type=Options\r\n"
              "\r\n"
              "[Preferences]\r\n"
              "Top = 1\r\n"
              "; a comment\r\n"
              "top=2\r\n"
              "Left=3\r\n"
              "\r\n"
              "[Old]\r\n"
              "x=1\r\n");
    IniFile ini(file_, 1252);
    ini.WriteInteger(u"PREFERENCES"_s, u"TOP"_s, 10); // replaces the first, keeps its spelling
    ini.WriteString(u"Preferences"_s, u"Width"_s, u"500"_s); // after the last key
    ini.WriteBool(u"Editor"_s, u"AutoIndent"_s, true); // a new section at the end
    // Section and key are matched without regard to case here too, so this removes "Left=3".
    ini.DeleteKey(u"preferences"_s, u"left"_s);
    ini.EraseSection(u"old"_s);
    ini.WriteString(u"Global"_s, u"Type"_s, u"Options"_s); // unchanged
    ASSERT_TRUE(ini.UpdateFile());
    // "Top = 1" becomes "Top=10", with the old spelling but without the blanks. The later "top=2"
    // stays, as a read takes the first one. Width goes before the blank line that ends its
    // section, new lines take the CR LF of the file, and the comments stay where they were.
    EXPECT_EQ(FileBytes(), QByteArray("\xEF\xBB\xBF"
                                      "; settings\r\n"
                                      "[Global]\r\n"
                                      "Type=Options\r\n"
                                      "\r\n"
                                      "[Preferences]\r\n"
                                      "Top=10\r\n"
                                      "; a comment\r\n"
                                      "top=2\r\n"
                                      "Width=500\r\n"
                                      "\r\n"
                                      "[Editor]\r\n"
                                      "AutoIndent=1\r\n"));
    // A successful save clears the modified state, and CodePage now reports UTF-8, the form on
    // disk, instead of the 1252 given on opening.
    EXPECT_FALSE(ini.IsModified());
    EXPECT_EQ(ini.CodePage(), 65001u);
}

TEST_F(IniFileTest, ListsSectionsKeysAndLines)
{
    WriteFile("[Strings]\n2=two\n1=one\n;3=three\n2=\"again\"\n[Empty]\n[strings]\n4=four\n");
    const IniFile ini(file_);
    // "[strings]" continues the first section and is not listed again; the first spelling is kept.
    // "Empty" is listed here although SectionExists denies it below.
    EXPECT_EQ(ini.ReadSections(), QStringList({"Strings", "Empty"}));
    // Keys of both parts come in file order, with the repeated "2" listed once and the comment
    // left out.
    EXPECT_EQ(ini.ReadSection(u"STRINGS"_s), QStringList({"2", "1", "4"}));
    const std::vector<IniFile::KeyValue> lines = ini.ReadSectionValues(u"strings"_s);
    // Unlike ReadSection this keeps duplicates, so the keys are 2, 1, 2 and 4, and index 2 is the
    // second "2".
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2].Key, u"2"_s);
    EXPECT_EQ(lines[2].Value, u"\"again\""_s); // the raw section read keeps quotes
    EXPECT_EQ(lines[3].Value, u"four"_s);
    EXPECT_TRUE(ini.SectionExists(u"strings"_s));
    EXPECT_FALSE(ini.SectionExists(u"Empty"_s)); // no keys
    EXPECT_FALSE(ini.SectionExists(u"Missing"_s));
}

TEST_F(IniFileTest, DatesUseOneFixedForm)
{
    const QDateTime when(QDate(2024, 12, 25), QTime(13, 14, 15));
    IniFile ini(file_);
    ini.WriteDateTime(u"Preferences"_s, u"UpdateChecked"_s, when);
    ini.WriteString(u"Preferences"_s, u"DateOnly"_s, u"01/02/2023"_s);
    ini.WriteString(u"Preferences"_s, u"Iso"_s, u"2023-02-01T10:00:00"_s);
    ini.WriteString(u"Preferences"_s, u"Bad"_s, u"soon"_s);
    // The stored form is day/month/year whatever the user's locale, so a file can move between
    // machines with different settings.
    EXPECT_EQ(ini.ReadString(u"Preferences"_s, u"UpdateChecked"_s, QString()), u"25/12/2024 13:14:15"_s);
    const QDateTime fallback(QDate(2000, 1, 1), QTime(0, 0));
    EXPECT_EQ(ini.ReadDateTime(u"Preferences"_s, u"UpdateChecked"_s, fallback), when);
    // Day comes first, so 01/02/2023 is 1 February, and a date without a time means midnight.
    EXPECT_EQ(ini.ReadDateTime(u"Preferences"_s, u"DateOnly"_s, fallback), QDateTime(QDate(2023, 2, 1), QTime(0, 0)));
    EXPECT_EQ(ini.ReadDateTime(u"Preferences"_s, u"Iso"_s, fallback), QDateTime(QDate(2023, 2, 1), QTime(10, 0)));
    EXPECT_EQ(ini.ReadDateTime(u"Preferences"_s, u"Bad"_s, fallback), fallback);
    EXPECT_EQ(ini.ReadDateTime(u"Preferences"_s, u"Missing"_s, fallback), fallback);
}

TEST_F(IniFileTest, NewFileIsPrivateAndMissingFileReadsEmpty)
{
    IniFile ini(file_);
    EXPECT_FALSE(ini.FileExisted());
    EXPECT_EQ(ini.ReadString(u"A"_s, u"k"_s, u"d"_s), u"d"_s);
    // UpdateFile writes only when there are changes, while the Save below creates the file.
    ASSERT_TRUE(ini.UpdateFile()); // nothing changed: no file
    EXPECT_FALSE(QFile::exists(file_));
    ini.WriteString(u"Global"_s, u"Type"_s, u"Options"_s);
    ASSERT_TRUE(ini.Save());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(file_).constData(), &info), 0);
    // Read and write for the owner alone, with no access for group and others. The mask removes
    // the file type bits that stat returns with the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(FileBytes(), QByteArray("\xEF\xBB\xBF[Global]\nType=Options\n"));
}

// An export over an existing file keeps that file's mode, whatever it is.
TEST_F(IniFileTest, ExistingFileKeepsItsMode)
{
    for (const mode_t existing : {mode_t(0640), mode_t(0604), mode_t(0600)}) {
        // In the first round there is no file and remove fails, so the second condition lets that
        // pass. Later rounds must not inherit the mode of the round before.
        ASSERT_TRUE(QFile::remove(file_) || !QFile::exists(file_));
        {
            // The inner block closes the file, so its content is on disk before IniFile opens it.
            QFile file(file_);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("[Global]\n");
        }
        // The mode is set by chmod because the mode of a newly created file depends on the umask
        // of whoever runs the tests.
        ASSERT_EQ(::chmod(QFile::encodeName(file_).constData(), existing), 0);
        IniFile ini(file_);
        ini.WriteString(u"Global"_s, u"Type"_s, u"Options"_s);
        ASSERT_TRUE(ini.Save());
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(file_).constData(), &info), 0);
        // The wider mask also compares the set-user-ID, set-group-ID and sticky bits, so a save
        // that added one of them would fail.
        EXPECT_EQ(info.st_mode & 07777, existing);
    }
}

} // namespace

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A write the disk cannot take (here: a file size limit) fails the save and keeps the old
// file; it must never be reported as saved with half the file.
TEST(IniFileDiskFull, AShortWriteFailsTheSaveAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("settings.ini"));
    {
        vx::IniFile old(name);
        old.WriteString(QStringLiteral("Global"), QStringLiteral("Type"), QStringLiteral("Options"));
        // This save runs before the fork and without a limit, so there is a complete old file to
        // keep.
        ASSERT_TRUE(old.Save());
    }
    QFile before(name);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray original = before.readAll();
    before.close();

    // The limit and the ignored signal belong to a whole process. Setting them in a child leaves
    // the test program able to write its own files.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default SIGXFSZ ends the process. When it is ignored, the write fails with an error
        // instead, and Save can report it.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        vx::IniFile file(name);
        // Ten lines of 11 bytes and ninety of 12 make 1190 bytes, far above the limit of 100, so
        // the new content cannot fit.
        for (int i = 0; i < 100; ++i)
            file.WriteString(QStringLiteral("Global"), QStringLiteral("Key%1").arg(i), QStringLiteral("value"));
        // _exit skips destructors and exit handlers: the child's copy of dir would otherwise
        // delete the folder the parent still needs. The exit code is 0 when Save reports the
        // failure and 1 when it claims success.
        _exit(file.Save() ? 1 : 0);
    }
    int status = 0;
    // Waiting also ensures that the child has finished with the file before it is read again.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code of its own, so that case fails here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "reported as saved";
    QFile after(name);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), original);
}

} // namespace
