// The Base64 heat-flow grid, decoded and painted.
#include "FuzzSupport.h"
#include "layers/HeatFlow.h"

#include <QImage>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = fuzz::silenceLog();
    (void)quiet;
    if (const auto grid = layers::decodeHeatFlowGrid(fuzz::bytesOf(data, size))) layers::heatFlowImage(*grid);
    // The painter also meets bytes that never were Base64.
    layers::heatFlowImage(fuzz::bytesOf(data, size));
    return 0;
}
