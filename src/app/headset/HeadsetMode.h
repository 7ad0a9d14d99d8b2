#pragma once
// The headset feature in the window: owns the headset unit, implements the facade it reaches the
// application through, and drives the toolbox's headset button and the notice's error line.

#include "ui/HeadsetModel.h"
#include "ui/I18n.h"
#include "xr/AppContext.h"
#include "xr/Headset.h"

#include <functional>
#include <memory>

namespace ui {
class Shell;
}

namespace app {

struct World;
class Earth;
class ViewControl;
class Selection;
class QuakeLayer;
class SceneView;

class HeadsetMode : public xr::AppContext
{
  public:
    HeadsetMode(World& world, Earth& earth, ViewControl& view, Selection& selection, QuakeLayer& quakes,
                const ui::I18n& i18n);
    ~HeadsetMode() override;

    // Set once the window and its scene exist.
    void attach(ui::Shell& shell, SceneView& sceneView);
    xr::Headset& headset() { return m_headset; }
    ui::HeadsetModel& model() { return m_model; }
    // When the application goes: a session still running is ended with the context current.
    void shutdown();
    // The frame tick's share: the session's input and poses first, its drawing after the tick's
    // last change (the session's frame is drawn and handed back).
    void update(double deltaS) { m_headset.update(deltaS); }
    bool active() const { return m_headset.active(); }
    bool paused() const { return m_headset.paused(); }
    void render() { m_headset.render(); }
    // A session asked for at start (--headset) begins once, on the first tick after start-up settles.
    void startOnceSettled(bool settled);

    QString t(const QString& key) const override;
    gfx::Scene& scene() override;
    gfx::PerspectiveCamera& camera() override;
    gfx::Node& globe() override;
    gfx::Node& quakeGroup() override;
    bool flatMode() const override;
    void setOrbitControlsEnabled(bool on) override;
    void setCoastThicken(bool on) override;
    void onResize() override;
    std::optional<quakes::QuakeRecord> pickQuakeOnRay(const gfx::Ray& ray, double minRadius) override;
    void focusOnQuake(const quakes::QuakeRecord& quake) override;
    QColor depthColor(double depthKm) const override;
    void rebuildQuakes() override;
    xr::PageSettings pageSettings() const override;
    void applyPageSettings(const xr::PageSettings& settings) override;
    std::optional<QString> storedValue(const QString& key) const override;
    void storeValue(const QString& key, const QString& value) override;
    void showXRNotice(const QString& err, bool failed) override;
    void setHeadsetButtonActive(bool on) override;
    void runWithGl(std::function<void()> work) override;
    void renderScene(gfx::PerspectiveCamera& camera, QSize pixelSize, GLuint fbo) override;
    bool makeGlCurrent() override;

  private:
    World& m_world;
    Earth& m_earth;
    ViewControl& m_view;
    Selection& m_selection;
    QuakeLayer& m_quakes;
    const ui::I18n& m_i18n;
    ui::Shell* m_shell = nullptr;
    SceneView* m_sceneView = nullptr;
    ui::HeadsetModel m_model;
    xr::Headset m_headset{*this};
    bool m_startAsked = false;
};

} // namespace app
