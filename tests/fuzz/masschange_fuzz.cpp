// The annual water-storage change frames, each painted (and one index past the last).
#include "FuzzSupport.h"
#include "layers/MassChange.h"
#include "layers/SurfaceGrid.h"

#include <QImage>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = fuzz::silenceLog();
    (void)quiet;
    const layers::GraceRead read = layers::readGraceFrames(fuzz::copyOf(data, size));
    if (!read) return 0;
    QImage image = layers::emptyGridImage();
    for (int i = -1; i <= int(read->years.size()); ++i)
        layers::paintGraceFrame(image, *read, i);
    return 0;
}
