/*
 * Turns session passwords into authenticated Base64 texts and back, and reads the scramble of the
 * older version. EncryptPassword and DecryptPassword both get their key from DeriveKey, which
 * hashes the session name and key number and, for a non-zero number, adds the result of
 * MixedSecret as salt. MixedSecret reads the per-user secret file, creating it when it is missing,
 * mixes it with the machine id and caches the result behind a mutex. MachineKeyNumber takes its
 * number from that same mixed secret, so both depend on one file.
 */
#include "settings/PasswordCipher.h"

#include "access/CodePage.h"
#include "settings/PrivateFolder.h"

#include <QByteArray>
#include <QFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QtEndian>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

// The first byte of a stored text. It is authenticated along with the ciphertext, so changing it
// makes decryption fail.
constexpr char kVersion = 0x02;
// The default nonce length of GCM in OpenSSL, which is why no call sets a length; another size
// would need one.
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;
constexpr int kKeySize = 16;
// Also the length of a SHA-256 result, so Secret can hold both the bytes of the file and the HMAC
// made from them.
constexpr int kSecretSize = 32;

using Secret = std::array<unsigned char, kSecretSize>;

QString SecretFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           u"/Orvanta/Vellomarix"_s;
}

QString SecretFileName() { return SecretFolder() + u"/PasswordSecret"_s; }

