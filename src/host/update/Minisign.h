#pragma once
// Verification of minisign signatures (Ed25519 through libsodium), exactly as the minisign tool
// checks them: the algorithm is "ED" (the file's BLAKE2b-512 hash is signed) or the legacy "Ed"
// (the file itself is signed), the key id in the signature must be the public key's, and the
// global signature over the signature and the trusted comment must hold too.
//
// Public key file:  "untrusted comment: ...\n" + Base64("Ed" | key id (8) | Ed25519 key (32))
// Signature file:   "untrusted comment: ...\n" + Base64(alg (2) | key id (8) | signature (64)) + "\n"
//                   "trusted comment: <text>\n" + Base64(global signature (64)) + "\n"
// Parsers never trust their input: every length and every line is checked.

#include "base/Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <memory>
#include <optional>

class QFile;

namespace host::update {

using KeyId = std::array<unsigned char, 8>;

struct MinisignPublicKey
{
    KeyId keyId{};
    std::array<unsigned char, 32> key{};
};

struct MinisignSignature
{
    bool prehashed = true; // "ED"; false for the legacy "Ed"
    KeyId keyId{};
    std::array<unsigned char, 64> signature{};
    QByteArray trustedComment; // the text after "trusted comment: "
    std::array<unsigned char, 64> globalSignature{};
};

template <class T> using Parsed = base::Result<T>; // the value or the reason it was refused

// The key as minisign shows it: the 8 bytes read as a little-endian number, 16 upper-case hex digits.
QString keyIdText(const KeyId& id);

// Accepts the key file's text, its Base64 form (as built into the application) or the bare
// Base64 key line.
Parsed<MinisignPublicKey> parsePublicKey(const QByteArray& text);
// The signature file's text.
Parsed<MinisignSignature> parseSignature(const QByteArray& text);

// Succeeds when `data` carries a valid signature by `key`; otherwise the reason.
base::Result<void> verifySignature(const QByteArray& data, const MinisignPublicKey& key,
                                   const MinisignSignature& signature);

// The BLAKE2b-512 hash a prehashed ("ED") signature signs, of data given a part at a time: a
// download is hashed as it arrives and never held whole.
using Prehash = std::array<unsigned char, 64>;
class PrehashStream
{
  public:
    PrehashStream();
    ~PrehashStream();
    PrehashStream(const PrehashStream&) = delete;
    PrehashStream& operator=(const PrehashStream&) = delete;

    void add(QByteArrayView part);
    Prehash finish(); // once, after the last part

  private:
    struct State;
    std::unique_ptr<State> m_state;
};

// verifySignature() for the whole of an open file. A prehashed signature is checked against
// `prehash` when given (the file's hash as computed while it was written), else the file is read
// a part at a time; a legacy one, which signs the bytes themselves, against the file mapped into
// memory (its pages are the file's, not allocations of this process).
base::Result<void> verifyFileSignature(QFile& file, const MinisignPublicKey& key,
                                       const MinisignSignature& signature,
                                       const std::optional<Prehash>& prehash = std::nullopt);

} // namespace host::update
