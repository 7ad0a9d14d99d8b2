/*
 * Holds the globe section's values. Each setter passes its input through stepped with that
 * setting's range and step, ignores refused or unchanged results, stores the value and emits its
 * signal. The shown values of the globe-only rows are recomputed through globeOnlyRow on every
 * read. For that reason, rotation speed, far-side darkening and flat mode also emit
 * globeOnlyShownChanged. The depth-scale hint is looked up in the I18n texts on each read, so both
 * a mode change and a language change announce it.
 */
#include "ui/GlobeSettings.h"

#include "ui/GlobeOnlyRow.h"
#include "ui/SettingSteps.h"

namespace ui {

using steps::sameValue;
using steps::stepped;
using steps::twoDecimals;

GlobeSettings::GlobeSettings(const I18n* i18n, QObject* parent) : QObject(parent), m_i18n(i18n)
{
    // The hint's text depends on the interface language, so the language signal is forwarded as
    // the hint's change notification.
    connect(i18n, &I18n::languageChanged, this, &GlobeSettings::depthScaleHintChanged);
}

QString GlobeSettings::rotVal() const
{
    return twoDecimals(m_rotationSpeed);
}

double GlobeSettings::rotShown() const
{
    return globeOnlyRow(m_flatMode, m_rotationSpeed, ROT_SPEED_PINNED).shownValue;
}

QString GlobeSettings::rotShownVal() const
{
    return globeOnlyRow(m_flatMode, m_rotationSpeed, ROT_SPEED_PINNED).label;
}

double GlobeSettings::backDarkenShown() const
{
    return globeOnlyRow(m_flatMode, m_backDarken, BACK_DARKEN_PINNED).shownValue;
}

QString GlobeSettings::backDarkenShownVal() const
{
    return globeOnlyRow(m_flatMode, m_backDarken, BACK_DARKEN_PINNED).label;
}

QString GlobeSettings::opacityVal() const
{
    return twoDecimals(m_globeOpacity);
}

QString GlobeSettings::earthTexVal() const
{
    return twoDecimals(m_earthTexOpacity);
}

QString GlobeSettings::backDarkenVal() const
{
    return twoDecimals(m_backDarken);
}

QString GlobeSettings::depthScaleHint() const
{
    // Any mode other than "exaggerated" selects the real-scale hint.
    return m_i18n->t(m_depthScaleMode == u"exaggerated"
                         ? QStringLiteral("settings_depthscale_hint_exaggerated")
                         : QStringLiteral("settings_depthscale_hint_real"));
}

void GlobeSettings::setRotationSpeed(double v)
{
    auto value = stepped(v, 0.0, ROTATION_SPEED_MAX, 0.01);
    // An empty result from stepped leaves the stored value and signals untouched.
    if (!value || sameValue(*value, m_rotationSpeed)) return;
    m_rotationSpeed = *value;
    emit rotationSpeedChanged();
    emit globeOnlyShownChanged();
}

void GlobeSettings::setGlobeOpacity(double v)
{
    // The lower bound stays above zero, so the globe can never be set fully transparent here.
    auto value = stepped(v, GLOBE_OPACITY_MIN, 1.0, 0.05);
    if (!value || sameValue(*value, m_globeOpacity)) return;
    m_globeOpacity = *value;
    emit globeOpacityChanged();
}

void GlobeSettings::setEarthTexture(double v)
{
    auto value = stepped(v, 0.0, 1.0, 0.02);
    if (!value || sameValue(*value, m_earthTexOpacity)) return;
    m_earthTexOpacity = *value;
    emit earthTexOpacityChanged();
}

void GlobeSettings::setBackDarken(double v)
{
    auto value = stepped(v, 0.0, 1.0, 0.02);
    if (!value || sameValue(*value, m_backDarken)) return;
    m_backDarken = *value;
    emit backDarkenChanged();
    emit globeOnlyShownChanged();
}

void GlobeSettings::setDepthScaleMode(const QString& mode)
{
    // An unknown mode and the current mode are both ignored, so neither signal fires.
    if ((mode != u"real" && mode != u"exaggerated") || mode == m_depthScaleMode) return;
    m_depthScaleMode = mode;
    emit depthScaleModeChanged();
    emit depthScaleHintChanged();
}

void GlobeSettings::setFlatMode(bool flat)
{
    if (flat == m_flatMode) return;
    m_flatMode = flat;
    emit flatModeChanged();
    // Flat mode changes which value the two globe-only rows display, so their shown properties
    // must refresh.
    emit globeOnlyShownChanged();
}

} // namespace ui
