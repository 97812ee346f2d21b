#pragma once

// Password proofs of the login: the server's seed and the password give a scramble, so the
// password itself never travels.

#include <QByteArray>
#include <QByteArrayView>

#include <utility>

namespace vx::native {

QByteArray Sha1(QByteArrayView data);
// SHA1(password) xor SHA1(seed + SHA1(SHA1(password))); 20 bytes, empty for an empty password.
QByteArray Scramble41(QByteArrayView password, QByteArrayView seed);
// Pre-4.1 hash, spaces and tabs skipped; both numbers 31 bits.
std::pair<quint32, quint32> HashPassword323(QByteArrayView password);
// Pre-4.1 scramble: one character per seed byte of the first 8, up to a zero byte; empty for
// an empty password or seed. The login sends it followed by a zero byte.
QByteArray ScrambleOld(QByteArrayView password, QByteArrayView seed);
// Second round of "4.1.0" servers: reply holds 4 salt bytes and 20 bytes; always 20 bytes.
QByteArray Scramble410(QByteArrayView password, QByteArrayView reply);

} // namespace vx::native
