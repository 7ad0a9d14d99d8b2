// Minisign public keys and signature files. The input is read both ways; when it also holds a
// key and a signature (split at the first "\n\n"), the signature is checked over the input.
#include "FuzzSupport.h"
#include "host/update/Minisign.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = fuzz::silenceLog();
    (void)quiet;
    using namespace host::update;
    const QByteArray bytes = fuzz::copyOf(data, size);
    static_cast<void>(parsePublicKey(bytes));
    static_cast<void>(parseSignature(bytes));
    const qsizetype split = bytes.indexOf("\n\n");
    if (split < 0) return 0;
    const auto key = parsePublicKey(bytes.left(split));
    const auto signature = parseSignature(bytes.mid(split + 2));
    if (key && signature) {
        static_cast<void>(verifySignature(bytes, *key, *signature));
        keyIdText(key->keyId);
    }
    return 0;
}
