/*
 * Stores the tour view and the card height that QML reports, emitting only on real changes.
 */
#include "ui/TourModel.h"

#include <cmath>

namespace ui {

void TourModel::setCardHeight(double height)
{
    // Non-finite or negative heights are ignored.
    if (!std::isfinite(height) || height < 0 || height == m_cardHeight) return;
    m_cardHeight = height;
    emit cardHeightChanged();
}

void TourModel::setView(const TourView& view)
{
    if (view == m_view) return;
    m_view = view;
    emit changed();
}

} // namespace ui
