#pragma once
// The place labels as the overlay binds to them: one row per pooled label slot (its text, whether
// it is a country's, its top-left corner and size, whether it shows). Publishing a frame's pool
// changes only the rows that moved.

#include "places/PlaceLabels.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace ui {

class PlaceLabelModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application")
  public:
    enum Role { TextRole = Qt::UserRole + 1, CountryRole, XRole, YRole, ShownRole };

    explicit PlaceLabelModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void publish(const places::PlaceLabelPool& pool);
    int shownCount() const;
    const std::vector<places::PlaceLabelView>& published() const { return m_published; }

  private:
    std::vector<places::PlaceLabelView> m_published;
};

} // namespace ui
