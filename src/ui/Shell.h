#pragma once
// The interface's one door: owns the panels' view-models, holds the ones the application's
// features own, and hands every one of them to QML as a typed constant property. It relays
// nothing: a feature connects to the change signal of the view-model it follows, and every
// caller (a panel, a key, a link, the headset) changes a setting through that view-model's setter.
//
// Embedding (src/ui/EMBEDDING.md):
//     ui::Shell shell(i18n, statusLine, reducedMotion, ui::SettingsStore::openDefault());
//     shell.attachFeatureModels({...});           // once, before the interface is made
//     UiShell { models: shell }                    // the QML root reads everything from it
//     connect(shell.quakeDisplay(), &ui::QuakeDisplaySettings::magnitudeRangeChanged, ...);
//     shell.updateStats(drawn);                    // after every marker build

#include "quakes/QuakeRecord.h"
#include "ui/AftershockBarModel.h"
#include "ui/BootConsole.h"
#include "ui/ChoiceList.h"
#include "ui/CompassModel.h"
#include "ui/GlobeSettings.h"
#include "ui/GuideModel.h"
#include "ui/HeadsetModel.h"
#include "ui/I18n.h"
#include "ui/InfoBoxModel.h"
#include "ui/LanguageModel.h"
#include "ui/LayersModel.h"
#include "ui/LicenseModel.h"
#include "ui/PanelState.h"
#include "ui/PlaceLabelModel.h"
#include "ui/PlaceSearchModel.h"
#include "ui/QuakeDisplaySettings.h"
#include "ui/QuakeLabelModel.h"
#include "ui/SettingsStore.h"
#include "ui/StatsModel.h"
#include "ui/StatusLine.h"
#include "ui/SupportModel.h"
#include "ui/TimeSettings.h"
#include "ui/TimelineModel.h"
#include "ui/TooltipModel.h"
#include "ui/TourModel.h"
#include "ui/UpdateSettings.h"
#include "ui/ViewLayoutModel.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace ui {

inline constexpr int FIRST_YEAR = 1970;

// The view-models the application's features own and the interface shows. Each may stay null
// (previews without the application); the interface then leaves its block out.
struct FeatureModels
{
    BootConsole* bootConsole = nullptr;
    TourModel* tour = nullptr;
    QuakeLabelModel* quakeLabels = nullptr;
    TooltipModel* quakeTooltip = nullptr;
    InfoBoxModel* infoBox = nullptr;
    CompassModel* compass = nullptr;
    ViewLayoutModel* viewLayout = nullptr;
    AftershockBarModel* aftershockBar = nullptr;
    PlaceSearchModel* placeSearch = nullptr;
    PlaceLabelModel* placeLabels = nullptr;
    HeadsetModel* headset = nullptr;
};

