#include "ui/Shell.h"

#include "quakes/Feeds.h"

#include <QDate>
#include <QLocale>

namespace ui {

Shell::Shell(I18n& i18n, StatusLine& status, bool reducedMotion, SettingsStore store, QObject* parent)
    : QObject(parent), m_store(std::move(store)), m_language(new LanguageModel(&i18n, &m_store, this)),
      m_quakeDisplay(new QuakeDisplaySettings(this)), m_globe(new GlobeSettings(&i18n, this)),
      m_time(new TimeSettings(&i18n, this)), m_updates(new UpdateSettings(&i18n, this)),
      m_layers(new LayersModel(reducedMotion, this)),
      m_stats(new StatsModel(&i18n, &status, reducedMotion, this)), m_panels(new PanelState(this)),
      m_feedChoice(new ChoiceList(QStringLiteral("feedSelect"), &i18n, this)),
      m_yearChoice(new ChoiceList(QStringLiteral("yearSelect"), &i18n, this)),
      m_timeline(new TimelineModel(&i18n, this)), m_license(new LicenseModel(&i18n, this)),
      m_guides(new GuideModel(this)), m_support(new SupportModel(this))
{
    std::vector<ChoiceOption> feeds;
    for (const quakes::FeedInfo& feed : quakes::FEEDS)
        feeds.push_back({QLatin1String(feed.key), QLatin1String(feed.labelKey), {}});
    m_feedChoice->setOptions(std::move(feeds));
    m_feedChoice->setCurrentValue(QLatin1String(quakes::DEFAULT_FEED_KEY));
    // A live window is loaded whenever it is chosen: the way back to it and a second try after a
    // failure are the same choice as the first.
    m_feedChoice->setRechoosable(true);
    setYears(FIRST_YEAR, QDate::currentDate().year());

    // Said once, on the status line, when a setting could not be kept.
    m_store.setUnwritableHandler(
        [&status] { status.setStatus(QStringLiteral("status_settings_unwritable")); });

    connectPanels();
    m_language->applyLanguage(m_language->detectInitialLang(QLocale::system().name()));
}

void Shell::setYears(int firstYear, int lastYear)
{
    std::vector<ChoiceOption> years;
    for (int y = lastYear; y >= firstYear; --y)
        years.push_back({QString::number(y), {}, QString::number(y)});
    m_yearChoice->setOptions(std::move(years));
}

// What one panel does to another, made here, before any feature connects, so the features see
// the result.
void Shell::connectPanels()
{
    // A live feed also sets the day range to its window, without loading that window.
    connect(m_feedChoice, &ChoiceList::chosen, this,
            [this](const QString& key) { m_time->setDayTrailLength(quakes::feedRangeDays(key)); });
    // A row of the recent list closes a narrow screen's panel before the globe turns to it.
    connect(m_stats, &StatsModel::focusQuake, this, [this] { m_panels->closeNarrowPanels(); });
}

} // namespace ui
