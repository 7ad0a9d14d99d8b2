#pragma once
// The hover tooltip's contents and the tide estimate shown in a selected quake's info box, and the
// small view-model the QML overlay binds the tooltip to.

#include "render/Markers.h"

#include <QLocale>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

namespace render {

// Interface text by key (tooltip_unknown_place, tooltip_depth, moon_phase, ...), from the caller's
// text tables; the English text when the lookup is empty.
using TextLookup = std::function<QString(const QString& key)>;

inline constexpr double TOOLTIP_OFFSET_PX = 16;
inline constexpr double TOOLTIP_MARGIN_PX = 10;
inline constexpr double TOOLTIP_MAX_WIDTH_PX = 220;

// Magnitude line, place line, then depth and local date-time; "—" for what is missing.
QString tooltipHtmlFor(const MarkerRecord& record, const TextLookup& text, const QLocale& locale);

struct Tide
{
    int phaseIndex = 0; // 0 new moon, 2 first quarter, 4 full moon, 6 last quarter
    double illum = 0;   // illuminated share of the disc, 0..1
    double level = 0;   // tidal force between neap at apogee (0) and spring at perigee (1)
};

// Leading terms of a low-precision lunar theory; ms is Unix time in milliseconds.
Tide tideAt(qint64 ms);
// "weak" below 0.34, "moderate" below 0.67, else "strong": the text key of the band.
QString tideBandKey(double level);
// Moon phase line and tidal-force bar; empty for a missing time.
QString tideHtmlFor(std::optional<qint64> ms, const TextLookup& text);

// Tap placement: the tooltip's top-left corner beside the tap point, kept 10 px off the edges.
QPointF positionTooltipWithin(QPointF tap, QSizeF tooltip, QSizeF window);

// What the overlay's tooltip shows. It never takes pointer input; QML reports its measured size.
class TooltipModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString html READ html NOTIFY changed)
    Q_PROPERTY(double x READ x NOTIFY changed)
    Q_PROPERTY(double y READ y NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool pointerCursor READ pointerCursor NOTIFY changed)
  public:
    explicit TooltipModel(QObject* parent = nullptr) : QObject(parent) {}

    QString html() const { return m_html; }
    double x() const { return m_pos.x(); }
    double y() const { return m_pos.y(); }
    bool shown() const { return m_shown; }
    bool pointerCursor() const { return m_pointer; }
    QSizeF measuredSize() const { return m_measured; }

    void setHtml(const QString& html);
    void setPosition(QPointF topLeft);
    void setShown(bool shown);
    void setPointerCursor(bool pointer);
    // Called by QML when the laid-out tooltip changes size.
    Q_INVOKABLE void setMeasuredSize(double width, double height) { m_measured = QSizeF(width, height); }

  signals:
    void changed();

  private:
    QString m_html;
    QPointF m_pos;
    bool m_shown = false;
    bool m_pointer = false;
    QSizeF m_measured{TOOLTIP_MAX_WIDTH_PX, 80};
};

} // namespace render
