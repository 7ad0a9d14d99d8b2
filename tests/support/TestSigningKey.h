/*
 * Makes an Ed25519 key pair with libsodium and writes the public key file and signature files in
 * minisign's text format. The constructor makes the keys and a random 8-byte key id. keyLine,
 * publicKeyFile and publicKeyBase64 each build on the one before. sign() signs the data, or its
 * hash, and then signs that signature together with the trusted comment. Both the key line and the
 * signature line carry the key id.
 */
#pragma once
// A throwaway minisign key pair made with libsodium for one test, and the files minisign would
// write with it: the public key file and signature files (prehashed "ED" or legacy "Ed"). Tests
// that include this link libsodium.

#include <QByteArray>
#include <QString>
#include <sodium.h>

#include <array>

class TestSigningKey
{
  public:
    TestSigningKey()
    {
        // If libsodium cannot start, the constructor returns without making any keys.
        if (sodium_init() < 0) return;
        crypto_sign_keypair(m_public.data(), m_secret.data());
        // The key id is random and separate from the key. The key line and every signature line
        // repeat it.
        randombytes_buf(m_keyId.data(), m_keyId.size());
    }

    // Puts the two-byte tag "Ed", the 8-byte id and the 32-byte public key into one Base64 line.
    QByteArray keyLine() const { return (QByteArray("Ed") + bytes(m_keyId) + bytes(m_public)).toBase64(); }
    QByteArray publicKeyFile() const
    {
        return "untrusted comment: minisign public key " + keyIdHex() + "\n" + keyLine() + "\n";
    }
    // As the application has it built in: the Base64 text of the whole key file.
    QByteArray publicKeyBase64() const { return publicKeyFile().toBase64(); }

    QByteArray sign(const QByteArray& data, bool prehashed = true,
                    const QByteArray& trustedComment = "timestamp:1735689600\tfile:vellora") const
    {
        std::array<unsigned char, crypto_sign_BYTES> signature{};
        // Prehashed signing signs the 64-byte BLAKE2b hash of the data and tags the line "ED".
        // Legacy signing signs the raw data and tags it "Ed".
        if (prehashed) {
            std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
            crypto_generichash(hash.data(), hash.size(),
                               reinterpret_cast<const unsigned char*>(data.constData()),
                               std::size_t(data.size()), nullptr, 0);
            crypto_sign_detached(signature.data(), nullptr, hash.data(), hash.size(), m_secret.data());
        } else {
            crypto_sign_detached(signature.data(), nullptr,
                                 reinterpret_cast<const unsigned char*>(data.constData()),
                                 std::size_t(data.size()), m_secret.data());
        }
        // The second signature covers the first signature followed by the trusted comment, so
        // changing the comment breaks it.
        const QByteArray global = bytes(signature) + trustedComment;
        std::array<unsigned char, crypto_sign_BYTES> globalSignature{};
        crypto_sign_detached(globalSignature.data(), nullptr,
                             reinterpret_cast<const unsigned char*>(global.constData()),
                             std::size_t(global.size()), m_secret.data());
        const QByteArray line =
            (QByteArray(prehashed ? "ED" : "Ed") + bytes(m_keyId) + bytes(signature)).toBase64();
        // Writes four lines: the untrusted comment, the signature line, the trusted comment and
        // the second signature in Base64.
        return "untrusted comment: signature from minisign secret key\n" + line +
               "\ntrusted comment: " + trustedComment + "\n" + bytes(globalSignature).toBase64() + "\n";
    }

    QByteArray keyIdHex() const
    {
        QByteArray hex;
        // Prints the id from its last byte to its first, two uppercase digits each: id bytes 01 02
        // … 08 give "0807060504030201".
        for (auto it = m_keyId.rbegin(); it != m_keyId.rend(); ++it)
            hex += QByteArray::number(*it, 16).rightJustified(2, '0').toUpper();
        return hex;
    }

  private:
    template <std::size_t N> static QByteArray bytes(const std::array<unsigned char, N>& a)
    {
        // Copies all N bytes of the array, zero bytes included.
        return QByteArray(reinterpret_cast<const char*>(a.data()), qsizetype(N));
    }

    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> m_public{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> m_secret{};
    std::array<unsigned char, 8> m_keyId{};
};
