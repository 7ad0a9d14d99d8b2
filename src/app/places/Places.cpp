/*
 * Owns the place gazetteer and serves it to three users: the search model, which calls rank for
 * each query and goToPlace for a chosen row; nearby lookups; and the per-tick place labels. The
 * gazetteer is parsed from an embedded file the first time any of them asks, then kept in
 * m_gazetteer. A failed read sets m_loadFailed, so the label tick, which passes retry=false, stops
 * rereading while search calls still try. Labels are laid out into m_pool and published to
 * m_labelModel, and wirePlaces links the search key and language changes to the search model.
 */
#include "app/places/Places.h"

#include "app/World.h"
#include "app/quakelayer/QuakeLayer.h"
#include "app/selection/Selection.h"
#include "app/view/ViewControl.h"
#include "host/EmbeddedFiles.h"
#include "places/PlaceSearch.h"
#include "ui/I18n.h"
#include "ui/Shell.h"

#include <QDebug>
#include <QQuickWindow>

namespace app {

Places::Places(World& world, ViewControl& view, const Selection& selection, QuakeLayer& quakes,
               const ui::I18n& i18n)
    : m_world(world), m_view(view), m_selection(selection), m_quakes(quakes), m_i18n(i18n)
{
    // The search model asks for rows through rank and hands the chosen row's entry index to
    // goToPlace; both reach the gazetteer lazily.
    m_search.setRanker([this](const QString& query) { return rank(query); });
    m_search.setChooser([this](int entry) { goToPlace(entry); });
}

const places::Gazetteer* Places::gazetteer(bool retry)
{
    // A loaded gazetteer is returned at once, whatever retry says.
    if (m_gazetteer) return &*m_gazetteer;
    // After a failure only callers passing retry (the default) read the file again; the label tick
    // passes false so a missing file is not reread and logged every frame.
    if (m_loadFailed && !retry) return nullptr;
    const std::optional<QByteArray> body = host::readEmbeddedFile(QString::fromLatin1(places::PLACES_PATH));
    // A missing embedded file becomes a failed parse with its own message, so both cases take the
    // same logging path below.
    places::GazetteerParse parsed =
        body ? places::parseGazetteer(*body) : base::fail(QStringLiteral("not embedded"));
    if (!parsed) {
        qWarning().noquote() << "Place index failed to load:" << parsed.error();
        m_loadFailed = true;
        return nullptr;
    }
    // Unreadable entries are skipped rather than failing the whole load; their count is only
    // logged.
    if (parsed->skipped > 0)
        qInfo().noquote() << "Place index:" << parsed->skipped << "entries could not be read";
    // A successful retry clears the failure flag.
    m_loadFailed = false;
    m_gazetteer = std::move(parsed).toOptional();
    return &*m_gazetteer;
}

std::optional<std::vector<ui::PlaceHit>> Places::rank(const QString& query)
{
    // Without a gazetteer the result is nullopt, not an empty list, so an unavailable index stays
    // distinct from a query with no matches.
    const places::Gazetteer* gaz = gazetteer();
    if (!gaz) return std::nullopt;
    const QString lang = m_i18n.currentLang();
    std::vector<ui::PlaceHit> hits;
    // searchPlaces yields indices into gaz->all; each becomes a row whose entry field is that
    // index, which goToPlace later receives back.
    for (const int index : places::searchPlaces(*gaz, query)) {
        const places::PlaceEntry& entry = gaz->all[std::size_t(index)];
        ui::PlaceHit hit;
        hit.entry = index;
        hit.name = places::placeName(*gaz, entry, lang);
        // The row's second line: countries get the translated search_country text, other entries
        // with a non-negative ci get the name of entry ci in the current language, and the rest
        // get none.
        if (entry.country)
            hit.sub = m_i18n.t(QStringLiteral("search_country"));
        else if (entry.ci >= 0)
            hit.sub = places::placeName(*gaz, gaz->all[std::size_t(entry.ci)], lang);
        hits.push_back(std::move(hit));
    }
    return hits;
}

void Places::goToPlace(int entry)
{
    const places::Gazetteer* gaz = gazetteer();
    // The index comes back from the search model, so it is range-checked against the current
    // gazetteer; a negative or out-of-range entry does nothing.
    if (!gaz || entry < 0 || std::size_t(entry) >= gaz->all.size()) return;
    const places::PlaceEntry& e = gaz->all[std::size_t(entry)];
    m_view.flyToArea(e.lat, e.lon, places::goToPlaceRadiusKm(e));
}

const std::vector<places::NearbyPlace>& Places::nearby(double lat, double lon, double radiusKm,
                                                       bool withDistance)
{
    // A function-local empty list gives a reference that stays valid when there is no gazetteer;
    // otherwise the reference comes from nearbyPlaces, which is handed the member cache m_nearby.
    static const std::vector<places::NearbyPlace> none;
    const places::Gazetteer* gaz = gazetteer();
    if (!gaz) return none;
    return places::nearbyPlaces(*gaz, lat, lon, radiusKm, withDistance, m_nearby);
}

void Places::hideLabels()
{
    m_pool.hideAll();
    m_labelModel.publish(m_pool);
}

void Places::updatePlaceLabels()
{
    const QQuickWindow* window = m_world.window;
    gfx::Node* group = m_world.scene.quakeGroup.get();
    const gfx::PerspectiveCamera& camera = m_world.scene.camera;
    // Camera distance in Earth radii: a camera two radii from the origin gives d = 2; labels show
    // only while d is below PLACE_WEB_AT.
    const double d = double(camera.position.length()) / geo::EARTH_RADIUS;
    // Labels need the resting globe: both the current flat morph and its target must be zero, so a
    // morph in either direction hides them.
    const bool globeAtRest = m_world.morph.flatMorph == 0 && m_world.morph.flatMorphTarget == 0;
    if (!window || !group || m_world.inXr || !globeAtRest || !(d < places::PLACE_WEB_AT)) {
        // Hiding is skipped when nothing is shown, so an idle tick publishes nothing.
        if (m_pool.shownCount() > 0) hideLabels();
        return;
    }
    const places::Gazetteer* gaz = gazetteer(false);
    if (!gaz) {
        if (m_pool.shownCount() > 0) hideLabels();
        return;
    }
    // The group's world matrix is refreshed before it is copied into the frame, so the layout uses
    // this tick's transform.
    group->updateWorldMatrix();
    places::PlaceLabelFrame frame;
    frame.camera = &camera;
    frame.groupWorld = group->worldMatrix;
    frame.windowWidth = window->width();
    frame.windowHeight = window->height();
    frame.language = m_i18n.currentLang();
    // The quake labels' boxes are passed as taken, which needs QuakeLayer::update to have run
    // earlier in the same tick.
    frame.taken = m_quakes.visuals().labels.labelBoxes;

    const quakes::QuakeRecord* selected = m_selection.selected();
    // Labels centre on the selected quake when there is one, otherwise on the point under the view
    // centre.
    const places::LatLon centre = selected ? places::LatLon{selected->lat, selected->lon}
                                           : places::viewCentreLatLon(camera.position, frame.groupWorld);
    const int reach = places::placeReachKm(d, camera.fov);
    const std::vector<places::NearbyPlace>& list =
        places::nearbyPlaces(*gaz, centre.lat, centre.lon, reach, selected != nullptr, m_nearby);
    places::layoutPlaceLabels(m_pool, *gaz, list, std::move(frame), m_measure);
    m_labelModel.publish(m_pool);
}

void wirePlaces(ui::Shell& shell, Places& places, ViewControl& view)
{
    // Both connections use the shell as context, so they end with the shell; the lambdas hold
    // places by reference, so places must outlive them.
    QObject::connect(&view, &ViewControl::searchKeyPressed, &shell,
                     [&places] { places.search().openSearch(); });
    QObject::connect(shell.language(), &ui::LanguageModel::languageApplied, &shell,
                     [&places] { places.search().refresh(); });
}

} // namespace app
