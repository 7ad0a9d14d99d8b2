/*
 * Drives the search dropdown. Every entry point sets m_open, m_query and m_highlighted and then
 * calls render, which ranks the query, resets the model and pulls the highlight back into range. A
 * blur starts a 150 ms single-shot timer whose timeout calls close; openSearch, fieldFocused, edit
 * and close all stop it. Choosing a row closes the list and then hands the row's entry to the
 * chooser.
 */
#include "ui/PlaceSearchModel.h"

namespace ui {

namespace {
constexpr int BLUR_CLOSE_MS = 150;
}

PlaceSearchModel::PlaceSearchModel(QObject* parent) : QAbstractListModel(parent)
{
    m_blurClose.setSingleShot(true);
    m_blurClose.setInterval(BLUR_CLOSE_MS);
    connect(&m_blurClose, &QTimer::timeout, this, &PlaceSearchModel::close);
}

int PlaceSearchModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_hits.size());
}

QVariant PlaceSearchModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || std::size_t(index.row()) >= m_hits.size()) return {};
    const PlaceHit& hit = m_hits[std::size_t(index.row())];
    switch (role) {
    case NameRole:
        return hit.name;
    case SubRole:
        return hit.sub;
    case HighlightedRole:
        return index.row() == m_highlighted;
    default:
        return {};
    }
}

QHash<int, QByteArray> PlaceSearchModel::roleNames() const
{
    return {{NameRole, "name"}, {SubRole, "sub"}, {HighlightedRole, "highlighted"}};
}

void PlaceSearchModel::render()
{
    std::vector<PlaceHit> hits;
    bool noResults = false;
    // Nothing is ranked when the list is closed, the query is blank or there is no ranker. A
    // ranker that returns no value leaves the list empty with noResults false, so noResults is set
    // only when ranking ran and found nothing.
    if (m_open && !m_query.trimmed().isEmpty() && m_ranker) {
        if (std::optional<std::vector<PlaceHit>> ranked = m_ranker(m_query)) {
            hits = std::move(*ranked);
            noResults = hits.empty();
        }
    }
    beginResetModel();
    m_hits = std::move(hits);
    endResetModel();
    m_noResults = noResults;
    // For example, with the highlight on row 4 and 3 hits it moves to row 2; with no hits it
    // becomes -1.
    if (m_highlighted >= int(m_hits.size())) m_highlighted = int(m_hits.size()) - 1;
    emit rowsChanged();
    emit highlightedChanged();
}

void PlaceSearchModel::setHighlighted(int row)
{
    if (row == m_highlighted) return;
    const int before = m_highlighted;
    m_highlighted = row;
    // Both the old and the new row repaint their highlighted role; rows out of range are skipped.
    if (before >= 0 && before < int(m_hits.size())) emit dataChanged(index(before), index(before));
    if (row >= 0 && row < int(m_hits.size())) emit dataChanged(index(row), index(row));
    emit highlightedChanged();
}

void PlaceSearchModel::openSearch()
{
    m_blurClose.stop();
    m_query.clear();
    m_highlighted = -1;
    if (!m_open) {
        m_open = true;
        emit openChanged();
    }
    render();
    emit focusRequested();
}

void PlaceSearchModel::fieldFocused(const QString& text)
{
    m_blurClose.stop();
    if (m_open) return;
    m_open = true;
    m_query = text;
    // A field already holding text opens with the first hit highlighted.
    m_highlighted = text.trimmed().isEmpty() ? -1 : 0;
    emit openChanged();
    render();
}

void PlaceSearchModel::edit(const QString& text)
{
    m_blurClose.stop();
    if (!m_open) {
        m_open = true;
        emit openChanged();
    }
    m_query = text;
    m_highlighted = 0;
    render();
}

void PlaceSearchModel::move(int delta)
{
    const int n = int(m_hits.size());
    if (n == 0) return;
    int row = m_highlighted + delta;
    // Wraps around: with 3 hits, −1 from row 0 gives row 2 and +1 from row 2 gives row 0. From no
    // highlight (−1), +1 gives row 0 and −1 gives row 2.
    if (row < 0) row = n - 1;
    if (row >= n) row = 0;
    setHighlighted(row);
}

void PlaceSearchModel::accept()
{
    if (m_hits.empty()) return;
    choose(m_highlighted >= 0 && m_highlighted < int(m_hits.size()) ? m_highlighted : 0);
}

void PlaceSearchModel::choose(int row)
{
    if (row < 0 || row >= int(m_hits.size())) return;
    // The entry is read first because close renders and empties m_hits.
    const int entry = m_hits[std::size_t(row)].entry;
    close();
    if (m_choose) m_choose(entry);
}

void PlaceSearchModel::close()
{
    m_blurClose.stop();
    const bool wasOpen = m_open;
    m_open = false;
    m_query.clear();
    m_highlighted = -1;
    render();
    // closed is emitted even when the list was already closed.
    if (wasOpen) emit openChanged();
    emit closed();
}

void PlaceSearchModel::fieldBlurred()
{
    if (m_open) m_blurClose.start();
}

void PlaceSearchModel::refresh()
{
    if (m_open) render();
}

} // namespace ui
