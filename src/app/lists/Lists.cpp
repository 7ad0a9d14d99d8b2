/*
 * Switches the globe between the loaded quakes and the embedded historical catalogue as the list
 * picker changes, and fills the catalogue-backed lists. Each view change asks the MarkerOwner
 * first. The historical view loads only when it answers Historical, and the live view returns only
 * when it answers Loaded, so repeated or overlapping choices redraw nothing. The catalogue is read
 * and parsed once, then cached. The status line is covered while the catalogue shows and uncovered
 * when the view is left.
 */
#include "app/lists/Lists.h"

#include "app/MarkerOwner.h"
#include "app/geolayers/GeoLayers.h"
#include "app/quakelayer/QuakeLayer.h"
#include "app/selection/Selection.h"
#include "host/EmbeddedFiles.h"
#include "layers/VolcanoData.h"
#include "quakes/HistoricalCatalogue.h"
#include "quakes/QuakeData.h"
#include "ui/Shell.h"
#include "ui/StatusLine.h"

#include <QDebug>

namespace app {

Lists::Lists(QuakeLayer& layer, MarkerOwner& markers, GeoLayers& geo, quakes::QuakeData& data,
             ui::StatusLine& status)
    : catalogueReader(host::readEmbeddedFile), m_layer(layer), m_markers(markers), m_geo(geo), m_data(data),
      m_status(status)
{
    // A period action or a replay takes the markers over and draws its own.
    m_markers.setLeaveHistorical([this] { leaveHistoricalView(); });
}

bool Lists::showingHistoricalQuakes() const
{
    return m_markers.holders().historical;
}

// A missing reader or file counts as a failed parse. Failures and skipped rows are logged, and the
// cache then holds an empty list, so the read is never tried again. A catalogue with three bad
// rows logs a count of 3 and keeps the rest.
const quakes::FeatureList& Lists::historicalQuakeFeatures()
{
    if (m_catalogue) return *m_catalogue;
    const std::optional<QByteArray> bytes =
        catalogueReader ? catalogueReader(quakes::HISTORICAL_CATALOGUE_PATH) : std::nullopt;
    quakes::HistoricalCatalogue catalogue =
        bytes ? quakes::parseHistoricalCatalogue(*bytes) : base::fail(QStringLiteral("not embedded"));
    if (!catalogue.ok())
        qWarning().noquote() << QStringLiteral("Historical earthquake catalogue failed to parse: ") +
                                    catalogue.error();
    else if (catalogue->skipped > 0)
        qWarning().noquote() << QStringLiteral(
                                    "Historical earthquake catalogue: %1 rows skipped for a missing or "
                                    "non-numeric value")
                                    .arg(catalogue->skipped);
    m_catalogue = quakes::makeFeatureList(catalogue ? std::move(catalogue->records)
                                                    : std::vector<quakes::QuakeRecord>{});
    return *m_catalogue;
}

void Lists::listChosen(const QString& listId)
{
    // The two historical lists share one catalogue view; any other id, the volcano list included,
    // returns to the live view.
    if (listId == LIST_HISTORICAL_QUAKES || listId == LIST_HISTORICAL_ERUPTIONS)
        enterHistoricalView();
    else
        returnToLiveView();
    // The volcano and eruption lists are rendered anew on each choice, after the view has changed.
    if (listId == LIST_VOLCANOES) renderVolcanoList();
    if (listId == LIST_HISTORICAL_ERUPTIONS) renderHistoricalEruptionList();
}

void Lists::enterHistoricalView()
{
    // Already on (the other historical list): the catalogue stays on the globe as it is.
    if (m_markers.tell(MarkerEvent::HistoricalEntered) != MarkerDraw::Historical) return;
    loadHistoricalQuakes();
}

void Lists::loadHistoricalQuakes()
{
    // The panel list is filled before the count is read. An empty catalogue gets its own status
    // text, and showOwnSet puts the catalogue on the globe in place of the loaded set.
    const quakes::FeatureList& features = historicalQuakeFeatures();
    if (m_shell) m_shell->stats()->lists()->renderHistoricalQuakeList(*features);
    if (features->empty())
        m_status.cover(QStringLiteral("status_historical_quakes_empty"));
    else
        m_status.cover(QStringLiteral("status_historical_quakes"),
                       {{QStringLiteral("count"), qulonglong(features->size())}});
    m_layer.showOwnSet(features);
}

void Lists::returnToLiveView()
{
    // Only a Loaded answer restores the loaded features and the status line; any other answer
    // leaves the globe as the arbiter set it.
    if (m_markers.tell(MarkerEvent::HistoricalLeft) != MarkerDraw::Loaded) return;
    m_layer.leaveOwnSet();
    m_layer.drawSet(m_data.allFeatures);
    m_status.uncover();
}

void Lists::leaveHistoricalView()
{
    // Runs from the MarkerOwner callback, so the markers are not told again; only the catalogue
    // set and the status cover are dropped.
    m_layer.leaveOwnSet();
    m_status.uncover();
    // Program code following the state: the picker's own change handler does not run.
    if (m_shell) m_shell->stats()->listChoice()->setCurrentValue(LIST_RECENT);
}

void Lists::renderVolcanoList()
{
    // Builds one tooltip per volcano record the geo layers hold now; without a shell nothing is
    // built.
    if (!m_shell) return;
    std::vector<render::VolcanoTooltip> volcanoes;
    for (const layers::VolcanoRecord& v : m_geo.volcanoes().volcanoRecords)
        volcanoes.push_back(volcanoTooltipOf(v));
    m_shell->stats()->lists()->renderVolcanoList(std::move(volcanoes));
}

void Lists::renderHistoricalEruptionList()
{
    if (!m_shell) return;
    const layers::VolcanoCatalogue& catalogue = layers::volcanoCatalogue();
    std::vector<render::VolcanoTooltip> eruptions;
    eruptions.reserve(catalogue.eruptions.size());
    // The catalogue runs oldest first; read backwards, the newest of a year leads it.
    for (auto e = catalogue.eruptions.rbegin(); e != catalogue.eruptions.rend(); ++e) {
        // e->volcano indexes the catalogue's volcano table. Its place details are shared by every
        // eruption of that volcano, and the eruption adds its own year, VEI and deaths.
        const layers::CatalogueVolcano& v = catalogue.volcanoes[e->volcano];
        render::VolcanoTooltip tip;
        tip.name = v.name;
        tip.lat = v.lat;
        tip.lon = v.lon;
        tip.country = v.country;
        tip.type = v.type;
        tip.lastEruption = v.lastEruption;
        tip.eruptionYear = e->year;
        tip.vei = e->vei;
        tip.deaths = e->deaths;
        eruptions.push_back(std::move(tip));
    }
    m_shell->stats()->lists()->renderHistoricalEruptionList(std::move(eruptions));
}

// The volcano handler renders the list again whenever live volcano data loads, even while another
// list shows. Both focus handlers close narrow panels before turning the globe. The lambdas hold
// lists, shell and selection by reference, so these must outlive the connections.
void wireLists(ui::Shell& shell, Lists& lists, GeoLayers& geo, Selection& selection)
{
    lists.attach(shell);
    ui::ListsModel& model = *shell.stats()->lists();
    QObject::connect(shell.stats()->listChoice(), &ui::ChoiceList::chosen, &shell,
                     [&lists](const QString& listId) { lists.listChosen(listId); });
    geo.setVolcanoesLoadedHandler([&lists] { lists.renderVolcanoList(); });
    QObject::connect(&model, &ui::ListsModel::focusQuake, &shell,
                     [&shell, &selection](const quakes::QuakeRecord& r) {
                         shell.panels()->closeNarrowPanels();
                         selection.focusOnQuake(r);
                     });
    QObject::connect(&model, &ui::ListsModel::focusVolcano, &shell,
                     [&shell, &selection](const render::VolcanoTooltip& v) {
                         shell.panels()->closeNarrowPanels();
                         selection.focusOnVolcano(v);
                     });
}

} // namespace app
