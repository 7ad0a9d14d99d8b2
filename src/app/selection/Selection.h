#pragma once
// Selection: the one quake the user has chosen, by a mouse click on its marker or from a row of
// the recent list, and its info box. A click opens the box where the quake is; a row first turns
// the globe until the quake faces the camera (on the flat map it slides the map instead when the
// quake is covered). The box hangs over the quake on a pointer tail with a target dot, follows it
// every tick, hides while the quake is behind the camera, and closes with its close button, a tap
// on empty space or when the markers are cleared (a new load). The quake pulses while selected.

#include "quakes/QuakeRecord.h"
#include "render/Tooltip.h"
#include "ui/InfoBoxModel.h"

#include <QPointF>
#include <QVector3D>
#include <functional>
#include <optional>

namespace ui {
class I18n;
class Shell;
} // namespace ui

namespace app {

struct World;
class QuakeLayer;
class SceneInput;
class ViewControl;

class Selection
{
  public:
    Selection(World& world, QuakeLayer& quakes, ViewControl& view, const ui::I18n& i18n);

    // A row of a quake list: turn to it (globe) or reveal it (flat map), then select it.
    void focusOnQuake(const quakes::QuakeRecord& event);
    // A row of a volcano list: the same, with the volcano's box (and no pulse).
    void focusOnVolcano(const render::VolcanoTooltip& volcano);
    // A click on a volcano: its box opens where it is, the globe stays.
    void selectVolcano(const render::VolcanoTooltip& volcano);
    // Opens the info box for the event; clickedRecord is the marker a mouse click picked, so the
    // hover pass shows no tooltip for it while the box is open.
    void selectFocusedQuake(const quakes::QuakeRecord& event, int clickedRecord = -1);
    // A mouse click on the view: selects the quake under it in place, or else the volcano under
    // it. True on a hit.
    bool clickAt(QPointF point);
    // The box closes (the pin and pulse are the quake layer's, which calls this when dismissed).
    void close();
    // Rebuilds the box's text in the current language.
    void refreshText();

    // Per tick, after the camera's last move (not in a headset session): dot and box to the quake.
    void updateCalloutLine();

    bool hasSelection() const { return m_pinned.has_value(); }
    // The selected quake; nothing while a volcano is selected.
    const quakes::QuakeRecord* selected() const
    {
        return m_pinned && !m_pinned->volcano ? &m_pinned->event : nullptr;
    }
    const render::VolcanoTooltip* selectedVolcano() const
    {
        return m_pinned && m_pinned->volcano ? &*m_pinned->volcano : nullptr;
    }
    ui::InfoBoxModel& infoBox() { return m_infoBox; }
    // Whether the box of a quake offers its aftershock replay.
    void setAftershockOffer(std::function<bool(const quakes::QuakeRecord&)> offer)
    {
        m_aftershockOffer = std::move(offer);
    }

  private:
    struct PinnedCallout
    {
        quakes::QuakeRecord event;
        std::optional<render::VolcanoTooltip> volcano; // set when the selection is a volcano
        QVector3D sphere;                              // surface point above the event, quakeGroup space
        QVector3D flat;
        QString html;
        int record = -1; // the marker a mouse click chose, or -1
    };

    QString boxHtml(const quakes::QuakeRecord& event) const;
    QString volcanoHtml(const render::VolcanoTooltip& volcano) const;
    // Turns the globe to the point, or slides the flat map to reveal it.
    void turnTo(double lat, double lon);
    void pin(PinnedCallout pinned);

    World& m_world;
    QuakeLayer& m_quakes;
    ViewControl& m_view;
    const ui::I18n& m_i18n;
    std::optional<PinnedCallout> m_pinned;
    ui::InfoBoxModel m_infoBox;
    std::function<bool(const quakes::QuakeRecord&)> m_aftershockOffer;
};

// The recent list's rows, the box's close button, clicks and taps on the view, and the language.
void wireSelection(ui::Shell& shell, Selection& selection, QuakeLayer& quakes, SceneInput& input);

} // namespace app
