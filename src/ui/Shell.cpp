#include "ui/Shell.h"

#include "quakes/Feeds.h"

#include <QDate>
#include <QLocale>

namespace ui {

Shell::Shell(I18n& i18n, StatusLine& status, bool reducedMotion, SettingsStore store, QObject* parent)
    : QObject(parent), m_store(std::move(store)), m_language(new LanguageModel(&i18n, &m_store, this)),
      m_settings(new SettingsModel(&i18n, this)), m_layers(new LayersModel(reducedMotion, this)),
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
    setYears(FIRST_YEAR, QDate::currentDate().year());

    connectSettings();
    m_language->applyLanguage(m_language->detectInitialLang(QLocale::system().name()));
}

QVariantMap Shell::initialProperties() const
{
    return {{QStringLiteral("language"), QVariant::fromValue(m_language)},
            {QStringLiteral("settings"), QVariant::fromValue(m_settings)},
            {QStringLiteral("layers"), QVariant::fromValue(m_layers)},
            {QStringLiteral("stats"), QVariant::fromValue(m_stats)},
            {QStringLiteral("panels"), QVariant::fromValue(m_panels)},
            {QStringLiteral("feedChoice"), QVariant::fromValue(m_feedChoice)},
            {QStringLiteral("yearChoice"), QVariant::fromValue(m_yearChoice)},
            {QStringLiteral("timeline"), QVariant::fromValue(m_timeline)},
            {QStringLiteral("license"), QVariant::fromValue(m_license)},
            {QStringLiteral("guides"), QVariant::fromValue(m_guides)},
            {QStringLiteral("support"), QVariant::fromValue(m_support)}};
}

void Shell::setYears(int firstYear, int lastYear)
{
    std::vector<ChoiceOption> years;
    for (int y = lastYear; y >= firstYear; --y)
        years.push_back({QString::number(y), {}, QString::number(y)});
    m_yearChoice->setOptions(std::move(years));
}

void Shell::connectSettings()
{
    SettingsModel* s = m_settings;
    connect(m_language, &LanguageModel::languageApplied, this, &Shell::languageApplied);
    connect(s, &SettingsModel::magnitudeRangeChanged, this,
            [this, s] { emit magnitudeFilterChanged(s->minMagnitude(), s->maxMagnitude()); });
    connect(s, &SettingsModel::dayTrailLengthChanged, this,
            [this, s] { emit dayTrailLengthChanged(s->dayTrailLength()); });
    connect(s, &SettingsModel::trailingWindowRequested, this, &Shell::trailingWindowRequested);
    connect(s, &SettingsModel::quakeSizeChanged, this,
            [this, s] { emit quakeSizeScaleChanged(s->quakeSizeScale()); });
    connect(s, &SettingsModel::quakeSizeAutoZoomChanged, this,
            [this, s] { emit quakeSizeAutoZoomChanged(s->quakeSizeAutoZoom()); });
    connect(s, &SettingsModel::rotationSpeedChanged, this,
            [this, s] { emit rotationSpeedChanged(s->rotationSpeed()); });
    connect(s, &SettingsModel::globeOpacityChanged, this,
            [this, s] { emit globeOpacityChanged(s->globeOpacity()); });
    connect(s, &SettingsModel::earthTexOpacityChanged, this,
            [this, s] { emit earthTextureChanged(s->earthTexOpacity()); });
    connect(s, &SettingsModel::backDarkenChanged, this,
            [this, s] { emit backDarkenChanged(s->backDarken()); });
    connect(s, &SettingsModel::depthScaleModeChanged, this,
            [this, s] { emit depthScaleModeChanged(s->depthScaleMode()); });
    connect(s, &SettingsModel::updateCheckRequested, this, &Shell::updateCheckRequested);
    connect(m_layers, &LayersModel::layerSwitched, this, &Shell::layerSwitched);
    connect(m_layers, &LayersModel::layerOpacityChanged, this, &Shell::layerOpacityChanged);
    connect(m_layers, &LayersModel::graceYearChanged, this,
            [this] { emit graceYearChanged(m_layers->graceYear()); });
    connect(m_feedChoice, &ChoiceList::chosen, this, [this, s](const QString& key) {
        // A live feed also sets the day range to its window, without loading that window.
        s->setDayTrailLength(quakes::feedRangeDays(key));
        emit feedChosen(key);
    });
    connect(m_yearChoice, &ChoiceList::chosen, this,
            [this](const QString& v) { emit yearChosen(v.toInt()); });
    connect(m_stats->listChoice(), &ChoiceList::chosen, this, &Shell::listChosen);
    connect(m_stats, &StatsModel::focusQuake, this, [this](int index) {
        m_panels->closeNarrowPanels();
        emit focusQuake(m_stats->recentListFeatures()[static_cast<std::size_t>(index)]);
    });
    connect(m_panels, &PanelState::modalChanged, this,
            [this] { emit modalOpenChanged(!m_panels->modal().isEmpty()); });
}

} // namespace ui
