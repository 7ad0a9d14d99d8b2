#pragma once
// QuakeML 1.2 (the Basic Event Description), the format every FDSN event service offers.
//
// Read: each <event> of <eventParameters> under a <quakeml> root, in the BED namespace as the
// providers write it (a default xmlns on the root or a prefix; other namespaces, such as a
// provider's own extension elements, are passed over). An event takes its preferred origin
// (preferredOriginID, else its first origin) and its preferred magnitude (preferredMagnitudeID,
// else its first magnitude); the origin gives time, latitude, longitude and depth (metres in
// QuakeML), the magnitude mag. A missing magnitude or depth stays missing. The record's id is the
// last part of the event's publicID ("smi:webservices.ingv.it/fdsnws/event/1/query?eventId=3728"
// gives "3728"), its place the event's region name description. An event whose origin has no
// usable position is skipped and counted.
//
// Refused whole, with the line and column: a document that is not well-formed XML, a root that is
// not <quakeml>, and any document type declaration. Entities are never resolved or expanded, so an
// external entity cannot read a file and an entity expansion cannot blow up: real QuakeML has no
// DTD, a document that declares one is refused once its DTD is read, and an expansion the DTD
// itself asks for (in an attribute's default value) is refused at once.
//
// A document of more than 16 MB is read in pieces of whole events on up to eight threads, joined
// before parseQuakeMl returns (QuakeMl.cpp says how a piece is cut); the records come in document
// order either way.

#include "quakes/QuakeParse.h"
#include "quakes/QuakeRecord.h"

#include <QByteArray>

#include <span>

namespace quakes {

inline constexpr const char* QUAKEML_NAMESPACE = "http://quakeml.org/xmlns/quakeml/1.2";
inline constexpr const char* QUAKEML_BED_NAMESPACE = "http://quakeml.org/xmlns/bed/1.2";

ParseResult parseQuakeMl(const QByteArray& document);

// A QuakeML 1.2 document of `records`: one event each, with one origin, one magnitude (when the
// record has one), its place as the region name and its update time as the event's creation time.
// The event's type is not written: a record does not say whether it was an earthquake.
// The id is kept percent-encoded in the publicIDs, so parseQuakeMl gives back every record field
// except the page address, which QuakeML has no place for.
QByteArray writeQuakeMl(std::span<const QuakeRecord> records);

} // namespace quakes
