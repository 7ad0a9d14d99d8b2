#pragma once
// Lists: the list panel's picker and its catalogue lists (the historical earthquakes, the
// volcanoes erupting now, the historical eruptions), and the historical view they lead to.
// Choosing a historical list puts the built-in catalogue on the globe in place of the loaded
// quakes, stops playback and covers the status line with the catalogue's; choosing a live list
// brings back the loaded quakes and the status line as it stands. A period action (a timeline
// pick, the trailing days, playback) leaves the view too, the picker back on the recent list,
// and draws its own period. Live feeds that finish meanwhile replace the loaded quakes without
// touching the view.

#include "quakes/QuakeRecord.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace quakes {
struct QuakeData;
}
namespace ui {
class Shell;
class StatusLine;
} // namespace ui

namespace app {

class GeoLayers;
class MarkerOwner;
class QuakeLayer;
class Selection;

inline const QString LIST_RECENT = QStringLiteral("quakes");
inline const QString LIST_HISTORICAL_QUAKES = QStringLiteral("historical_quakes");
inline const QString LIST_VOLCANOES = QStringLiteral("volcanoes");
inline const QString LIST_HISTORICAL_ERUPTIONS = QStringLiteral("historical_eruptions");

class Lists
{
  public:
    using FileReader = std::function<std::optional<QByteArray>(const QString& servedPath)>;

    Lists(QuakeLayer& layer, MarkerOwner& markers, GeoLayers& geo, quakes::QuakeData& data,
          ui::StatusLine& status);

    // Set by the wire function: the picker and the lists live in the shell.
    void attach(ui::Shell& shell) { m_shell = &shell; }

    // The catalogue, read on the first call; later calls give the same list.
    const quakes::FeatureList& historicalQuakeFeatures();

    // The picker's change: fills the chosen list and enters or leaves the historical view.
    void listChosen(const QString& listId);
    bool showingHistoricalQuakes() const;

    // The volcanoes erupting now, from the latest live volcano events.
    void renderVolcanoList();
    // Every eruption of the volcano catalogue.
    void renderHistoricalEruptionList();

    // Where the catalogue is read from (the embedded file by default).
    FileReader catalogueReader;

  private:
    void enterHistoricalView();
    void returnToLiveView();
    void loadHistoricalQuakes();
    // The markers' arbiter takes the view away (a period action, a replay).
    void leaveHistoricalView();

    QuakeLayer& m_layer;
    MarkerOwner& m_markers;
    GeoLayers& m_geo;
    quakes::QuakeData& m_data;
    ui::StatusLine& m_status;
    ui::Shell* m_shell = nullptr;
    std::optional<quakes::FeatureList> m_catalogue;
};

// The list picker, the rows of the catalogue lists (they turn the globe like the recent list's),
// and the live volcano events.
void wireLists(ui::Shell& shell, Lists& lists, GeoLayers& geo, Selection& selection);

} // namespace app
