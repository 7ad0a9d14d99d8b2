/*
 * Turns list rows and clicks into a single pinned callout and keeps its info box in step with the
 * scene. A row first turns the globe or slides the flat map (turnTo), then selects. A click
 * selects in place. Every selection goes through pin, which stores the quake's globe and flat
 * anchors, publishes a box centred on the window and asks for a redraw. Each tick,
 * updateCalloutLine blends the two anchors by the current morph, projects the result and moves the
 * dot and box onto it. Every method reads the box's current view, changes some fields and
 * publishes it again, so fields it leaves alone keep their previous values.
 */
#include "app/selection/Selection.h"

#include "app/World.h"
#include "app/quakelayer/QuakeLayer.h"
#include "app/view/SceneInput.h"
#include "app/view/ViewControl.h"
#include "geo/FlatMorph.h"
#include "interact/ViewLayout.h"
#include "render/Tooltip.h"
#include "ui/I18n.h"
#include "ui/Shell.h"

#include <QQuickWindow>

namespace app {

Selection::Selection(World& world, QuakeLayer& quakes, ViewControl& view, const ui::I18n& i18n)
    : m_world(world), m_quakes(quakes), m_view(view), m_i18n(i18n)
{
}

QString Selection::boxHtml(const quakes::QuakeRecord& event) const
{
    // The quake layer's tooltip comes first, then a tide section computed from the event's time,
    // both translated through the same lookup.
    return m_quakes.tooltipHtmlFor(event) +
           render::tideHtmlFor(event.timeMs, [this](const QString& key) { return m_i18n.t(key); });
}

QString Selection::volcanoHtml(const render::VolcanoTooltip& volcano) const
{
    return render::tooltipHtmlForVolcano(
        volcano, [this](const QString& key) { return m_i18n.t(key); }, m_i18n.currentLocale());
}

void Selection::turnTo(double lat, double lon)
{
    // The morph target is tested, not the eased value, so a projection change still in progress is
    // judged by where it is heading: a target of 0.3 flies the globe, 0.7 slides the flat map.
    if (m_world.morph.flatMorphTarget < 0.5) {
        m_view.startFocusFlight(lat, lon);
    } else {
        // Turning the slab would show its blank back: slide the map instead, if the point is covered.
        gfx::Node& group = *m_world.scene.quakeGroup;
        // The group's world matrix is refreshed first, so the flat point is mapped with the
        // group's current transform.
        group.updateWorldMatrix();
        m_view.revealOnFlatMap(group.worldMatrix.map(geo::flatPoint(m_world.depthScale, lat, lon, 0, 1)));
    }
}

void Selection::focusOnQuake(const quakes::QuakeRecord& event)
{
    // Turning starts first; the selection that follows centres the box until the next tick's
    // callout update moves it onto the point.
    turnTo(event.lat, event.lon);
    selectFocusedQuake(event);
}

void Selection::focusOnVolcano(const render::VolcanoTooltip& volcano)
{
    turnTo(volcano.lat, volcano.lon);
    selectVolcano(volcano);
}

void Selection::selectVolcano(const render::VolcanoTooltip& volcano)
{
    // Only the event's lat and lon are filled in, because pin and the callout update need nothing
    // else; record stays -1.
    PinnedCallout pinned;
    pinned.event.lat = volcano.lat;
    pinned.event.lon = volcano.lon;
    pinned.volcano = volcano;
    pinned.html = volcanoHtml(volcano);
    pin(std::move(pinned));
    // Clears any quake highlight and pulse left from an earlier quake selection, since a volcano
    // has neither.
    m_quakes.setClickSelected(-1);
    m_quakes.showSelectionPulse(nullptr);
}

void Selection::selectFocusedQuake(const quakes::QuakeRecord& event, int clickedRecord)
{
    PinnedCallout pinned;
    pinned.event = event;
    pinned.html = boxHtml(event);
    pinned.record = clickedRecord;
    pin(std::move(pinned));
    // This is -1 for a list row, so no marker is marked as clicked.
    m_quakes.setClickSelected(clickedRecord);
    m_quakes.showSelectionPulse(&event);
}

void Selection::pin(PinnedCallout pinned)
{
    // Both anchors are computed once at depth 0, the surface, so the per-tick update only has to
    // blend them.
    pinned.sphere = geo::latLonDepthToVector3(m_world.depthScale, pinned.event.lat, pinned.event.lon, 0);
    pinned.flat = geo::flatPoint(m_world.depthScale, pinned.event.lat, pinned.event.lon, 0, 1);
    // Replaces any earlier pin; only one selection exists at a time.
    m_pinned = std::move(pinned);

    // Centred on the window until the next tick's callout update moves it to the point.
    ui::InfoBoxView view = m_infoBox.view();
    view.html = m_pinned->html;
    view.shown = true;
    view.dotShown = false;
    // A quake may offer its aftershock replay; a volcano never does.
    view.aftershockShown = !m_pinned->volcano && m_aftershockOffer && m_aftershockOffer(m_pinned->event);
    if (const QQuickWindow* window = m_world.window) {
        QSizeF box = m_infoBox.measuredSize();
        // Before the box has been measured its size is empty, so fixed fallback dimensions centre
        // it. For example, a 300×200 box in a 1200×800 window is placed at (450, 300).
        if (box.isEmpty()) box = QSizeF(interact::INFO_BOX_FALLBACK_W, interact::INFO_BOX_FALLBACK_H);
        view.pos = QPointF((window->width() - box.width()) / 2, (window->height() - box.height()) / 2);
    }
    m_infoBox.publish(view);
    // The redraw makes the next tick run, and that tick's callout update moves the box.
    m_world.requestRedraw();
}

bool Selection::clickAt(QPointF point)
{
    // pickAt gives an index into the markers' quake records, or a negative value for a miss.
    const int record = m_quakes.pickAt(point);
    const render::MarkerRecord* hit =
        record >= 0 ? &m_quakes.visuals().markers.quakeRecords[std::size_t(record)] : nullptr;
    // A marker record without a quake falls through to the volcano test, as a miss does.
    if (hit && hit->quake) {
        selectFocusedQuake(*hit->quake, record);
        return true;
    }
    // Without a quake, a volcano under the pointer opens its box in place.
    const auto volcano = m_quakes.volcanoRecordAt(point);
    if (!volcano) return false;
    selectVolcano(*volcano);
    return true;
}

void Selection::close()
{
    // Only the pin and the box go here. The pulse and the click mark belong to the quake layer.
    m_pinned.reset();
    ui::InfoBoxView view = m_infoBox.view();
    view.shown = false;
    view.dotShown = false;
    m_infoBox.publish(view);
}

void Selection::refreshText()
{
    if (!m_pinned) return;
    // Only the text is rebuilt; the anchors do not depend on the language.
    m_pinned->html = m_pinned->volcano ? volcanoHtml(*m_pinned->volcano) : boxHtml(m_pinned->event);
    ui::InfoBoxView view = m_infoBox.view();
    view.html = m_pinned->html;
    m_infoBox.publish(view);
}

void Selection::updateCalloutLine()
{
    const QQuickWindow* window = m_world.window;
    // Only the dot is hidden on this path; the box's shown flag is left as it was.
    if (!m_pinned || !window) {
        ui::InfoBoxView view = m_infoBox.view();
        view.dotShown = false;
        m_infoBox.publish(view);
        return;
    }
    const double m = m_world.easedMorph();
    // A linear blend between the anchors: m = 0 gives the globe point, m = 1 the flat point, and m
    // = 0.5 the point midway between them.
    const QVector3D local = m_pinned->sphere + (m_pinned->flat - m_pinned->sphere) * float(m);
    gfx::Node& group = *m_world.scene.quakeGroup;
    group.updateWorldMatrix();
    const QVector3D ndc = m_world.scene.camera.project(group.worldMatrix.map(local));
    ui::InfoBoxView view = m_infoBox.view();
    // Written as a negated test so that a NaN depth also counts as out of view.
    if (!(ndc.z() <= 1)) {
        // Behind the camera: both go until the point comes back into view.
        view.shown = false;
        view.dotShown = false;
    } else {
        const QSizeF windowSize(window->width(), window->height());
        // Converts normalised device coordinates to pixels, with y flipped. In a 1200×800 window,
        // ndc (0, 0) gives (600, 400) and ndc (1, 1) gives (1200, 0).
        const QPointF dot((ndc.x() + 1) / 2 * windowSize.width(), (1 - ndc.y()) / 2 * windowSize.height());
        view.dot = dot;
        view.pos = interact::positionBubble(dot, m_infoBox.measuredSize(), windowSize);
        view.shown = true;
        view.dotShown = true;
    }
    m_infoBox.publish(view);
}

void wireSelection(ui::Shell& shell, Selection& selection, QuakeLayer& quakes, SceneInput& input)
{
    quakes.setDismissHandler([&selection] { selection.close(); });
    QObject::connect(shell.stats(), &ui::StatsModel::focusQuake, &shell,
                     [&selection, &shell](int index) { selection.focusOnQuake(shell.recentRecord(index)); });
    // The close button goes through the quake layer, so its pin and pulse clear too, and its
    // dismiss handler then calls close.
    QObject::connect(&selection.infoBox(), &ui::InfoBoxModel::closeRequested, &shell,
                     [&quakes] { quakes.dismissPinnedQuake(); });
    QObject::connect(shell.language(), &ui::LanguageModel::languageApplied, &shell,
                     [&selection] { selection.refreshText(); });
    // A mouse click selects through this class, while a tap goes to the quake layer.
    input.setPickHandlers([&selection](QPointF point) { return selection.clickAt(point); },
                          [&quakes](QPointF point) { return quakes.tapAt(point); });
}

} // namespace app
