/*
 * Mirrors the hover tooltip state, telling QML only when a published state differs.
 */
#include "ui/TooltipModel.h"

namespace ui {

void TooltipModel::publish(const render::TooltipView& view)
{
    if (view == m_view) return;
    m_view = view;
    emit changed();
}

} // namespace ui
