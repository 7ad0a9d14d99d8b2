#pragma once
// The layer switches and opacity sliders of the layers panel, as one table from a switch's
// objectName (quakesToggle) or a layer's opacity key (quakes) to what it sets. Each feature binds
// its own rows in its wire function; a row nobody bound does nothing.

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

namespace ui {
class Shell;
}

namespace app {

struct World;

class LayerSwitches
{
  public:
    explicit LayerSwitches(World& world) : m_world(world) {}

    void bindSwitch(const QString& switchId, std::function<void(bool on)> apply);
    void bindOpacity(const QString& layerKey, std::function<void(double factor)> apply);

    // Each asks for a redraw; unknown ids are ignored.
    void switched(const QString& switchId, bool on) const;
    void opacityChanged(const QString& layerKey, double factor) const;

    // Follows the shell's switches and sliders, and applies every bound switch's current state.
    void connect(ui::Shell& shell, QObject* context);

  private:
    World& m_world;
    QHash<QString, std::function<void(bool)>> m_switches;
    QHash<QString, std::function<void(double)>> m_opacities;
};

} // namespace app
