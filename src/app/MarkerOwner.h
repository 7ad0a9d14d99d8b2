#pragma once
// Who owns the quake markers, decided in one place. The loaded data (the live feed, a range, the
// trailing days or a day of playback, drawn by the quake layer as a set or a day trail) owns them
// unless the list panel's historical view or an aftershock replay holds them; a headset session is
// no source of its own and shows whichever owns them. The features tell the arbiter what happens
// and do what it answers: who draws, and what the source that gives the markers up does. None of
// them calls another to take the markers over.

#include <functional>

namespace app {

enum class MarkerSource {
    Loaded,
    Historical,
    Replay,
};

// What happens to the markers.
enum class MarkerEvent {
    FeedLoaded,        // a live feed finished loading into the active set
    Redraw,            // the filter, the depth scale or the size changed: draw what is on screen again
    LoadedSetDrawn,    // a range, or the return from a view, draws the active set
    TrailDrawn,        // the trailing days or a day of playback draws the day trail
    PeriodStarted,     // a range, the trailing days or a day is about to replace what the globe shows
    HistoricalEntered, // the list panel chose a historical list
    HistoricalLeft,    // the list panel chose a live list again
    ReplayRequested,   // the info box asked for a replay (its sequence is being fetched)
    ReplayShown,       // the replay's sequence arrived and is drawn
    ReplayLeft,        // the replay's Back to live
};

// Who draws for an event.
enum class MarkerDraw {
    Nothing,
    Loaded,     // the quake layer draws the loaded data (set or trail, as the event says)
    Historical, // the historical catalogue
    Replay,     // the replay draws its sequence again
    CountOnly,  // the loaded data is only counted: a view keeps the globe
};

// The two views that can hold the markers over the loaded data. Both are held for a moment when
// the historical view is entered while a replay's sequence is still on its way; the historical
// view then draws.
struct MarkerHolders
{
    bool historical = false;
    bool replay = false;

    MarkerSource owner() const
    {
        return historical ? MarkerSource::Historical : replay ? MarkerSource::Replay : MarkerSource::Loaded;
    }
    bool operator==(const MarkerHolders&) const = default;
};

// One transition: the holders afterwards, who draws, and what the sources giving the markers up do.
struct MarkerStep
{
    MarkerHolders next;
    MarkerDraw draw = MarkerDraw::Nothing;
    bool stopPlayback = false; // day playback stops where it is
    bool leaveHistorical =
        false;              // the historical view goes: status line uncovered, picker on the recent list
    bool endReplay = false; // the replay ends where the camera is; whoever takes over draws
};

// The rule itself, without state.
MarkerStep markerStep(MarkerHolders now, MarkerEvent event);

// The arbiter the features share: keeps the holders and runs the leaving steps through what each
// source registered.
class MarkerOwner
{
  public:
    MarkerSource owner() const { return m_holders.owner(); }
    const MarkerHolders& holders() const { return m_holders; }

    // What leaving means, registered by the feature that runs each source.
    void setStopPlayback(std::function<void()> stop) { m_stopPlayback = std::move(stop); }
    void setLeaveHistorical(std::function<void()> leave) { m_leaveHistorical = std::move(leave); }
    void setEndReplay(std::function<void()> end) { m_endReplay = std::move(end); }
    // How the replay draws its sequence again.
    void setDrawReplay(std::function<void()> draw) { m_drawReplay = std::move(draw); }

    // Applies an event: the leaving steps run first, then the holders change; says who draws.
    MarkerDraw tell(MarkerEvent event);
    // The replay's sequence drawn again (for MarkerDraw::Replay).
    void drawReplay() const;

  private:
    MarkerHolders m_holders;
    std::function<void()> m_stopPlayback;
    std::function<void()> m_leaveHistorical;
    std::function<void()> m_endReplay;
    std::function<void()> m_drawReplay;
};

} // namespace app
