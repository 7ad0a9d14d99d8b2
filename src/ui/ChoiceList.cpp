/*
 * Holds one list's options and selected index, resolving option texts through I18n when a key is
 * given; index −1 means nothing is selected and currentText reads the none text. setOptions() and
 * setCurrentValue() follow program state silently, while choose() is the user path and the only
 * one that raises chosen. A language change re-emits the text signals so bindings reread them.
 */
#include "ui/ChoiceList.h"

namespace ui {

ChoiceList::ChoiceList(QString listId, const I18n* i18n, QObject* parent)
    : QObject(parent), m_listId(std::move(listId)), m_i18n(i18n)
{
    connect(i18n, &I18n::languageChanged, this, [this] {
        emit optionsChanged();
        emit currentTextChanged();
    });
}

QString ChoiceList::optionText(const ChoiceOption& option) const
{
    return option.textKey.isEmpty() ? option.text : m_i18n->t(option.textKey);
}

QStringList ChoiceList::texts() const
{
    QStringList out;
    for (const ChoiceOption& o : m_options)
        out.append(optionText(o));
    return out;
}

QStringList ChoiceList::values() const
{
    QStringList out;
    for (const ChoiceOption& o : m_options)
        out.append(o.value);
    return out;
}

QString ChoiceList::currentValue() const
{
    return m_current >= 0 ? m_options[static_cast<std::size_t>(m_current)].value : QString();
}

QString ChoiceList::currentText() const
{
    if (m_current >= 0) return optionText(m_options[static_cast<std::size_t>(m_current)]);
    return m_noneKey.isEmpty() ? QString() : m_i18n->t(m_noneKey);
}

void ChoiceList::setOptions(std::vector<ChoiceOption> options)
{
    const QString kept = currentValue();
    m_options = std::move(options);
    // Current "2023", new options 2024 and 2023: index 1; "2023" absent: index 0; no options: −1,
    // the none text kept. With duplicate values the last match wins.
    int index = m_options.empty() ? -1 : 0;
    for (std::size_t i = 0; i < m_options.size(); ++i)
        if (m_options[i].value == kept) index = static_cast<int>(i);
    m_current = index;
    if (index >= 0) m_noneKey.clear();
    emit optionsChanged();
    emit currentIndexChanged();
    emit currentTextChanged();
}

void ChoiceList::setCurrentValue(const QString& value)
{
    for (std::size_t i = 0; i < m_options.size(); ++i) {
        // A value not offered changes nothing and emits nothing, and neither does re-setting the
        // selected option.
        if (m_options[i].value != value || m_current == static_cast<int>(i)) continue;
        m_current = static_cast<int>(i);
        m_noneKey.clear();
        emit currentIndexChanged();
        emit currentTextChanged();
        return;
    }
}

void ChoiceList::setNoneText(const QString& textKey)
{
    // Returns early only when already showing none with the same key; otherwise it deselects and
    // emits even if the key alone changed.
    if (m_current < 0 && m_noneKey == textKey) return;
    m_current = -1;
    m_noneKey = textKey;
    emit currentIndexChanged();
    emit currentTextChanged();
}

void ChoiceList::choose(int index)
{
    // Out-of-range indices are ignored; re-choosing the selected option is allowed only on a
    // rechoosable list.
    if (index < 0 || index >= count() || (index == m_current && !m_rechoosable)) return;
    m_current = index;
    m_noneKey.clear();
    emit currentIndexChanged();
    emit currentTextChanged();
    emit chosen(currentValue());
}

} // namespace ui
