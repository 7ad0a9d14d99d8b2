#include "ui/StatsModel.h"

#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace ui {

using quakes::QuakeRecord;

std::vector<QuakeRecord> selectRecentQuakes(const std::vector<QuakeRecord>& drawn)
{
    std::vector<QuakeRecord> out;
    for (const QuakeRecord& r : drawn)
        if (quakes::magOrZero(r) >= RECENT_LIST_MIN_MAG) out.push_back(r);
    std::stable_sort(out.begin(), out.end(), [](const QuakeRecord& a, const QuakeRecord& b) {
        if (quakes::magOrZero(a) != quakes::magOrZero(b)) return quakes::magOrZero(a) > quakes::magOrZero(b);
        return quakes::timeOrZero(a) > quakes::timeOrZero(b);
    });
    if (out.size() > static_cast<std::size_t>(RECENT_LIST_MAX_ITEMS)) out.resize(RECENT_LIST_MAX_ITEMS);
    return out;
}

StatsModel::StatsModel(const I18n* i18n, StatusLine* status, bool reducedMotion, QObject* parent)
    : QObject(parent), m_i18n(i18n), m_status(status), m_reducedMotion(reducedMotion),
      m_listChoice(new ChoiceList(QStringLiteral("recentListSelect"), i18n, this)),
      m_lists(new ListsModel(i18n, this))
{
    std::vector<ChoiceOption> options;
    for (const auto& id : RECENT_LIST_IDS)
        options.push_back({QLatin1String(id[0]), QLatin1String(id[1]), {}});
    m_listChoice->setOptions(std::move(options));
    connect(status, &StatusLine::textChanged, this, &StatsModel::statusTextChanged);
    connect(status, &StatusLine::loadingChanged, this, &StatsModel::loadingChanged);
    connect(status, &StatusLine::failureChanged, this, &StatsModel::failureChanged);
    connect(i18n, &I18n::languageChanged, this, [this] {
        renderStats();
        renderRecentList();
    });
}

void StatsModel::showHistoricalQuakes()
{
    const int index = int(m_listChoice->values().indexOf(QStringLiteral("historical_quakes")));
    if (index != m_listChoice->currentIndex()) m_listChoice->choose(index);
}

void StatsModel::updateStats(const quakes::FeatureList& drawn)
{
    const std::vector<QuakeRecord>& records = drawn ? *drawn : *quakes::emptyFeatureList();
    m_figures.reset();
    m_statMaxPlace.clear();
    if (!records.empty()) {
        const QuakeRecord* largest = &records.front();
        const QuakeRecord* smallest = &records.front();
        double depthSum = 0;
        for (const QuakeRecord& r : records) {
            if (quakes::magOrZero(r) > quakes::magOrZero(*largest)) largest = &r;
            if (quakes::magOrZero(r) < quakes::magOrZero(*smallest)) smallest = &r;
            depthSum += quakes::depthOrZero(r);
        }
        m_figures = Figures{quakes::magOrZero(*largest), quakes::magOrZero(*smallest),
                            depthSum / static_cast<double>(records.size())};
        m_statMaxPlace = largest->place().isEmpty() ? QStringLiteral("—") : largest->place().toString();
    }
    renderStats();
    m_recentFeatures = selectRecentQuakes(records);
    renderRecentList();
}

void StatsModel::renderStats()
{
    if (m_figures) {
        m_statMaxMag = m_i18n->formatMagnitude(m_figures->maxMag);
        m_statDepth = m_i18n->formatKm(m_figures->meanDepthKm);
        m_magLegendMin = m_i18n->formatMagnitude(m_figures->minMag);
        m_magLegendMax = m_statMaxMag;
    } else {
        m_statMaxMag = m_statDepth = QStringLiteral("–");
        m_magLegendMin = m_magLegendMax = QStringLiteral("M–");
    }
    emit statsChanged();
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
    if (index < 0 || index >= static_cast<int>(m_recentFeatures.size())) return;
    emit focusQuake(index);
}

} // namespace ui
