/*
 * Holds the year in view as twelve month lists of week boxes, with a parallel list of marks sized
 * to each month's boxes, plus per-month and whole-year flags and the player state. buildTimeline
 * must run first, because relabel does nothing while the year is 0. Label changes emit
 * structureChanged. Mark changes emit marksChanged. QML reads marks as nested variant lists built
 * fresh on each read. Mark setters ignore out-of-range indices and values that are already set.
 */
#include "ui/TimelineModel.h"

namespace ui {

TimelineModel::TimelineModel(const I18n* i18n, QObject* parent) : QObject(parent), m_i18n(i18n)
{
    // A language change rebuilds only the labels; the marks are untouched.
    connect(m_i18n, &I18n::languageChanged, this, &TimelineModel::relabel);
}

void TimelineModel::buildTimeline(int year)
{
    // The year is stored before relabel because relabel returns early while the year is 0.
    m_year = year;
    for (int m = 0; m < 12; ++m) {
        m_boxes[std::size_t(m)] = timeline::weekBoxesOfMonth(year, m);
        // Each marks vector gets one entry per box, so week index w means the same box in both
        // arrays.
        m_marks[std::size_t(m)].assign(m_boxes[std::size_t(m)].size(), None);
    }
    m_monthActive.fill(false);
    m_yearActive = false;
    // relabel emits structureChanged, so the new months arrive before marksChanged fires.
    relabel();
    emit marksChanged();
}

void TimelineModel::relabel()
{
    // Before any buildTimeline there are no boxes to label and months stays empty.
    if (m_year == 0) return;
    m_months.clear();
    for (int m = 0; m < 12; ++m) {
        QVariantList weeks;
        for (std::size_t w = 0; w < m_boxes[std::size_t(m)].size(); ++w)
            weeks.append(QVariantMap{{QStringLiteral("title"), weekPeriodLabel(m, int(w))}});
        m_months.append(QVariantMap{{QStringLiteral("label"), m_i18n->monthShortLabel(m)},
                                    {QStringLiteral("title"), m_i18n->formatMonthSelectTitle(m_year, m)},
                                    {QStringLiteral("weeks"), weeks}});
    }
    emit structureChanged();
}

const std::vector<timeline::WeekBox>& TimelineModel::weekBoxes(int month0) const
{
    // Out-of-range months get a reference to this static empty vector, which stays valid and can
    // be iterated without checks.
    static const std::vector<timeline::WeekBox> none;
    return month0 >= 0 && month0 < 12 ? m_boxes[std::size_t(month0)] : none;
}

QString TimelineModel::weekPeriodLabel(int month0, int week) const
{
    const auto& boxes = weekBoxes(month0);
    // An out-of-range week gives an empty label.
    if (week < 0 || std::size_t(week) >= boxes.size()) return {};
    const timeline::WeekBox& box = boxes[std::size_t(week)];
    return m_i18n->formatWeekRangeLabel(m_year, month0, box.firstDay, box.lastDay);
}

void TimelineModel::clearSelection()
{
    // Resets marks in place; each month keeps its box count.
    for (auto& marks : m_marks)
        std::fill(marks.begin(), marks.end(), None);
    m_monthActive.fill(false);
    m_yearActive = false;
    emit marksChanged();
}

void TimelineModel::setWeekMark(int month0, int week, Mark mark)
{
    if (month0 < 0 || month0 >= 12) return;
    auto& marks = m_marks[std::size_t(month0)];
    // An out-of-range week, or the same mark again, emits nothing.
    if (week < 0 || std::size_t(week) >= marks.size() || marks[std::size_t(week)] == mark) return;
    marks[std::size_t(week)] = mark;
    emit marksChanged();
}

void TimelineModel::setMonthActive(int month0, bool active)
{
    if (month0 < 0 || month0 >= 12 || m_monthActive[std::size_t(month0)] == active) return;
    m_monthActive[std::size_t(month0)] = active;
    emit marksChanged();
}

void TimelineModel::setYearActive(bool active)
{
    if (m_yearActive == active) return;
    m_yearActive = active;
    emit marksChanged();
}

void TimelineModel::clearLoading()
{
    bool changed = false;
    for (auto& marks : m_marks)
        for (Mark& mark : marks)
            if (mark == Loading) {
                // Loading means active and loading, so dropping the loading part leaves Active.
                mark = Active;
                changed = true;
            }
    // Emits only if at least one mark was Loading.
    if (changed) emit marksChanged();
}

TimelineModel::Mark TimelineModel::weekMark(int month0, int week) const
{
    if (month0 < 0 || month0 >= 12) return None;
    const auto& marks = m_marks[std::size_t(month0)];
    // Out-of-range indices read as None.
    return week >= 0 && std::size_t(week) < marks.size() ? marks[std::size_t(week)] : None;
}

bool TimelineModel::monthActive(int month0) const
{
    return month0 >= 0 && month0 < 12 && m_monthActive[std::size_t(month0)];
}

void TimelineModel::setPlayState(int direction, int speed)
{
    // Direction and speed are compared together, and one signal covers both.
    if (direction == m_playDirection && speed == m_playSpeed) return;
    m_playDirection = direction;
    m_playSpeed = speed;
    emit playerChanged();
}

QVariantList TimelineModel::weekMarks() const
{
    // The outer list always has twelve entries; a month with 5 boxes contributes a list of 5 ints.
    QVariantList months;
    for (const auto& marks : m_marks) {
        QVariantList list;
        for (Mark mark : marks)
            list.append(int(mark));
        // Wrapping in QVariant appends the month as one nested element instead of concatenating
        // its items onto months.
        months.append(QVariant(list));
    }
    return months;
}

QVariantList TimelineModel::monthMarks() const
{
    QVariantList list;
    for (bool active : m_monthActive)
        list.append(active);
    return list;
}

} // namespace ui
