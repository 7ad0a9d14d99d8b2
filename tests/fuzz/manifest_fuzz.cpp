// The release manifest, and the signature file it carries.
#include "FuzzSupport.h"
#include "host/update/Minisign.h"
#include "host/update/ReleaseManifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = fuzz::silenceLog();
    (void)quiet;
    // The manifest is read against these two target names, so entries for other targets are part
    // of what the fuzzer meets.
    static const QStringList targets = {QStringLiteral("linux-x86_64"), QStringLiteral("windows-x86_64")};
    const auto parsed = host::update::parseManifest(fuzz::copyOf(data, size), targets);
    // The signature text is only parsed when the manifest was accepted; its result is ignored.
    if (parsed) static_cast<void>(host::update::parseSignature(parsed->signatureFile));
    return 0;
}
