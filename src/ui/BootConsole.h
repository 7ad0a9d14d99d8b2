#pragma once
// The start-up console: reports each start-up step as it completes, then settles, fades and goes.
//
// Steps are identified by label because loads complete in any order. The console settles once:
// when no step is pending after the "data" phase has begun, when it is clicked, or 20 s after it
// was created, whatever the loads do. Time comes from an injectable monotonic clock so that the
// settling rules can be driven step by step; advance() applies the clock to the timeline.

#include <QAbstractListModel>
#include <QHash>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

namespace ui {

class BootConsole : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application at start")
    Q_PROPERTY(Stage stage READ stage NOTIFY stageChanged)
    Q_PROPERTY(bool reducedMotion READ reducedMotion CONSTANT)

  public:
    using Clock = std::function<qint64()>;

    enum class Stage { Logging, Done, Fading, Removed };
    Q_ENUM(Stage)

    enum class LineKind { Phase, Step, Note };
    Q_ENUM(LineKind)

    enum Role { TextRole = Qt::UserRole + 1, KindRole, InFlightRole, FailedRole };

    static constexpr int MAX_LINES = 60;
    static constexpr qint64 SAFETY_DISMISS_MS = 20000;
    static constexpr qint64 FADE_DELAY_MS = 900;
    static constexpr qint64 FADE_DELAY_REDUCED_MS = 200;
    static constexpr qint64 REMOVE_DELAY_MS = 1600;
    static constexpr qint64 REMOVE_DELAY_REDUCED_MS = 500;

    BootConsole(Clock clock, bool reducedMotion, QObject* parent = nullptr);

    void phase(const QString& name);
    void step(const QString& label);
    void ok(const QString& label, const QString& detail = {});
    void fail(const QString& label);
    void note(const QString& text);

    // A click on the console.
    Q_INVOKABLE void dismiss();

    // Applies the clock: the safety dismissal, then the fade and the removal after settling.
    void advance();

    Stage stage() const { return m_stage; }
    bool done() const { return m_stage != Stage::Logging; }
    bool reducedMotion() const { return m_reduced; }
    int pending() const { return m_pending; }
    std::optional<qint64> settledAt() const { return m_settledAt; }
    // The moment advance() next has something to do, if any (for a timer to wake it).
    std::optional<qint64> nextDeadline() const;

    // "[+1.50s]": seconds since the console was created.
    QString stamp() const;
    QStringList lineTexts() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

  signals:
    void stageChanged();
    void settled();

  private:
    struct Line
    {
        LineKind kind;
        QString text;
        bool inFlight = false;
        bool failed = false;
        quint64 id = 0;
    };

    void append(Line line);
    void finish(const QString& label, const QString& suffix, bool failed);
    void settle();
    void setStage(Stage stage);
    int rowOf(quint64 id) const;

    Clock m_clock;
    qint64 m_startMs = 0;
    bool m_reduced = false;
    Stage m_stage = Stage::Logging;
    bool m_dataSeen = false;
    int m_pending = 0;
    std::optional<qint64> m_settledAt;
    QList<Line> m_lines;
    struct InFlight
    {
        quint64 lineId = 0;
        int phase = 0; // a result counts against the pending steps of its own phase only
    };
    QHash<QString, QList<InFlight>> m_inFlight; // by label, oldest first
    int m_phase = 0;
    quint64 m_nextId = 1;
};

} // namespace ui
