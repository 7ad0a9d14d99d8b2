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

class AftershockReplay;
class GeoLayers;
class QuakeLayer;
class Selection;
class Timeline;

inline const QString LIST_RECENT = QStringLiteral("quakes");
inline const QString LIST_HISTORICAL_QUAKES = QStringLiteral("historical_quakes");
inline const QString LIST_VOLCANOES = QStringLiteral("volcanoes");
inline const QString LIST_HISTORICAL_ERUPTIONS = QStringLiteral("historical_eruptions");

class Lists
{
  public:
    using FileReader = std::function<std::optional<QByteArray>(const QString& servedPath)>;

    Lists(QuakeLayer& layer, Timeline& timeline, GeoLayers& geo, quakes::QuakeData& data,
          ui::StatusLine& status);

    // Set by the wire function: the picker and the lists live in the shell.
    void attach(ui::Shell& shell) { m_shell = &shell; }

    // The catalogue, read on the first call; later calls give the same list.
    const quakes::FeatureList& historicalQuakeFeatures();

    // The picker's change: fills the chosen list and enters or leaves the historical view.
    void listChosen(const QString& listId);
    // Leaves the view for a period action (nothing when it is not on).
    void exitHistoricalQuakeView();
    bool showingHistoricalQuakes() const { return m_showingHistoricalQuakes; }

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

    QuakeLayer& m_layer;
    Timeline& m_timeline;
    GeoLayers& m_geo;
    quakes::QuakeData& m_data;
    ui::StatusLine& m_status;
    ui::Shell* m_shell = nullptr;
    std::optional<quakes::FeatureList> m_catalogue;
    bool m_showingHistoricalQuakes = false;
};

// The list picker, the rows of the catalogue lists (they turn the globe like the recent list's),
// the live volcano events, and the period actions that leave the historical view.
void wireLists(ui::Shell& shell, Lists& lists, Timeline& timeline, GeoLayers& geo, Selection& selection,
               AftershockReplay& replay);

} // namespace app
