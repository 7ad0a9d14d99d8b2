/*
 * Serves the guide pages to the shell's guide viewer. Each page is read through a replaceable
 * reader, parsed, and handed to the GuideModel along with cards for the other guides. Opening and
 * closing go through the shell's named modal in its panel state. viewerToggled runs on every modal
 * change and keeps the world's frame pause in step with whether the guide modal is the one shown.
 * The shell must be attached before any method that touches it; wireGuides attaches it, connects
 * the model's and panels' signals, and fills the card list once.
 */
#include "app/guides/Guides.h"

#include "app/World.h"
#include "app/timeline/Timeline.h"
#include "host/EmbeddedFiles.h"
#include "ui/GuideModel.h"
#include "ui/I18n.h"
#include "ui/Shell.h"

#include <QDebug>

namespace app {

namespace {
// The modal name is compared against the panels' current modal, so opening, closing and isOpen
// must all use this same string.
const QString GUIDE_MODAL = QStringLiteral("guideModal");
// The index is left out of the card list and is loaded when the viewer opens with nothing shown.
const QString INDEX_SLUG = QStringLiteral("index");
} // namespace

Guides::Guides(World& world, Timeline& timeline, const ui::I18n& i18n)
    : m_world(world), m_timeline(timeline), m_i18n(i18n), m_read(host::readEmbeddedFile)
{
}

// A slug outside the guide set fails before any read. Otherwise the current language's path is
// tried, then the English one, then the bytes are parsed; with language fr and no French file, the
// English page is returned.
base::Result<ui::GuidePage> Guides::readPage(const QString& slug) const
{
    if (!ui::isGuideSlug(slug)) return base::fail(QStringLiteral("no guide is called \"") + slug + u'"');
    // The interface language's page, else the English one.
    std::optional<QByteArray> bytes = m_read(ui::guidePath(m_i18n.currentLang(), slug));
    if (!bytes) bytes = m_read(ui::guidePath(QStringLiteral("en"), slug));
    if (!bytes)
        return base::fail(QStringLiteral("the page ") + slug + QStringLiteral(" is missing from this build"));
    ui::ParsedGuidePage parsed = ui::parseGuidePage(*bytes);
    if (!parsed) return base::fail(slug + QStringLiteral(": ") + parsed.error());
    // The card carries the slug it was asked for, which load uses to drop the shown page from the
    // other guides' cards.
    parsed->card.slug = slug;
    return parsed;
}

// Gives one card per guide slug, in GUIDE_SLUGS order and without the index; each call reads and
// parses every page again.
QList<ui::GuideCard> Guides::cards() const
{
    QList<ui::GuideCard> out;
    for (const char* slug : ui::GUIDE_SLUGS) {
        const QString name = QLatin1String(slug);
        if (name == INDEX_SLUG) continue;
        // A page that cannot be read is left out of the list rather than shown broken.
        if (const base::Result<ui::GuidePage> page = readPage(name)) out.append(page->card);
    }
    return out;
}

// Expects m_shell to be set. On failure the warning is logged and the model shows the translated
// heading with the read or parse message; on success the page is shown with every other readable
// guide's card.
void Guides::load(const QString& slug)
{
    ui::GuideModel* model = m_shell->guides();
    const base::Result<ui::GuidePage> page = readPage(slug);
    if (!page) {
        qWarning().noquote() << "guides:" << page.error();
        model->showError(slug, m_i18n.t(QStringLiteral("guide_error")), page.error());
        return;
    }
    QList<ui::GuideCard> others = cards();
    others.removeIf([&slug](const ui::GuideCard& card) { return card.slug == slug; });
    model->showPage(slug, *page, others);
}

// An empty slug keeps the last shown page. The modal opens whenever a shell is attached, even
// after a failed load, so the error shows in the viewer.
void Guides::openGuide(const QString& slug)
{
    if (!m_shell) return;
    if (!slug.isEmpty())
        load(slug);
    else if (!m_shell->guides()->showsAnything())
        load(INDEX_SLUG);
    m_shell->panels()->openModal(GUIDE_MODAL);
}

void Guides::closeGuide()
{
    if (isOpen()) m_shell->panels()->closeModal();
}

bool Guides::isOpen() const
{
    return m_shell && m_shell->panels()->modal() == GUIDE_MODAL;
}

void Guides::showMapView(const QString& query)
{
    // Closing runs before the link is applied; an empty query only closes the viewer.
    closeGuide();
    // The bare map: the viewer closes and the view stays.
    if (!query.isEmpty()) m_timeline.applyDeepLink(query, 0);
}

void Guides::viewerToggled()
{
    // The open state is compared with guidePaused, so modal changes that do not open or close this
    // viewer leave the pause as it is.
    const bool open = isOpen();
    if (open == m_world.frame.guidePaused) return;
    m_world.frame.guidePaused = open;
    if (open) {
        // Opened by a control that named no page (the About panel's link).
        if (!m_shell->guides()->showsAnything()) load(INDEX_SLUG);
    } else {
        // The first tick after the pause measures no time.
        m_world.frame.lastFrameTime = 0;
        // The redraw request makes the tick run again so the map resumes after the pause.
        m_world.requestRedraw();
    }
}

// Runs on each language change: the cards are rebuilt, and the shown page, if any, is loaded again
// in the new language.
void Guides::reload()
{
    if (!m_shell) return;
    m_shell->guides()->setCards(cards());
    const QString shown = m_shell->guides()->slug();
    if (!shown.isEmpty()) load(shown);
}

// attach precedes the connections so callbacks find the shell, and the final reload fills the
// cards at once. The lambdas hold guides by reference, so it must outlive the model.
void wireGuides(ui::Shell& shell, Guides& guides)
{
    guides.attach(shell);
    ui::GuideModel* model = shell.guides();
    QObject::connect(model, &ui::GuideModel::openRequested, model,
                     [&guides](const QString& slug) { guides.openGuide(slug); });
    QObject::connect(model, &ui::GuideModel::mapViewRequested, model,
                     [&guides](const QString& query) { guides.showMapView(query); });
    QObject::connect(shell.panels(), &ui::PanelState::modalChanged, model,
                     [&guides] { guides.viewerToggled(); });
    QObject::connect(shell.language(), &ui::LanguageModel::languageApplied, model,
                     [&guides] { guides.reload(); });
    guides.reload();
}

} // namespace app
