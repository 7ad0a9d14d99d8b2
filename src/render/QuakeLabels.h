#pragma once
// Recent-quake labels: fresh events carry "M<mag> <short place>" above their surface point,
// biggest first, no two overlapping. The texts live in a pool of label slots reused frame to
// frame; the overlay's view-model publishes the pool, changing only the rows whose text, position
// or visibility moved.

#include "gfx/Camera.h"
#include "render/Markers.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <vector>

namespace render {

inline constexpr int QUAKE_LABEL_MAX = 22;
inline constexpr int QUAKE_LABEL_MAX_MOBILE = 8;
inline constexpr double QUAKE_LABEL_OFFSET = 13;
inline constexpr double QUAKE_LABEL_PAD = 4;
inline constexpr double QUAKE_LABEL_MIN_FACING = 0.15;
inline constexpr int SHORT_PLACE_MAX = 28;

// "Gulf of California" -> "California": keeps what follows the first whole word "of" (any case)
// that is followed by white space; trims; cuts to 27 characters + "…" beyond 28. An empty place
// gives unknownPlace (the tooltip_unknown_place text).
QString shortPlace(const QString& place, const QString& unknownPlace);

// "M5.2", or "M?" without a magnitude.
QString labelMagText(const MarkerRecord& record);

// One pooled label as the overlay shows it: centred on (x, y) in logical pixels.
struct LabelView
{
    QString magText;
    QString placeText;
    QSizeF size; // measured after every text change only
    double x = 0, y = 0;
    bool visible = false;
    // What the text was written for: a label is rewritten only when one of these changes.
    QString forId;
    QString forPlace;
    double forMag = -1;
    bool forHasMag = false;
    QString forLanguage;
    bool forNarrow = false;

    bool sameView(const LabelView& o) const
    {
        return visible == o.visible && x == o.x && y == o.y && magText == o.magText &&
               placeText == o.placeText && size == o.size;
    }
};

// Label text measurement: width and height of magText + " " + placeText in logical pixels.
using LabelMeasure = std::function<QSizeF(const QString& magText, const QString& placeText, bool narrow)>;
// Qt's font metrics for the label font (10.5 px, 9.5 px in narrow windows, weight 600).
LabelMeasure fontLabelMeasure();

// The label slots, reused frame to frame: slot(i) grows the pool on demand.
struct LabelPool
{
    std::vector<LabelView> labels;

    LabelView& slot(int i);
    void hideFrom(int first);
    int shownCount() const;
};

struct LabelState
{
    std::vector<int> labelledQuakes; // indices into quakeRecords of fresh events
    std::vector<QRectF> labelBoxes;  // boxes placed this frame; place labels avoid them after us
    std::vector<int> rankScratch;
    bool enabled = true; // the "Quake place names" switch
    LabelMeasure measure = fontLabelMeasure();
    LabelPool pool;
};

struct LabelFrame
{
    const gfx::PerspectiveCamera* camera = nullptr;
    QMatrix4x4 groupWorld; // quakeGroup's world matrix
    double easedMorph = 0;
    double windowWidth = 0, windowHeight = 0; // logical pixels
    double viewShiftY = 0;                    // vertical shift applied to the 3D view
    QString language;                         // interface language: a change rewrites every label
    QString unknownPlace;
};

// The per-frame pass (not in a headset session): fills labels.pool.
void updateQuakeLabels(LabelState& labels, const std::vector<MarkerRecord>& records, const LabelFrame& frame);
// Empties the candidates and hides every pooled label.
void clearQuakeLabels(LabelState& labels);

} // namespace render
