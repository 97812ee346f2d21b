#pragma once

// The setup program's origin: an Ed25519 signature of its SHA-256, checked against the public
// key the build names. Without a key nothing passes.

#include <QByteArray>

namespace vx {

// The raw 32-byte key: the build's, or the one a test set.
QByteArray UpdatePublicKey();
// A test's own key (empty: the build's again).
void SetUpdatePublicKey(const QByteArray &raw);
// Whether signature (64 bytes, raw or base64) signs the digest under the key.
bool VerifyUpdateSignature(const QByteArray &digest, const QByteArray &signature);

} // namespace vx
