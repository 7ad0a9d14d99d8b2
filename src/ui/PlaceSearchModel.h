#pragma once
// The place search as the overlay binds to it: the ranked rows under the search field (name and
// sub-label), the highlighted row, and whether the list is open. The field's keys and presses come
// in as calls; the ranking and the flight are the application's (setRanker, setChooser).

#include <QAbstractListModel>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <vector>

namespace ui {

struct PlaceHit
{
    QString name;
    QString sub; // "Country", the country's name, or empty
    int entry = -1;
};

class PlaceSearchModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application")
    Q_PROPERTY(bool open READ open NOTIFY openChanged)
    Q_PROPERTY(int highlighted READ highlighted NOTIFY highlightedChanged)
    Q_PROPERTY(bool noResults READ noResults NOTIFY rowsChanged)
  public:
    enum Role { NameRole = Qt::UserRole + 1, SubRole, HighlightedRole };
    // The ranked hits of a query; nothing while the gazetteer is not there.
    using Ranker = std::function<std::optional<std::vector<PlaceHit>>(const QString& query)>;

    explicit PlaceSearchModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setRanker(Ranker ranker) { m_ranker = std::move(ranker); }
    void setChooser(std::function<void(int entry)> choose) { m_choose = std::move(choose); }

    bool open() const { return m_open; }
    int highlighted() const { return m_highlighted; }
    bool noResults() const { return m_noResults; }
    QString query() const { return m_query; }
    const std::vector<PlaceHit>& hits() const { return m_hits; }

    // Ctrl+K: opens with an empty field and asks the field for the keyboard.
    Q_INVOKABLE void openSearch();
    // The field took the keyboard (a click in it): the list opens for what it holds.
    Q_INVOKABLE void fieldFocused(const QString& text);
    // Typing: the first hit is highlighted.
    Q_INVOKABLE void edit(const QString& text);
    // Down (+1) and Up (−1), wrapping at both ends.
    Q_INVOKABLE void move(int delta);
    // Enter: the highlighted hit, or the first.
    Q_INVOKABLE void accept();
    // A press on a row.
    Q_INVOKABLE void choose(int row);
    // Escape.
    Q_INVOKABLE void close();
    // The field lost the keyboard: closes after 150 ms unless fieldFocused comes first.
    Q_INVOKABLE void fieldBlurred();

    // Ranks the query again (the gazetteer arrived, the language changed).
    void refresh();

  signals:
    void openChanged();
    void highlightedChanged();
    void rowsChanged();
    // The field should take the keyboard and start empty.
    void focusRequested();
    // The list closed: the field empties and gives the keyboard back.
    void closed();

  private:
    void render();
    void setHighlighted(int row);

    Ranker m_ranker;
    std::function<void(int)> m_choose;
    std::vector<PlaceHit> m_hits;
    QString m_query;
    bool m_open = false;
    bool m_noResults = false;
    int m_highlighted = -1;
    QTimer m_blurClose;
};

} // namespace ui
