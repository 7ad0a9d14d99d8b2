#pragma once
// What the legend, the statistics card and the list panel show about the quakes on screen:
// largest quake, average depth, magnitude range, the loading row and the recent-quake list.

#include "quakes/QuakeRecord.h"
#include "ui/ChoiceList.h"
#include "ui/I18n.h"
#include "ui/ListsModel.h"
#include "ui/StatusLine.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace ui {

inline constexpr double RECENT_LIST_MIN_MAG = 3.0;
inline constexpr int RECENT_LIST_MAX_ITEMS = 100;

// The list picker's options in order; the first is selected at start.
inline constexpr const char* RECENT_LIST_IDS[][2] = {{"quakes", "tab_quakes"},
                                                     {"historical_quakes", "tab_historical_quakes"},
                                                     {"volcanoes", "tab_volcanoes"},
                                                     {"historical_eruptions", "tab_historical_eruptions"}};

// M3.0+ records, strongest first, ties newest first, at most RECENT_LIST_MAX_ITEMS.
std::vector<quakes::QuakeRecord> selectRecentQuakes(const std::vector<quakes::QuakeRecord>& drawn);

class StatsModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the shell")
    Q_PROPERTY(QString statMaxMag READ statMaxMag NOTIFY statsChanged)
    Q_PROPERTY(QString statMaxPlace READ statMaxPlace NOTIFY statsChanged)
    Q_PROPERTY(QString statDepth READ statDepth NOTIFY statsChanged)
    Q_PROPERTY(QString magLegendMin READ magLegendMin NOTIFY statsChanged)
    Q_PROPERTY(QString magLegendMax READ magLegendMax NOTIFY statsChanged)
    Q_PROPERTY(QString periodLabel READ periodLabel NOTIFY periodLabelChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool reducedMotion READ reducedMotion CONSTANT)
    // Each row as ListsModel describes it, its index into recentListFeatures.
    Q_PROPERTY(QVariantList recentRows READ recentRows NOTIFY recentRowsChanged)
    Q_PROPERTY(ChoiceList* listChoice READ listChoice CONSTANT)
    // The other three lists of the panel.
    Q_PROPERTY(ListsModel* lists READ lists CONSTANT)
    // The failure card of the last load the user asked for: shown, and why it failed.
    Q_PROPERTY(bool failureShown READ failureShown NOTIFY failureChanged)
    Q_PROPERTY(QString failureText READ failureText NOTIFY failureChanged)

  public:
    StatsModel(const I18n* i18n, StatusLine* status, bool reducedMotion, QObject* parent = nullptr);

    QString statMaxMag() const { return m_statMaxMag; }
    QString statMaxPlace() const { return m_statMaxPlace; }
    QString statDepth() const { return m_statDepth; }
    QString magLegendMin() const { return m_magLegendMin; }
    QString magLegendMax() const { return m_magLegendMax; }
    QString periodLabel() const { return m_periodLabel; }
    QString statusText() const { return m_status->text(); }
    bool loading() const { return m_status->loading(); }
    bool reducedMotion() const { return m_reducedMotion; }
    QVariantList recentRows() const { return m_recentRows; }
    ChoiceList* listChoice() const { return m_listChoice; }
    ListsModel* lists() const { return m_lists; }
    bool failureShown() const { return m_status->failed(); }
    QString failureText() const { return m_status->failureText(); }

    // Refreshes the statistics, the legend's magnitude range and the recent list from the
    // records just drawn (after the magnitude filter).
    void updateStats(const quakes::FeatureList& drawn);
    // The records of the recent list, in list order; focusQuake indexes into this.
    const std::vector<quakes::QuakeRecord>& recentListFeatures() const { return m_recentFeatures; }
    void setPeriodLabel(const QString& label);

    // A click on a row of the recent list.
    Q_INVOKABLE void focusRow(int index);
    // The failure card's buttons: the failed load again, or the built-in historical earthquakes,
    // which need no network.
    Q_INVOKABLE void retryLoad() { m_status->retry(); }
    Q_INVOKABLE void showHistoricalQuakes();

  signals:
    void statsChanged();
    void periodLabelChanged();
    void statusTextChanged();
    void loadingChanged();
    void recentRowsChanged();
    void failureChanged();
    // Turn the globe to recentListFeatures()[index].
    void focusQuake(int index);

  private:
    void renderRecentList();

    const I18n* m_i18n;
    StatusLine* m_status;
    bool m_reducedMotion;
    QString m_statMaxMag = QStringLiteral("–");
    QString m_statMaxPlace;
    QString m_statDepth = QStringLiteral("–");
    QString m_magLegendMin = QStringLiteral("M–");
    QString m_magLegendMax = QStringLiteral("M–");
    QString m_periodLabel;
    std::vector<quakes::QuakeRecord> m_recentFeatures;
    QVariantList m_recentRows;
    ChoiceList* m_listChoice;
    ListsModel* m_lists;
};

} // namespace ui
