#pragma once
// The interface shell's entry point for the application: owns the panels' view-models, hands
// them to the QML root (UiShell) and raises one signal per setting change carrying the new value.
//
// Embedding (Main.qml declares the same required properties and passes them on):
//     ui::Shell shell(i18n, statusLine, reducedMotion, ui::SettingsStore::openDefault());
//     engine.setInitialProperties(shell.initialProperties() + the window's own);
//     connect(&shell, &ui::Shell::magnitudeFilterChanged, ...);   // and the others below
//     shell.updateStats(drawn);                                  // after every marker build

#include "quakes/QuakeRecord.h"
#include "ui/ChoiceList.h"
#include "ui/GuideModel.h"
#include "ui/I18n.h"
#include "ui/LanguageModel.h"
#include "ui/LayersModel.h"
#include "ui/LicenseModel.h"
#include "ui/PanelState.h"
#include "ui/SettingsModel.h"
#include "ui/SettingsStore.h"
#include "ui/StatsModel.h"
#include "ui/StatusLine.h"
#include "ui/SupportModel.h"
#include "ui/TimelineModel.h"

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace ui {

inline constexpr int FIRST_YEAR = 1970;

class Shell : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application")

  public:
    // Applies the initial language at once (the stored one, else the system's) and stores it.
    Shell(I18n& i18n, StatusLine& status, bool reducedMotion, SettingsStore store, QObject* parent = nullptr);

    // The required properties of UiShell: language, settings, layers, stats, panels, feedChoice,
    // yearChoice, timeline, license, guides, support.
    QVariantMap initialProperties() const;

    LanguageModel* language() const { return m_language; }
    SettingsModel* settings() const { return m_settings; }
    LayersModel* layers() const { return m_layers; }
    StatsModel* stats() const { return m_stats; }
    PanelState* panels() const { return m_panels; }
    ChoiceList* feedChoice() const { return m_feedChoice; }
    ChoiceList* yearChoice() const { return m_yearChoice; }
    TimelineModel* timeline() const { return m_timeline; }
    LicenseModel* license() const { return m_license; }
    GuideModel* guides() const { return m_guides; }
    SupportModel* support() const { return m_support; }
    SettingsStore& store() { return m_store; }

    // As a language button does (also for --lang).
    void applyLanguage(const QString& code) { m_language->applyLanguage(code); }
    // Statistics, legend range and recent list from the records just drawn.
    void updateStats(const quakes::FeatureList& drawn) { m_stats->updateStats(drawn); }
    // Replaces the year list (newest first); FIRST_YEAR to the current year at start.
    void setYears(int firstYear, int lastYear);

  signals:
    void languageApplied(const QString& code);
    void magnitudeFilterChanged(double minMagnitude, double maxMagnitude);
    void dayTrailLengthChanged(int days);
    // The day range was released and stayed still for 150 ms (never while playback runs).
    void trailingWindowRequested(int days);
    void quakeSizeScaleChanged(double scale);
    void quakeSizeAutoZoomChanged(bool on);
    void rotationSpeedChanged(double speed);
    void globeOpacityChanged(double opacity);
    void earthTextureChanged(double opacity);
    void backDarkenChanged(double minBrightness);
    void depthScaleModeChanged(const QString& mode);
    void layerSwitched(const QString& switchId, bool on);
    void layerOpacityChanged(const QString& layerKey, double factor);
    void graceYearChanged(int year);
    void feedChosen(const QString& feedKey);
    void yearChosen(int year);
    void listChosen(const QString& listId);
    void focusQuake(const quakes::QuakeRecord& record);
    void updateCheckRequested();
    // While a modal dialog is open the globe's keyboard shortcuts are off.
    void modalOpenChanged(bool open);

  private:
    void connectSettings();

    SettingsStore m_store;
    LanguageModel* m_language;
    SettingsModel* m_settings;
    LayersModel* m_layers;
    StatsModel* m_stats;
    PanelState* m_panels;
    ChoiceList* m_feedChoice;
    ChoiceList* m_yearChoice;
    TimelineModel* m_timeline;
    LicenseModel* m_license;
    GuideModel* m_guides;
    SupportModel* m_support;
};

} // namespace ui
