#pragma once
// View control: how the view is turned and zoomed. The camera and its orbit controller, the
// rotate drag with inertia, globe flights, the ten zoom levels, levelling north, the drag modes,
// the projection switch, window resizes and the globe's keyboard shortcuts. Input anywhere in the
// window wakes the redraw rule for a while.

#include "interact/DragMode.h"
#include "interact/GlobeFlight.h"
#include "interact/GlobeOrientation.h"
#include "interact/OrbitControls.h"
#include "interact/RotateDrag.h"

#include <QObject>

class QKeyEvent;

namespace ui {
class Shell;
}

namespace app {

struct World;

class ViewControl : public QObject
{
    Q_OBJECT
  public:
    struct Camera
    {
        interact::OrbitControls controls;
        interact::DragState dragState;
        interact::RotateDragState rotateDrag;
        interact::GlobeFlight globeFlight;
        double userRotationSpeed = 0; // the rotation-speed setting; the globe spins only on the globe
    };

    explicit ViewControl(World& world, QObject* parent = nullptr);

    // Puts the camera on its rails and starts following the window's input and size.
    void init();

    // Unrolls the globe into the flat map (true) or rolls it back.
    void setProjectionMode(bool flat);
    // Ten zoom levels: −1 closer, +1 farther.
    void stepZoom(int delta);
    // Turns the globe so north points up on screen.
    void levelNorth();
    // What the primary button does: turn the globe, pan, or orbit the camera.
    void setDragMode(interact::DragMode mode);
    void setModalOpen(bool open) { m_modalOpen = open; }
    // Frames a circle of `radiusKm` around a point, seen from straight above.
    void flyToArea(double lat, double lon, double radiusKm);

    Camera& camera() { return m_camera; }
    gfx::PerspectiveCamera& sceneCamera();
    interact::GlobeNodes globeNodes() const;
    double viewHeight() const;
    // The morph driver's hook that keeps the camera on the rails of the current morph.
    std::function<void(double, std::optional<double>)> railsHook();

    // Per tick, in the order the application gives: the idle spin before the morph, the globe
    // flight after it, then the drag inertia, and the orbit controller once the scene moved.
    void spin();
    void updateFlight(double deltaS);
    void updateDrag();
    void updateOrbit();

  signals:
    void projectionChanged(bool flat);
    // Space with nothing focused that takes it: play forward.
    void playKeyPressed();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool handleKey(QKeyEvent* event);
    void onResized();

    World& m_world;
    Camera m_camera;
    bool m_modalOpen = false;
};

// The rotation-speed setting, the modal dialogs and the projection's settings row (the toolbox
// reaches the view through SceneInput).
void wireView(ui::Shell& shell, ViewControl& view);

} // namespace app
