/*
 * Parses minisign public keys and signature files into fixed-size structures and verifies
 * signatures with libsodium. The parsers decode Base64 strictly, check byte counts and algorithm
 * tags, and copy fields at fixed offsets: the key id at 2, the key or signature at 10.
 * Verification compares key ids first, then checks the Ed25519 signature over either the data or
 * its BLAKE2b-512 hash, then the global signature over the signature bytes followed by the trusted
 * comment. PrehashStream builds that hash in parts; verifyFileSignature uses a supplied hash, a
 * streamed read or a memory map.
 */
#include "host/update/Minisign.h"

#include <QFile>
#include <QList>
#include <sodium.h>

#include <algorithm>
#include <cstring>

namespace host::update {

namespace {

constexpr qsizetype MAX_SIGNATURE_FILE_BYTES = 16 * 1024; // minisign's trusted comment is at most 8 KiB
constexpr qsizetype MAX_KEY_TEXT_BYTES = 4 * 1024;
// A 2-byte algorithm tag, an 8-byte key id and a 32-byte Ed25519 key: 42 bytes.
constexpr qsizetype KEY_BYTES = 2 + 8 + 32;
// A 2-byte algorithm tag, an 8-byte key id and a 64-byte signature: 74 bytes.
constexpr qsizetype SIGNATURE_BYTES = 2 + 8 + 64;
constexpr const char UNTRUSTED_PREFIX[] = "untrusted comment:";
constexpr const char TRUSTED_PREFIX[] = "trusted comment: ";

// The lines of a text file; a trailing "\r" is dropped from each, empty lines at the end too.
QList<QByteArray> linesOf(const QByteArray& text)
{
    // Example: "a\r\nb\r\n\r\n" splits into "a\r", "b\r", "\r" and "", becomes "a", "b", "" and
    // "", and ends as "a" and "b"; a blank line in the middle stays and changes the line count.
    QList<QByteArray> lines = text.split('\n');
    for (QByteArray& line : lines)
        if (line.endsWith('\r')) line.chop(1);
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

std::optional<QByteArray> strictBase64(const QByteArray& text)
{
    auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    // An empty text decodes without error to nothing, so it is refused here separately.
    if (!decoded || text.isEmpty()) return std::nullopt;
    return *decoded;
}

template <std::size_t N>
void copyBytes(std::array<unsigned char, N>& to, const QByteArray& from, qsizetype at)
{
    // Callers have checked the length; mid() keeps that visible to the compiler's bounds analysis.
    const QByteArray part = from.mid(at, qsizetype(N));
    // A short part leaves the destination untouched; the structures start zero-filled.
    if (part.size() == qsizetype(N)) std::memcpy(to.data(), part.constData(), N);
}

Parsed<MinisignPublicKey> publicKeyFromLine(const QByteArray& line)
{
    const auto raw = strictBase64(line.trimmed());
    if (!raw) return base::fail(QStringLiteral("the public key is not valid Base64"));
    if (raw->size() != KEY_BYTES)
        return base::fail(
            QStringLiteral("the public key has %1 bytes instead of %2").arg(raw->size()).arg(KEY_BYTES));
    // Only the "Ed" tag is accepted for a key; "ED" exists only for signatures.
    if (!raw->startsWith("Ed"))
        return base::fail(QStringLiteral("the public key is not an Ed25519 minisign key"));
    MinisignPublicKey key;
    copyBytes(key.keyId, *raw, 2);
    copyBytes(key.key, *raw, 10);
    return key;
}

} // namespace

QString keyIdText(const KeyId& id)
{
    QString text;
    // The bytes are walked from last to first, so bytes 01 02 … 08 give "0807060504030201".
    for (auto it = id.rbegin(); it != id.rend(); ++it)
        text += QStringLiteral("%1").arg(uint(*it), 2, 16, QLatin1Char('0')).toUpper();
    return text;
}

Parsed<MinisignPublicKey> parsePublicKey(const QByteArray& text)
{
    // The size limit applies to the text before trimming.
    if (text.size() > MAX_KEY_TEXT_BYTES)
        return base::fail(QStringLiteral("the public key text is too long"));
    QByteArray fileText = text.trimmed();
    if (!fileText.startsWith(UNTRUSTED_PREFIX)) {
        // The Base64 form of a whole key file, or else the bare key line.
        const auto decoded = strictBase64(fileText);
        if (!decoded || !decoded->startsWith(UNTRUSTED_PREFIX)) return publicKeyFromLine(fileText);
        fileText = *decoded;
    }
    const QList<QByteArray> lines = linesOf(fileText);
    // Exactly two lines must remain once trailing empty lines are dropped: the comment and the
    // key.
    if (lines.size() != 2) return base::fail(QStringLiteral("the public key file does not have two lines"));
    return publicKeyFromLine(lines[1]);
}

Parsed<MinisignSignature> parseSignature(const QByteArray& text)
{
    if (text.size() > MAX_SIGNATURE_FILE_BYTES)
        return base::fail(QStringLiteral("the signature file is too long"));
    const QList<QByteArray> lines = linesOf(text);
    // The untrusted comment, the signature, the trusted comment and the global signature, in that
    // order.
    if (lines.size() != 4) return base::fail(QStringLiteral("the signature file does not have four lines"));
    if (!lines[0].startsWith(UNTRUSTED_PREFIX))
        return base::fail(QStringLiteral("the signature file does not start with an untrusted comment"));
    const auto raw = strictBase64(lines[1]);
    if (!raw) return base::fail(QStringLiteral("the signature line is not valid Base64"));
    if (raw->size() != SIGNATURE_BYTES)
        return base::fail(
            QStringLiteral("the signature has %1 bytes instead of %2").arg(raw->size()).arg(SIGNATURE_BYTES));
    MinisignSignature signature;
    // The tag decides how verification treats the data: "ED" signs the BLAKE2b-512 hash and "Ed"
    // the bytes themselves.
    if (raw->startsWith("ED"))
        signature.prehashed = true;
    else if (raw->startsWith("Ed"))
        signature.prehashed = false;
    else
        return base::fail(QStringLiteral("the signature algorithm is neither ED nor Ed"));
    copyBytes(signature.keyId, *raw, 2);
    copyBytes(signature.signature, *raw, 10);
    if (!lines[2].startsWith(TRUSTED_PREFIX))
        return base::fail(QStringLiteral("the signature file has no trusted comment"));
    // Kept without trimming, because the global signature covers these exact bytes.
    signature.trustedComment = lines[2].mid(qsizetype(std::strlen(TRUSTED_PREFIX)));
    const auto global = strictBase64(lines[3]);
    if (!global || global->size() != 64)
        return base::fail(QStringLiteral("the global signature is not 64 bytes of Base64"));
    copyBytes(signature.globalSignature, *global, 0);
    return signature;
}

namespace {

base::Result<void> checkKeyId(const MinisignPublicKey& key, const MinisignSignature& signature)
{
    // sodium_init gives a negative value only on failure; it must succeed before any libsodium
    // call.
    if (sodium_init() < 0) return base::fail(QStringLiteral("the signature library could not start"));
    if (signature.keyId != key.keyId)
        return base::fail(QStringLiteral("the signature was made with key %1, not with the trusted key %2")
                              .arg(keyIdText(signature.keyId), keyIdText(key.keyId)));
    return {};
}

// The signature over `message` (the data itself, or its hash when prehashed), then the global
// signature that binds the trusted comment to it: signature bytes followed by the comment.
base::Result<void> checkSignatures(const unsigned char* message, std::size_t length,
                                   const MinisignPublicKey& key, const MinisignSignature& signature)
{
    // crypto_sign_verify_detached returns 0 for a valid signature and -1 otherwise, so any
    // non-zero value is a mismatch.
    if (crypto_sign_verify_detached(signature.signature.data(), message, length, key.key.data()))
        return base::fail(QStringLiteral("the signature does not match the file"));
    // The global signature's message is the 64 signature bytes followed directly by the trusted
    // comment, with nothing between them.
    QByteArray global(reinterpret_cast<const char*>(signature.signature.data()),
                      qsizetype(signature.signature.size()));
    global += signature.trustedComment;
    if (crypto_sign_verify_detached(signature.globalSignature.data(),
                                    reinterpret_cast<const unsigned char*>(global.constData()),
                                    std::size_t(global.size()), key.key.data()))
        return base::fail(QStringLiteral("the trusted comment's signature does not match"));
    return {};
}

base::Result<void> checkPrehashed(const Prehash& hash, const MinisignPublicKey& key,
                                  const MinisignSignature& signature)
{
    return checkSignatures(hash.data(), hash.size(), key, signature);
}

constexpr qint64 FILE_READ_BYTES = 64 * 1024;

base::Result<void> cannotRead(const QFile& file)
{
    return base::fail(QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString()));
}

} // namespace

struct PrehashStream::State
{
    crypto_generichash_state hash;
};

PrehashStream::PrehashStream() : m_state(std::make_unique<State>())
{
    // Without the library every later verification fails anyway; the state is still defined.
    [[maybe_unused]] const int started = sodium_init();
    // No key is given and the output length is 64 bytes, the length of Prehash.
    crypto_generichash_init(&m_state->hash, nullptr, 0, crypto_generichash_BYTES_MAX);
}

PrehashStream::~PrehashStream() = default;

void PrehashStream::add(QByteArrayView part)
{
    crypto_generichash_update(&m_state->hash, reinterpret_cast<const unsigned char*>(part.data()),
                              std::size_t(part.size()));
}

Prehash PrehashStream::finish()
{
    Prehash hash{};
    crypto_generichash_final(&m_state->hash, hash.data(), hash.size());
    return hash;
}

base::Result<void> verifySignature(const QByteArray& data, const MinisignPublicKey& key,
                                   const MinisignSignature& signature)
{
    if (auto keyId = checkKeyId(key, signature); !keyId) return keyId;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    if (!signature.prehashed) return checkSignatures(bytes, std::size_t(data.size()), key, signature);
    Prehash hash{};
    // A one-shot hash of the whole buffer, equal to feeding the same bytes through PrehashStream
    // in parts.
    crypto_generichash(hash.data(), hash.size(), bytes, std::size_t(data.size()), nullptr, 0);
    return checkPrehashed(hash, key, signature);
}

base::Result<void> verifyFileSignature(QFile& file, const MinisignPublicKey& key,
                                       const MinisignSignature& signature,
                                       const std::optional<Prehash>& prehash)
{
    if (auto keyId = checkKeyId(key, signature); !keyId) return keyId;
    const qint64 size = file.size();
    if (signature.prehashed) {
        // The given hash stands for the file, and the file is not read at all.
        if (prehash) return checkPrehashed(*prehash, key, signature);
        PrehashStream stream;
        QByteArray part(qsizetype(FILE_READ_BYTES), Qt::Uninitialized);
        // Seeking to the start makes the hash cover the whole file whatever the current position
        // is.
        if (!file.seek(0)) return cannotRead(file);
        for (qint64 done = 0; done < size;) {
            const qint64 n = file.read(part.data(), FILE_READ_BYTES);
            // A read that gives nothing before `size` bytes have been hashed ends in an error
            // instead of verifying a hash of part of the file.
            if (n <= 0) return cannotRead(file);
            stream.add(QByteArrayView(part.constData(), qsizetype(n)));
            done += n;
        }
        return checkPrehashed(stream.finish(), key, signature);
    }
    // An empty file has nothing to map; its signature is checked against an empty message.
    if (size == 0) return checkSignatures(nullptr, 0, key, signature);
    uchar* mapped = file.map(0, size);
    if (!mapped) return cannotRead(file);
    auto result = checkSignatures(mapped, std::size_t(size), key, signature);
    // The mapping is released whether or not the signatures matched, and only then is the result
    // returned.
    file.unmap(mapped);
    return result;
}

} // namespace host::update
