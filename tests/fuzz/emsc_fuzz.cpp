// An EMSC FDSN JSON answer, and its time texts through the ISO reader.
#include "FuzzSupport.h"
#include "quakes/QuakeParse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = fuzz::silenceLog();
    (void)quiet;
    static const QUrl pageBase(QStringLiteral("https://www.seismicportal.example/"));
    quakes::parseEmscFeatures(fuzz::bytesOf(data, size).toByteArray(), pageBase);
    quakes::parseIsoDateTimeMs(QString::fromUtf8(fuzz::bytesOf(data, size)));
    return 0;
}
