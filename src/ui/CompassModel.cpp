/*
 * Forwards a dial only when it differs, so changed fires on real changes.
 */
#include "ui/CompassModel.h"

namespace ui {

void CompassModel::publish(const interact::NorthDial& dial)
{
    if (dial == m_dial) return;
    m_dial = dial;
    emit changed();
}

} // namespace ui
