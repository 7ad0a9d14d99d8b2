#pragma once
// Our small TopoJSON reader: the land outlines of a topology as rings of longitude, latitude.
//
// Arcs are quantised and delta-encoded; the topology's transform turns them back into degrees.
// A ring lists arc indices; a negative index ~i means arc i reversed, and consecutive arcs share
// their joining point. Nothing in the file is trusted: a topology that is not a JSON object, has
// no transform, an arc index out of range, arcs used more than MAX_ARC_USES times over or a member
// of the wrong type is rejected with a reason.

#include "base/Result.h"
#include "layers/GeoLines.h"

#include <QByteArrayView>
#include <QString>

#include <cstddef>

namespace layers {

// Larger files are refused before parsing.
inline constexpr qsizetype MAX_TOPOLOGY_BYTES = 64 * 1024 * 1024;
// The rings may hold at most this many times the points of the arcs. An arc borders at most two
// polygons, so a real topology's rings hold about as many points as its arcs; one arc listed a
// thousand times would make a small file decode into gigabytes, and is refused instead.
inline constexpr std::size_t MAX_ARC_USES = 4;

struct TopologyLand
{
    GeoLines rings; // every ring of every polygon, closed (the last point repeats the first)
};
// The rings, or why the topology cannot be read.
using TopologyRings = base::Result<TopologyLand>;

// Decodes the object `land` (or the first object when there is none by that name): Polygons and
// MultiPolygons, also inside GeometryCollections; other geometry types are ignored.
TopologyRings decodeTopologyLand(QByteArrayView json);

} // namespace layers
