#pragma once
// Place labels on the main view: when the camera comes within PLACE_WEB_AT globe radii, the
// biggest towns round the selected quake (or the middle of the view) and their country are
// written on the globe, at most PLACE_MAX at once, never over a quake label or each other and
// never near the limb. A pool of label slots is reused frame to frame; the overlay publishes it.

#include "gfx/Camera.h"
#include "places/NearbyPlaces.h"

#include <QLocale>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVector3D>

#include <functional>
#include <vector>

namespace places {

inline constexpr double PLACE_WEB_AT = 2.2; // labels show closer than this many globe radii
inline constexpr double PLACE_LIMB_CUT = 0.2;
inline constexpr int PLACE_REACH_MIN_KM = 120;
inline constexpr int PLACE_REACH_MAX_KM = 900;
inline constexpr int PLACE_REACH_STEP_KM = 40;
inline constexpr double PLACE_DOT_PX = 5; // the town's dot and the gap after it
inline constexpr double PLACE_BOX_PAD = 2;

// The search reach for a camera at d globe radii from the centre: about half the view's height
// on the ground, in steps of 40 km, 120 to 900 km.
int placeReachKm(double d, double fovDeg);

struct LatLon
{
    double lat = 0;
    double lon = 0;
};
// The point of the globe straight under a viewer at `eye` (world space), through the inverse of
// the quake group's world matrix: the inverse of latLonDepthToVector3.
LatLon viewCentreLatLon(const QVector3D& eye, const QMatrix4x4& groupWorld);

struct PlaceLabelView
{
    QString text;
    bool country = false;
    QSizeF size;         // measured when the text or kind changes
    double x = 0, y = 0; // top-left corner, whole logical pixels
    bool visible = false;

    bool sameView(const PlaceLabelView& o) const
    {
        return visible == o.visible && x == o.x && y == o.y && text == o.text && country == o.country &&
               size == o.size;
    }
};

// Width and height of a label's text in the overlay's font (without the town's dot).
using PlaceLabelMeasure = std::function<QSizeF(const QString& text, bool country)>;
// Qt's font metrics: towns 10 px medium, countries 9.5 px semibold capitals spaced 0.8 px.
PlaceLabelMeasure fontPlaceLabelMeasure();

struct PlaceLabelPool
{
    std::vector<PlaceLabelView> labels;
    int shownCount() const;
    void hideAll();
};

struct PlaceLabelFrame
{
    const gfx::PerspectiveCamera* camera = nullptr;
    QMatrix4x4 groupWorld;
    double windowWidth = 0, windowHeight = 0;
    QString language;
    DistanceText distanceText; // the near town's distance in the interface language
    QLocale locale;            // a country's name is written in its capitals (a dotted İ in Turkish)
    std::vector<QRectF> taken; // boxes already placed this frame (the quake labels)
};

// Places the candidates in list order, until PLACE_MAX are shown; hides the rest of the pool.
void layoutPlaceLabels(PlaceLabelPool& pool, const Gazetteer& gazetteer, const std::vector<NearbyPlace>& list,
                       PlaceLabelFrame frame, const PlaceLabelMeasure& measure);

} // namespace places
