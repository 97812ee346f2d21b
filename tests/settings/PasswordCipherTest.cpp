#include "settings/PasswordCipher.h"
#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <set>
#include <sys/stat.h>

namespace {

using namespace vx;
using namespace Qt::StringLiterals;

class PasswordCipherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        UseConfig(u"config"_s);
    }

    // Points the per-user config folder somewhere else: another user's or machine's secret.
    void UseConfig(const QString &name) { qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.filePath(name))); }
    QString Folder(const QString &config = u"config"_s) const { return dir_.filePath(config + u"/Orvanta/Vellomarix"_s); }
    QString SecretFile(const QString &config = u"config"_s) const { return Folder(config) + u"/PasswordSecret"_s; }

    QTemporaryDir dir_;
};

TEST_F(PasswordCipherTest, RoundTrip)
{
    const quint64 machine = MachineKeyNumber();
    ASSERT_NE(machine, 0u);
    ASSERT_LE(machine, 0xFFFFFFFFu);
    const struct {
        QString name;
        QString password;
    } cases[] = {
        {u"db (root)"_s, u"secret"_s},
        {u""_s, u""_s},
        {u"Sitzung ü"_s, u"pässwörd € 𝄞 日本"_s},
        {u"s"_s, QString(2000, u'x')},
        {u"spaces"_s, u"  leading and trailing  "_s},
        {u"ctl"_s, u"tab\there\nline\0nul"_s},
    };
    for (const auto &c : cases) {
        for (const quint64 key : {quint64(0), machine, quint64(0xFFFFFFFFu)}) {
            const QString stored = EncryptPassword(c.name, c.password, key);
            EXPECT_EQ(DecryptPassword(c.name, stored, key), c.password) << c.name.toStdString() << " " << key;
            // Plain text: fits the registry, the settings file and XML unchanged.
            EXPECT_TRUE(QByteArray::fromBase64Encoding(stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors))
                << stored.toStdString();
            if (!c.password.isEmpty()) {
                EXPECT_FALSE(stored.contains(c.password));
            }
        }
    }
}

TEST_F(PasswordCipherTest, OtherNameOrKeyNumberGivesNothing)
{
    const quint64 machine = MachineKeyNumber();
    const struct {
        QString name;
        quint64 key;
        QString otherName;
        quint64 otherKey;
    } cases[] = {
        {u"db"_s, 0, u"DB"_s, 0},
        {u"db"_s, 0, u"db "_s, 0},
        {u"db"_s, 0, u"db"_s, machine},
        {u"db"_s, machine, u"db"_s, 0},
        {u"db"_s, machine, u"db"_s, machine ^ 1},
        {u"db"_s, machine, u"other"_s, machine},
        // The passphrase texts are both "s10": the key number still tells them apart.
        {u"s1"_s, 0, u"s"_s, 10},
        {u"s"_s, 10, u"s1"_s, 0},
    };
    for (const auto &c : cases) {
        const QString stored = EncryptPassword(c.name, u"pw"_s, c.key);
        EXPECT_EQ(DecryptPassword(c.otherName, stored, c.otherKey), std::nullopt)
            << c.name.toStdString() << "/" << c.key << " read as " << c.otherName.toStdString() << "/" << c.otherKey;
    }
}

TEST_F(PasswordCipherTest, AnotherSecretOpensOnlyTheSettingsFileForm)
{
    const quint64 machine = MachineKeyNumber();
    const QString local = EncryptPassword(u"db"_s, u"pw"_s, machine);
    const QString portable = EncryptPassword(u"db"_s, u"pw"_s, 0);

    UseConfig(u"elsewhere"_s);
    const quint64 other = MachineKeyNumber();
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, machine);
    // Knowing the number is not enough: the secret behind it is another.
    EXPECT_EQ(DecryptPassword(u"db"_s, local, machine), std::nullopt);
    EXPECT_EQ(DecryptPassword(u"db"_s, local, other), std::nullopt);
    // The settings file form moves between users and machines.
    EXPECT_EQ(DecryptPassword(u"db"_s, portable, 0), u"pw"_s);

    UseConfig(u"config"_s);
    EXPECT_EQ(MachineKeyNumber(), machine);
    EXPECT_EQ(DecryptPassword(u"db"_s, local, machine), u"pw"_s);
}

TEST_F(PasswordCipherTest, DamagedStoredTextGivesNothing)
{
    const quint64 machine = MachineKeyNumber();
    for (const quint64 key : {quint64(0), machine}) {
        const QString stored = EncryptPassword(u"db"_s, u"password"_s, key);
        const QByteArray raw = QByteArray::fromBase64(stored.toLatin1());
        // Every single changed bit: version, nonce, ciphertext and tag are all covered.
        for (qsizetype i = 0; i < raw.size(); ++i) {
            for (int bit = 0; bit < 8; ++bit) {
                QByteArray bad = raw;
                bad[i] = char(bad[i] ^ (1 << bit));
                EXPECT_EQ(DecryptPassword(u"db"_s, QString::fromLatin1(bad.toBase64()), key), std::nullopt)
                    << "byte " << i << " bit " << bit;
            }
        }
        const QString texts[] = {
            QString(),
            u"="_s,
            QString::fromLatin1(raw.left(raw.size() - 1).toBase64()),   // tag cut short
            QString::fromLatin1(raw.left(1 + 12 + 15).toBase64()),      // shorter than nonce and tag
            QString::fromLatin1((raw + "x").toBase64()),               // a byte too many
            stored.left(stored.size() - 4),                            // Base64 cut
            stored + u"!"_s,                                           // not Base64
            stored.left(8) + u"é"_s + stored.mid(9),                   // not ASCII
            u"c2VjcmV0"_s,                                             // plain Base64 of "secret"
        };
        for (const QString &text : texts)
            EXPECT_EQ(DecryptPassword(u"db"_s, text, key), std::nullopt) << text.toStdString();
    }
}

