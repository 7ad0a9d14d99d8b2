/*
 * Holds the base status line, an optional cover shown in its place, a count of running loads and
 * the last failure with its retry callback. The text is translated whenever it is read, so a
 * language change only needs to emit signals.
 */
#include "ui/StatusLine.h"

namespace ui {

StatusLine::StatusLine(const I18n* i18n, QObject* parent) : QObject(parent), m_i18n(i18n)
{
    connect(i18n, &I18n::languageChanged, this, &StatusLine::textChanged);
    connect(i18n, &I18n::languageChanged, this, &StatusLine::failureChanged);
}

void StatusLine::setStatus(const QString& key, const QVariantMap& vars)
{
    m_line = {key, vars};
    // While a cover is shown, the line underneath changes without a signal; uncover emits one when
    // it reveals it.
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
    // Only the step from zero to one running load emits a signal.
    if (++m_loads == 1) emit loadingChanged();
}

void StatusLine::endLoad()
{
    // An extra endLoad is ignored, so the count never drops below zero.
    if (m_loads == 0) return;
    if (--m_loads == 0) emit loadingChanged();
}

void StatusLine::setFailure(net::Failure failure, int status, std::function<void()> retry)
{
    // A failure reported as None is still shown, as a network failure.
    m_failure = failure == net::Failure::None ? net::Failure::Network : failure;
    m_failureStatus = status;
    m_retry = std::move(retry);
    emit failureChanged();
}

void StatusLine::clearFailure()
{
    if (!failed()) return;
    m_failure = net::Failure::None;
    m_retry = {};
    emit failureChanged();
}

QString StatusLine::failureText() const
{
    switch (m_failure) {
    case net::Failure::None:
        return {};
    case net::Failure::Network:
        return m_i18n->t(QStringLiteral("load_failed_network"));
    case net::Failure::Status:
        return m_i18n->t(QStringLiteral("load_failed_status"), {{QStringLiteral("status"), m_failureStatus}});
    case net::Failure::BadAnswer:
        return m_i18n->t(QStringLiteral("load_failed_answer"));
    case net::Failure::TimedOut:
        return m_i18n->t(QStringLiteral("load_failed_timeout"));
    }
    return {};
}

void StatusLine::retry()
{
    // The callback is moved out before clearFailure resets it; a new failure raised by the retry
    // then stays in place.
    const std::function<void()> again = std::move(m_retry);
    clearFailure();
    if (again) again();
}

} // namespace ui
