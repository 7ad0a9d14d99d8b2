/*
 * Exercises label placement on a 1600x900 view of the globe seen from +Z. Events are built into
 * markers, updateQuakeLabels chooses and positions labels from the marker records, and
 * QuakeLabelModel publishes the resulting pool for the overlay. A fake measure function makes
 * label sizes predictable. The tests cover the label limit, far-side culling, overlap resolution
 * by magnitude, the placement offset and that the model signals only real changes.
 */
#include "RenderTestUtil.h"
#include "render/QuakeLabels.h"
#include "ui/QuakeLabelModel.h"

#include <gtest/gtest.h>

using namespace render;
using rendertest::HOUR_MS;
using rendertest::NOW_MS;
using rendertest::quake;

namespace {

struct LabelScene
{
    rendertest::Visuals v;
    ui::QuakeLabelModel model; // the overlay's view of the pool
    gfx::PerspectiveCamera camera{50, 1600.0f / 900.0f, 0.1f, 1000};
    LabelFrame frame;

    LabelScene()
    {
        // Width is 4 px per character of magnitude, separator and place, height 10 px; for example
        // M5.0 with the place near 3 gives 4 x (4 + 1 + 6) = 44 px.
        v.quakes.labels.measure = [](const QString& mag, const QString& place, bool) {
            return QSizeF(4.0 * double(mag.size() + 1 + place.size()), 10);
        };
        camera.position = {0, 0, 20};
        camera.lookAt({0, 0, 0});
        camera.updateProjection();
        frame.camera = &camera;
        frame.windowWidth = 1600;
        frame.windowHeight = 900;
        frame.language = "en";
        frame.unknownPlace = "Unknown location";
    }

    // Order matters: the pool is updated first because the model publishes the pool as it stands.
    void update()
    {
        updateQuakeLabels(v.quakes.labels, v.quakes.markers.quakeRecords, frame);
        model.publish(v.quakes.labels.pool);
    }

    // Hidden labels stay in the pool; only the visible flag marks the ones drawn.
    std::vector<LabelView> shown() const
    {
        std::vector<LabelView> out;
        for (const LabelView& l : v.quakes.labels.pool.labels)
            if (l.visible) out.push_back(l);
        return out;
    }
};

} // namespace

TEST(QuakeLabels, LargestFirstUpToTheLimitWithoutOverlap)
{
    LabelScene s;
    std::vector<quakes::QuakeRecord> events;
    // 25 on the hemisphere facing the camera (+Z is lon -90), 5 on the far side.
    for (int i = 0; i < 25; ++i)
        events.push_back(quake(-40 + (i % 5) * 20, -130 + (i / 5) * 20, 10, 3 + i * 0.1, NOW_MS - HOUR_MS,
                               QStringLiteral("near %1").arg(i)));
    // The far events carry the biggest magnitude, M9, so their absence shows the far side is
    // culled before ranking.
    for (int i = 0; i < 5; ++i)
        events.push_back(quake(0, 60 + i * 10, 10, 9, NOW_MS - HOUR_MS, QStringLiteral("far %1").arg(i)));
    s.v.build(events);
    s.update();

    const std::vector<LabelView> shown = s.shown();
    // The 25 near candidates are more than the limit, so exactly QUAKE_LABEL_MAX are shown.
    EXPECT_EQ(shown.size(), std::size_t(QUAKE_LABEL_MAX));
    for (const LabelView& l : shown)
        EXPECT_FALSE(l.placeText.startsWith("far")) << "far side is culled";
    // The three smallest near events (M3.0, 3.1, 3.2) are the ones left out.
    for (const LabelView& l : shown)
        EXPECT_NE(l.magText, "M3.0");
    ASSERT_EQ(s.v.quakes.labels.labelBoxes.size(), shown.size());
    const auto& boxes = s.v.quakes.labels.labelBoxes;
    // Each pair of placed boxes is checked with strict comparisons, so boxes that only touch at an
    // edge do not count as overlapping.
    for (std::size_t a = 0; a < boxes.size(); ++a)
        for (std::size_t b = a + 1; b < boxes.size(); ++b) {
            const QRectF& p = boxes[a];
            const QRectF& q = boxes[b];
            EXPECT_FALSE(p.left() < q.right() && q.left() < p.right() && p.top() < q.bottom() &&
                         q.top() < p.bottom())
                << a << " overlaps " << b;
        }

    // The same events on a narrow window fall under the smaller mobile limit.
    s.frame.windowWidth = 700; // narrow
    s.update();
    EXPECT_EQ(s.shown().size(), std::size_t(QUAKE_LABEL_MAX_MOBILE));
}

TEST(QuakeLabels, OverlappingLabelsKeepTheBiggerEvent)
{
    LabelScene s;
    // A and B sit 0.2 degrees apart and their labels collide, so only B, the bigger one, survives.
    // The third event, with no magnitude and an empty place, still gets a label through the M? and
    // unknown-place fallbacks.
    s.v.build({quake(0, -90, 10, 4.0, NOW_MS - HOUR_MS, "A"), quake(0.2, -90, 10, 6.5, NOW_MS - HOUR_MS, "B"),
               quake(0, -60, 10, std::nullopt, NOW_MS - HOUR_MS, "")});
    s.update();
    const std::vector<LabelView> shown = s.shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].magText, "M6.5");
    EXPECT_EQ(shown[0].placeText, "B");
    EXPECT_EQ(shown[1].magText, "M?");
    EXPECT_EQ(shown[1].placeText, "Unknown location");
    // Centred 13 px above the anchor: lat 0, lon -90 is the centre of the view; 0.2° north is 1 px up.
    EXPECT_EQ(shown[0].x, 800);
    EXPECT_NEAR(shown[0].y, 450 - 13 - 1, 1.0);
}

TEST(QuakeLabels, TheModelTellsTheViewOnlyWhatChanged)
{
    LabelScene s;
    s.v.build({quake(0, -90, 10, 5.0, NOW_MS - HOUR_MS, "Gulf of California")});
    s.update();
    ASSERT_EQ(s.model.rowCount(), 1);
    // The model's place text is not the raw place: here the leading words are dropped.
    EXPECT_EQ(s.model.data(s.model.index(0), ui::QuakeLabelModel::PlaceTextRole).toString(), "California");
    EXPECT_TRUE(s.model.data(s.model.index(0), ui::QuakeLabelModel::ShownRole).toBool());

    int changes = 0;
    // Counts dataChanged signals from here on; an identical second update must emit none.
    QObject::connect(&s.model, &QAbstractItemModel::dataChanged, [&] { ++changes; });
    s.update();
    EXPECT_EQ(changes, 0) << "an unchanged frame announces nothing";

    // Language, unknown-place text and the enabled flag all change before a single update, and the
    // one row gets one dataChanged signal.
    s.frame.language = "fr";
    s.frame.unknownPlace = "Lieu inconnu";
    s.v.quakes.labels.enabled = false;
    s.update();
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(s.model.data(s.model.index(0), ui::QuakeLabelModel::ShownRole).toBool());

    s.v.quakes.labels.enabled = true;
    // After clearQuakes the next update leaves no row shown and no labelled events.
    clearQuakes(s.v.quakes);
    s.update();
    EXPECT_EQ(s.model.shownCount(), 0);
    EXPECT_TRUE(s.v.quakes.labels.labelledQuakes.empty());
}
