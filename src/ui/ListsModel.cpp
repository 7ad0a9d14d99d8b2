/*
 * Turns the catalogue entries into the list panel's rows. Each render method stores its entries
 * (historical quakes cut to the first HISTORICAL_LIST_MAX_ITEMS; volcanoes and eruptions sorted
 * first) and then calls its build method. A build method rebuilds that list's whole row list from
 * the stored entries and emits its change signal, so refreshAllListsLanguage only has to run all
 * three builders again. A row's index is its entry's position in the stored vector, which is how
 * activate finds the entry behind a clicked row.
 */
#include "ui/ListsModel.h"

#include "render/QuakeStyle.h"

#include <QDateTime>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace ui {

using quakes::QuakeRecord;
using render::VolcanoTooltip;

namespace {

// Shown in place of a missing date or eruption year.
const QString DASH = QStringLiteral("\u2014");
// Joins the parts of a tooltip, as in "name · date".
const QString SEP = QStringLiteral(" \u00b7 ");

QVariantMap row(int index, const QString& lead, const QString& leadColor, const QString& label, bool muted,
                const QString& side, const QString& tooltip)
{
    return {{QStringLiteral("index"), index},         {QStringLiteral("lead"), lead},
            {QStringLiteral("leadColor"), leadColor}, {QStringLiteral("label"), label},
            {QStringLiteral("muted"), muted},         {QStringLiteral("side"), side},
            {QStringLiteral("tooltip"), tooltip}};
}

} // namespace

QVariantMap quakeListRow(const QuakeRecord& r, int index, const I18n& i18n)
{
    // A record with an empty place gets the translated "unknown place" text for both its label and
    // its tooltip.
    const QString place =
        r.place().isEmpty() ? i18n.t(QStringLiteral("tooltip_unknown_place")) : r.place().toString();
    const double depth = quakes::depthOrZero(r);
    const QString mag = i18n.formatMagnitude(quakes::magOrZero(r));
    // One pass: the place is outside text and must not be read for placeholders.
    const QString tooltip =
        QStringLiteral("%1 · %2 · %3 — %4")
            .arg(place, mag, i18n.formatKm(depth, 0), i18n.t(QStringLiteral("recent_item_title")));
    // Quake rows are muted and have no side text; the lead is the magnitude, coloured by depth.
    return row(index, mag, render::depthColorHex(depth), place, true, {}, tooltip);
}

std::vector<VolcanoTooltip> sortActiveVolcanoes(std::vector<VolcanoTooltip> volcanoes)
{
    std::stable_sort(volcanoes.begin(), volcanoes.end(),
                     [](const VolcanoTooltip& a, const VolcanoTooltip& b) {
                         // Two dated entries compare by date. Otherwise a comes first only when it
                         // has a date and b has none, and two undated entries compare equal, so
                         // stable_sort keeps them in the order given. For example, dates {none, 5,
                         // 9} sort to 9, 5, none.
                         if (!a.dateMs || !b.dateMs) return a.dateMs.has_value() && !b.dateMs.has_value();
                         return *a.dateMs > *b.dateMs;
                     });
    return volcanoes;
}

std::vector<VolcanoTooltip> sortEruptions(std::vector<VolcanoTooltip> eruptions)
{
    std::stable_sort(eruptions.begin(), eruptions.end(),
                     [](const VolcanoTooltip& a, const VolcanoTooltip& b) {
                         // A missing year counts as 0, so it sorts after every positive year.
                         return a.eruptionYear.value_or(0) > b.eruptionYear.value_or(0);
                     });
    return eruptions;
}

ListsModel::ListsModel(const I18n* i18n, QObject* parent) : QObject(parent), m_i18n(i18n)
{
    connect(i18n, &I18n::languageChanged, this, &ListsModel::refreshAllListsLanguage);
}

void ListsModel::renderHistoricalQuakeList(const std::vector<QuakeRecord>& records)
{
    // For example, 350 records keep the first 200; fewer than 200 are all kept.
    const std::size_t n = std::min(records.size(), std::size_t(HISTORICAL_LIST_MAX_ITEMS));
    m_historical.assign(records.begin(), records.begin() + std::ptrdiff_t(n));
    buildHistoricalRows();
}

