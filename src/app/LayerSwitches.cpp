/*
 * Routes the layers panel's switch and opacity signals to callbacks that features bind by id, and
 * asks the world for a redraw after each one. Bindings made before connect are pushed their
 * switch's current state once.
 */
#include "app/LayerSwitches.h"

#include "app/World.h"
#include "ui/Shell.h"

namespace app {

void LayerSwitches::bindSwitch(const QString& switchId, std::function<void(bool on)> apply)
{
    // QHash::insert replaces an earlier binding under the same id, so the last bind wins.
    m_switches.insert(switchId, std::move(apply));
}

void LayerSwitches::bindOpacity(const QString& layerKey, std::function<void(double factor)> apply)
{
    m_opacities.insert(layerKey, std::move(apply));
}

void LayerSwitches::switched(const QString& switchId, bool on) const
{
    if (const auto it = m_switches.constFind(switchId); it != m_switches.cend()) (*it)(on);
    // The redraw is requested even when no binding matched.
    m_world.requestRedraw();
}

void LayerSwitches::opacityChanged(const QString& layerKey, double factor) const
{
    if (const auto it = m_opacities.constFind(layerKey); it != m_opacities.cend()) (*it)(factor);
    m_world.requestRedraw();
}

void LayerSwitches::connect(ui::Shell& shell, QObject* context)
{
    const ui::LayersModel& layers = *shell.layers();
    // The lambdas capture this, and the context object ends the connections when it is destroyed.
    QObject::connect(&layers, &ui::LayersModel::layerSwitched, context,
                     [this](const QString& switchId, bool on) { switched(switchId, on); });
    QObject::connect(&layers, &ui::LayersModel::layerOpacityChanged, context,
                     [this](const QString& layerKey, double factor) { opacityChanged(layerKey, factor); });
    // Only switches are replayed here; an opacity callback first runs on the next slider change.
    for (auto it = m_switches.cbegin(); it != m_switches.cend(); ++it)
        it.value()(layers.isOn(it.key()));
    m_world.requestRedraw();
}

} // namespace app
