// Picking through the batches' bounding hierarchies answers exactly what a pass over every marker
// answers: the same record for rays and taps on random and degenerate sets, on the globe, on the
// map and during the morph, with sorted slots, a swollen hover, hidden markers and several batches.
#include "RenderTestUtil.h"
#include "render/Facing.h"
#include "render/Picking.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <functional>

using namespace render;
using rendertest::quake;

namespace {

using Events = std::vector<quakes::QuakeRecord>;

double uniform(QRandomGenerator& rnd, double lo, double hi)
{
    return lo + (hi - lo) * rnd.generateDouble();
}

Events randomWorld(QRandomGenerator& rnd)
{
    Events events;
    for (int i = 0; i < 3000; ++i)
        events.push_back(
            quake(uniform(rnd, -90, 90), uniform(rnd, -180, 180), uniform(rnd, 0, 700), uniform(rnd, 0, 8)));
    return events;
}

Events onePoint(QRandomGenerator& rnd)
{
    Events events;
    for (int i = 0; i < 600; ++i) // equal distances everywhere: the first record must win
        events.push_back(quake(12.5, -33.25, 40, int(uniform(rnd, 0, 4)) * 1.5));
    return events;
}

Events poles(QRandomGenerator& rnd)
{
    Events events;
    for (int i = 0; i < 1200; ++i) {
        const double lat = (i % 2 ? 1 : -1) * (i % 3 == 0 ? 90.0 : uniform(rnd, 89.5, 90));
        events.push_back(quake(lat, uniform(rnd, -180, 180), uniform(rnd, 0, 300), uniform(rnd, 0, 7)));
    }
    return events;
}

Events antimeridian(QRandomGenerator& rnd)
{
    Events events;
    for (int i = 0; i < 1200; ++i) {
        const double lon = i % 4 == 0   ? 180.0
                           : i % 4 == 1 ? -180.0
                                        : uniform(rnd, -0.2, 0.2) + (i % 2 ? 179.9 : -179.9);
        events.push_back(quake(uniform(rnd, -60, 60), lon, uniform(rnd, 0, 700), uniform(rnd, 0, 7)));
    }
    return events;
}

struct Case
{
    const char* name;
    std::function<Events(QRandomGenerator&)> events;
};

gfx::PerspectiveCamera cameraAt(QVector3D position, QVector3D target)
{
    gfx::PerspectiveCamera camera(50, 4.0f / 3, 0.1f, 1000);
    camera.position = position;
    camera.lookAt(target);
    camera.updateProjection();
    return camera;
}

QVector3D randomDirection(QRandomGenerator& rnd)
{
    QVector3D v;
    do
        v = QVector3D(float(uniform(rnd, -1, 1)), float(uniform(rnd, -1, 1)), float(uniform(rnd, -1, 1)));
    while (v.lengthSquared() > 1 || v.lengthSquared() < 1e-3f);
    return v.normalized();
}

// The reference answer: the same call passing over every marker.
template <class Pick> int withoutIndex(MarkerState& markers, Pick&& pick)
{
    markers.indexedPicking = false;
    const int answer = pick();
    markers.indexedPicking = true;
    return answer;
}

} // namespace

