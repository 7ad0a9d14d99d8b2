/*
 * Exposes the pooled label views as a flat list model, one row per slot, with each role read from
 * a kept LabelView copy in m_published. publish compares each incoming slot with its kept copy
 * through sameView. It adds rows when the pool grows, and notifies only rows that differ.
 * shownCount counts the kept copies whose visible flag is set.
 */
#include "ui/QuakeLabelModel.h"

#include <algorithm>

namespace ui {

using render::LabelView;

QuakeLabelModel::QuakeLabelModel(QObject* parent) : QAbstractListModel(parent)
{
    // Every role is listed, so each dataChanged for a row tells the view to refresh all of that
    // row's bindings.
    m_roles = {MagTextRole, PlaceTextRole, XRole, YRole, LabelWidthRole, LabelHeightRole, ShownRole};
}

int QuakeLabelModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_published.size());
}

QVariant QuakeLabelModel::data(const QModelIndex& index, int role) const
{
    // Any index outside the kept copies gives an empty QVariant rather than reading past the
    // vector.
    if (!index.isValid() || index.row() < 0 || std::size_t(index.row()) >= m_published.size()) return {};
    const LabelView& v = m_published[std::size_t(index.row())];
    switch (role) {
    case MagTextRole:
        return v.magText;
    case PlaceTextRole:
        return v.placeText;
    case XRole:
        return v.x;
    case YRole:
        return v.y;
    case LabelWidthRole:
        return v.size.width();
    case LabelHeightRole:
        return v.size.height();
    case ShownRole:
        return v.visible;
    default:
        return {};
    }
}

QHash<int, QByteArray> QuakeLabelModel::roleNames() const
{
    return {{MagTextRole, "magText"}, {PlaceTextRole, "placeText"},   {XRole, "labelX"},
            {YRole, "labelY"},        {LabelWidthRole, "labelWidth"}, {LabelHeightRole, "labelHeight"},
            {ShownRole, "shown"}};
}

int QuakeLabelModel::shownCount() const
{
    return int(
        std::count_if(m_published.begin(), m_published.end(), [](const LabelView& v) { return v.visible; }));
}

void QuakeLabelModel::publish(const render::LabelPool& pool)
{
    const std::vector<LabelView>& labels = pool.labels;
    if (labels.size() > m_published.size()) {
        // The new rows run from the old size to the new size minus one. For example, 3 kept and 5
        // pooled inserts rows 3 to 4.
        beginInsertRows({}, int(m_published.size()), int(labels.size()) - 1);
        m_published.resize(labels.size());
        // Copying before endInsertRows means the view reads the pool's values when it first binds
        // the new rows.
        for (std::size_t i = 0; i < labels.size(); ++i)
            if (!m_published[i].sameView(labels[i])) m_published[i] = labels[i];
        endInsertRows();
    }
    // Each slot that still differs from its kept copy is replaced and announced alone, with every
    // role.
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (m_published[i].sameView(labels[i])) continue;
        m_published[i] = labels[i];
        emit dataChanged(index(int(i)), index(int(i)), m_roles);
    }
}

} // namespace ui