class Shell : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application")

    // The settings panel, by its sections, and the layers panel.
    Q_PROPERTY(ui::LanguageModel* language READ language CONSTANT)
    Q_PROPERTY(ui::QuakeDisplaySettings* quakeDisplay READ quakeDisplay CONSTANT)
    Q_PROPERTY(ui::GlobeSettings* globe READ globe CONSTANT)
    Q_PROPERTY(ui::TimeSettings* time READ time CONSTANT)
    Q_PROPERTY(ui::UpdateSettings* updates READ updates CONSTANT)
    Q_PROPERTY(ui::LayersModel* layers READ layers CONSTANT)
    // The other panels.
    Q_PROPERTY(ui::StatsModel* stats READ stats CONSTANT)
    Q_PROPERTY(ui::PanelState* panels READ panels CONSTANT)
    Q_PROPERTY(ui::ChoiceList* feedChoice READ feedChoice CONSTANT)
    Q_PROPERTY(ui::ChoiceList* yearChoice READ yearChoice CONSTANT)
    Q_PROPERTY(ui::TimelineModel* timeline READ timeline CONSTANT)
    Q_PROPERTY(ui::LicenseModel* license READ license CONSTANT)
    Q_PROPERTY(ui::GuideModel* guides READ guides CONSTANT)
    Q_PROPERTY(ui::SupportModel* support READ support CONSTANT)
    // The features' own (FeatureModels).
    Q_PROPERTY(ui::BootConsole* bootConsole READ bootConsole CONSTANT)
    Q_PROPERTY(ui::TourModel* tour READ tour CONSTANT)
    Q_PROPERTY(ui::QuakeLabelModel* quakeLabels READ quakeLabels CONSTANT)
    Q_PROPERTY(ui::TooltipModel* quakeTooltip READ quakeTooltip CONSTANT)
    Q_PROPERTY(ui::InfoBoxModel* infoBox READ infoBox CONSTANT)
    Q_PROPERTY(ui::CompassModel* compass READ compass CONSTANT)
    Q_PROPERTY(ui::ViewLayoutModel* viewLayout READ viewLayout CONSTANT)
    Q_PROPERTY(ui::AftershockBarModel* aftershockBar READ aftershockBar CONSTANT)
    Q_PROPERTY(ui::PlaceSearchModel* placeSearch READ placeSearch CONSTANT)
    Q_PROPERTY(ui::PlaceLabelModel* placeLabels READ placeLabels CONSTANT)
    Q_PROPERTY(ui::HeadsetModel* headset READ headset CONSTANT)

  public:
    // Applies the initial language at once (the stored one, else the system's) and stores it.
    Shell(I18n& i18n, StatusLine& status, bool reducedMotion, SettingsStore store, QObject* parent = nullptr);

    // Once, before the interface is made: the properties above are constant from then on.
    void attachFeatureModels(const FeatureModels& models) { m_features = models; }

    LanguageModel* language() const { return m_language; }
    QuakeDisplaySettings* quakeDisplay() const { return m_quakeDisplay; }
    GlobeSettings* globe() const { return m_globe; }
    TimeSettings* time() const { return m_time; }
    UpdateSettings* updates() const { return m_updates; }
    LayersModel* layers() const { return m_layers; }
    StatsModel* stats() const { return m_stats; }
    PanelState* panels() const { return m_panels; }
    ChoiceList* feedChoice() const { return m_feedChoice; }
    ChoiceList* yearChoice() const { return m_yearChoice; }
    TimelineModel* timeline() const { return m_timeline; }
    LicenseModel* license() const { return m_license; }
    GuideModel* guides() const { return m_guides; }
    SupportModel* support() const { return m_support; }
    BootConsole* bootConsole() const { return m_features.bootConsole; }
    TourModel* tour() const { return m_features.tour; }
    QuakeLabelModel* quakeLabels() const { return m_features.quakeLabels; }
    TooltipModel* quakeTooltip() const { return m_features.quakeTooltip; }
    InfoBoxModel* infoBox() const { return m_features.infoBox; }
    CompassModel* compass() const { return m_features.compass; }
    ViewLayoutModel* viewLayout() const { return m_features.viewLayout; }
    AftershockBarModel* aftershockBar() const { return m_features.aftershockBar; }
    PlaceSearchModel* placeSearch() const { return m_features.placeSearch; }
    PlaceLabelModel* placeLabels() const { return m_features.placeLabels; }
    HeadsetModel* headset() const { return m_features.headset; }
    SettingsStore& store() { return m_store; }

    // As a language button does (also for --lang).
    void applyLanguage(const QString& code) { m_language->applyLanguage(code); }
    // Statistics, legend range and recent list from the records just drawn.
    void updateStats(const quakes::FeatureList& drawn) { m_stats->updateStats(drawn); }
    // Replaces the year list (newest first); FIRST_YEAR to the current year at start.
    void setYears(int firstYear, int lastYear);
    // The record a row of the recent list stands for (StatsModel::focusQuake's index).
    const quakes::QuakeRecord& recentRecord(int index) const
    {
        return m_stats->recentListFeatures()[static_cast<std::size_t>(index)];
    }
    // Whether a modal dialog is open (the globe's keyboard shortcuts are off meanwhile).
    bool modalOpen() const { return !m_panels->modal().isEmpty(); }

  private:
    void connectPanels();

    SettingsStore m_store;
    LanguageModel* m_language;
    QuakeDisplaySettings* m_quakeDisplay;
    GlobeSettings* m_globe;
    TimeSettings* m_time;
    UpdateSettings* m_updates;
    LayersModel* m_layers;
    StatsModel* m_stats;
    PanelState* m_panels;
    ChoiceList* m_feedChoice;
    ChoiceList* m_yearChoice;
    TimelineModel* m_timeline;
    LicenseModel* m_license;
    GuideModel* m_guides;
    SupportModel* m_support;
    FeatureModels m_features;
};

} // namespace ui
