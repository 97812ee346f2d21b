#pragma once

// Stored session passwords. A stored text is Base64 of
//   0x02 | 12-byte random nonce | AES-128-GCM ciphertext of the UTF-8 password | 16-byte tag.
// The key comes from the session name followed by the key number in decimal; for a non-zero
// key number it also comes from a random per-user secret (see MachineKeyNumber), so the
// number alone opens nothing.

#include "access/Errors.h"

#include <QString>

#include <optional>

namespace vx {

// The cipher could not run (no random numbers, no per-user secret for a non-zero key number).
class EPasswordCipherError : public EVxError {
public:
    explicit EPasswordCipherError(const QString &message) : EVxError(message) {}
};

// The registry store's key number: fixed per user and machine, never 0 unless it cannot be made.
// It is made from a 32-byte random secret in $XDG_CONFIG_HOME/Orvanta/Vellomarix/ (mode 0600,
// created on first use) mixed with the machine id; a secret that cannot be read or made is
// reported once on stderr and gives 0.
quint64 MachineKeyNumber();

// Stored text of a password for a session name and key number (0: the settings file).
// Throws EPasswordCipherError when it cannot encrypt.
QString EncryptPassword(const QString &sessionName, const QString &password, quint64 keyNumber);

// The password, or nothing when the stored text does not authenticate (wrong name, key number,
// machine secret, or damaged text) — then the caller treats the password as not stored.
std::optional<QString> DecryptPassword(const QString &sessionName, const QString &stored, quint64 keyNumber);

// The older version's scramble: hexadecimal pairs, each the character code plus the key digit
// that ends the text. A key character that is neither letter nor digit gives an empty password.
QString UnscrambleOldPassword(const QString &text);

} // namespace vx