QString ErrnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// False with *missing set when there is no file yet.
bool ReadSecretFile(const QByteArray &path, Secret *secret, QString *why, bool *missing = nullptr)
{
    // O_NOFOLLOW makes the open fail when the file name itself is a symbolic link.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Only ENOENT counts as missing. MixedSecret creates a file on that sign, so a file that
        // exists but cannot be opened is reported and not replaced.
        if (missing)
            *missing = errno == ENOENT;
        *why = ErrnoText();
        return false;
    }
    struct stat info {};
    // One byte more than needed, so that a longer file shows: it gives 33 bytes, which the size
    // test below refuses.
    unsigned char buffer[kSecretSize + 1];
    ssize_t got = 0;
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    // A read may return fewer bytes than asked for, so it goes on until the buffer is full, the
    // file ends or an error other than EINTR occurs.
    while (ok && got < ssize_t(sizeof buffer)) {
        const ssize_t n = ::read(fd, buffer + got, sizeof buffer - size_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
    if (!ok || got != kSecretSize) {
        *why = u"it is not a file of %1 bytes"_s.arg(kSecretSize);
        return false;
    }
    std::memcpy(secret->data(), buffer, kSecretSize);
    OPENSSL_cleanse(buffer, sizeof buffer);
    return true;
}

bool WriteAll(int fd, const unsigned char *data, size_t size)
{
    // A write may take only part of the data; data and size move on by what was taken.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Writes a new secret beside the target and moves it into place only when no other process
// got there first, so concurrent first runs all end up with the one secret on disk.
bool CreateSecretFile(const QByteArray &path, QString *why)
{
    Secret fresh;
    if (RAND_bytes(fresh.data(), kSecretSize) != 1) {
        *why = u"no random numbers"_s;
        return false;
    }
    // The temporary file lies in the target's folder because link() cannot cross file systems.
    // mkostemp replaces the six X in place, so tmp holds the real name afterwards.
    QByteArray tmp = path + ".XXXXXX";
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC); // mode 0600
    if (fd < 0) {
        *why = ErrnoText();
        return false;
    }
    // fsync comes before the link, so the bytes are on disk before the final name refers to them.
    const bool written = ::fchmod(fd, 0600) == 0 && WriteAll(fd, fresh.data(), fresh.size()) && ::fsync(fd) == 0;
    OPENSSL_cleanse(fresh.data(), fresh.size());
    // Kept because close() and unlink() may change errno, from which ErrnoText makes the message;
    // linkErrno below serves the same end.
    const int writeErrno = errno;
    ::close(fd);
    if (!written) {
        ::unlink(tmp.constData());
        errno = writeErrno;
        *why = ErrnoText();
        return false;
    }
    // link() never replaces an existing file; losing the race is fine, the winner's file is read.
    const bool linked = ::link(tmp.constData(), path.constData()) == 0 || errno == EEXIST;
    const int linkErrno = errno;
    ::unlink(tmp.constData());
    if (!linked) {
        errno = linkErrno;
        *why = ErrnoText();
        return false;
    }
    return true;
}

// The first file that can be opened decides, and its trailing newline is trimmed off. With neither
// file the id is empty, and the HMAC then depends on the secret alone.
QByteArray MachineId()
{
    for (const char *name : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        QFile file(QString::fromLatin1(name));
        if (file.open(QIODevice::ReadOnly))
            return file.readAll().trimmed();
    }
    return {};
}

std::mutex &CacheMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Mixed secrets by secret file: one read per file and run; tests move the config folder.
std::map<QString, Secret> &Cache()
{
    static std::map<QString, Secret> cache;
    return cache;
}

// HMAC-SHA256(per-user secret, machine id): the same on every run of this user on this machine,
// another on a machine where the same home folder is mounted.
std::optional<Secret> MixedSecret()
{
    const QString fileName = SecretFileName();
    // Held through reading and creating too, so threads of this process do not make the file side
    // by side; it also guards the set of reported names.
    std::lock_guard guard(CacheMutex());
    if (const auto it = Cache().find(fileName); it != Cache().end())
        return it->second;

    const QByteArray path = QFile::encodeName(fileName);
    Secret secret;
    QString why;
    bool missing = false;
    bool ok = ReadSecretFile(path, &secret, &why, &missing);
    // After creating the file it is read back instead of using the fresh bytes, since another
    // process may have put its own secret there first.
    if (!ok && missing) {
        ok = MakePrivatePath(SecretFolder(), &why) && CreateSecretFile(path, &why) &&
             ReadSecretFile(path, &secret, &why);
    }
    if (!ok) {
        // Only the message is limited to once per file name. The failure itself is not cached, so
        // the next call tries the file again.
        static std::set<QString> reported;
        if (reported.insert(fileName).second)
            std::fprintf(stderr, "The password key file \"%s\" cannot be used (%s).\n",
                         qPrintable(fileName), qPrintable(why));
        return std::nullopt;
    }

    const QByteArray machineId = MachineId();
    Secret mixed;
    unsigned int size = 0;
    const bool mixedOk = HMAC(EVP_sha256(), secret.data(), kSecretSize,
                              reinterpret_cast<const unsigned char *>(machineId.constData()), size_t(machineId.size()),
                              mixed.data(), &size) != nullptr &&
                         size == kSecretSize;
    OPENSSL_cleanse(secret.data(), secret.size());
    if (!mixedOk)
        return std::nullopt;
    Cache()[fileName] = mixed;
    return mixed;
}

using Key = std::array<unsigned char, kKeySize>;

// HKDF-SHA256 over the passphrase (name followed by the key number in decimal). The key number
// also goes into the info field on its own, so "s1" with 0 and "s" with 10 stay apart.
std::optional<Key> DeriveKey(const QString &sessionName, quint64 keyNumber)
{
    std::optional<Secret> salt;
    if (keyNumber != 0) {
        salt = MixedSecret();
        if (!salt)
            return std::nullopt;
    }
    // Key number 0 (the settings file) mixes in no secret: anyone holding the file and this
    // program can read the password. This is obfuscation, not protection.
    QByteArray passphrase = (sessionName + QString::number(keyNumber)).toUtf8();
    QByteArray info("Vellomarix stored password 2");
    // Eight bytes hold the key number in big-endian order: 10 becomes seven zero bytes and 0x0A.
    info.append(8, '\0');
    qToBigEndian(keyNumber, info.data() + info.size() - 8);

    std::unique_ptr<EVP_KDF, decltype(&EVP_KDF_free)> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr), EVP_KDF_free);
    if (!kdf)
        return std::nullopt;
    std::unique_ptr<EVP_KDF_CTX, decltype(&EVP_KDF_CTX_free)> ctx(EVP_KDF_CTX_new(kdf.get()), EVP_KDF_CTX_free);
    if (!ctx)
        return std::nullopt;
    // An array and not a literal, because the parameter takes a non-const pointer. The length 0
    // passed with it makes OpenSSL measure the string.
    char digest[] = "SHA256";
    // Room for digest, key, info, the optional salt and the end marker; a further parameter needs
    // a larger array.
    OSSL_PARAM params[5];
    int n = 0;
    params[n++] = OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0);
    params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, passphrase.data(), size_t(passphrase.size()));
    params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, info.data(), size_t(info.size()));
    if (salt)
        params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, salt->data(), salt->size());
    params[n] = OSSL_PARAM_construct_end();
    Key key;
    const bool ok = EVP_KDF_derive(ctx.get(), key.data(), key.size(), params) == 1;
    // The parameters only point at passphrase, info and salt, so wiping has to wait until the
    // derivation has run.
    OPENSSL_cleanse(passphrase.data(), size_t(passphrase.size()));
    if (salt)
        OPENSSL_cleanse(salt->data(), salt->size());
    if (!ok)
        return std::nullopt;
    return key;
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

} // namespace

