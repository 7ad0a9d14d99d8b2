/*
 * Turns the ranked nearby list into screen labels. placeReachKm sizes the search from the camera
 * distance, and viewCentreLatLon finds the ground point under the eye. layoutPlaceLabels projects
 * each candidate, drops those near the limb, off screen or overlapping a taken box, and writes the
 * rest into reused pool slots.
 */
#include "places/PlaceLabels.h"

#include "geo/DepthScale.h"

#include <QFont>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace places {

namespace {

constexpr double DEG = std::numbers::pi / 180;
constexpr double EARTH_RADIUS_KM = 6371;

} // namespace

int placeReachKm(double d, double fovDeg)
{
    // (d − 1) radii is the eye's height over the ground, and times tan(fov/2) it is the view's
    // half-height there. With d = 1.5 and fov 45°: 0.5 × 0.414 × 6371 ≈ 1320 km, halved to 660,
    // rounded to 16 steps of 40, giving 640 km.
    const double viewKm = (d - 1) * std::tan(fovDeg * DEG / 2) * EARTH_RADIUS_KM;
    const double stepped = std::round(viewKm * 0.5 / PLACE_REACH_STEP_KM) * PLACE_REACH_STEP_KM;
    return int(std::max<double>(PLACE_REACH_MIN_KM, std::min<double>(PLACE_REACH_MAX_KM, stepped)));
}

LatLon viewCentreLatLon(const QVector3D& eye, const QMatrix4x4& groupWorld)
{
    QVector3D local = groupWorld.inverted().map(eye);
    if (local.lengthSquared() < 1e-12f) return {};
    local.normalize();
    LatLon at;
    at.lat = 90 - std::acos(std::clamp(double(local.y()), -1.0, 1.0)) / DEG;
    // atan2 gives (−180, 180]; after the −180 shift, values below −180 wrap, so the longitude ends
    // in [−180, 180).
    at.lon = std::atan2(double(local.z()), double(-local.x())) / DEG - 180;
    if (at.lon < -180) at.lon += 360;
    return at;
}

PlaceLabelMeasure fontPlaceLabelMeasure()
{
    return [](const QString& text, bool country) {
        QFont font;
        // Point sizes: 9.5 and 10 px at 96 dpi, as the overlay draws them.
        if (country) {
            font.setPointSizeF(7.125);
            font.setWeight(QFont::DemiBold);
            font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
        } else {
            font.setPointSizeF(7.5);
            font.setWeight(QFont::Medium);
        }
        const QFontMetricsF metrics(font);
        return QSizeF(metrics.horizontalAdvance(text), metrics.height());
    };
}

int PlaceLabelPool::shownCount() const
{
    return int(
        std::count_if(labels.begin(), labels.end(), [](const PlaceLabelView& v) { return v.visible; }));
}

void PlaceLabelPool::hideAll()
{
    for (PlaceLabelView& label : labels)
        label.visible = false;
}

void layoutPlaceLabels(PlaceLabelPool& pool, const Gazetteer& gazetteer, const std::vector<NearbyPlace>& list,
                       PlaceLabelFrame frame, const PlaceLabelMeasure& measure)
{
    const gfx::PerspectiveCamera& camera = *frame.camera;
    std::size_t placed = 0;
    for (const NearbyPlace& candidate : list) {
        // Only shown labels count toward PLACE_MAX; a candidate skipped below does not use a slot.
        if (placed >= std::size_t(PLACE_MAX)) break;
        const PlaceEntry& entry = gazetteer.all[std::size_t(candidate.entry)];
        const QVector3D p = frame.groupWorld.map(geo::surfacePoint(entry.lat, entry.lon));
        const QVector3D n = p.normalized();
        const QVector3D v = (camera.position - p).normalized();
        // Skips points whose surface, taken as the direction from the world origin, faces away
        // from the camera or tilts more than about 78° from it (cosine under 0.2).
        if (QVector3D::dotProduct(n, v) < PLACE_LIMB_CUT) continue;
        const QVector3D ndc = camera.project(p);
        if (ndc.z() > 1) continue;
        const double x = (ndc.x() + 1) / 2 * frame.windowWidth;
        const double y = (1 - ndc.y()) / 2 * frame.windowHeight;
        if (x < 0 || x > frame.windowWidth || y < 0 || y > frame.windowHeight) continue;

        // The pool only grows; slot `placed` is reused from frame to frame and keeps its measured
        // size, so measuring reruns only for a new text or kind.
        if (pool.labels.size() <= placed) pool.labels.resize(placed + 1);
        PlaceLabelView& label = pool.labels[placed];
        QString text = placeText(gazetteer, candidate, frame.language, frame.distanceText);
        if (candidate.country) text = frame.locale.toUpper(text);
        if (label.text != text || label.country != candidate.country || label.size.isEmpty()) {
            label.text = text;
            label.country = candidate.country;
            const QSizeF measured = measure(text, candidate.country);
            label.size =
                candidate.country ? measured : QSizeF(measured.width() + 2 * PLACE_DOT_PX, measured.height());
        }
        const double w = label.size.width();
        const double h = label.size.height();
        // A country is centred on its point; a town starts half a dot to the left so its dot
        // centres on the point.
        const double left = candidate.country ? x - w / 2 : x - PLACE_DOT_PX / 2;
        const QRectF box(left - PLACE_BOX_PAD, y - h / 2 - PLACE_BOX_PAD, w + 2 * PLACE_BOX_PAD,
                         h + 2 * PLACE_BOX_PAD);
        // frame.taken holds the quake labels and the boxes placed earlier in this loop; frame is a
        // copy, so these additions stay local to this call.
        const bool overlaps = std::any_of(frame.taken.begin(), frame.taken.end(),
                                          [&box](const QRectF& other) { return box.intersects(other); });
        if (overlaps) continue;
        frame.taken.push_back(box);
        label.x = std::round(left);
        label.y = std::round(y - h / 2);
        label.visible = true;
        ++placed;
    }
    // Slots past the last shown one are hidden, not removed, so they keep their text and size for
    // later frames.
    for (std::size_t i = placed; i < pool.labels.size(); ++i)
        pool.labels[i].visible = false;
}

} // namespace places
