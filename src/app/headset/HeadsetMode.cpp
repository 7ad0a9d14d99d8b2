/*
 * Adapts the application to the headset unit. It implements xr::AppContext by forwarding each call
 * to the world, earth, view, selection, quake layer, shell or scene view it was given, and owns
 * the xr::Headset that calls back through it. attach must run before settings, storage and GL work
 * take effect; until then those methods return defaults or do nothing. Presses on the toolbox
 * button toggle the session, and startOnceSettled toggles it one time for a session asked for at
 * start. Headset page settings are read and written through the shell's own controls, so the
 * desktop panels stay in step.
 */
#include "app/headset/HeadsetMode.h"

#include "app/SceneView.h"
#include "app/World.h"
#include "app/earth/Earth.h"
#include "app/quakelayer/QuakeLayer.h"
#include "app/selection/Selection.h"
#include "app/view/ViewControl.h"
#include "render/QuakeStyle.h"
#include "ui/Shell.h"

#include <QTimer>

namespace app {

namespace {
// The layer key of the volcano toggle, used both when reading and when writing the page's
// volcanoes setting.
const QString VOLCANOES = QStringLiteral("volcanoesToggle");
}

HeadsetMode::HeadsetMode(World& world, Earth& earth, ViewControl& view, Selection& selection,
                         QuakeLayer& quakes, const ui::I18n& i18n)
    : m_world(world), m_earth(earth), m_view(view), m_selection(selection), m_quakes(quakes), m_i18n(i18n)
{
}

HeadsetMode::~HeadsetMode() = default;

// Removing the stored layout key on each attach means no board layout from an earlier run is ever
// found. The connection's context is the model, so it lasts as long as m_model.
void HeadsetMode::attach(ui::Shell& shell, SceneView& sceneView)
{
    m_shell = &shell;
    m_sceneView = &sceneView;
    // Positions of the boards are not remembered between runs.
    shell.store().remove(ui::KEY_VR_LAYOUT_OBSOLETE);
    QObject::connect(&m_model, &ui::HeadsetModel::pressed, &m_model, [this] { m_headset.toggle(); });
}

// Called with the settle state; m_startAsked allows one toggle only, on the first call with
// settled true, and earlier calls have no effect.
void HeadsetMode::startOnceSettled(bool settled)
{
    if (m_startAsked || !settled) return;
    m_startAsked = true;
    m_headset.toggle();
}

void HeadsetMode::shutdown()
{
    m_headset.shutdown();
}

QString HeadsetMode::t(const QString& key) const
{
    return m_i18n.t(key);
}

gfx::Scene& HeadsetMode::scene()
{
    return m_world.scene.scene;
}

gfx::PerspectiveCamera& HeadsetMode::camera()
{
    return m_world.scene.camera;
}

// Dereferences the globe node, so the world scene must have built it before the headset asks.
gfx::Node& HeadsetMode::globe()
{
    return *m_world.scene.globe;
}

gfx::Node& HeadsetMode::quakeGroup()
{
    return *m_world.scene.quakeGroup;
}

bool HeadsetMode::flatMode() const
{
    return m_world.morph.flatMode;
}

void HeadsetMode::setOrbitControlsEnabled(bool on)
{
    m_view.camera().controls.enabled = on;
}

void HeadsetMode::setCoastThicken(bool on)
{
    layers::setCoastThicken(m_earth.globe().coasts, on);
}

void HeadsetMode::onResize()
{
    m_view.relayout();
    m_world.requestRedraw();
}

std::optional<quakes::QuakeRecord> HeadsetMode::pickQuakeOnRay(const gfx::Ray& ray, double minRadius)
{
    return m_quakes.pickOnRay(ray, minRadius);
}

void HeadsetMode::focusOnQuake(const quakes::QuakeRecord& quake)
{
    m_selection.focusOnQuake(quake);
}

// fromRgbF reads each component of the renderer's vector as a fraction from 0 to 1.
QColor HeadsetMode::depthColor(double depthKm) const
{
    const QVector3D c = render::depthColor(depthKm);
    return QColor::fromRgbF(c.x(), c.y(), c.z());
}

void HeadsetMode::rebuildQuakes()
{
    m_quakes.rebuild();
}

// Without a shell the default PageSettings is returned. exaggerated is true only for the mode
// string exaggerated; any other mode reads as not exaggerated.
xr::PageSettings HeadsetMode::pageSettings() const
{
    xr::PageSettings p;
    if (!m_shell) return p;
    const ui::GlobeSettings& s = *m_shell->globe();
    const ui::TimeSettings& time = *m_shell->time();
    p.backDarken = s.backDarken();
    p.feed = m_shell->feedChoice()->currentValue();
    p.exaggerated = s.depthScaleMode() == u"exaggerated";
    p.earthTex = s.earthTexOpacity();
    p.trailMax = time.dayTrailMax();
    p.trailValue = time.dayTrailLength();
    p.volcanoes = m_shell->layers()->isOn(VOLCANOES);
    return p;
}

void HeadsetMode::applyPageSettings(const xr::PageSettings& target)
{
    if (!m_shell) return;
    // Through the controls, as the user would: each setter does nothing when the value stands.
    ui::GlobeSettings& s = *m_shell->globe();
    ui::TimeSettings& time = *m_shell->time();
    s.setDepthScaleMode(target.exaggerated ? QStringLiteral("exaggerated") : QStringLiteral("real"));
    s.setEarthTexture(target.earthTex);
    s.setBackDarken(target.backDarken);
    if (m_shell->layers()->isOn(VOLCANOES) != target.volcanoes)
        m_shell->layers()->setOn(VOLCANOES, target.volcanoes);
    ui::ChoiceList& feeds = *m_shell->feedChoice();
    // A feed not among the choice values gives -1, so the current feed stays; a feed already
    // chosen is not chosen again.
    const int feed = int(feeds.values().indexOf(target.feed));
    if (feed >= 0 && feed != feeds.currentIndex()) feeds.choose(feed);
    time.setDayTrailMax(target.trailMax);
    time.setDayTrailLength(target.trailValue);
}

std::optional<QString> HeadsetMode::storedValue(const QString& key) const
{
    return m_shell ? m_shell->store().read(key) : std::nullopt;
}

void HeadsetMode::storeValue(const QString& key, const QString& value)
{
    if (m_shell) m_shell->store().write(key, value); // a refusing store is ignored
}

void HeadsetMode::showXRNotice(const QString& err, bool failed)
{
    // The error is set on the model even without a shell; only opening the notice modal needs one.
    m_model.setError(err, failed);
    if (m_shell) m_shell->panels()->openModal(QStringLiteral("xrModal"));
}

void HeadsetMode::setHeadsetButtonActive(bool on)
{
    m_model.setActive(on);
    // The tick runs the session from now on (or draws the main view again).
    m_world.requestRedraw();
}

void HeadsetMode::runWithGl(std::function<void()> work)
{
    // Without a scene view the work is dropped and never runs.
    if (!m_sceneView) return;
    m_sceneView->requestExternalDraw(std::move(work));
    // Starting and ending: the window's next frame must come even when nothing else changes.
    if (!m_headset.active()) m_sceneView->requestDraw();
}

void HeadsetMode::renderScene(gfx::PerspectiveCamera& camera, QSize pixelSize, GLuint fbo)
{
    // Draws the scene from the given camera into the framebuffer object at that pixel size;
    // nothing is drawn before attach.
    if (m_sceneView) m_sceneView->renderInto(camera, pixelSize, fbo);
}

bool HeadsetMode::makeGlCurrent()
{
    // False before attach, and when the scene view cannot make its context current.
    return m_sceneView && m_sceneView->makeContextCurrent();
}

} // namespace app
