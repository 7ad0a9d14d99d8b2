/*
 * Holds the settings panel's values. Each setter snaps the input with stepped, then clamps it. It
 * returns early when the result matches the kept value within sameValue's 1e-9. Otherwise it
 * stores the value and emits its signals. Read-out strings are formatted from the kept values, and
 * the ones that use translated text are re-announced on every language change. The trail length
 * updates at once while dragging, and a single-shot timer sends trailingWindowRequested after the
 * last commit.
 */
#include "ui/SettingsModel.h"

#include "ui/GlobeOnlyRow.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Snaps to the slider's step from its lower end, then clamps; NaN gives nothing.
std::optional<double> stepped(double v, double from, double to, double step)
{
    if (!std::isfinite(v)) return std::nullopt;
    const double snapped = from + std::round((v - from) / step) * step;
    // Rounding to thousandths drops the float residue of from plus k steps before clamping. For
    // example, 0.37 with range 0 to 0.3 and step 0.01 snaps to 0.37 and clamps to 0.3.
    return std::clamp(std::round(snapped * 1000.0) / 1000.0, from, to);
}

bool sameValue(double a, double b)
{
    // Values that differ by under 1e-9 count as equal, so re-setting the same slider position
    // emits nothing.
    return std::abs(a - b) < 1e-9;
}

QString twoDecimals(double v)
{
    return QString::number(v, 'f', 2);
}

} // namespace

SettingsModel::SettingsModel(const I18n* i18n, QObject* parent) : QObject(parent), m_i18n(i18n)
{
    m_trailCommit.setSingleShot(true);
    m_trailCommit.setInterval(TRAIL_COMMIT_QUIET_MS);
    // Every commit restarts the timer, so only the last commit within TRAIL_COMMIT_QUIET_MS fires.
    // Playback and the length are read when it fires.
    connect(&m_trailCommit, &QTimer::timeout, this, [this] {
        if (!m_playbackRunning) emit trailingWindowRequested(m_dayTrailLength);
    });
    // These three read-outs hold translated text, so each must be re-read whenever the language
    // changes.
    connect(i18n, &I18n::languageChanged, this, &SettingsModel::trailLengthValChanged);
    connect(i18n, &I18n::languageChanged, this, &SettingsModel::depthScaleHintChanged);
    connect(i18n, &I18n::languageChanged, this, &SettingsModel::updateCheckChanged);
}

QString SettingsModel::magVal() const
{
    // For example, 2.5 and 7 give "2.5 – 7.0".
    return QStringLiteral("%1 – %2").arg(m_minMagnitude, 0, 'f', 1).arg(m_maxMagnitude, 0, 'f', 1);
}

QString SettingsModel::trailLengthVal() const
{
    return QStringLiteral("%1 %2").arg(m_dayTrailLength).arg(m_i18n->t(QStringLiteral("unit_days")));
}

QString SettingsModel::rotVal() const
{
    return twoDecimals(m_rotationSpeed);
}

double SettingsModel::rotShown() const
{
    return globeOnlyRow(m_flatMode, m_rotationSpeed, ROT_SPEED_PINNED).shownValue;
}

QString SettingsModel::rotShownVal() const
{
    return globeOnlyRow(m_flatMode, m_rotationSpeed, ROT_SPEED_PINNED).label;
}

double SettingsModel::backDarkenShown() const
{
    return globeOnlyRow(m_flatMode, m_backDarken, BACK_DARKEN_PINNED).shownValue;
}

QString SettingsModel::backDarkenShownVal() const
{
    return globeOnlyRow(m_flatMode, m_backDarken, BACK_DARKEN_PINNED).label;
}

QString SettingsModel::opacityVal() const
{
    return twoDecimals(m_globeOpacity);
}

QString SettingsModel::earthTexVal() const
{
    return twoDecimals(m_earthTexOpacity);
}

QString SettingsModel::backDarkenVal() const
{
    return twoDecimals(m_backDarken);
}

QString SettingsModel::depthScaleHint() const
{
    // Any mode other than "exaggerated" gives the real-scale hint.
    return m_i18n->t(m_depthScaleMode == u"exaggerated"
                         ? QStringLiteral("settings_depthscale_hint_exaggerated")
                         : QStringLiteral("settings_depthscale_hint_real"));
}

QString SettingsModel::appVersionHint() const
{
    // With no installed version known, the hint is empty rather than a sentence with a blank
    // version.
    if (m_installedVersion.isEmpty()) return {};
    return m_i18n->t(QStringLiteral("update_current"), {{QStringLiteral("version"), m_installedVersion}});
}

void SettingsModel::setMinMagnitude(double v)
{
    auto value = stepped(v, MAG_RANGE_MIN, MAG_RANGE_MAX, 0.1);
    if (!value) return;
    // The cap is the maximum minus the gap, rounded to tenths. With a maximum of 5.0, asking for
    // 4.95 steps to 5.0 and is held at 4.8.
    const double highest = std::round((m_maxMagnitude - MAG_RANGE_GAP) * 10.0) / 10.0;
    const double next = std::min(*value, highest);
    if (sameValue(next, m_minMagnitude)) return;
    m_minMagnitude = next;
    emit magnitudeRangeChanged();
}

