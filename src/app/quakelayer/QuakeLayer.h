#pragma once
// The quake layer: the loaded events drawn as markers, connectors, beams, pulses and labels, the
// hover tooltip, the magnitude filter, the size setting and the layer's switches and opacities.
// It draws what the live-feed loads hand back and reports them through Progress.

#include "app/quakelayer/FeedLoad.h"
#include "quakes/QuakeData.h"
#include "render/Picking.h"
#include "render/QuakeStyle.h"
#include "render/QuakeVisuals.h"
#include "render/Tooltip.h"
#include "ui/QuakeLabelModel.h"
#include "ui/TooltipModel.h"

#include <QPointF>

#include <optional>

namespace interact {
struct OrbitControls;
}
namespace ui {
class I18n;
class Shell;
} // namespace ui

namespace app {

struct World;
struct FrameMotion;
class LayerSwitches;
class MarkerOwner;
class Progress;
class SceneInput;

class QuakeLayer
{
  public:
    QuakeLayer(World& world, quakes::QuakeData& data, MarkerOwner& markers, const ui::I18n& i18n,
               Progress& progress);

    // Creates the layer's scene objects under the world's quake and pulse groups.
    void init();

    // Loads one of the live feeds into the active set and draws it.
    void loadFeed(const QString& key);
    // Redraws the quakes on screen from the data already loaded (no fetch).
    void rebuild();
    // The historical catalogue, drawn in place of the loaded set once the markers' arbiter gave it
    // the globe. While it is shown, redraws (filter, depth scale) draw that set, and live feeds and
    // day loads that finish still replace the active set and the trail but leave the globe to it.
    // Leaving draws nothing: whoever leaves draws what comes next.
    void showOwnSet(quakes::FeatureList features);
    void leaveOwnSet() { m_ownSet.reset(); }
    // Draws one set through the magnitude filter (the day trail goes); returns how many were drawn.
    // The loaded data takes the markers back from a replay.
    int drawSet(const quakes::FeatureList& features);
    // The day trail: playback and the trailing-days view show several days as one batch.
    void resetTrail();
    void pushTrailDay(const QString& dayKey, quakes::FeatureList features);
    // Draws the trail; returns how many were drawn.
    int drawTrail();
    // The day-range setting: keeps the newest `days` days and redraws a trail on screen.
    void setTrailLength(int days);
    const render::DayTrail& trail() const { return m_visuals.trail; }
    quakes::MagnitudeFilter magnitudeFilter() const { return m_magnitudeFilter; }
    void setMagnitudeFilter(quakes::MagnitudeFilter filter);
    // The size setting: level 1..10 and "Auto" (constant on-screen size).
    void setSizeNotch(int notch);
    void setSizeAuto(bool on);

    // The morph driver's step: markers to the eased morph value m.
    void applyMorph(double m);
    // Per tick, after the camera and globe moved: hover, facing, pulses, labels.
    void update(qint64 nowMs);
    // What keeps the frame tick drawing: fresh events flashing, pulses showing.
    void addMotion(FrameMotion& motion) const;

    // The pointer over the 3D view (window logical pixels), or off it.
    void pointerMoved(QPointF pointer);
    void pointerLeft();

    // The marker under a window point (the ray pick), -1 for none.
    int pickAt(QPointF point);
    // The quake a world-space ray hits first (a headset's pointer), markers at least minR wide.
    std::optional<quakes::QuakeRecord> pickOnRay(const gfx::Ray& ray, double minR);
    // The volcano under a window point (the ray pick), or else, for a finger, the nearest one
    // within 30 px; none while the volcano layer is off.
    render::VolcanoHit volcanoAt(QPointF point, bool nearest);
    // A finger tap: the quake under it, or else the nearest marker within 30 px, gets its tooltip
    // pinned beside the finger; without a quake, a volcano the same way; a tap on nothing
    // dismisses. True when a quake or a volcano was picked.
    bool tapAt(QPointF point);
    // Marks the record whose info box a mouse click opened (the hover pass shows it no tooltip).
    void setClickSelected(int record);
    // Closes a tap-pinned tooltip and the selection: the info box's close button, a tap on empty
    // space, and the markers being cleared.
    void dismissPinnedQuake();
    // Told whenever the pin and the selection are dismissed.
    void setDismissHandler(std::function<void()> handler) { m_onDismiss = std::move(handler); }
    // Starts the selection pulse for an event, or clears it (nullptr).
    void showSelectionPulse(const quakes::QuakeRecord* event);
    // The text of a quake's tooltip in the current language.
    QString tooltipHtmlFor(const quakes::QuakeRecord& event) const;

    render::QuakeVisuals& visuals() { return m_visuals; }
    ui::TooltipModel& tooltip() { return m_tooltipModel; }
    ui::QuakeLabelModel& labels() { return m_labelModel; }
    render::QuakeBuildContext buildContext() const;

    // Volcanoes join hover picking, taps, clicks and the tooltip through the layer that draws them.
    void
    setVolcanoHover(std::function<render::VolcanoPickSet()> pickSet,
                    std::function<QString(const render::VolcanoHit&)> tooltip,
                    std::function<std::optional<render::VolcanoTooltip>(const render::VolcanoHit&)> record);
    // The volcano under a window point (the ray pick), with what its box shows.
    std::optional<render::VolcanoTooltip> volcanoRecordAt(QPointF point);
    // The marker size multiplier of the last tick (volcano markers ride it too).
    double visualScale() const { return m_visualScale; }

    // Every drawn set goes to the statistics and lists.
    void setDrawnHandler(std::function<void(const quakes::FeatureList&)> handler);

    double quakesOpacity = 1;
    double depthLinesOpacity = 1;
    double pulsesOpacity = 1;
    double backDarken = 0.10; // far-side minimum brightness setting

  private:
    int draw(const quakes::FeatureList& features);
    render::QuakePickFrame pickFrame();
    // The smallest drawn marker's radius per unit of depth in this window (none in a headset).
    double minRadiusPerDepth() const;
    QRectF viewRect() const;

    World& m_world;
    quakes::QuakeData& m_data;
    MarkerOwner& m_markers;
    const ui::I18n& m_i18n;
    Progress& m_progress;
    quakes::MagnitudeFilter m_magnitudeFilter = quakes::DEFAULT_MAGNITUDE_FILTER;
    render::QuakeVisuals m_visuals;
    render::QuakeSize m_size;
    render::HoverState m_hover;
    render::TooltipView m_tooltip;
    ui::TooltipModel m_tooltipModel;
    ui::QuakeLabelModel m_labelModel;
    std::function<render::VolcanoPickSet()> m_volcanoPickSet;
    std::function<QString(const render::VolcanoHit&)> m_volcanoTooltip;
    std::function<std::optional<render::VolcanoTooltip>(const render::VolcanoHit&)> m_volcanoRecord;
    double m_visualScale = 1; // as the last tick computed it
    std::optional<quakes::FeatureList> m_ownSet;
    std::function<void()> m_onDismiss;
};

// The magnitude sliders, size, far-side darkening, the feed list, the quake switches and
// opacities, the statistics, and the pointer over the view. Applies their current values.
void wireQuakeLayer(ui::Shell& shell, QuakeLayer& layer, LayerSwitches& switches, SceneInput& input);

} // namespace app
