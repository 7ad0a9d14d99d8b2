/*
 * Folds names and queries into one comparable form, scores every folded key of every entry against
 * the query, and ranks the hits; goToPlaceRadiusKm sizes the view for a chosen entry. Only the
 * query is folded here, so entry keys must already be searchNorm output.
 */
#include "places/PlaceSearch.h"

#include "places/ChineseVariants.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace places {

QString searchNorm(const QString& text)
{
    QString lowered;
    lowered.reserve(text.size());
    for (const QChar c : text) {
        // Turkish rules: the dotted capital İ is i, the dotless capital I is ı, and ı folds to i.
        if (c == QChar(0x0130) || c == QChar(u'I') || c == QChar(0x0131))
            lowered.append(QChar(u'i'));
        else
            lowered.append(simplifiedVariant(c));
    }
    // Lowering comes after the Turkish pass so that pass still sees capitals; NFD splits ü into u
    // plus U+0308, which the loop below drops: Zürich becomes zurich.
    const QString decomposed = lowered.toLower().normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.unicode() < 0x0300 || c.unicode() > 0x036F) folded.append(c);
    return folded;
}

int matchScore(const QString& key, const QString& q)
{
    if (key == q) return 4;
    if (key.startsWith(q)) return 3;
    // Starts at 1 because a match at 0 is the prefix case; for key "san jose" and q "jo" the hit
    // at 4 follows a blank and scores 2.
    for (qsizetype at = key.indexOf(q, 1); at > 0; at = key.indexOf(q, at + 1)) {
        const QChar before = key[at - 1];
        if (before == QChar(u' ') || before == QChar(u'-')) return 2;
    }
    if (q.size() >= 3 && key.contains(q)) return 1;
    return 0;
}

std::vector<int> searchPlaces(const Gazetteer& gazetteer, const QString& query, int limit)
{
    const QString q = searchNorm(query.trimmed());
    if (q.isEmpty()) return {};
    struct Hit
    {
        int score;
        double pop;
        int index;
    };
    std::vector<Hit> hits;
    for (std::size_t i = 0; i < gazetteer.all.size(); ++i) {
        const PlaceEntry& entry = gazetteer.all[i];
        int best = 0;
        for (const QString& key : entry.keys) {
            best = std::max(best, matchScore(key, q));
            if (best == 4) break;
        }
        if (best > 0) hits.push_back({best, entry.pop, int(i)});
    }
    // Stable, so hits equal in score and population keep file order.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        if (a.score != b.score) return a.score > b.score;
        return a.pop > b.pop;
    });
    std::vector<int> ranked;
    for (std::size_t i = 0; i < hits.size() && int(i) < limit; ++i)
        ranked.push_back(hits[i].index);
    return ranked;
}

double goToPlaceRadiusKm(const PlaceEntry& entry)
{
    if (!entry.country) return entry.pop > 1000000 ? 60 : 30;
    const auto [w, s, e, n] = entry.bbox;
    const double mid = (s + n) / 2 * std::numbers::pi / 180;
    // About 111 km per degree; east–west degrees shrink by the cosine of the middle latitude. For
    // a box of 5..15°E, 45..55°N this gives 555 and 357 km, so the radius is 555.
    const double northSouth = (n - s) * 111 / 2;
    const double eastWest = (e - w) * 111 * std::cos(mid) / 2;
    return std::min(3000.0, std::max({80.0, northSouth, eastWest}));
}

} // namespace places
