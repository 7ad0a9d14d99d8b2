#pragma once
// The one shape of a fallible result: a value, or the reason there is none. Every reader of
// outside input (files, service answers, links) and every step of a headset session returns one,
// so a caller always asks `ok()` and reads `error()` the same way. The reason is a sentence for
// the log or the notice; it is never empty on a failure.
//
//     base::Result<Slabs> parseSlabs(const QByteArray& bytes);
//     if (!slabs) qWarning() << slabs.error();   else use(*slabs);
//     return base::fail(QStringLiteral("truncated at byte %1").arg(n));
//
// Result<void> is a step that yields nothing but may fail. (No shorter name: X11's headers define
// `Status` as a macro.)

#include <QString>

#include <optional>
#include <utility>

namespace base {

// A failure on its way out of a function returning any Result.
struct Failure
{
    QString error;
};

inline Failure fail(QString error)
{
    return Failure{std::move(error)};
}

namespace detail {
inline QString reasonOrUnknown(QString error)
{
    return error.isEmpty() ? QStringLiteral("failed for an unknown reason") : error;
}
} // namespace detail

template <class T> class [[nodiscard]] Result
{
  public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Failure failure) : m_error(detail::reasonOrUnknown(std::move(failure.error))) {}

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    // Empty when ok.
    const QString& error() const { return m_error; }

    // Only when ok.
    const T& value() const& { return *m_value; }
    T& value() & { return *m_value; }
    T&& value() && { return std::move(*m_value); }
    const T& operator*() const& { return *m_value; }
    T& operator*() & { return *m_value; }
    T&& operator*() && { return std::move(*m_value); }
    const T* operator->() const { return &*m_value; }
    T* operator->() { return &*m_value; }
    T valueOr(T fallback) const& { return m_value ? *m_value : std::move(fallback); }
    // The value as an optional, the reason dropped.
    std::optional<T> toOptional() && { return std::move(m_value); }

  private:
    std::optional<T> m_value;
    QString m_error;
};

template <> class [[nodiscard]] Result<void>
{
  public:
    Result() = default;
    Result(Failure failure) : m_ok(false), m_error(detail::reasonOrUnknown(std::move(failure.error))) {}

    bool ok() const { return m_ok; }
    explicit operator bool() const { return ok(); }
    const QString& error() const { return m_error; }

  private:
    bool m_ok = true;
    QString m_error;
};

} // namespace base
