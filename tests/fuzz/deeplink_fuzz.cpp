// A link: the program's argument (a query or a vellora: address) and the query it carries.
#include "FuzzSupport.h"
#include "timeline/DeepLink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = fuzz::silenceLog();
    (void)quiet;
    const QString text = QString::fromUtf8(fuzz::bytesOf(data, size));
    timeline::parseDeepLink(text);
    timeline::deepLinkRange(text);
    if (const auto query = timeline::queryFromLinkArgument(text)) {
        const timeline::DeepLink link = timeline::parseDeepLink(*query);
        if (link.range) timeline::deepLinkFloorSuffix(link.range->minMag);
    }
    timeline::layerSwitchForName(text);
    return 0;
}
