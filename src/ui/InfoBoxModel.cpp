/*
 * Stores the info box view and signals only when it changed.
 */
#include "ui/InfoBoxModel.h"

namespace ui {

void InfoBoxModel::publish(const InfoBoxView& view)
{
    if (view == m_view) return;
    m_view = view;
    emit changed();
}

} // namespace ui
