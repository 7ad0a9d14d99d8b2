#include "app/MarkerOwner.h"

namespace app {

MarkerStep markerStep(MarkerHolders now, MarkerEvent event)
{
    MarkerStep step{now};
    switch (event) {
    case MarkerEvent::FeedLoaded:
        // Loaded underneath a view: the view stays on screen (a replay is drawn again over it).
        step.draw = now.historical ? MarkerDraw::CountOnly
                    : now.replay   ? MarkerDraw::Replay
                                   : MarkerDraw::Loaded;
        break;
    case MarkerEvent::Redraw:
        step.draw = now.historical ? MarkerDraw::Historical
                    : now.replay   ? MarkerDraw::Replay
                                   : MarkerDraw::Loaded;
        break;
    case MarkerEvent::LoadedSetDrawn:
        step.endReplay = now.replay;
        step.next.replay = false;
        step.draw = MarkerDraw::Loaded;
        break;
    case MarkerEvent::TrailDrawn:
        // The historical view keeps the globe; the trail is only counted.
        if (now.historical) {
            step.draw = MarkerDraw::CountOnly;
            break;
        }
        step.endReplay = now.replay;
        step.next.replay = false;
        step.draw = MarkerDraw::Loaded;
        break;
    case MarkerEvent::PeriodStarted:
        // The historical view goes at once; a replay stays until the period is drawn.
        step.leaveHistorical = now.historical;
        step.next.historical = false;
        break;
    case MarkerEvent::HistoricalEntered:
        // Already on (the other historical list): the catalogue stays as it is.
        if (now.historical) break;
        step.stopPlayback = true;
        step.endReplay = now.replay;
        step.next = {true, false};
        step.draw = MarkerDraw::Historical;
        break;
    case MarkerEvent::HistoricalLeft:
        if (!now.historical) break;
        step.endReplay = now.replay;
        step.next = {false, false};
        step.draw = MarkerDraw::Loaded;
        break;
    case MarkerEvent::ReplayRequested:
        step.stopPlayback = true;
        step.leaveHistorical = now.historical;
        step.next.historical = false;
        break;
    case MarkerEvent::ReplayShown:
        step.next.replay = true;
        step.draw = MarkerDraw::Replay;
        break;
    case MarkerEvent::ReplayLeft:
        step.next.replay = false;
        step.draw = MarkerDraw::Loaded;
        break;
    }
    return step;
}

MarkerDraw MarkerOwner::tell(MarkerEvent event)
{
    const MarkerStep step = markerStep(m_holders, event);
    // The holders change first: a source that leaves and draws nothing may call back in.
    m_holders = step.next;
    if (step.stopPlayback && m_stopPlayback) m_stopPlayback();
    if (step.leaveHistorical && m_leaveHistorical) m_leaveHistorical();
    if (step.endReplay && m_endReplay) m_endReplay();
    return step.draw;
}

void MarkerOwner::drawReplay() const
{
    if (m_drawReplay) m_drawReplay();
}

} // namespace app
