/*
 * Holds the headset state the overlay reads; both setters emit only on a real change.
 */
#include "ui/HeadsetModel.h"

namespace ui {

void HeadsetModel::setActive(bool on)
{
    if (on == m_active) return;
    m_active = on;
    emit activeChanged();
}

void HeadsetModel::setError(const QString& error, bool failed)
{
    // An empty error clears the line whatever failed says; otherwise failed picks the prefix.
    const QString line = error.isEmpty()
                             ? QString()
                             : (failed ? QStringLiteral("XR start error: ") : QStringLiteral("XR: ")) + error;
    if (line == m_errorLine) return;
    m_errorLine = line;
    emit errorLineChanged();
}

} // namespace ui
