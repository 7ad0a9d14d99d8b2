#pragma once
// Annual water-storage change over land (GRACE and GRACE-FO, liquid-water-equivalent anomaly in cm)
// as a translucent skin, one year at a time. The embedded file holds one 360 × 180 byte frame per
// year of GRACE_YEARS, back to back, no header. 255 = no data; otherwise u = (byte − 127) / 127 and
// the change is sign(u) × u² × 50 cm. A shorter file offers only the years whose frame is whole.

#include "base/Result.h"
#include "layers/SurfaceGrid.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace layers {

inline const QString GRACE_PATH = QStringLiteral("/data/grace-annual.bin");
inline constexpr double GRACE_OPACITY = 0.75;
inline constexpr double GRACE_RADIUS_FACTOR = 1.003;

// 2017 and 2018 fall in the gap between the two missions.
inline constexpr std::array<int, 23> GRACE_YEARS{2002, 2003, 2004, 2005, 2006, 2007, 2008, 2009,
                                                 2010, 2011, 2012, 2013, 2014, 2015, 2016, 2019,
                                                 2020, 2021, 2022, 2023, 2024, 2025, 2026};

inline constexpr std::array<ColorStop, 7> GRACE_STOPS{{
    {-50, {127, 29, 29}},
    {-20, {234, 88, 12}},
    {-6, {253, 230, 138}},
    {0, {229, 231, 235}},
    {6, {125, 211, 252}},
    {20, {37, 99, 235}},
    {50, {30, 58, 138}},
}};

Rgb8 graceColor(double cm);
// The change in cm of a stored byte (not for 255).
double graceCmOfByte(std::uint8_t byte);
// 60 at no change, rising to 230 from about ±19.5 cm outwards.
int graceAlphaOfByte(std::uint8_t byte);

struct GraceFrames
{
    QByteArray bytes;
    std::vector<int> years; // the years with a whole frame, in file order
};

// The frames of a file: the years whose frame is whole (a cut last frame is left out), or the
// reason there is none.
using GraceRead = base::Result<GraceFrames>;
GraceRead readGraceFrames(QByteArray bytes);

// Paints frame `index` into `image` (grid-sized, RGBA); an index without a whole frame leaves the
// image fully transparent.
void paintGraceFrame(QImage& image, const GraceFrames& frames, int index);

using GraceFileReader = std::function<std::optional<QByteArray>(const QString& servedPath)>;

struct GraceLayer
{
    gfx::NodePtr mesh; // the hidden skin, its texture painted on demand
    geo::MorphEntryPtr morph;
    std::optional<GraceFrames> frames;
    int drawnIndex = -1; // the frame the texture holds
};

// The hidden skin with a transparent image, added to `group`; nothing is read yet.
GraceLayer buildGraceLayer(gfx::Node& group, geo::MorphRegistry& registry, double easedMorph);

// Reads the frames once (later calls return at once); a failure is forgotten so the next call
// reads again.
base::Result<void> loadGraceFrames(GraceLayer& layer, const GraceFileReader& readFile);

// Paints frame `index` into the skin's texture and flags it for upload; nothing before the frames
// are read.
void drawGraceYear(GraceLayer& layer, int index);

} // namespace layers
