/*
 * Keeps the console's lines in a list model capped at MAX_LINES and tracks each step by label
 * until ok() or fail() appends its result to that step's line. Phases count pending steps, and
 * finish() lowers the count only for steps of the current phase; settling follows once the data
 * phase has begun and the count reaches zero. advance() must be called as time passes, at
 * nextDeadline(), to carry Done through Fading to Removed.
 */
#include "ui/BootConsole.h"

#include <algorithm>

namespace ui {

BootConsole::BootConsole(Clock clock, bool reducedMotion, QObject* parent)
    : QAbstractListModel(parent), m_clock(std::move(clock)), m_reduced(reducedMotion)
{
    m_startMs = m_clock();
}

QString BootConsole::stamp() const
{
    const double seconds = double(m_clock() - m_startMs) / 1000.0;
    return QStringLiteral("[+%1s]").arg(seconds, 0, 'f', 2);
}

void BootConsole::phase(const QString& name)
{
    if (done()) return;
    // Steps still open from earlier phases stop counting here; their phase tag keeps their results
    // from lowering the new phase's count.
    m_pending = 0;
    ++m_phase;
    if (name == QLatin1String("data")) m_dataSeen = true;
    append({LineKind::Phase, QStringLiteral("— %1 —").arg(name)});
}

void BootConsole::step(const QString& label)
{
    if (done()) return;
    ++m_pending;
    // Read before append(), which assigns m_nextId to the line and then increments it, so this is
    // the id of the step's own line.
    const quint64 id = m_nextId;
    append({LineKind::Step, stamp() + QLatin1Char(' ') + label, true});
    m_inFlight[label].append({id, m_phase});
}

void BootConsole::ok(const QString& label, const QString& detail)
{
    QString suffix = QStringLiteral("  ··· ok");
    if (!detail.isEmpty()) suffix += QStringLiteral(" · ") + detail;
    finish(label, suffix, false);
}

void BootConsole::fail(const QString& label)
{
    finish(label, QStringLiteral("  ··· fail"), true);
}

void BootConsole::note(const QString& text)
{
    if (done()) return;
    append({LineKind::Note, stamp() + QLatin1Char(' ') + text});
}

void BootConsole::finish(const QString& label, const QString& suffix, bool failed)
{
    if (done()) return;
    // The same label may be pending more than once (a second load begun before the first ended):
    // each result completes the oldest of them.
    const auto it = m_inFlight.find(label);
    if (it == m_inFlight.end() || it->isEmpty()) return;
    const InFlight step = it->takeFirst();
    if (it->isEmpty()) m_inFlight.erase(it);
    // The row is -1 when the step's line has been trimmed past MAX_LINES; its text is lost but the
    // pending count still falls.
    const int row = rowOf(step.lineId);
    const bool samePhase = step.phase == m_phase;
    if (row >= 0) {
        Line& line = m_lines[row];
        line.text += suffix;
        line.inFlight = false;
        line.failed = failed;
        const QModelIndex index = createIndex(row, 0);
        emit dataChanged(index, index, {TextRole, InFlightRole, FailedRole});
    }
    // A step left over from an earlier phase neither holds the console open nor closes it.
    if (!samePhase) return;
    // Clamped so a stray result cannot drive the count below zero.
    m_pending = std::max(0, m_pending - 1);
    if (m_dataSeen && m_pending == 0) settle();
}

void BootConsole::append(Line line)
{
    line.id = m_nextId++;
    // At 60 lines, adding a 61st first removes row 0 as its own remove notification, then inserts
    // at the end.
    if (m_lines.size() >= MAX_LINES) {
        beginRemoveRows({}, 0, 0);
        m_lines.removeFirst();
        endRemoveRows();
    }
    const int row = int(m_lines.size());
    beginInsertRows({}, row, row);
    m_lines.append(std::move(line));
    endInsertRows();
}

int BootConsole::rowOf(quint64 id) const
{
    // Searches from the newest line back; ids rise with each append, so at most one line matches.
    for (int i = int(m_lines.size()) - 1; i >= 0; --i)
        if (m_lines[i].id == id) return i;
    return -1;
}

void BootConsole::dismiss()
{
    settle();
}

void BootConsole::settle()
{
    if (done()) return;
    m_settledAt = m_clock();
    setStage(Stage::Done);
    emit settled();
}

void BootConsole::advance()
{
    const qint64 now = m_clock();
    // The safety settle sets m_settledAt to now, so the fade check below sees 0 ms elapsed and
    // waits for a later call.
    if (m_stage == Stage::Logging && now - m_startMs >= SAFETY_DISMISS_MS) settle();
    if (!m_settledAt) return;
    const qint64 since = now - *m_settledAt;
    // Settled at 5000 ms without reduced motion: a call at 5900 fades, one at 6600 removes; a
    // single late call at 7000 makes both steps, as the checks run in order.
    if (m_stage == Stage::Done && since >= (m_reduced ? FADE_DELAY_REDUCED_MS : FADE_DELAY_MS))
        setStage(Stage::Fading);
    if (m_stage == Stage::Fading && since >= (m_reduced ? REMOVE_DELAY_REDUCED_MS : REMOVE_DELAY_MS))
        setStage(Stage::Removed);
}

std::optional<qint64> BootConsole::nextDeadline() const
{
    switch (m_stage) {
    case Stage::Logging:
        return m_startMs + SAFETY_DISMISS_MS;
    case Stage::Done:
        // m_settledAt is set in Done and Fading, since settle() records it before leaving Logging.
        return *m_settledAt + (m_reduced ? FADE_DELAY_REDUCED_MS : FADE_DELAY_MS);
    case Stage::Fading:
        return *m_settledAt + (m_reduced ? REMOVE_DELAY_REDUCED_MS : REMOVE_DELAY_MS);
    case Stage::Removed:
        return std::nullopt;
    }
    return std::nullopt;
}

void BootConsole::setStage(Stage stage)
{
    // Repeated stages emit nothing, so advance() can be called freely.
    if (m_stage == stage) return;
    m_stage = stage;
    emit stageChanged();
}

QStringList BootConsole::lineTexts() const
{
    QStringList texts;
    texts.reserve(m_lines.size());
    for (const Line& line : m_lines)
        texts.append(line.text);
    return texts;
}

int BootConsole::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant BootConsole::data(const QModelIndex& index, int role) const
{
    // Rows past the end, which a view may ask for during a removal, read as empty.
    if (!index.isValid() || index.row() >= m_lines.size()) return {};
    const Line& line = m_lines[index.row()];
    switch (role) {
    case TextRole:
        return line.text;
    case KindRole:
        return QVariant::fromValue(line.kind);
    case InFlightRole:
        return line.inFlight;
    case FailedRole:
        return line.failed;
    default:
        return {};
    }
}

QHash<int, QByteArray> BootConsole::roleNames() const
{
    return {{TextRole, "line"}, {KindRole, "kind"}, {InFlightRole, "inFlight"}, {FailedRole, "failed"}};
}

} // namespace ui
