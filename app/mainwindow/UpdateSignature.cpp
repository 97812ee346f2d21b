/*
 * Checks an Ed25519 signature of a 32-byte digest with OpenSSL. The key is the build's base64 text
 * unless another was set; a mutex guards that shared override, and each check works on its own
 * copy.
 */
#include "app/mainwindow/UpdateSignature.h"

#include "resources/Release.h"

#include <openssl/evp.h>

#include <memory>
#include <mutex>

namespace vx {

namespace {

std::mutex keyMutex;
QByteArray testKey;

} // namespace

QByteArray UpdatePublicKey()
{
    const std::lock_guard lock(keyMutex);
    return testKey.isEmpty() ? QByteArray::fromBase64(QByteArray(UpdatePublicKeyBase64)) : testKey;
}

void SetUpdatePublicKey(const QByteArray &raw)
{
    const std::lock_guard lock(keyMutex);
    testKey = raw;
}

bool VerifyUpdateSignature(const QByteArray &digest, const QByteArray &signature)
{
    const QByteArray key = UpdatePublicKey();
    QByteArray raw = signature;
    // 64 bytes are taken as the raw signature; its base64 form has 88 characters, so the length
    // tells the two apart.
    if (raw.size() != 64)
        raw = QByteArray::fromBase64(signature.trimmed());
    if (key.size() != 32 || raw.size() != 64 || digest.size() != 32)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                                    size_t(key.size())),
        EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // Ed25519 does its own hashing, so no digest type is named here and the 32 digest bytes are
    // themselves the signed message.
    if (!pkey || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return false;
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char *>(raw.constData()), size_t(raw.size()),
                            reinterpret_cast<const unsigned char *>(digest.constData()), size_t(digest.size())) == 1;
}

} // namespace vx
