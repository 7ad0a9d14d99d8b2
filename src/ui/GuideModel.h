#pragma once
// The guide viewer and the guide list as the panels bind to them: the page on show (its title and
// blocks, or the reason it cannot be shown) and the cards of the guides. A press on a guide card
// or a map view comes back as a request that the guides feature answers.

#include "ui/GuidePage.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace ui {

class GuideModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the shell")
    Q_PROPERTY(QString slug READ slug NOTIFY pageChanged)
    Q_PROPERTY(QString title READ title NOTIFY pageChanged)
    Q_PROPERTY(QVariantList blocks READ blocks NOTIFY pageChanged)
    // Empty while a page shows; otherwise the message shown in its place.
    Q_PROPERTY(QString error READ error NOTIFY pageChanged)
    Q_PROPERTY(QString errorDetail READ errorDetail NOTIFY pageChanged)
    // [{slug, title, summary}] of the four guides, in the interface language.
    Q_PROPERTY(QVariantList cards READ cards NOTIFY cardsChanged)

  public:
    explicit GuideModel(QObject* parent = nullptr) : QObject(parent) {}

    QString slug() const { return m_slug; }
    QString title() const { return m_title; }
    QVariantList blocks() const { return m_blocks; }
    QString error() const { return m_error; }
    QString errorDetail() const { return m_errorDetail; }
    QVariantList cards() const { return m_cards; }
    bool showsAnything() const { return !m_slug.isEmpty(); }

    void showPage(const QString& slug, const GuidePage& page, const QList<GuideCard>& otherCards);
    void showError(const QString& slug, const QString& message, const QString& detail);
    void setCards(const QList<GuideCard>& cards);

    // A guide link or card: "" opens the index unless a page already shows.
    Q_INVOKABLE void openGuide(const QString& slug) { emit openRequested(slug); }
    // A map view of a page: its link query ("" for the bare map).
    Q_INVOKABLE void showMapView(const QString& query) { emit mapViewRequested(query); }

  signals:
    void pageChanged();
    void cardsChanged();
    void openRequested(const QString& slug);
    void mapViewRequested(const QString& query);

  private:
    QString m_slug;
    QString m_title;
    QVariantList m_blocks;
    QString m_error;
    QString m_errorDetail;
    QVariantList m_cards;
};

} // namespace ui
