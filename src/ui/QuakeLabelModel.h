#pragma once
// The recent-quake labels as the overlay binds to them: one row per pooled label slot. Publishing
// a frame's pool changes only the rows whose text, position or visibility moved.

#include "render/QuakeLabels.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace ui {

class QuakeLabelModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application")
  public:
    enum Role {
        MagTextRole = Qt::UserRole + 1,
        PlaceTextRole,
        XRole,
        YRole,
        LabelWidthRole,
        LabelHeightRole,
        ShownRole
    };

    explicit QuakeLabelModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void publish(const render::LabelPool& pool);
    int shownCount() const;

  private:
    std::vector<render::LabelView> m_published; // what the view has been told
    QList<int> m_roles;
};

} // namespace ui
