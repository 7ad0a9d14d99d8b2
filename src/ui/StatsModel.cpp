/*
 * Turns the records just drawn into the statistics card, the legend's magnitude range and the
 * recent-quake list, and passes on the status line's text, loading and failure signals as its own.
 * updateStats rebuilds the card's strings, emits statsChanged, then picks the recent records and
 * renders their rows. A change of language renders the rows again from the records already picked,
 * without picking them anew.
 */
#include "ui/StatsModel.h"

#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace ui {

using quakes::QuakeRecord;

namespace {

QString magText(double mag)
{
    // One decimal after the "M", so a magnitude of 4.56 shows as "M4.6".
    return QStringLiteral("M%1").arg(mag, 0, 'f', 1);
}

} // namespace

std::vector<QuakeRecord> selectRecentQuakes(const std::vector<QuakeRecord>& drawn)
{
    std::vector<QuakeRecord> out;
    for (const QuakeRecord& r : drawn)
        if (quakes::magOrZero(r) >= RECENT_LIST_MIN_MAG) out.push_back(r);
    // A stable sort keeps the drawn order for records equal in magnitude and time. For example,
    // M5.0 at t=10, M6.1 and M5.0 at t=20 come out as M6.1, M5.0 (t=20), M5.0 (t=10).
    std::stable_sort(out.begin(), out.end(), [](const QuakeRecord& a, const QuakeRecord& b) {
        if (quakes::magOrZero(a) != quakes::magOrZero(b)) return quakes::magOrZero(a) > quakes::magOrZero(b);
        return quakes::timeOrZero(a) > quakes::timeOrZero(b);
    });
    // Cutting the list after sorting keeps the strongest records, not the first ones drawn.
    if (out.size() > static_cast<std::size_t>(RECENT_LIST_MAX_ITEMS)) out.resize(RECENT_LIST_MAX_ITEMS);
    return out;
}

StatsModel::StatsModel(const I18n* i18n, StatusLine* status, bool reducedMotion, QObject* parent)
    : QObject(parent), m_i18n(i18n), m_status(status), m_reducedMotion(reducedMotion),
      m_listChoice(new ChoiceList(QStringLiteral("recentListSelect"), i18n, this)),
      m_lists(new ListsModel(i18n, this))
{
    std::vector<ChoiceOption> options;
    // Each pair gives the option's value and its label key, in list order.
    for (const auto& id : RECENT_LIST_IDS)
        options.push_back({QLatin1String(id[0]), QLatin1String(id[1]), {}});
    m_listChoice->setOptions(std::move(options));
    connect(status, &StatusLine::textChanged, this, &StatsModel::statusTextChanged);
    connect(status, &StatusLine::loadingChanged, this, &StatsModel::loadingChanged);
    connect(status, &StatusLine::failureChanged, this, &StatsModel::failureChanged);
    connect(i18n, &I18n::languageChanged, this, &StatsModel::renderRecentList);
}

void StatsModel::showHistoricalQuakes()
{
    // The option's place in the list, looked up by its value; choose runs only when that option is
    // not already current.
    const int index = int(m_listChoice->values().indexOf(QStringLiteral("historical_quakes")));
    if (index != m_listChoice->currentIndex()) m_listChoice->choose(index);
}

void StatsModel::updateStats(const quakes::FeatureList& drawn)
{
    // A null list is handled the same way as an empty one.
    const std::vector<QuakeRecord>& records = drawn ? *drawn : *quakes::emptyFeatureList();
    if (records.empty()) {
        m_statMaxMag = QStringLiteral("–");
        m_statMaxPlace.clear();
        m_statDepth = QStringLiteral("–");
        m_magLegendMin = m_magLegendMax = QStringLiteral("M–");
    } else {
        // Both comparisons are strict, so among equal magnitudes the first record drawn is kept.
        const QuakeRecord* largest = &records.front();
        const QuakeRecord* smallest = &records.front();
        double depthSum = 0;
        for (const QuakeRecord& r : records) {
            if (quakes::magOrZero(r) > quakes::magOrZero(*largest)) largest = &r;
            if (quakes::magOrZero(r) < quakes::magOrZero(*smallest)) smallest = &r;
            depthSum += quakes::depthOrZero(r);
        }
        m_statMaxMag = magText(quakes::magOrZero(*largest));
        m_statMaxPlace = largest->place().isEmpty() ? QStringLiteral("—") : largest->place().toString();
        // The mean depth, for example depths of 10 and 35 give "22.5 km".
        m_statDepth = QStringLiteral("%1 km").arg(depthSum / static_cast<double>(records.size()), 0, 'f', 1);
        m_magLegendMin = magText(quakes::magOrZero(*smallest));
        m_magLegendMax = magText(quakes::magOrZero(*largest));
    }
    // The card's signal goes out before the recent list is replaced.
    emit statsChanged();
    m_recentFeatures = selectRecentQuakes(records);
    renderRecentList();
}

void StatsModel::renderRecentList()
{
    m_recentRows.clear();
    for (std::size_t i = 0; i < m_recentFeatures.size(); ++i)
        m_recentRows.append(quakeListRow(m_recentFeatures[i], static_cast<int>(i), *m_i18n));
    emit recentRowsChanged();
}

void StatsModel::setPeriodLabel(const QString& label)
{
    if (label == m_periodLabel) return;
    m_periodLabel = label;
    emit periodLabelChanged();
}

void StatsModel::focusRow(int index)
{
    // An index outside the current list is ignored, so focusQuake only ever names a row that
    // exists.
    if (index < 0 || index >= static_cast<int>(m_recentFeatures.size())) return;
    emit focusQuake(index);
}

} // namespace ui
