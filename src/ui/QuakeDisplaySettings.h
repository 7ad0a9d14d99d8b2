#pragma once
// The settings panel's quake display section: the magnitude range and the marker size. Each
// setting has one setter that clamps and steps the value, keeps it and raises one change
// notification; the panel's control and read-out bind to the properties and the quake layer
// follows the notification, so every caller (panel, keys, links, headset) takes the same path.
// Nothing here is persisted: every run starts from the defaults.

#include "ui/I18n.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace ui {

inline constexpr double MAG_RANGE_MIN = 0.0;
inline constexpr double MAG_RANGE_MAX = 10.0;
inline constexpr double MAG_RANGE_GAP = 0.2;
inline constexpr int QUAKE_SIZE_NOTCH_MIN = 1;
inline constexpr int QUAKE_SIZE_NOTCH_MAX = 10;
inline constexpr double QUAKE_SIZE_NOTCH_TO_SCALE = 0.1;

class QuakeDisplaySettings : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the shell")

    Q_PROPERTY(double minMagnitude READ minMagnitude NOTIFY magnitudeRangeChanged)
    Q_PROPERTY(double maxMagnitude READ maxMagnitude NOTIFY magnitudeRangeChanged)
    // The range as the read-out writes it, in the interface language's number form.
    Q_PROPERTY(QString magVal READ magVal NOTIFY magValChanged)
    Q_PROPERTY(int quakeSizeNotch READ quakeSizeNotch NOTIFY quakeSizeChanged)
    Q_PROPERTY(double quakeSizeScale READ quakeSizeScale NOTIFY quakeSizeChanged)
    Q_PROPERTY(bool quakeSizeAutoZoom READ quakeSizeAutoZoom NOTIFY quakeSizeAutoZoomChanged)

  public:
    explicit QuakeDisplaySettings(const I18n* i18n, QObject* parent = nullptr);

    double minMagnitude() const { return m_minMagnitude; }
    double maxMagnitude() const { return m_maxMagnitude; }
    QString magVal() const;
    int quakeSizeNotch() const { return m_quakeSizeNotch; }
    double quakeSizeScale() const { return m_quakeSizeNotch * QUAKE_SIZE_NOTCH_TO_SCALE; }
    bool quakeSizeAutoZoom() const { return m_quakeSizeAutoZoom; }

    // The minimum stays at least MAG_RANGE_GAP below the maximum and the maximum that far above
    // the minimum; values snap to 0.1.
    Q_INVOKABLE void setMinMagnitude(double v);
    Q_INVOKABLE void setMaxMagnitude(double v);
    Q_INVOKABLE void setQuakeSizeNotch(int notch);
    Q_INVOKABLE void setQuakeSizeAuto(bool on);

  signals:
    void magnitudeRangeChanged();
    void magValChanged();
    void quakeSizeChanged();
    void quakeSizeAutoZoomChanged();

  private:
    const I18n* m_i18n;
    double m_minMagnitude = MAG_RANGE_MIN;
    double m_maxMagnitude = MAG_RANGE_MAX;
    int m_quakeSizeNotch = 1;
    bool m_quakeSizeAutoZoom = true;
};

} // namespace ui
