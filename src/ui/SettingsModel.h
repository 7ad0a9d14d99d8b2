#pragma once
// The settings panel's values. Each setting has one setter that clamps and steps the value, keeps
// it, and raises one change notification; the panel's control and read-out bind to the
// properties, so they always show the kept value. Nothing here is persisted: every run starts
// from the defaults.

#include "ui/I18n.h"

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace ui {

inline constexpr double MAG_RANGE_MIN = 0.0;
inline constexpr double MAG_RANGE_MAX = 10.0;
inline constexpr double MAG_RANGE_GAP = 0.2;
inline constexpr int DAY_TRAIL_MIN = 1;
inline constexpr int DAY_TRAIL_MAX = 360;
inline constexpr int DEFAULT_DAY_TRAIL_LENGTH = 7;
inline constexpr int TRAIL_COMMIT_QUIET_MS = 150;
inline constexpr int QUAKE_SIZE_NOTCH_MIN = 1;
inline constexpr int QUAKE_SIZE_NOTCH_MAX = 10;
inline constexpr double QUAKE_SIZE_NOTCH_TO_SCALE = 0.1;
inline constexpr double ROTATION_SPEED_MAX = 0.3;
inline constexpr double DEFAULT_GLOBE_OPACITY = 0.25;
inline constexpr double GLOBE_OPACITY_MIN = 0.05;
inline constexpr double DEFAULT_EARTH_TEX_OPACITY = 0.2;
inline constexpr double DEFAULT_BACK_DARKEN = 0.10;

class SettingsModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the shell")

    Q_PROPERTY(double minMagnitude READ minMagnitude NOTIFY magnitudeRangeChanged)
    Q_PROPERTY(double maxMagnitude READ maxMagnitude NOTIFY magnitudeRangeChanged)
    Q_PROPERTY(QString magVal READ magVal NOTIFY magnitudeRangeChanged)
    Q_PROPERTY(int dayTrailLength READ dayTrailLength NOTIFY dayTrailLengthChanged)
    Q_PROPERTY(QString trailLengthVal READ trailLengthVal NOTIFY trailLengthValChanged)
    // The day range's largest value (lower during a headset session).
    Q_PROPERTY(int dayTrailMax READ dayTrailMax NOTIFY dayTrailMaxChanged)
    Q_PROPERTY(int quakeSizeNotch READ quakeSizeNotch NOTIFY quakeSizeChanged)
    Q_PROPERTY(double quakeSizeScale READ quakeSizeScale NOTIFY quakeSizeChanged)
    Q_PROPERTY(bool quakeSizeAutoZoom READ quakeSizeAutoZoom NOTIFY quakeSizeAutoZoomChanged)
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
    Q_PROPERTY(bool updateCheckOffered READ updateCheckOffered NOTIFY updateCheckChanged)
    Q_PROPERTY(QString appVersionHint READ appVersionHint NOTIFY updateCheckChanged)
    // A check asked for from the panel is running; the button stays disabled until it ends.
    Q_PROPERTY(bool updateCheckBusy READ updateCheckBusy NOTIFY updateCheckBusyChanged)

  public:
    explicit SettingsModel(const I18n* i18n, QObject* parent = nullptr);

    double minMagnitude() const { return m_minMagnitude; }
    double maxMagnitude() const { return m_maxMagnitude; }
    QString magVal() const;
    int dayTrailLength() const { return m_dayTrailLength; }
    QString trailLengthVal() const;
    int dayTrailMax() const { return m_dayTrailMax; }
    // Clamped to [DAY_TRAIL_MIN, DAY_TRAIL_MAX]; a longer range is shortened to it.
    void setDayTrailMax(int days);
    int quakeSizeNotch() const { return m_quakeSizeNotch; }
    double quakeSizeScale() const { return m_quakeSizeNotch * QUAKE_SIZE_NOTCH_TO_SCALE; }
    bool quakeSizeAutoZoom() const { return m_quakeSizeAutoZoom; }
    double rotationSpeed() const { return m_rotationSpeed; }
    QString rotVal() const;
    double globeOpacity() const { return m_globeOpacity; }
    QString opacityVal() const;
    double earthTexOpacity() const { return m_earthTexOpacity; }
    QString earthTexVal() const;
    double backDarken() const { return m_backDarken; }
    double rotShown() const;
    QString rotShownVal() const;
    double backDarkenShown() const;
    QString backDarkenShownVal() const;
    QString backDarkenVal() const;
    QString depthScaleMode() const { return m_depthScaleMode; }
    QString depthScaleHint() const;
    bool flatMode() const { return m_flatMode; }
    bool updateCheckOffered() const { return m_updateCheckOffered; }
    QString appVersionHint() const;
    bool updateCheckBusy() const { return m_updateCheckBusy; }
    bool playbackRunning() const { return m_playbackRunning; }

    // The minimum stays at least MAG_RANGE_GAP below the maximum and the maximum that far above
    // the minimum; values snap to 0.1.
    Q_INVOKABLE void setMinMagnitude(double v);
    Q_INVOKABLE void setMaxMagnitude(double v);
    // While dragging: the trail length follows at once.
    Q_INVOKABLE void setDayTrailLength(int days);
    // On release: after TRAIL_COMMIT_QUIET_MS without another commit, and unless playback runs,
    // asks for the trailing window (`trailingWindowRequested`).
    Q_INVOKABLE void commitDayTrailLength();
    Q_INVOKABLE void setQuakeSizeNotch(int notch);
    Q_INVOKABLE void setQuakeSizeAuto(bool on);
    Q_INVOKABLE void setRotationSpeed(double v);
    Q_INVOKABLE void setGlobeOpacity(double v);
    Q_INVOKABLE void setEarthTexture(double v);
    Q_INVOKABLE void setBackDarken(double v);
    // "real" or "exaggerated"; anything else is ignored.
    Q_INVOKABLE void setDepthScaleMode(const QString& mode);

    // Application state the panel follows.
    void setFlatMode(bool flat);
    void setPlaybackRunning(bool running) { m_playbackRunning = running; }
    void setUpdateCheck(bool offered, const QString& installedVersion);
    void setUpdateCheckBusy(bool busy);

  signals:
    void magnitudeRangeChanged();
    void dayTrailLengthChanged();
    void dayTrailMaxChanged();
    void trailLengthValChanged();
    void trailingWindowRequested(int days);
    void quakeSizeChanged();
    void quakeSizeAutoZoomChanged();
    void rotationSpeedChanged();
    void globeOpacityChanged();
    void earthTexOpacityChanged();
    void backDarkenChanged();
    void depthScaleModeChanged();
    void depthScaleHintChanged();
    void flatModeChanged();
    void globeOnlyShownChanged();
    void updateCheckChanged();
    void updateCheckRequested();
    void updateCheckBusyChanged();

  private:
    const I18n* m_i18n;
    double m_minMagnitude = MAG_RANGE_MIN;
    double m_maxMagnitude = MAG_RANGE_MAX;
    int m_dayTrailLength = DEFAULT_DAY_TRAIL_LENGTH;
    int m_dayTrailMax = DAY_TRAIL_MAX;
    int m_quakeSizeNotch = 1;
    bool m_quakeSizeAutoZoom = true;
    double m_rotationSpeed = 0.0;
    double m_globeOpacity = DEFAULT_GLOBE_OPACITY;
    double m_earthTexOpacity = DEFAULT_EARTH_TEX_OPACITY;
    double m_backDarken = DEFAULT_BACK_DARKEN;
    QString m_depthScaleMode = QStringLiteral("real");
    bool m_flatMode = false;
    bool m_playbackRunning = false;
    bool m_updateCheckOffered = false;
    bool m_updateCheckBusy = false;
    QString m_installedVersion;
    QTimer m_trailCommit;
};

} // namespace ui
