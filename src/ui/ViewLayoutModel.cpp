/*
 * Collects window and panel measurements. Each accepted input change recomputes the globe's
 * vertical shift and emits it only when it differs. freeViewRect is derived on each call from the
 * stored side panel rectangles and the timeline top.
 */
#include "ui/ViewLayoutModel.h"

#include "interact/ViewLayout.h"

#include <cmath>

namespace ui {

void ViewLayoutModel::set(double& field, double value)
{
    // Non-finite or equal values are dropped without a recompute; inputsChanged fires before any
    // viewShiftChanged.
    if (!std::isfinite(value) || field == value) return;
    field = value;
    emit inputsChanged();
    recompute();
}

void ViewLayoutModel::recompute()
{
    // The shift stays 0 while the window height is not positive, and on a wide window without a
    // timeline height.
    int shift = 0;
    if (m_windowHeight > 0) {
        if (interact::isNarrowWindow(m_windowWidth)) {
            // If the narrow bottom is not below the narrow top, the whole window height serves as
            // the bottom.
            const double bottom = m_narrowBottom > m_narrowTop ? m_narrowBottom : m_windowHeight;
            shift = interact::centerGlobeShift(m_windowHeight, m_narrowTop, bottom);
        } else if (m_timelineHeight > 0) {
            // On a window 900 high with a 30 footer and a 70 timeline, the globe is centred in the
            // band from 0 to 800.
            shift = interact::centerGlobeShift(m_windowHeight, 0,
                                               m_windowHeight - m_footerHeight - m_timelineHeight);
        }
    }
    if (shift == m_viewShift) return;
    m_viewShift = shift;
    emit viewShiftChanged(shift);
}

// Stored without any signal or recompute; only freeViewRect reads these rectangles.
void ViewLayoutModel::setSidePanels(const QRectF& leftStack, const QRectF& rightColumn,
                                    const QRectF& statsCard)
{
    m_leftStack = leftStack;
    m_rightColumn = rightColumn;
    m_statsCard = statsCard;
}

QRectF ViewLayoutModel::freeViewRect() const
{
    const QSizeF window(m_windowWidth, m_windowHeight);
    std::optional<double> timelineTop;
    // With no timeline height, no timeline top is passed.
    if (m_timelineHeight > 0) timelineTop = m_windowHeight - m_footerHeight - m_timelineHeight;
    // The left stack goes in the first list, and the right column and stats card go in the second.
    return interact::freeViewRect(window, {m_leftStack}, {m_rightColumn, m_statsCard}, timelineTop);
}

} // namespace ui
