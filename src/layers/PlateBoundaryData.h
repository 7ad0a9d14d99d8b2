#pragma once
// Reading the embedded plate-boundary model: a GeoJSON FeatureCollection of LineStrings and
// MultiLineStrings, each feature with its boundary name and type. A broken document, a root
// that is neither a FeatureCollection nor a Feature, or `features` that is not an array fails
// the parse with a reason; a line with a malformed position is skipped and counted.

#include "base/Result.h"
#include "layers/GeoLines.h"

#include <QByteArrayView>
#include <QString>

namespace layers {

struct PlateBoundaryFeature
{
    QString name; // e.g. "Galapagos Ridge"; may be empty
    QString type; // e.g. "spreading center"
    std::size_t firstLine = 0;
    std::size_t lineCount = 0;
};

struct PlateBoundarySet
{
    GeoLines lines; // every line of every feature with at least 2 points
    std::vector<PlateBoundaryFeature> features;
    std::size_t skippedLines = 0;
};
// The boundaries, or why the block cannot be read.
using PlateBoundaryCollection = base::Result<PlateBoundarySet>;

PlateBoundaryCollection parsePlateBoundaries(QByteArrayView json);

} // namespace layers