void SettingsModel::setMaxMagnitude(double v)
{
    auto value = stepped(v, MAG_RANGE_MIN, MAG_RANGE_MAX, 0.1);
    if (!value) return;
    // The floor mirrors setMinMagnitude. A minimum of 3.0 keeps the maximum at 3.2 or above.
    const double lowest = std::round((m_minMagnitude + MAG_RANGE_GAP) * 10.0) / 10.0;
    const double next = std::max(*value, lowest);
    if (sameValue(next, m_maxMagnitude)) return;
    m_maxMagnitude = next;
    emit magnitudeRangeChanged();
}

void SettingsModel::setDayTrailMax(int days)
{
    const int next = std::clamp(days, DAY_TRAIL_MIN, DAY_TRAIL_MAX);
    if (next == m_dayTrailMax) return;
    m_dayTrailMax = next;
    emit dayTrailMaxChanged();
    // Re-applying the current length clamps it under the new maximum. A length of 90 with a new
    // maximum of 30 becomes 30. This does not start the commit timer.
    setDayTrailLength(m_dayTrailLength);
}

void SettingsModel::setDayTrailLength(int days)
{
    const int next = std::clamp(days, DAY_TRAIL_MIN, m_dayTrailMax);
    if (next == m_dayTrailLength) return;
    m_dayTrailLength = next;
    emit dayTrailLengthChanged();
    emit trailLengthValChanged();
}

void SettingsModel::commitDayTrailLength()
{
    m_trailCommit.start();
}

void SettingsModel::setQuakeSizeNotch(int notch)
{
    // The scale is the notch times 0.1, so notches 1 to 10 give 0.1 to 1.0.
    const int next = std::clamp(notch, QUAKE_SIZE_NOTCH_MIN, QUAKE_SIZE_NOTCH_MAX);
    if (next == m_quakeSizeNotch) return;
    m_quakeSizeNotch = next;
    emit quakeSizeChanged();
}

void SettingsModel::setQuakeSizeAuto(bool on)
{
    if (on == m_quakeSizeAutoZoom) return;
    m_quakeSizeAutoZoom = on;
    emit quakeSizeAutoZoomChanged();
}

void SettingsModel::setRotationSpeed(double v)
{
    auto value = stepped(v, 0.0, ROTATION_SPEED_MAX, 0.01);
    if (!value || sameValue(*value, m_rotationSpeed)) return;
    m_rotationSpeed = *value;
    emit rotationSpeedChanged();
    // The globe-only rows shown on the flat map depend on this value as well as on flat mode.
    emit globeOnlyShownChanged();
}

void SettingsModel::setGlobeOpacity(double v)
{
    // Opacity snaps to 0.05 from GLOBE_OPACITY_MIN. For example, 0.52 gives 9 steps, which is 0.5.
    auto value = stepped(v, GLOBE_OPACITY_MIN, 1.0, 0.05);
    if (!value || sameValue(*value, m_globeOpacity)) return;
    m_globeOpacity = *value;
    emit globeOpacityChanged();
}

void SettingsModel::setEarthTexture(double v)
{
    auto value = stepped(v, 0.0, 1.0, 0.02);
    if (!value || sameValue(*value, m_earthTexOpacity)) return;
    m_earthTexOpacity = *value;
    emit earthTexOpacityChanged();
}

void SettingsModel::setBackDarken(double v)
{
    auto value = stepped(v, 0.0, 1.0, 0.02);
    if (!value || sameValue(*value, m_backDarken)) return;
    m_backDarken = *value;
    emit backDarkenChanged();
    emit globeOnlyShownChanged();
}

void SettingsModel::setDepthScaleMode(const QString& mode)
{
    // Unknown mode strings are dropped silently, so the kept mode is always "real" or
    // "exaggerated".
    if ((mode != u"real" && mode != u"exaggerated") || mode == m_depthScaleMode) return;
    m_depthScaleMode = mode;
    emit depthScaleModeChanged();
    emit depthScaleHintChanged();
}

void SettingsModel::setFlatMode(bool flat)
{
    if (flat == m_flatMode) return;
    m_flatMode = flat;
    emit flatModeChanged();
    emit globeOnlyShownChanged();
}

void SettingsModel::setUpdateCheck(bool offered, const QString& installedVersion)
{
    // There is no equality check here, so every call emits updateCheckChanged.
    m_updateCheckOffered = offered;
    m_installedVersion = installedVersion;
    emit updateCheckChanged();
}

void SettingsModel::setUpdateCheckBusy(bool busy)
{
    if (busy == m_updateCheckBusy) return;
    m_updateCheckBusy = busy;
    emit updateCheckBusyChanged();
}

} // namespace ui
