/*
 * Runs an onboarding overlay stepping through ui::TOUR_STEPS: an active flag, a step index and a
 * TourModel view that render rebuilds from the window size, the step's target item and translated
 * texts. start resets to the first step, next and back move the index and re-render, and next on
 * the last step ends it; end hides the view and writes the seen key to the shell's store. attach
 * hooks the window's key presses through eventFilter and re-renders on resizes, while
 * maybeAutoStart arms a single-shot timer that starts the tour unless it is already running.
 * wireTour connects the card's buttons, its height and language changes.
 */
#include "app/tour/Tour.h"

#include "app/World.h"
#include "app/view/ViewControl.h"
#include "interact/ViewLayout.h"
#include "ui/I18n.h"
#include "ui/Shell.h"
#include "ui/TourPlacement.h"

#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace app {

namespace {

// Depth-first: the root is tested before its children, and the first match in child order wins.
// `root` must not be null.
QQuickItem* findNamedItem(QQuickItem* root, QStringView objectName)
{
    if (root->objectName() == objectName) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findNamedItem(child, objectName)) return found;
    return nullptr;
}

QString caretEdgeName(std::optional<ui::TourSide> edge)
{
    // No edge, or the centre, gives an empty name: the card then has no caret.
    if (!edge) return {};
    switch (*edge) {
    case ui::TourSide::Left:
        return QStringLiteral("left");
    case ui::TourSide::Right:
        return QStringLiteral("right");
    case ui::TourSide::Top:
        return QStringLiteral("top");
    case ui::TourSide::Bottom:
        return QStringLiteral("bottom");
    case ui::TourSide::Centre:
        break;
    }
    return {};
}

} // namespace

Tour::Tour(World& world, const ui::I18n& i18n, QObject* parent)
    : QObject(parent), m_world(world), m_i18n(i18n)
{
    m_autoStart.setSingleShot(true);
    m_autoStart.setInterval(ui::TOUR_AUTO_START_MS);
    connect(&m_autoStart, &QTimer::timeout, this, [this] {
        // The timer does nothing if the tour was already started by hand.
        if (!m_active) start();
    });
}

void Tour::attach(ui::Shell& shell)
{
    m_shell = &shell;
    // Without a window the tour gets no keys and no resize re-renders.
    if (QQuickWindow* window = m_world.window) {
        // Installed after the view's own filter, so it sees the keys first.
        window->installEventFilter(this);
        connect(window, &QWindow::widthChanged, this, &Tour::render);
        connect(window, &QWindow::heightChanged, this, &Tour::render);
    }
}

void Tour::maybeAutoStart()
{
    // An unreadable store reads as empty: the tour counts as not yet seen.
    if (m_shell && m_shell->store().read(ui::KEY_ONBOARDING_SEEN)) return;
    m_autoStart.start();
}

void Tour::start()
{
    m_autoStart.stop();
    if (m_shell) {
        ui::PanelState* panels = m_shell->panels();
        panels->closeNarrowPanels();
        // Only the help modal is closed; another open modal stays.
        if (panels->modal() == u"helpModal") panels->closeModal();
    }
    m_index = 0;
    // activeChanged fires only on a change; restarting a running tour just re-renders from the
    // first step.
    const bool wasActive = m_active;
    m_active = true;
    render();
    if (!wasActive) emit activeChanged(true);
}

void Tour::end()
{
    if (!m_active) return;
    m_active = false;
    // Starts from the current view so everything but the active flag is kept.
    ui::TourView hidden = m_model.view();
    hidden.active = false;
    m_model.setView(hidden);
    // A store that refuses the write only means the tour may start again next time.
    if (m_shell) m_shell->store().write(ui::KEY_ONBOARDING_SEEN, QStringLiteral("1"));
    emit activeChanged(false);
}

void Tour::next()
{
    if (!m_active) return;
    // On the last step, next ends the tour instead of moving on.
    if (m_index >= int(ui::TOUR_STEPS.size()) - 1) {
        end();
        return;
    }
    ++m_index;
    render();
}

void Tour::back()
{
    // At the first step, back does nothing.
    if (!m_active || m_index == 0) return;
    --m_index;
    render();
}