TEST(PickIndex, AnswersAsAPassOverEveryMarker)
{
    const Case cases[] = {{"random world", randomWorld},
                          {"all at one point", onePoint},
                          {"at the poles", poles},
                          {"at the antimeridian", antimeridian}};
    const double morphs[] = {0, 0.3, 0.5, 0.8, 1};
    for (const Case& c : cases) {
        QRandomGenerator rnd(7);
        rendertest::Visuals v;
        v.quakes.markers.maxInstancesPerBatch = 500; // several batches
        v.build(c.events(rnd));
        MarkerState& markers = v.quakes.markers;
        const int n = int(markers.quakeRecords.size());
        for (int i = 0; i < n; i += 17)
            markers.quakeRecords[std::size_t(i)].setBaseOpacity(0); // not yet revealed
        int hits = 0, taps = 0, tries = 0;
        for (const double morph : morphs) {
            const double eased = geo::easeMorph(morph);
            applyMarkerMorph(markers, eased);
            QMatrix4x4 group;
            group.rotate(float(uniform(rnd, 0, 360)), randomDirection(rnd));
            group.scale(float(uniform(rnd, 0.6, 1.6)));
            const QVector3D eye = randomDirection(rnd) * float(uniform(rnd, 7, 30));
            sortQuakeMarkers(markers, group, eye); // slots no longer in record order
            setHoverMarker(markers, int(rnd.bounded(n)));
            for (int k = 0; k < 60; ++k, ++tries) {
                SCOPED_TRACE(testing::Message() << c.name << ", morph " << morph << ", ray " << k);
                const int target = int(rnd.bounded(n));
                const QVector3D aim =
                    group.map(markerPosAt(markers, target, float(eased))) +
                    randomDirection(rnd) * float(uniform(rnd, 0, 0.2)) * (k % 10 == 0 ? 20.0f : 1.0f);
                const QVector3D origin = k % 7 == 0 ? aim + randomDirection(rnd) * 0.05f : eye;
                const gfx::Ray ray{origin, k % 7 == 0 ? randomDirection(rnd) : (aim - origin).normalized()};
                // Every fifth ray with small markers and the headset's floor well above their size.
                const bool headset = k % 5 == 0;
                const QuakePickFrame frame{group, headset ? 0.1 : uniform(rnd, 0.3, 3), morph,
                                           k % 3 == 0 ? 0.02 : 0};
                const double minR = headset ? 0.15 : 0;
                const int indexed = pickQuakeOnRay(markers, frame, ray, minR);
                EXPECT_EQ(indexed,
                          withoutIndex(markers, [&] { return pickQuakeOnRay(markers, frame, ray, minR); }));
                hits += indexed >= 0;

                const gfx::PerspectiveCamera camera = cameraAt(eye, {0, 0, 0});
                const QRectF view(10, 20, 800, 600);
                const QVector3D ndc = camera.project(aim);
                const QPointF client(view.x() + (ndc.x() + 1) / 2 * view.width() + uniform(rnd, -40, 40),
                                     view.y() + (1 - ndc.y()) / 2 * view.height() + uniform(rnd, -40, 40));
                const int tapped = quakeNearestToScreenPoint(markers, group, camera, view, client);
                EXPECT_EQ(tapped, withoutIndex(markers, [&] {
                              return quakeNearestToScreenPoint(markers, group, camera, view, client);
                          }));
                taps += tapped >= 0;
            }
        }
        // Both answers occur, so the comparisons above are not all of empty picks.
        EXPECT_GT(hits, tries / 10) << c.name;
        EXPECT_LT(hits, tries) << c.name;
        EXPECT_GT(taps, tries / 10) << c.name;
    }
}

TEST(PickIndex, BoundsHoldEveryMarkerAtEveryMorph)
{
    // A ray through each marker's centre from above the surface finds a marker (itself, or one
    // nearer on the same line) at every morph: no bound leaves a marker out.
    QRandomGenerator rnd(11);
    rendertest::Visuals v;
    v.build(randomWorld(rnd));
    MarkerState& markers = v.quakes.markers;
    for (const double morph : {0.0, 0.25, 0.6, 1.0}) {
        applyMarkerMorph(markers, geo::easeMorph(morph));
        for (int i = 0; i < int(markers.quakeRecords.size()); i += 7) {
            const QVector3D pos = markerPosAt(markers, i, markers.easedMorph);
            const QVector3D outward = pos.length() > 0 ? pos.normalized() : QVector3D(0, 0, 1);
            // From outside the globe towards the centre on the globe; straight down onto the map.
            const gfx::Ray ray = morph < 0.5 ? gfx::Ray{outward * float(geo::EARTH_RADIUS + 0.5), -outward}
                                             : gfx::Ray{pos + QVector3D(0, 0, 0.5f), {0, 0, -1}};
            const QuakePickFrame frame{QMatrix4x4(), 1, morph, 0};
            const int hit = pickQuakeOnRay(markers, frame, ray);
            ASSERT_GE(hit, 0) << "marker " << i << " at morph " << morph;
            EXPECT_EQ(hit, withoutIndex(markers, [&] { return pickQuakeOnRay(markers, frame, ray); }));
        }
    }
}