void ListsModel::renderVolcanoList(std::vector<VolcanoTooltip> volcanoes)
{
    m_volcanoes = sortActiveVolcanoes(std::move(volcanoes));
    buildVolcanoRows();
}

void ListsModel::renderHistoricalEruptionList(std::vector<VolcanoTooltip> eruptions)
{
    m_eruptions = sortEruptions(std::move(eruptions));
    buildEruptionRows();
}

void ListsModel::refreshAllListsLanguage()
{
    buildHistoricalRows();
    buildVolcanoRows();
    buildEruptionRows();
}

QString ListsModel::volcanoName(const VolcanoTooltip& volcano) const
{
    return volcano.name.isEmpty() ? m_i18n->t(QStringLiteral("tooltip_unknown_place")) : volcano.name;
}

void ListsModel::buildHistoricalRows()
{
    m_historicalRows.clear();
    for (std::size_t i = 0; i < m_historical.size(); ++i)
        m_historicalRows.append(quakeListRow(m_historical[i], int(i), *m_i18n));
    emit historicalQuakeRowsChanged();
}

void ListsModel::buildVolcanoRows()
{
    const QLocale locale = m_i18n->currentLocale();
    m_volcanoRows.clear();
    for (std::size_t i = 0; i < m_volcanoes.size(); ++i) {
        const VolcanoTooltip& v = m_volcanoes[i];
        QString month = DASH;
        QString full = DASH;
        if (v.dateMs) {
            // The report time is turned into a day in local time, so near midnight the day shown
            // can differ from the UTC day.
            const QDate day = QDateTime::fromMSecsSinceEpoch(*v.dateMs).toLocalTime().date();
            // The side text is the short month and year; the tooltip gets the locale's long date.
            // Both use the interface locale, so they change with the language.
            month = locale.toString(day, QStringLiteral("MMM yyyy"));
            full = locale.toString(day, QLocale::LongFormat);
        }
        const QString name = volcanoName(v);
        m_volcanoRows.append(row(int(i), QStringLiteral("\u25b2"), QLatin1String(ACTIVE_VOLCANO_COLOR), name,
                                 false, month, name + SEP + full));
    }
    emit volcanoRowsChanged();
}

void ListsModel::buildEruptionRows()
{
    // The lookup captures this and is used only within this call, for the year wording.
    const render::TextLookup text = [this](const QString& key) { return m_i18n->t(key); };
    m_eruptionRows.clear();
    for (std::size_t i = 0; i < m_eruptions.size(); ++i) {
        const VolcanoTooltip& e = m_eruptions[i];
        const QString year = e.eruptionYear ? render::eruptionYearText(*e.eruptionYear, text) : DASH;
        const QString name = volcanoName(e);
        QString tooltip = name + SEP + year;
        // The VEI part is added only when the entry has one.
        if (e.vei)
            tooltip +=
                SEP + m_i18n->t(QStringLiteral("tooltip_volcano_vei"), {{QStringLiteral("vei"), *e.vei}});
        m_eruptionRows.append(
            row(int(i), QStringLiteral("\u25b2"), QLatin1String(ERUPTION_COLOR), name, false, year, tooltip));
    }
    emit eruptionRowsChanged();
}

void ListsModel::activate(const QString& list, int index)
{
    // A negative index is dropped before it is turned into size_t, where it would wrap to a huge
    // value.
    if (index < 0) return;
    const auto i = std::size_t(index);
    // An unknown list name or an index past the list's end emits nothing.
    if (list == u"historical_quakes" && i < m_historical.size())
        emit focusQuake(m_historical[i]);
    else if (list == u"volcanoes" && i < m_volcanoes.size())
        emit focusVolcano(m_volcanoes[i]);
    else if (list == u"historical_eruptions" && i < m_eruptions.size())
        emit focusVolcano(m_eruptions[i]);
}

} // namespace ui
