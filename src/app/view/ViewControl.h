#pragma once
// View control: how the view is turned and zoomed. The camera and its orbit controller, the
// rotate drag with inertia, camera and globe flights (zoom steps, the camera tool's dive and
// return, the focus on a point, north up), the ten zoom levels, the compass readout, the drag
// modes, the projection switch, window resizes with the narrow start framing and the layout's
// view shift, and the globe's keyboard shortcuts. Input anywhere in the window wakes the redraw
// rule for a while.

#include "interact/CameraFlight.h"
#include "interact/Compass.h"
#include "interact/DragMode.h"
#include "interact/GlobeFlight.h"
#include "interact/GlobeOrientation.h"
#include "interact/OrbitControls.h"
#include "interact/RotateDrag.h"

#include <QObject>
#include <QPointF>
#include <optional>

class QKeyEvent;

namespace ui {
class CompassModel;
class Shell;
class ViewLayoutModel;
} // namespace ui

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
        interact::CameraFlight cameraFlight;
        interact::NorthIndicator north;
        double userRotationSpeed = 0; // the rotation-speed setting; the globe spins only on the globe
    };

    explicit ViewControl(World& world, QObject* parent = nullptr);

    // Puts the camera on its rails and starts following the window's input and size.
    void init();

    // Unrolls the globe into the flat map (true) or rolls it back.
    void setProjectionMode(bool flat);
    // Ten zoom levels: −1 closer, +1 farther, as a camera flight.
    void stepZoom(int delta);
    // The compass: removes the globe's tilt and roll with a globe flight, keeping the longitude.
    void orientNorthUp();
    // Turns the globe until (lat, lon) faces the camera, north up; the camera stays.
    void startFocusFlight(double lat, double lon);
    // The camera tool's dive to a world point on the surface (kept anchored to the turning globe);
    // keepDist keeps that distance instead of diving to the closest zoom.
    void flyToGlobePoint(const QVector3D& worldPoint, std::optional<double> keepDist = std::nullopt);
    // The flat map slides (a camera flight) to bring a world point out from under the panels.
    void revealOnFlatMap(const QVector3D& worldPoint);
    // The first point of the globe (or the flat map) under a window position, in world space.
    std::optional<QVector3D> globeHitAt(QPointF windowPos) const;
    // A press on the view takes the camera back from any flight, which stops where it is.
    void interruptFlights();
    bool flightRunning() const
    {
        return m_camera.cameraFlight.running || m_camera.globeFlight.running || m_shiftEase.running;
    }
    // What the primary button does: turn the globe, pan, or orbit the camera.
    void setDragMode(interact::DragMode mode);
    void setModalOpen(bool open) { m_modalOpen = open; }
    void setTourActive(bool active) { m_tourActive = active; }
    // Frames a circle of `radiusKm` around a point, seen from straight above.
    void flyToArea(double lat, double lon, double radiusKm);
    // The compass readout and the window layout (the view shift) as the overlay binds to them.
    ui::CompassModel& compass() { return *m_compass; }
    ui::ViewLayoutModel& layout() { return *m_layout; }

    Camera& camera() { return m_camera; }
    gfx::PerspectiveCamera& sceneCamera();
    interact::GlobeNodes globeNodes() const;
    double viewHeight() const;
    // The morph driver's hook that keeps the camera on the rails of the current morph.
    std::function<void(double, std::optional<double>)> railsHook();

    // Per tick, in the order the application gives: the idle spin before the morph, the globe
    // flight after it, then the drag inertia, and the orbit controller once the scene moved.
    void spin();
    // The flights, and the view's glide to the layout the panels first report.
    void updateFlight(double deltaS);
    void updateDrag();
    // The compass readout (not in a headset session).
    void updateNorthIndicator();
    void updateOrbit();
    // Lays the view out again for the window's size (after a headset session gave it back).
    void relayout() { onResized(); }

  signals:
    void projectionChanged(bool flat);
    // Space with nothing focused that takes it: play forward.
    void playKeyPressed();
    // Ctrl+K: the place search takes the keyboard.
    void searchKeyPressed();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool handleKey(QKeyEvent* event);
    void onResized();
    void applyViewShift();
    void updateShiftEase(double deltaS);

    World& m_world;
    Camera m_camera;
    bool m_modalOpen = false;
    bool m_tourActive = false;
    ui::CompassModel* m_compass;
    ui::ViewLayoutModel* m_layout;
    // The globe is drawn before the panels exist; when they first report the layout, the view
    // glides to its place instead of jumping.
    struct ShiftEase
    {
        bool running = false;
        float from = 0;
        double elapsedS = 0;
    } m_shiftEase;
    bool m_layoutSeen = false;
};

// The rotation-speed setting, the modal dialogs and the projection's settings row (the toolbox
// reaches the view through SceneInput).
void wireView(ui::Shell& shell, ViewControl& view);

} // namespace app
