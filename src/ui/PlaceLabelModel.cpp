/*
 * Mirrors the label pool into a list model for the overlay. publish only ever adds rows: when the
 * pool has grown, the new rows are inserted together with a fresh copy of every label. It then
 * compares each slot with its published view and emits dataChanged for the slots that differ. Rows
 * past a smaller pool's size keep their last view.
 */
#include "ui/PlaceLabelModel.h"

#include <algorithm>

namespace ui {

int PlaceLabelModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_published.size());
}

QVariant PlaceLabelModel::data(const QModelIndex& index, int role) const
{
    // An index that is invalid or out of range, or an unknown role, gives an empty QVariant.
    if (!index.isValid() || index.row() < 0 || std::size_t(index.row()) >= m_published.size()) return {};
    const places::PlaceLabelView& v = m_published[std::size_t(index.row())];
    switch (role) {
    case TextRole:
        return v.text;
    case CountryRole:
        return v.country;
    case XRole:
        return v.x;
    case YRole:
        return v.y;
    case ShownRole:
        return v.visible;
    default:
        return {};
    }
}

QHash<int, QByteArray> PlaceLabelModel::roleNames() const
{
    return {{TextRole, "labelText"},
            {CountryRole, "country"},
            {XRole, "labelX"},
            {YRole, "labelY"},
            {ShownRole, "shown"}};
}

int PlaceLabelModel::shownCount() const
{
    // Counts the published rows whose label is visible, not the pool's.
    return int(std::count_if(m_published.begin(), m_published.end(),
                             [](const places::PlaceLabelView& v) { return v.visible; }));
}

void PlaceLabelModel::publish(const places::PlaceLabelPool& pool)
{
    const std::vector<places::PlaceLabelView>& labels = pool.labels;
    if (labels.size() > m_published.size()) {
        beginInsertRows({}, int(m_published.size()), int(labels.size()) - 1);
        m_published.resize(labels.size());
        // The rows are filled before endInsertRows, so views never read an empty slot.
        for (std::size_t i = 0; i < labels.size(); ++i)
            m_published[i] = labels[i];
        endInsertRows();
    }
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (m_published[i].sameView(labels[i])) continue;
        m_published[i] = labels[i];
        emit dataChanged(index(int(i)), index(int(i)));
    }
}

} // namespace ui
