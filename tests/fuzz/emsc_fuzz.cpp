// An EMSC FDSN JSON answer, and its time texts through the ISO reader: every time it reads is
// written back as a text that reads to the same instant.
#include "FuzzSupport.h"
#include "quakes/IsoDates.h"
#include "quakes/QuakeParse.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = fuzz::silenceLog();
    (void)quiet;
    static const QUrl pageBase(QStringLiteral("https://www.seismicportal.example/"));
    quakes::parseEmscFeatures(fuzz::bytesOf(data, size).toByteArray(), pageBase);
    if (const auto ms = quakes::parseIsoDateTimeMs(QString::fromUtf8(fuzz::bytesOf(data, size))))
        if (quakes::parseIsoDateTimeMs(quakes::isoDateTimeUTC(*ms)) != ms) std::abort();
    return 0;
}
