/*
 * Holds what the guide panels read. showPage and showError each replace the whole page state and
 * emit one pageChanged. setCards converts the cards into variant maps and notifies only when the
 * result differs.
 */
#include "ui/GuideModel.h"

namespace ui {

void GuideModel::showPage(const QString& slug, const GuidePage& page, const QList<GuideCard>& otherCards)
{
    m_slug = slug;
    m_title = page.title;
    m_blocks = guideBlocksForView(page, otherCards);
    // An empty error is what marks a successfully shown page.
    m_error.clear();
    m_errorDetail.clear();
    emit pageChanged();
}

void GuideModel::showError(const QString& slug, const QString& message, const QString& detail)
{
    m_slug = slug;
    m_title.clear();
    // The error view carries no title or blocks, only the slug it failed for.
    m_blocks.clear();
    m_error = message;
    m_errorDetail = detail;
    emit pageChanged();
}

void GuideModel::setCards(const QList<GuideCard>& cards)
{
    QVariantList out;
    for (const GuideCard& card : cards)
        out.append(QVariantMap{{QStringLiteral("slug"), card.slug},
                               {QStringLiteral("title"), card.title},
                               {QStringLiteral("summary"), card.summary}});
    // An identical card list emits nothing, which avoids rebinding the list.
    if (out == m_cards) return;
    m_cards = out;
    emit cardsChanged();
}

} // namespace ui
