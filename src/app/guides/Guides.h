#pragma once
// The guides: five short pages on earthquake depth, deep quakes, subduction and the Ring of Fire,
// shipped in every interface language and read in a viewer inside the window. A map view on a
// page closes the viewer and opens that view at once; the map is paused while the viewer is open
// and the viewer keeps its last page between openings.

#include "ui/GuidePage.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace ui {
class I18n;
class Shell;
} // namespace ui

namespace app {

struct World;
class Timeline;

class Guides
{
  public:
    // Reads a served path; the embedded files unless replaced (tests read fixture pages).
    using PageReader = std::function<std::optional<QByteArray>(const QString& path)>;

    Guides(World& world, Timeline& timeline, const ui::I18n& i18n);

    void attach(ui::Shell& shell) { m_shell = &shell; }
    void setPageReader(PageReader reader) { m_read = std::move(reader); }

    // With a slug, that page; without, the index unless a page already shows. Opens the viewer.
    void openGuide(const QString& slug = {});
    // Only when open.
    void closeGuide();
    bool isOpen() const;
    // A map view of a page: close the viewer, then apply the link query with no delay.
    void showMapView(const QString& query);
    // The viewer opened or closed (from any control): pause or resume the map.
    void viewerToggled();
    // The page and the guide list in the current language.
    void reload();

  private:
    void load(const QString& slug);
    base::Result<ui::GuidePage> readPage(const QString& slug) const;
    QList<ui::GuideCard> cards() const;

    World& m_world;
    Timeline& m_timeline;
    const ui::I18n& m_i18n;
    ui::Shell* m_shell = nullptr;
    PageReader m_read;
};

// The guide list, the viewer's links and open state, and the language.
void wireGuides(ui::Shell& shell, Guides& guides);

} // namespace app
