#pragma once
// The settings panel's globe section: rotation speed, globe and Earth image opacity, far-side
// darkening and the depth scale. Each setting has one setter that clamps and steps the value,
// keeps it and raises one change notification; the panel's control and read-out bind to the
// properties and the features that draw the globe follow the notification. Nothing here is
// persisted: every run starts from the defaults.

#include "ui/I18n.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace ui {

inline constexpr double ROTATION_SPEED_MAX = 0.3;
inline constexpr double DEFAULT_GLOBE_OPACITY = 0.25;
inline constexpr double GLOBE_OPACITY_MIN = 0.05;
inline constexpr double DEFAULT_EARTH_TEX_OPACITY = 0.2;
inline constexpr double DEFAULT_BACK_DARKEN = 0.10;

class GlobeSettings : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the shell")

    Q_PROPERTY(double rotationSpeed READ rotationSpeed NOTIFY rotationSpeedChanged)
    Q_PROPERTY(QString rotVal READ rotVal NOTIFY rotationSpeedChanged)
    Q_PROPERTY(double globeOpacity READ globeOpacity NOTIFY globeOpacityChanged)
    Q_PROPERTY(QString opacityVal READ opacityVal NOTIFY globeOpacityChanged)
    Q_PROPERTY(double earthTexOpacity READ earthTexOpacity NOTIFY earthTexOpacityChanged)
    Q_PROPERTY(QString earthTexVal READ earthTexVal NOTIFY earthTexOpacityChanged)
    Q_PROPERTY(double backDarken READ backDarken NOTIFY backDarkenChanged)
    Q_PROPERTY(QString backDarkenVal READ backDarkenVal NOTIFY backDarkenChanged)
    Q_PROPERTY(QString depthScaleMode READ depthScaleMode NOTIFY depthScaleModeChanged)
    Q_PROPERTY(QString depthScaleHint READ depthScaleHint NOTIFY depthScaleHintChanged)
    Q_PROPERTY(bool flatMode READ flatMode NOTIFY flatModeChanged)
    // The two globe-only rows as shown: on the flat map they show their neutral values (rotation 0,
    // far-side brightness 1) while the user's values stay underneath.
    Q_PROPERTY(double rotShown READ rotShown NOTIFY globeOnlyShownChanged)
    Q_PROPERTY(QString rotShownVal READ rotShownVal NOTIFY globeOnlyShownChanged)
    Q_PROPERTY(double backDarkenShown READ backDarkenShown NOTIFY globeOnlyShownChanged)
    Q_PROPERTY(QString backDarkenShownVal READ backDarkenShownVal NOTIFY globeOnlyShownChanged)

  public:
    explicit GlobeSettings(const I18n* i18n, QObject* parent = nullptr);

    double rotationSpeed() const { return m_rotationSpeed; }
    QString rotVal() const;
    double globeOpacity() const { return m_globeOpacity; }
    QString opacityVal() const;
    double earthTexOpacity() const { return m_earthTexOpacity; }
    QString earthTexVal() const;
    double backDarken() const { return m_backDarken; }
    QString backDarkenVal() const;
    double rotShown() const;
    QString rotShownVal() const;
    double backDarkenShown() const;
    QString backDarkenShownVal() const;
    QString depthScaleMode() const { return m_depthScaleMode; }
    QString depthScaleHint() const;
    bool flatMode() const { return m_flatMode; }

    Q_INVOKABLE void setRotationSpeed(double v);
    Q_INVOKABLE void setGlobeOpacity(double v);
    Q_INVOKABLE void setEarthTexture(double v);
    Q_INVOKABLE void setBackDarken(double v);
    // "real" or "exaggerated"; anything else is ignored.
    Q_INVOKABLE void setDepthScaleMode(const QString& mode);

    // Application state the section follows (the projection is the view's).
    void setFlatMode(bool flat);

  signals:
    void rotationSpeedChanged();
    void globeOpacityChanged();
    void earthTexOpacityChanged();
    void backDarkenChanged();
    void depthScaleModeChanged();
    void depthScaleHintChanged();
    void flatModeChanged();
    void globeOnlyShownChanged();

  private:
    const I18n* m_i18n;
    double m_rotationSpeed = 0.0;
    double m_globeOpacity = DEFAULT_GLOBE_OPACITY;
    double m_earthTexOpacity = DEFAULT_EARTH_TEX_OPACITY;
    double m_backDarken = DEFAULT_BACK_DARKEN;
    QString m_depthScaleMode = QStringLiteral("real");
    bool m_flatMode = false;
};

} // namespace ui
