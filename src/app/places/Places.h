#pragma once
// Places: the search field finds any country or town of the built-in gazetteer in any of the
// eight languages (Ctrl+K takes the keyboard there) and flies to the chosen one at a height that
// frames it; close to the globe, the biggest towns round the selected quake (or the middle of the
// view) and their country are written on the globe. The gazetteer is read on first need and kept.

#include "places/NearbyPlaces.h"
#include "places/PlaceLabels.h"
#include "ui/PlaceLabelModel.h"
#include "ui/PlaceSearchModel.h"

#include <optional>

namespace ui {
class I18n;
class Shell;
} // namespace ui

namespace app {

struct World;
class QuakeLayer;
class Selection;
class ViewControl;

class Places
{
  public:
    Places(World& world, ViewControl& view, const Selection& selection, QuakeLayer& quakes,
           const ui::I18n& i18n);

    // The gazetteer, read from the embedded file on first need; null when it could not be read
    // (logged). The search tries again at its next use; the labels, which ask every tick, do not.
    const places::Gazetteer* gazetteer(bool retry = true);
    // The search's ranked rows for a query; nothing without a gazetteer.
    std::optional<std::vector<ui::PlaceHit>> rank(const QString& query);
    // Flies to gazetteer entry `entry`, framing the circle it deserves.
    void goToPlace(int entry);

    // Per tick, after the quake labels: the place labels (hidden in a headset session).
    void updatePlaceLabels();

    ui::PlaceSearchModel& search() { return m_search; }
    ui::PlaceLabelModel& labels() { return m_labelModel; }
    // The towns and country the labels show around a point (also the headset's).
    const std::vector<places::NearbyPlace>& nearby(double lat, double lon, double radiusKm,
                                                   bool withDistance);

  private:
    void hideLabels();

    World& m_world;
    ViewControl& m_view;
    const Selection& m_selection;
    QuakeLayer& m_quakes;
    const ui::I18n& m_i18n;
    std::optional<places::Gazetteer> m_gazetteer;
    bool m_loadFailed = false;
    places::NearbyCache m_nearby;
    places::PlaceLabelPool m_pool;
    places::PlaceLabelMeasure m_measure = places::fontPlaceLabelMeasure();
    ui::PlaceSearchModel m_search;
    ui::PlaceLabelModel m_labelModel;
};

// The search field and Ctrl+K, the language.
void wirePlaces(ui::Shell& shell, Places& places, ViewControl& view);

} // namespace app
