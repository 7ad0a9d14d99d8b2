#include "ui/StatusLine.h"

namespace ui {

StatusLine::StatusLine(const I18n* i18n, QObject* parent) : QObject(parent), m_i18n(i18n)
{
    connect(i18n, &I18n::languageChanged, this, &StatusLine::textChanged);
}

void StatusLine::setStatus(const QString& key, const QVariantMap& vars)
{
    m_line = {key, vars};
    if (!m_cover) emit textChanged();
}

QString StatusLine::text() const
{
    return m_i18n->t(shown().key, shown().vars);
}

void StatusLine::cover(const QString& key, const QVariantMap& vars)
{
    m_cover = Entry{key, vars};
    emit textChanged();
}

void StatusLine::uncover()
{
    if (!m_cover) return;
    m_cover.reset();
    emit textChanged();
}

void StatusLine::beginLoad()
{
    if (++m_loads == 1) emit loadingChanged();
}

void StatusLine::endLoad()
{
    if (m_loads == 0) return;
    if (--m_loads == 0) emit loadingChanged();
}

} // namespace ui
