#pragma once
// A choice list: the single source of truth for a PanelSelect's value and option texts. Options
// name a text key (retranslated on a language change) or carry a fixed text (years).

#include "ui/I18n.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace ui {

struct ChoiceOption
{
    QString value;
    QString textKey; // looked up on every language change; empty when `text` is fixed
    QString text;
};

class ChoiceList : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Choice lists are owned by the shell")
    Q_PROPERTY(QString listId READ listId CONSTANT)
    Q_PROPERTY(QStringList texts READ texts NOTIFY optionsChanged)
    Q_PROPERTY(QStringList values READ values NOTIFY optionsChanged)
    Q_PROPERTY(int count READ count NOTIFY optionsChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(QString currentValue READ currentValue NOTIFY currentIndexChanged)
    Q_PROPERTY(QString currentText READ currentText NOTIFY currentTextChanged)

  public:
    ChoiceList(QString listId, const I18n* i18n, QObject* parent = nullptr);

    QString listId() const { return m_listId; }
    QStringList texts() const;
    QStringList values() const;
    int count() const { return static_cast<int>(m_options.size()); }
    int currentIndex() const { return m_current; }
    QString currentValue() const;
    QString currentText() const;

    // Replaces the options, keeping the current value when it is still offered (else the first).
    void setOptions(std::vector<ChoiceOption> options);
    // Program code following the application's state: moves the selection, never raises `chosen`.
    void setCurrentValue(const QString& value);
    // What is shown is none of the options: no option is selected and the list reads the text of
    // `textKey` until an option is selected again.
    void setNoneText(const QString& textKey);
    // Lists whose options are actions (load this window now): choosing the selected option raises
    // `chosen` again.
    void setRechoosable(bool on) { m_rechoosable = on; }

    // The user's choice: selects the option and raises `chosen` when the value changed, or always
    // on a rechoosable list.
    Q_INVOKABLE void choose(int index);

  signals:
    void optionsChanged();
    void currentIndexChanged();
    void currentTextChanged();
    // A change made by the user (or by program code acting as the user); the app handles this.
    void chosen(const QString& value);

  private:
    QString optionText(const ChoiceOption& option) const;

    QString m_listId;
    const I18n* m_i18n;
    std::vector<ChoiceOption> m_options;
    int m_current = -1;
    QString m_noneKey;
    bool m_rechoosable = false;
};

} // namespace ui