TEST_F(PasswordCipherTest, EveryEncryptionIsFresh)
{
    std::set<QString> seen;
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(seen.insert(EncryptPassword(u"db"_s, u"same"_s, 0)).second);
    const QString a = EncryptPassword(u"db"_s, u"same"_s, MachineKeyNumber());
    const QString b = EncryptPassword(u"db"_s, u"same"_s, MachineKeyNumber());
    EXPECT_NE(a, b);
}

TEST_F(PasswordCipherTest, SecretFileIsPrivate)
{
    EXPECT_FALSE(QFile::exists(SecretFile()));
    ASSERT_NE(MachineKeyNumber(), 0u);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(SecretFile()).constData(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(info.st_size, 32);
    ASSERT_EQ(::stat(QFile::encodeName(Folder()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    // No temporary file left beside it.
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{u"PasswordSecret"_s});
}

QString Probe()
{
    const std::optional<QByteArray> output = test::ProgramOutput(QStringLiteral(VX_MACHINEKEY_PROBE), {}, 30000);
    return output ? QString::fromLatin1(*output).trimmed() : u"failed"_s;
}

TEST_F(PasswordCipherTest, SameNumberInAnotherProcess)
{
    const quint64 machine = MachineKeyNumber();
    EXPECT_EQ(Probe(), QString::number(machine));
    EXPECT_EQ(Probe(), QString::number(machine));
}

TEST_F(PasswordCipherTest, ConcurrentFirstRunsShareOneSecret)
{
    UseConfig(u"fresh"_s);
    // Started together, each from a thread of its own.
    std::vector<std::future<QString>> probes;
    for (int i = 0; i < 8; ++i)
        probes.push_back(std::async(std::launch::async, Probe));
    std::set<QString> numbers;
    for (auto &probe : probes)
        numbers.insert(probe.get());
    ASSERT_EQ(numbers.size(), 1u);
    EXPECT_NE(*numbers.begin(), u"0"_s);
    EXPECT_EQ(*numbers.begin(), QString::number(MachineKeyNumber()));
}

TEST_F(PasswordCipherTest, DamagedSecretFileIsKeptAndGivesNoNumber)
{
    ASSERT_TRUE(QDir().mkpath(Folder()));
    QFile file(SecretFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("too short");
    file.close();

    EXPECT_EQ(MachineKeyNumber(), 0u);
    EXPECT_THROW(EncryptPassword(u"db"_s, u"pw"_s, 1234), EPasswordCipherError);
    // Without a machine key, the settings file form still works.
    EXPECT_EQ(DecryptPassword(u"db"_s, EncryptPassword(u"db"_s, u"pw"_s, 0), 0), u"pw"_s);
    // Passwords stored with the old secret may still be recovered from it: never overwritten.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("too short"));
}

TEST_F(PasswordCipherTest, SecretMayNotBeALink)
{
    ASSERT_TRUE(QDir().mkpath(Folder()));
    QFile target(dir_.filePath(u"elsewhere.bin"_s));
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write(QByteArray(32, 'k'));
    target.close();
    ASSERT_TRUE(QFile::link(target.fileName(), SecretFile()));
    EXPECT_EQ(MachineKeyNumber(), 0u);
}

TEST(UnscrambleOldPassword, Table)
{
    const struct {
        QString scrambled;
        QString password;
    } cases[] = {
        {u""_s, u""_s},
        {u"4465663"_s, u"Abc"_s},             // key digit 3
        {u"4a4ba"_s, u"@A"_s},                // key letter a = 10
        {u"4A4BA"_s, u"@A"_s},                // upper case reads the same
        {u"5a5bz"_s, u"78"_s},                // z = 35
        {u"4142!"_s, u""_s},                  // key neither letter nor digit
        {u"4142é"_s, u""_s},
        {u"5"_s, u""_s},                      // the key digit alone
        {u"410"_s, u"A"_s},
        {u"4142"_s, u"?"_s},                  // the last pair before the key is never read
        {u"41zz420"_s, u"A"_s},               // reading stops at a non-hexadecimal character
        {u"41g2420"_s, u"A"_s},
        {u"00415"_s, u"<"_s},                 // a code below the key digit is dropped
        {u"855"_s, u"€"_s},                   // codes are Windows-1252 bytes
        {u"e40"_s, u"ä"_s},
        {u"4142"_s.repeated(64).left(254) + u"0zzzz"_s, u"AB"_s.repeated(63) + u"A"_s}, // 255 characters count
    };
    for (const auto &c : cases)
        EXPECT_EQ(UnscrambleOldPassword(c.scrambled), c.password) << c.scrambled.toStdString();
}

} // namespace