std::optional<QRectF> Tour::targetRect(QStringView objectName) const
{
    QQuickWindow* window = m_world.window;
    // No name or no window means no target, which the spotlight and card placement receive as
    // nullopt.
    if (objectName.isEmpty() || !window) return std::nullopt;
    QQuickItem* item = findNamedItem(window->contentItem(), objectName);
    // isVisible() is the effective visibility: a hidden parent hides the target too.
    if (!item || !item->isVisible() || item->width() <= 0 || item->height() <= 0) return std::nullopt;
    // Mapped to scene coordinates, the same space as the window size used for placement.
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

void Tour::render()
{
    if (!m_active) return;
    QQuickWindow* window = m_world.window;
    // Without a window a 1×1 size stands in, so placement still gets a non-empty size.
    const QSizeF size = window ? QSizeF(window->size()) : QSizeF(1, 1);
    const bool narrow = interact::isNarrowWindow(size.width());
    // start, next and back keep m_index within 0 to TOUR_STEPS.size() − 1.
    const ui::TourStep& step = ui::TOUR_STEPS[std::size_t(m_index)];
    const std::optional<QRectF> target = targetRect(ui::tourStepTarget(step, narrow));

    ui::TourView view;
    view.active = true;
    const QVariantList texts = m_i18n.tour();
    // A step with no translated entry keeps an empty title and body.
    if (m_index < texts.size()) {
        const QVariantMap entry = texts[m_index].toMap();
        view.title = entry.value(QStringLiteral("title")).toString();
        view.body = entry.value(QStringLiteral("body")).toString();
    }
    const int count = int(ui::TOUR_STEPS.size());
    // With index 2 and ten steps this reads "3/10".
    view.stepCount = QString::number(m_index + 1) + u'/' + QString::number(count);
    view.backEnabled = m_index > 0;
    view.nextText =
        m_i18n.t(m_index == count - 1 ? QStringLiteral("tour_finish") : QStringLiteral("tour_next"));
    view.spot = ui::tourSpotlight(size, target);

    // Example: in a 300-wide window the card is at most 268 wide; its height is what the model
    // last reported.
    const QSizeF card(std::min(ui::TOUR_CARD_WIDTH, size.width() - 32), m_model.cardHeight());
    const ui::TourCardPlacement placed =
        ui::positionTourTooltip(size, target, narrow ? step.narrowSide : step.side, card, narrow);
    view.card = placed.card;
    view.caretEdge = caretEdgeName(placed.caretEdge);
    view.caretOffset = placed.caretOffset;
    m_model.setView(view);
}

bool Tour::eventFilter(QObject* watched, QEvent* event)
{
    if (m_active && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Shortcuts with Ctrl, Alt or Meta pass through untouched.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return QObject::eventFilter(watched, event);
        switch (key->key()) {
        case Qt::Key_Escape:
            end();
            // Handled keys return true, so the view's own filter never sees them.
            return true;
        case Qt::Key_Right:
            next();
            return true;
        case Qt::Key_Left:
            back();
            return true;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void wireTour(ui::Shell& shell, Tour& tour, ViewControl& view)
{
    tour.attach(shell);
    ui::TourModel& model = tour.model();
    QObject::connect(&model, &ui::TourModel::nextRequested, &tour, &Tour::next);
    QObject::connect(&model, &ui::TourModel::backRequested, &tour, &Tour::back);
    QObject::connect(&model, &ui::TourModel::closeRequested, &tour, &Tour::end);
    QObject::connect(&model, &ui::TourModel::restartRequested, &tour, &Tour::start);
    // The card's placement depends on its height, so a height change re-renders.
    QObject::connect(&model, &ui::TourModel::cardHeightChanged, &tour, &Tour::render);
    // A language change re-renders so the texts are re-read.
    QObject::connect(shell.language(), &ui::LanguageModel::languageApplied, &tour, &Tour::render);
    // The view is told whenever the tour starts or ends.
    QObject::connect(&tour, &Tour::activeChanged, &view, [&view](bool on) { view.setTourActive(on); });
}

} // namespace app