// Reads the mixed secret as eight big-endian 32-bit words and returns the first that is not zero:
// bytes 00 00 00 00 00 00 01 02 give 258. Should all eight be zero it returns 1, because 0 tells
// the caller that there is no secret.
quint64 MachineKeyNumber()
{
    const std::optional<Secret> mixed = MixedSecret();
    if (!mixed)
        return 0;
    for (int i = 0; i + 4 <= kSecretSize; i += 4) {
        if (const quint32 word = qFromBigEndian<quint32>(mixed->data() + i); word != 0)
            return word;
    }
    return 1;
}

QString EncryptPassword(const QString &sessionName, const QString &password, quint64 keyNumber)
{
    std::optional<Key> key = DeriveKey(sessionName, keyNumber);
    if (!key)
        throw EPasswordCipherError(u"The password of the session \"%1\" cannot be encrypted."_s.arg(sessionName));
    QByteArray plain = password.toUtf8();
    // A password of 5 UTF-8 bytes takes 1 + 12 + 5 + 16 = 34 bytes, which become 48 Base64
    // characters. An empty password still takes 29 bytes.
    QByteArray out(1 + kNonceSize + plain.size() + kTagSize, '\0');
    auto *bytes = reinterpret_cast<unsigned char *>(out.data());
    bytes[0] = kVersion;
    unsigned char *nonce = bytes + 1;
    unsigned char *cipherText = nonce + kNonceSize;
    unsigned char *tag = cipherText + plain.size();

    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int len = 0;
    int finalLen = 0;
    // The order is fixed by GCM: key and nonce, then the additional data (marked by the null
    // output), then the text, and the tag only after the final call. The chain stops at the first
    // step that fails. The random nonce is new for each call, so encrypting the same password
    // twice gives different texts.
    const bool ok = ctx && RAND_bytes(nonce, kNonceSize) == 1 &&
                    EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_gcm(), nullptr, key->data(), nonce) == 1 &&
                    EVP_EncryptUpdate(ctx.get(), nullptr, &len, bytes, 1) == 1 && // the version byte, authenticated
                    EVP_EncryptUpdate(ctx.get(), cipherText, &len,
                                      reinterpret_cast<const unsigned char *>(plain.constData()), int(plain.size())) == 1 &&
                    EVP_EncryptFinal_ex(ctx.get(), cipherText + len, &finalLen) == 1 &&
                    len + finalLen == plain.size() &&
                    EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag) == 1;
    // Wiped before the result is tested, so the path that throws leaves neither password nor key
    // in these buffers.
    OPENSSL_cleanse(plain.data(), size_t(plain.size()));
    OPENSSL_cleanse(key->data(), key->size());
    if (!ok)
        throw EPasswordCipherError(u"The password of the session \"%1\" cannot be encrypted."_s.arg(sessionName));
    return QString::fromLatin1(out.toBase64());
}

