/*
 * Turns the fresh-quake indices in LabelState into placed screen labels once per frame.
 * updateQuakeLabels ranks candidates by magnitude, projects each anchor through the camera, drops
 * any facing away, behind the camera, off-window or overlapping a box already placed, and fills
 * pool slots 0..count-1 before hiding the rest. Slot text and size are cached against event,
 * magnitude, language and narrow flag, so text and measuring are redone only when one of these
 * changes.
 */
#include "render/QuakeLabels.h"

#include "geo/NarrowBreakpoint.h"

#include <QFont>
#include <QFontMetricsF>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace render {

QString shortPlace(const QString& place, const QString& unknownPlace)
{
    // A blank or whitespace-only place never reaches the regex.
    if (place.trimmed().isEmpty()) return unknownPlace;
    // "12 km NNE of Ridgecrest, CA" names its place after the first whole word "of".
    static const QRegularExpression of(QStringLiteral("\\bof\\s+"),
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::UseUnicodePropertiesOption);
    QString text = place;
    const QRegularExpressionMatch match = of.match(place);
    // Without a whole-word match the full text is kept, so "Ridgecrest, CA" passes through
    // unchanged.
    if (match.hasMatch()) text = place.mid(match.capturedEnd());
    text = text.trimmed();
    // Cutting to 27 and adding the ellipsis keeps the result at most 28 characters; spaces left at
    // the cut go first, so it can be shorter.
    if (text.size() > SHORT_PLACE_MAX) {
        text.truncate(SHORT_PLACE_MAX - 1);
        while (!text.isEmpty() && text.back().isSpace())
            text.chop(1);
        text += QChar(0x2026);
    }
    return text;
}

QString labelMagText(const MarkerRecord& record)
{
    if (!record.hasMag()) return QStringLiteral("M?");
    return QStringLiteral("M") + QString::number(record.mag(), 'f', 1);
}

LabelMeasure fontLabelMeasure()
{
    return [](const QString& magText, const QString& placeText, bool narrow) {
        QFont font;
        // 10.5 and 9.5 logical pixels at Qt's 96-dpi logical resolution.
        font.setPointSizeF((narrow ? 9.5 : 10.5) * 0.75);
        font.setWeight(QFont::DemiBold);
        const QFontMetricsF metrics(font);
        return QSizeF(metrics.horizontalAdvance(magText + QLatin1Char(' ') + placeText), metrics.height());
    };
}

int LabelPool::shownCount() const
{
    return int(std::count_if(labels.begin(), labels.end(), [](const LabelView& v) { return v.visible; }));
}

LabelView& LabelPool::slot(int i)
{
    // New slots are default views whose empty size forces a measure on first use; i must not be
    // negative.
    while (std::size_t(i) >= labels.size())
        labels.emplace_back();
    return labels[std::size_t(i)];
}

void LabelPool::hideFrom(int first)
{
    for (std::size_t i = std::size_t(std::max(first, 0)); i < labels.size(); ++i)
        labels[i].visible = false;
}

void clearQuakeLabels(LabelState& labels)
{
    labels.labelledQuakes.clear();
    labels.labelBoxes.clear();
    labels.pool.hideFrom(0);
}

