#pragma once
// The catalogue lists of the list panel: the historical earthquakes, the volcanoes erupting now
// and the historical eruptions. Each holds the entries it was given and turns them into rows for
// the panel, again in place after a language change; nothing is fetched for that.
//
// A row (the recent list's rows too) is a map: index (into the list's entries), lead (the
// magnitude, or ▲ for a volcano), leadColor, label, muted (the label in the muted colour), side
// (a date or year, may be empty) and tooltip.

#include "quakes/QuakeRecord.h"
#include "render/Tooltip.h"
#include "ui/I18n.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace ui {

// Twice the recent list's limit.
inline constexpr int HISTORICAL_LIST_MAX_ITEMS = 200;
inline constexpr const char* ACTIVE_VOLCANO_COLOR = "#ff6622";
inline constexpr const char* ERUPTION_COLOR = "#b08464";

// A quake's row: "M" and the magnitude in its depth colour, the place, and the tooltip
// "place · Mmag · depth km — hint".
QVariantMap quakeListRow(const quakes::QuakeRecord& record, int index, const I18n& i18n);

// Newest report first; those without a date last, in the order given.
std::vector<render::VolcanoTooltip> sortActiveVolcanoes(std::vector<render::VolcanoTooltip> volcanoes);
// By eruption year, newest first; equal years keep the order given.
std::vector<render::VolcanoTooltip> sortEruptions(std::vector<render::VolcanoTooltip> eruptions);

class ListsModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the statistics model")
    Q_PROPERTY(QVariantList historicalQuakeRows READ historicalQuakeRows NOTIFY historicalQuakeRowsChanged)
    Q_PROPERTY(QVariantList volcanoRows READ volcanoRows NOTIFY volcanoRowsChanged)
    Q_PROPERTY(QVariantList eruptionRows READ eruptionRows NOTIFY eruptionRowsChanged)

  public:
    explicit ListsModel(const I18n* i18n, QObject* parent = nullptr);

    QVariantList historicalQuakeRows() const { return m_historicalRows; }
    QVariantList volcanoRows() const { return m_volcanoRows; }
    QVariantList eruptionRows() const { return m_eruptionRows; }

    // The first HISTORICAL_LIST_MAX_ITEMS records, in the order given.
    void renderHistoricalQuakeList(const std::vector<quakes::QuakeRecord>& records);
    // The volcanoes erupting now, sorted by sortActiveVolcanoes.
    void renderVolcanoList(std::vector<render::VolcanoTooltip> volcanoes);
    // Each entry an eruption (eruptionYear set), sorted by sortEruptions.
    void renderHistoricalEruptionList(std::vector<render::VolcanoTooltip> eruptions);
    // Every row again from the entries held, in the language now in force.
    void refreshAllListsLanguage();

    const std::vector<quakes::QuakeRecord>& historicalQuakes() const { return m_historical; }

    // A click on a row of the list "historical_quakes", "volcanoes" or "historical_eruptions".
    Q_INVOKABLE void activate(const QString& list, int index);

  signals:
    void historicalQuakeRowsChanged();
    void volcanoRowsChanged();
    void eruptionRowsChanged();
    // Turn the globe to a quake or a volcano and open its box.
    void focusQuake(const quakes::QuakeRecord& record);
    void focusVolcano(const render::VolcanoTooltip& volcano);

  private:
    void buildHistoricalRows();
    void buildVolcanoRows();
    void buildEruptionRows();
    QString volcanoName(const render::VolcanoTooltip& volcano) const;

    const I18n* m_i18n;
    std::vector<quakes::QuakeRecord> m_historical;
    std::vector<render::VolcanoTooltip> m_volcanoes;
    std::vector<render::VolcanoTooltip> m_eruptions;
    QVariantList m_historicalRows;
    QVariantList m_volcanoRows;
    QVariantList m_eruptionRows;
};

} // namespace ui
