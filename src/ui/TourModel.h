#pragma once
// The onboarding tour as the overlay binds to it: whether it runs, the step's texts, the card,
// spotlight and caret geometry (window pixels). The overlay reports the card's laid-out height;
// its buttons come back as requests that the tour feature answers.

#include <QObject>
#include <QRectF>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace ui {

struct TourView
{
    bool active = false;
    QString title;
    QString body;
    QString stepCount; // "3/10"
    QString nextText;  // Next, or Finish on the last step
    bool backEnabled = false;
    QRectF card;
    QRectF spot;
    QString caretEdge; // "left", "right", "top", "bottom", or empty: no caret
    double caretOffset = 0;
    friend bool operator==(const TourView&, const TourView&) = default;
};

class TourModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application")
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(QString stepCount READ stepCount NOTIFY changed)
    Q_PROPERTY(QString nextText READ nextText NOTIFY changed)
    Q_PROPERTY(bool backEnabled READ backEnabled NOTIFY changed)
    Q_PROPERTY(QRectF card READ card NOTIFY changed)
    Q_PROPERTY(QRectF spot READ spot NOTIFY changed)
    Q_PROPERTY(QString caretEdge READ caretEdge NOTIFY changed)
    Q_PROPERTY(double caretOffset READ caretOffset NOTIFY changed)
    // The card's height as laid out for its width; the card is placed again when it changes.
    Q_PROPERTY(double cardHeight READ cardHeight WRITE setCardHeight NOTIFY cardHeightChanged)

  public:
    explicit TourModel(QObject* parent = nullptr) : QObject(parent) {}

    bool active() const { return m_view.active; }
    QString title() const { return m_view.title; }
    QString body() const { return m_view.body; }
    QString stepCount() const { return m_view.stepCount; }
    QString nextText() const { return m_view.nextText; }
    bool backEnabled() const { return m_view.backEnabled; }
    QRectF card() const { return m_view.card; }
    QRectF spot() const { return m_view.spot; }
    QString caretEdge() const { return m_view.caretEdge; }
    double caretOffset() const { return m_view.caretOffset; }
    double cardHeight() const { return m_cardHeight; }
    void setCardHeight(double height);
    const TourView& view() const { return m_view; }
    void setView(const TourView& view);

    Q_INVOKABLE void next() { emit nextRequested(); }
    Q_INVOKABLE void back() { emit backRequested(); }
    Q_INVOKABLE void close() { emit closeRequested(); }
    Q_INVOKABLE void restart() { emit restartRequested(); }

  signals:
    void changed();
    void cardHeightChanged();
    void nextRequested();
    void backRequested();
    void closeRequested();
    void restartRequested();

  private:
    TourView m_view;
    double m_cardHeight = 0;
};

} // namespace ui
