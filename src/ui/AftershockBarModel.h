#pragma once
// The aftershock bar as the overlay binds to it: whether it shows and its text. Its two buttons
// come back as replayRequested (aftershockReplay) and exitRequested (aftershockExit).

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
  public:
    explicit AftershockBarModel(QObject* parent = nullptr) : QObject(parent) {}

    bool shown() const { return m_shown; }
    QString text() const { return m_text; }
    void show(const QString& text)
    {
        if (m_shown && m_text == text) return;
        m_shown = true;
        m_text = text;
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
    QString m_text;
};

} // namespace ui
