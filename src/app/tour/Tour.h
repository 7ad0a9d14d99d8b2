#pragma once
// The onboarding tour: ten steps that point at the window's real controls with a spotlight and a
// card. It starts by itself 1.2 s after start-up on the first run (never after a start link), can
// be restarted from the help text, and ends with Skip, its close button, Escape or Finish, which
// marks it as seen. While it runs, a layer swallows clicks on the window, the arrow keys step
// through it and the globe's keyboard shortcuts are off.

#include "ui/TourModel.h"

#include <QObject>
#include <QRectF>
#include <QTimer>
#include <optional>

class QQuickItem;

namespace ui {
class I18n;
class Shell;
class SettingsStore;
} // namespace ui

namespace app {

struct World;
class ViewControl;

class Tour : public QObject
{
    Q_OBJECT
  public:
    Tour(World& world, const ui::I18n& i18n, QObject* parent = nullptr);

    // Set by the wire function: the shell (its store remembers the tour was seen, its panels
    // close when it starts) and the window's keys and size.
    void attach(ui::Shell& shell);

    // Called last in start-up when no start link asked for anything.
    void maybeAutoStart();
    void start();
    void end();
    void next();
    void back();
    // Finds the step's target, then writes texts, spotlight and card for the current window.
    void render();

    bool active() const { return m_active; }
    int index() const { return m_index; }
    ui::TourModel& model() { return m_model; }

  signals:
    void activeChanged(bool active);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::optional<QRectF> targetRect(QStringView objectName) const;

    World& m_world;
    const ui::I18n& m_i18n;
    ui::Shell* m_shell = nullptr;
    ui::TourModel m_model;
    QTimer m_autoStart;
    bool m_active = false;
    int m_index = 0;
};

// The card's buttons, the help text's restart button, the keys, window resizes and the language.
void wireTour(ui::Shell& shell, Tour& tour, ViewControl& view);

} // namespace app
