/*
 * Computes the login proofs for three generations of servers. Scramble41 rests on SHA-1 alone,
 * ScrambleOld on the pre-4.1 hash and a small random generator, and Scramble410 uses either,
 * depending on the server's reply.
 */
#include "access/native/MysqlScramble.h"

#include <QCryptographicHash>

#include <cmath>

namespace vx::native {

namespace {

constexpr quint32 kRandMax = 0x3FFFFFFF;

struct TRandom {
    quint32 Seed1;
    quint32 Seed2;
    TRandom(quint32 a, quint32 b) : Seed1(a % kRandMax), Seed2(b % kRandMax) {}
    double Next()
    {
        // 64-bit products: seed1 * 3 + seed2 can exceed 32 bits before the modulo.
        Seed1 = quint32((quint64(Seed1) * 3 + Seed2) % kRandMax);
        // Uses the Seed1 just updated, so the order matters: seeds 1 and 2 become 5 and 5 + 2 + 33
        // = 40.
        Seed2 = quint32((quint64(Seed1) + Seed2 + 33) % kRandMax);
        return double(Seed1) / double(kRandMax);
    }
};

QByteArray Xor(QByteArray a, QByteArrayView b)
{
    // The result has the length of a; bytes of a beyond the end of b stay as they are.
    for (qsizetype i = 0; i < a.size() && i < b.size(); ++i)
        a[i] = char(a[i] ^ b[i]);
    return a;
}

QByteArray BigEndian32(quint32 v)
{
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(bytes, 4);
}

} // namespace

QByteArray Sha1(QByteArrayView data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha1);
}

QByteArray Scramble41(QByteArrayView password, QByteArrayView seed)
{
    if (password.isEmpty())
        return {};
    const QByteArray stage1 = Sha1(password);
    const QByteArray stage2 = Sha1(stage1);
    // A server that stores only stage2 can undo the xor, get stage1 and check that its SHA1 is
    // stage2.
    return Xor(Sha1(seed.toByteArray() + stage2), stage1);
}

std::pair<quint32, quint32> HashPassword323(QByteArrayView password)
{
    quint32 nr = 1345345333u, nr2 = 0x12345671u, add = 7;
    for (const char ch : password) {
        if (ch == ' ' || ch == '\t')
            continue;
        // Unsigned, or bytes from 0x80 up would count as negative and change the hash.
        const quint32 c = uchar(ch);
        // For a first 'a' (97), nr & 63 is 53, so (53 + 7) * 97 = 5820 is added to nr << 8, and
        // add becomes 104. Overflow wraps at 32 bits and is part of the hash.
        nr ^= (((nr & 63) + add) * c) + (nr << 8);
        nr2 += (nr2 << 8) ^ nr;
        add += c;
    }
    return {nr & 0x7FFFFFFFu, nr2 & 0x7FFFFFFFu};
}

QByteArray ScrambleOld(QByteArrayView password, QByteArrayView seed)
{
    QByteArrayView message = seed.first(std::min<qsizetype>(seed.size(), 8));
    if (const qsizetype zero = message.indexOf('\0'); zero >= 0)
        message = message.first(zero);
    if (password.isEmpty() || message.isEmpty())
        return {};
    const auto [p1, p2] = HashPassword323(password);
    const auto [m1, m2] = HashPassword323(message);
    TRandom random(p1 ^ m1, p2 ^ m2);
    QByteArray out(message.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = char(std::floor(random.Next() * 31) + 64);
    // Characters are 64 to 94 and extra is 0 to 30, so the xor touches only the low five bits. The
    // result stays within 64 to 95 and never holds a zero byte.
    const char extra = char(std::floor(random.Next() * 31));
    for (char &c : out)
        c = char(c ^ extra);
    return out;
}

QByteArray Scramble410(QByteArrayView password, QByteArrayView reply)
{
    const QByteArrayView salt = reply.first(std::min<qsizetype>(reply.size(), 4));
    const QByteArrayView x = reply.sliced(salt.size()).first(std::min<qsizetype>(reply.size() - salt.size(), 20));
    // A leading '*' selects the old scramble, with the 20 bytes unmasked by the password's pre-4.1
    // hash as its seed. That gives at most 8 characters; zeros fill the rest.
    if (!reply.isEmpty() && reply[0] == '*') {
        const auto [n1, n2] = HashPassword323(password);
        const QByteArray m = Xor(x.toByteArray(), Sha1(BigEndian32(n1) + BigEndian32(n2)));
        QByteArray answer = ScrambleOld(password, m);
        answer.resize(20, '\0');
        return answer;
    }
    QByteArray plain = password.toByteArray();
    // Blanks are dropped here as HashPassword323 skips them.
    plain.removeIf([](char c) { return c == ' ' || c == '\t'; });
    const QByteArray h = Sha1(plain);
    const QByteArray k = Sha1(salt.toByteArray() + h);
    QByteArray answer = Xor(Xor(h, x), k);
    answer.resize(20, '\0');
    return answer;
}

} // namespace vx::native
