#include "access/native/MysqlScramble.h"

#include <gtest/gtest.h>

using namespace vx::native;

namespace {

QByteArray Hex(quint32 a, quint32 b)
{
    return QByteArray::number(a, 16).rightJustified(8, '0') + QByteArray::number(b, 16).rightJustified(8, '0');
}

QByteArray Xor(QByteArray a, const QByteArray &b)
{
    for (qsizetype i = 0; i < a.size(); ++i)
        a[i] = char(a[i] ^ b[i]);
    return a;
}

} // namespace

// What a server does with the scramble: SHA1(seed + stored hash) xor scramble must give
// SHA1(password), whose own SHA1 is the stored hash.
TEST(Scramble41, PassesTheServersCheck)
{
    const QByteArray stored = QByteArray::fromHex("2470C0C06DEE42FD1618BB99005ADCA2EC9D1E19"); // "password"
    const QByteArray seeds[] = {QByteArray("abcdefghijklmnopqrst"), QByteArray(20, '\0'),
                                QByteArray::fromHex("ff80017f3b2c5d6e7a0910203040506070809a0b")};
    for (const QByteArray &seed : seeds) {
        const QByteArray scramble = Scramble41("password", seed);
        ASSERT_EQ(scramble.size(), 20);
        const QByteArray stage1 = Xor(Sha1(seed + stored), scramble);
        EXPECT_EQ(Sha1(stage1), stored) << seed.toHex().constData();
    }
}

TEST(Scramble41, EmptyPasswordAndBinaryPassword)
{
    EXPECT_TRUE(Scramble41("", "abcdefghijklmnopqrst").isEmpty());
    // Passwords are bytes: a zero byte inside is part of it.
    EXPECT_NE(Scramble41(QByteArray("a\0b", 3), "abcdefghijklmnopqrst"), Scramble41("a", "abcdefghijklmnopqrst"));
}

TEST(HashPassword323, KnownHashesIgnoringBlanks)
{
    const struct { const char *password; const char *hash; } cases[] = {
        {"password", "5d2e19393cc5ef67"},
        {"mypass", "6f8c114b58f2ce9e"},
        {"pass word\t", "5d2e19393cc5ef67"},
        {" my\tpass ", "6f8c114b58f2ce9e"},
    };
    for (const auto &c : cases) {
        const auto [a, b] = HashPassword323(c.password);
        EXPECT_EQ(Hex(a, b), c.hash) << c.password;
    }
}

TEST(ScrambleOld, Vectors)
{
    const struct { QByteArray password, seed, expected; } cases[] = {
        {"password", "ABCDEFGH", "ICRVY\\BT"},
        {"secret pw", "01234567rest", "YTBLXT@@"},   // only the first 8 seed bytes count
        {"x", QByteArray("abc\0defg", 8), "[GZ"},     // stops at a zero byte
        {"\xfc\xff p", QByteArray::fromHex("80ff017faabbccdd"), "SW@BJY\\T"},
        {"", "ABCDEFGH", ""},
        {"password", "", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ScrambleOld(c.password, c.seed), c.expected) << c.password.toHex().constData();
}

TEST(Scramble410, AlwaysTwentyBytes)
{
    const QByteArray x = QByteArray::fromHex("00112233445566778899aabbccddeeff01020304");
    const QByteArray old = Scramble410("password", "*abc" + x);
    ASSERT_EQ(old.size(), 20);
    EXPECT_EQ(old.right(12), QByteArray(12, '\0'));
    for (char c : old.left(8))
        EXPECT_NE(c, '\0');

    // The non-"*" answer is h xor X xor SHA1(salt + h), with h the hash of the blank-free password.
    const QByteArray h = Sha1("password");
    const QByteArray answer = Scramble410("pass word", "salt" + x);
    EXPECT_EQ(answer, Xor(Xor(h, x), Sha1("salt" + h)));
}
