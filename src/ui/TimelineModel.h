#pragma once
// The timeline bar and the player as the window shows them: the twelve month columns of the
// year in view with their week boxes, the selection marks (active, loading), the whole-year
// button's mark and the player's direction and speed. The buttons raise signals; the timeline
// feature decides what they do and writes the marks back.

#include "timeline/Periods.h"
#include "ui/I18n.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <vector>

namespace ui {

class TimelineModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application")
    Q_PROPERTY(int year READ year NOTIFY structureChanged)
    // Twelve maps: label, title, weeks (a list of maps with title).
    Q_PROPERTY(QVariantList months READ months NOTIFY structureChanged)
    // Per month, a list of marks per week box: 0 none, 1 active, 2 active and loading.
    Q_PROPERTY(QVariantList weekMarks READ weekMarks NOTIFY marksChanged)
    Q_PROPERTY(QVariantList monthMarks READ monthMarks NOTIFY marksChanged)
    Q_PROPERTY(bool yearActive READ yearActive NOTIFY marksChanged)
    Q_PROPERTY(int playDirection READ playDirection NOTIFY playerChanged)
    Q_PROPERTY(int playSpeed READ playSpeed NOTIFY playerChanged)

  public:
    enum Mark { None = 0, Active = 1, Loading = 2 };

    explicit TimelineModel(const I18n* i18n, QObject* parent = nullptr);

    // Month columns for `year`; clears every mark.
    void buildTimeline(int year);
    int year() const { return m_year; }
    const std::vector<timeline::WeekBox>& weekBoxes(int month0) const;
    // The text label of a week box ("8-14 March 2024").
    QString weekPeriodLabel(int month0, int week) const;

    void clearSelection();
    void setWeekMark(int month0, int week, Mark mark);
    void setMonthActive(int month0, bool active);
    void setYearActive(bool active);
    // Loading marks go; active marks stay.
    void clearLoading();
    Mark weekMark(int month0, int week) const;
    bool monthActive(int month0) const;

    void setPlayState(int direction, int speed);
    int playDirection() const { return m_playDirection; }
    int playSpeed() const { return m_playSpeed; }

    QVariantList months() const { return m_months; }
    QVariantList weekMarks() const;
    QVariantList monthMarks() const;
    bool yearActive() const { return m_yearActive; }

    // The buttons of the bar and the player.
    Q_INVOKABLE void chooseWeek(int month0, int week) { emit weekChosen(month0, week); }
    Q_INVOKABLE void chooseMonth(int month0) { emit monthChosen(month0); }
    Q_INVOKABLE void chooseWholeYear() { emit wholeYearChosen(); }
    Q_INVOKABLE void playReverse() { emit playRequested(-1); }
    Q_INVOKABLE void playForward() { emit playRequested(1); }
    Q_INVOKABLE void pause() { emit pauseRequested(); }
    Q_INVOKABLE void playLatest() { emit latestRequested(); }
    Q_INVOKABLE void chooseSpeed(int speed) { emit speedRequested(speed); }

  signals:
    void structureChanged();
    void marksChanged();
    void playerChanged();
    void weekChosen(int month0, int week);
    void monthChosen(int month0);
    void wholeYearChosen();
    void playRequested(int direction);
    void pauseRequested();
    void latestRequested();
    void speedRequested(int speed);

  private:
    void relabel();

    const I18n* m_i18n;
    int m_year = 0;
    std::array<std::vector<timeline::WeekBox>, 12> m_boxes;
    std::array<std::vector<Mark>, 12> m_marks;
    std::array<bool, 12> m_monthActive{};
    bool m_yearActive = false;
    QVariantList m_months;
    int m_playDirection = 0;
    int m_playSpeed = 1;
};

} // namespace ui