std::optional<QString> DecryptPassword(const QString &sessionName, const QString &stored, quint64 keyNumber)
{
    // toLatin1 is defined only for Latin-1 characters, and Base64 uses none above 0x7F, so such a
    // text is refused before the conversion.
    for (const QChar c : stored) {
        if (c.unicode() > 0x7F)
            return std::nullopt;
    }
    const auto decoded = QByteArray::fromBase64Encoding(stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const QByteArray &in = *decoded;
    // 29 bytes is the stored form of an empty password. The size is tested first because in[0]
    // needs a byte and cipherSize below must not become negative.
    if (in.size() < 1 + kNonceSize + kTagSize || in[0] != kVersion)
        return std::nullopt;
    std::optional<Key> key = DeriveKey(sessionName, keyNumber);
    if (!key)
        return std::nullopt;

    const auto *bytes = reinterpret_cast<const unsigned char *>(in.constData());
    const unsigned char *nonce = bytes + 1;
    const unsigned char *cipherText = nonce + kNonceSize;
    const int cipherSize = int(in.size()) - 1 - kNonceSize - kTagSize;
    // A copy, because the call that sets the tag takes a non-const pointer.
    QByteArray tag(reinterpret_cast<const char *>(cipherText + cipherSize), kTagSize);
    QByteArray plain(cipherSize, '\0');
    auto *plainBytes = reinterpret_cast<unsigned char *>(plain.data());

    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int len = 0;
    int finalLen = 0;
    // What EVP_DecryptUpdate writes is unverified until the final call has compared the tag, so
    // plain is wiped and not returned on failure. The tag must be set before that final call.
    const bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_gcm(), nullptr, key->data(), nonce) == 1 &&
                    EVP_DecryptUpdate(ctx.get(), nullptr, &len, bytes, 1) == 1 &&
                    EVP_DecryptUpdate(ctx.get(), plainBytes, &len, cipherText, cipherSize) == 1 &&
                    EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1 &&
                    EVP_DecryptFinal_ex(ctx.get(), plainBytes + len, &finalLen) == 1; // checks the tag
    OPENSSL_cleanse(key->data(), key->size());
    if (!ok) {
        OPENSSL_cleanse(plain.data(), size_t(plain.size()));
        return std::nullopt;
    }
    QStringDecoder toUtf16(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder returns a proxy that converts only when assigned to a QString. With auto here
    // the conversion would run after plain has been wiped.
    QString password = toUtf16(plain);
    OPENSSL_cleanse(plain.data(), size_t(plain.size()));
    if (toUtf16.hasError())
        return std::nullopt;
    return password;
}

// Takes the key digit from the last character, 0 to 9 or a to z for 10 to 35, and subtracts it
// from each pair before it. "64653" has key 3: 0x64 - 3 = 97 and 0x65 - 3 = 98 give "ab".
QString UnscrambleOldPassword(const QString &text)
{
    // Lower case lets one set of ranges serve both cases. The key is the last character after the
    // cut to 255.
    const QString scrambled = text.left(255).toLower();
    if (scrambled.isEmpty())
        return {};
    const QChar last = scrambled.back();
    int keyDigit = 0;
    if (last >= u'0' && last <= u'9')
        keyDigit = last.unicode() - u'0';
    else if (last >= u'a' && last <= u'z')
        keyDigit = last.unicode() - u'a' + 10;
    else
        return {};

    const auto hexValue = [](QChar c) -> int {
        if (c >= u'0' && c <= u'9')
            return c.unicode() - u'0';
        if (c >= u'a' && c <= u'f')
            return c.unicode() - u'a' + 10;
        return -1;
    };
    // The codes are bytes of the older version's Windows code page.
    QByteArray codes;
    // Stops when only the key character, or one unpaired character and the key, remain. In "64653"
    // it runs for i = 0 and 2 and ends at 4, where one character is left.
    for (qsizetype i = 0; scrambled.size() - i > 2; i += 2) {
        const int high = hexValue(scrambled[i]);
        const int low = hexValue(scrambled[i + 1]);
        // A character that is no hexadecimal digit ends the text; the codes found before it are
        // kept.
        if (high < 0 || low < 0)
            break;
        const int code = high * 16 + low - keyDigit;
        if (code > 0) // a pair below the key digit is damage, not a character
            codes.append(char(code));
    }
    return CodePage::Decode(codes, 1252);
}

} // namespace vx