void updateQuakeLabels(LabelState& labels, const std::vector<MarkerRecord>& records, const LabelFrame& frame)
{
    // Cleared before any early return, so boxes of an earlier frame never remain for the place
    // labels that read them.
    labels.labelBoxes.clear();
    if (!labels.enabled || labels.labelledQuakes.empty() || !frame.camera) {
        labels.pool.hideFrom(0);
        return;
    }
    const bool narrow = geo::isNarrowWidth(frame.windowWidth);
    const int limit = narrow ? QUAKE_LABEL_MAX_MOBILE : QUAKE_LABEL_MAX;

    // Reused scratch; indices outside records are dropped, and the stable sort keeps list order
    // among equal magnitudes, so bigger quakes claim space first.
    std::vector<int>& ranked = labels.rankScratch;
    ranked.clear();
    for (int i : labels.labelledQuakes)
        if (i >= 0 && std::size_t(i) < records.size()) ranked.push_back(i);
    std::stable_sort(ranked.begin(), ranked.end(), [&](int a, int b) {
        return records[std::size_t(a)].mag() > records[std::size_t(b)].mag();
    });

    const gfx::PerspectiveCamera& camera = *frame.camera;
    const QMatrix4x4 view = camera.viewMatrix();
    const QVector3D flatNormal = frame.groupWorld.mapVector(QVector3D(0, 0, 1)).normalized();
    const float m = float(frame.easedMorph);
    const double halfW = frame.windowWidth / 2, halfH = frame.windowHeight / 2;
    int count = 0;
    for (int ri : ranked) {
        // The limit counts placed labels, not candidates: a skipped one leaves its place to the
        // next.
        if (count >= limit) break;
        const MarkerRecord& r = records[std::size_t(ri)];
        if (!r.quake) continue;
        const quakes::QuakeRecord& event = *r.quake;
        const QVector3D anchor =
            frame.groupWorld.map(r.labelSphere() + (r.labelFlat() - r.labelSphere()) * m);
        // On the globe the normal is the anchor's direction from the world origin, on the map the
        // group's +Z, blended by the eased morph.
        QVector3D normal = anchor.normalized();
        normal = (normal + (flatNormal - normal) * m).normalized();
        // A label whose surface normal is more than about 81° from the camera direction (cosine
        // below 0.15) is skipped.
        if (QVector3D::dotProduct(normal, (camera.position - anchor).normalized()) <
            float(QUAKE_LABEL_MIN_FACING))
            continue;
        if (view.map(anchor).z() >= 0) continue; // behind the camera
        const QVector3D ndc = camera.project(anchor);
        const double x = (ndc.x() + 1) * halfW;
        // NDC y grows upward and screen y downward, hence the flip; in an 800×600 window NDC (0,
        // 0) with no shift gives (400, 287).
        const double y = (1 - ndc.y()) * halfH + frame.viewShiftY - QUAKE_LABEL_OFFSET;
        if (x < 0 || x > frame.windowWidth || y < 0 || y > frame.windowHeight) continue;

        LabelView& label = labels.pool.slot(count);
        // A fresh slot's empty size forces this branch; without a measure function the size falls
        // back to 1×1.
        if (label.forId != event.id() || label.forPlace != event.place() || label.forMag != r.mag() ||
            label.forHasMag != r.hasMag() || label.forLanguage != frame.language ||
            label.forNarrow != narrow || label.size.isEmpty()) {
            label.magText = labelMagText(r);
            label.placeText = shortPlace(event.place(), frame.unknownPlace);
            label.forId = event.id();
            label.forPlace = event.place();
            label.forMag = r.mag();
            label.forHasMag = r.hasMag();
            label.forLanguage = frame.language;
            label.forNarrow = narrow;
            label.size =
                labels.measure ? labels.measure(label.magText, label.placeText, narrow) : QSizeF(1, 1);
        }
        const double hw = label.size.width() / 2 + QUAKE_LABEL_PAD;
        const double hh = label.size.height() / 2 + QUAKE_LABEL_PAD;
        const QRectF box(x - hw, y - hh, 2 * hw, 2 * hh);
        // Strict comparisons: boxes that only share an edge do not overlap.
        const bool overlaps =
            std::any_of(labels.labelBoxes.begin(), labels.labelBoxes.end(), [&](const QRectF& o) {
                return box.left() < o.right() && o.left() < box.right() && box.top() < o.bottom() &&
                       o.top() < box.bottom();
            });
        if (overlaps) continue;
        labels.labelBoxes.push_back(box);
        // Rounding lets sameView see a label as unmoved while its rounded pixel stays the same.
        label.x = std::round(x);
        label.y = std::round(y);
        label.visible = true;
        ++count;
    }
    // Slots from count on still hold labels of an earlier frame.
    labels.pool.hideFrom(count);
}

} // namespace render
