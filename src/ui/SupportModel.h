#pragma once
// The support panel as it binds: the donation address, the share buttons and the confirmation
// line under them. Presses come back as requests that the support feature answers.

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace ui {

class SupportModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the shell")
    Q_PROPERTY(QString donationAddress READ donationAddress CONSTANT)
    // [{key, label, colour}] in the order of the buttons.
    Q_PROPERTY(QVariantList channels READ channels CONSTANT)
    // The text key of the confirmation line (share_copied or share_text_copied), and whether it shows.
    Q_PROPERTY(QString noticeKey READ noticeKey NOTIFY noticeChanged)
    Q_PROPERTY(bool noticeShown READ noticeShown NOTIFY noticeChanged)

  public:
    explicit SupportModel(QObject* parent = nullptr);

    QString donationAddress() const;
    QVariantList channels() const { return m_channels; }
    QString noticeKey() const { return m_noticeKey; }
    bool noticeShown() const { return m_noticeShown; }
    void setNotice(const QString& key, bool shown);

    Q_INVOKABLE void share(const QString& channel) { emit shareRequested(channel); }
    Q_INVOKABLE void openDonation() { emit donationRequested(); }

  signals:
    void noticeChanged();
    void shareRequested(const QString& channel);
    void donationRequested();

  private:
    QVariantList m_channels;
    QString m_noticeKey = QStringLiteral("share_copied");
    bool m_noticeShown = false;
};

} // namespace ui
