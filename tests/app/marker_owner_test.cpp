#include "app/MarkerOwner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace app;

namespace {

constexpr MarkerHolders LOADED{false, false};
constexpr MarkerHolders HISTORICAL{true, false};
constexpr MarkerHolders REPLAY{false, true};
// The historical view entered while a replay's sequence was on its way.
constexpr MarkerHolders BOTH{true, true};

struct Transition
{
    MarkerHolders from;
    MarkerEvent event;
    MarkerHolders to;
    MarkerDraw draw;
    bool stopPlayback;
    bool leaveHistorical;
    bool endReplay;
};

} // namespace

TEST(MarkerOwner, TransitionTable)
{
    using E = MarkerEvent;
    using D = MarkerDraw;
    const Transition table[] = {
        // A live feed loaded underneath: counted under the catalogue, drawn again by a replay.
        {LOADED, E::FeedLoaded, LOADED, D::Loaded, false, false, false},
        {HISTORICAL, E::FeedLoaded, HISTORICAL, D::CountOnly, false, false, false},
        {REPLAY, E::FeedLoaded, REPLAY, D::Replay, false, false, false},
        {BOTH, E::FeedLoaded, BOTH, D::CountOnly, false, false, false},
        // A redraw goes to whoever shows the markers.
        {LOADED, E::Redraw, LOADED, D::Loaded, false, false, false},
        {HISTORICAL, E::Redraw, HISTORICAL, D::Historical, false, false, false},
        {REPLAY, E::Redraw, REPLAY, D::Replay, false, false, false},
        // A range drawn ends a replay where the camera is.
        {LOADED, E::LoadedSetDrawn, LOADED, D::Loaded, false, false, false},
        {REPLAY, E::LoadedSetDrawn, LOADED, D::Loaded, false, false, true},
        {HISTORICAL, E::LoadedSetDrawn, HISTORICAL, D::Loaded, false, false, false},
        // A day trail ends a replay too, but under the catalogue it is only counted.
        {LOADED, E::TrailDrawn, LOADED, D::Loaded, false, false, false},
        {REPLAY, E::TrailDrawn, LOADED, D::Loaded, false, false, true},
        {HISTORICAL, E::TrailDrawn, HISTORICAL, D::CountOnly, false, false, false},
        {BOTH, E::TrailDrawn, BOTH, D::CountOnly, false, false, false},
        // A period action leaves the catalogue at once; a replay stays until the period is drawn.
        {LOADED, E::PeriodStarted, LOADED, D::Nothing, false, false, false},
        {HISTORICAL, E::PeriodStarted, LOADED, D::Nothing, false, true, false},
        {REPLAY, E::PeriodStarted, REPLAY, D::Nothing, false, false, false},
        // The catalogue stops playback and ends a replay; chosen again, nothing changes.
        {LOADED, E::HistoricalEntered, HISTORICAL, D::Historical, true, false, false},
        {REPLAY, E::HistoricalEntered, HISTORICAL, D::Historical, true, false, true},
        {HISTORICAL, E::HistoricalEntered, HISTORICAL, D::Nothing, false, false, false},
        // Back on a live list: the loaded set is drawn; nothing when the catalogue was not shown.
        {HISTORICAL, E::HistoricalLeft, LOADED, D::Loaded, false, false, false},
        {BOTH, E::HistoricalLeft, LOADED, D::Loaded, false, false, true},
        {LOADED, E::HistoricalLeft, LOADED, D::Nothing, false, false, false},
        {REPLAY, E::HistoricalLeft, REPLAY, D::Nothing, false, false, false},
        // A replay asked for stops playback and leaves the catalogue; it holds the markers once shown.
        {LOADED, E::ReplayRequested, LOADED, D::Nothing, true, false, false},
        {HISTORICAL, E::ReplayRequested, LOADED, D::Nothing, true, true, false},
        {REPLAY, E::ReplayRequested, REPLAY, D::Nothing, true, false, false},
        {LOADED, E::ReplayShown, REPLAY, D::Replay, false, false, false},
        {REPLAY, E::ReplayShown, REPLAY, D::Replay, false, false, false},
        {HISTORICAL, E::ReplayShown, BOTH, D::Replay, false, false, false},
        // Back to live from the replay's bar draws the loaded data.
        {REPLAY, E::ReplayLeft, LOADED, D::Loaded, false, false, false},
        {LOADED, E::ReplayLeft, LOADED, D::Loaded, false, false, false},
    };
    for (const Transition& t : table) {
        const MarkerStep step = markerStep(t.from, t.event);
        const std::string where = "from " + std::to_string(int(t.from.owner())) + " (" +
                                  std::to_string(t.from.historical) + std::to_string(t.from.replay) +
                                  ") on event " + std::to_string(int(t.event));
        EXPECT_EQ(step.next, t.to) << where;
        EXPECT_EQ(step.draw, t.draw) << where;
        EXPECT_EQ(step.stopPlayback, t.stopPlayback) << where;
        EXPECT_EQ(step.leaveHistorical, t.leaveHistorical) << where;
        EXPECT_EQ(step.endReplay, t.endReplay) << where;
    }
}

TEST(MarkerOwner, OwnerFollowsTheHoldersAndTheCatalogueDrawsOverAReplay)
{
    EXPECT_EQ(LOADED.owner(), MarkerSource::Loaded);
    EXPECT_EQ(HISTORICAL.owner(), MarkerSource::Historical);
    EXPECT_EQ(REPLAY.owner(), MarkerSource::Replay);
    EXPECT_EQ(BOTH.owner(), MarkerSource::Historical);
}

TEST(MarkerOwner, LeavingStepsRunThroughTheRegisteredSourcesAfterTheHoldersChange)
{
    MarkerOwner owner;
    std::vector<std::string> calls;
    owner.setStopPlayback([&] { calls.push_back("stop playback"); });
    owner.setLeaveHistorical([&] { calls.push_back("leave historical"); });
    owner.setEndReplay([&] {
        // The replay ending sees the markers already taken from it.
        EXPECT_FALSE(owner.holders().replay);
        calls.push_back("end replay");
    });
    owner.setDrawReplay([&] { calls.push_back("draw replay"); });

    EXPECT_EQ(owner.tell(MarkerEvent::ReplayShown), MarkerDraw::Replay);
    EXPECT_EQ(owner.owner(), MarkerSource::Replay);
    owner.drawReplay();
    EXPECT_EQ(owner.tell(MarkerEvent::HistoricalEntered), MarkerDraw::Historical);
    EXPECT_EQ(owner.owner(), MarkerSource::Historical);
    EXPECT_EQ(owner.tell(MarkerEvent::ReplayRequested), MarkerDraw::Nothing);
    EXPECT_EQ(owner.owner(), MarkerSource::Loaded);
    EXPECT_EQ(calls, (std::vector<std::string>{"draw replay", "stop playback", "end replay", "stop playback",
                                               "leave historical"}));

    // Nothing registered: the steps are skipped.
    MarkerOwner bare;
    bare.tell(MarkerEvent::ReplayShown);
    EXPECT_EQ(bare.tell(MarkerEvent::LoadedSetDrawn), MarkerDraw::Loaded);
    bare.drawReplay();
    EXPECT_EQ(bare.owner(), MarkerSource::Loaded);
}
