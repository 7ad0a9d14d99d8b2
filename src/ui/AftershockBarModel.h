#pragma once
// The aftershock bar as the overlay binds to it: whether it shows, its text and whether a replay is
// there to play again (Replay stays hidden while loading or after a failure). Its two buttons come
// back as replayRequested (aftershockReplay) and exitRequested (aftershockExit).

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace ui {

class AftershockBarModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application")
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool canReplay READ canReplay NOTIFY changed)
  public:
    explicit AftershockBarModel(QObject* parent = nullptr) : QObject(parent) {}

    bool shown() const { return m_shown; }
    QString text() const { return m_text; }
    bool canReplay() const { return m_canReplay; }
    void show(const QString& text, bool canReplay)
    {
        if (m_shown && m_text == text && m_canReplay == canReplay) return;
        m_shown = true;
        m_text = text;
        m_canReplay = canReplay;
        emit changed();
    }
    void hide()
    {
        if (!m_shown) return;
        m_shown = false;
        emit changed();
    }

    Q_INVOKABLE void requestReplay() { emit replayRequested(); }
    Q_INVOKABLE void requestExit() { emit exitRequested(); }

  signals:
    void changed();
    void replayRequested();
    void exitRequested();

  private:
    bool m_shown = false;
    bool m_canReplay = false;
    QString m_text;
};

} // namespace ui
