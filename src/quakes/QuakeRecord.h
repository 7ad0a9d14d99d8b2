#pragma once
// QuakeRecord: the one shape in which every earthquake travels through the system, whatever its
// source. It keeps only the fields anything reads. Records are immutable once built; arrays of
// them are shared by reference as FeatureList. Its texts live in stores shared by the records of
// one parse (RecordText.h).

#include "quakes/RecordText.h"

#include <QtGlobal>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace quakes {

// The value of each number type that no record carries, and which marks the number missing: NaN
// for a double (the readers keep only finite numbers), the smallest qint64 for a time.
template <class T> struct MissingNumber;
template <> struct MissingNumber<double>
{
    static constexpr double value = std::numeric_limits<double>::quiet_NaN();
    static bool is(double v) { return std::isnan(v); }
};
template <> struct MissingNumber<qint64>
{
    static constexpr qint64 value = std::numeric_limits<qint64>::min();
    static bool is(qint64 v) { return v == value; }
};

// An optional number in the number's own eight bytes (std::optional pads its flag to sixteen):
// read and written like std::optional, and converted to and from it.
template <class T> class OptionalNumber
{
  public:
    constexpr OptionalNumber() = default;
    constexpr OptionalNumber(std::nullopt_t) {}
    constexpr OptionalNumber(T v) : m_value(v) {}
    constexpr OptionalNumber(const std::optional<T>& v) : m_value(v ? *v : MissingNumber<T>::value) {}

    bool has_value() const { return !MissingNumber<T>::is(m_value); }
    explicit operator bool() const { return has_value(); }
    const T& operator*() const { return m_value; }
    const T& value() const
    {
        if (!has_value()) throw std::bad_optional_access();
        return m_value;
    }
    T value_or(T fallback) const { return has_value() ? m_value : fallback; }
    void reset() { m_value = MissingNumber<T>::value; }
    operator std::optional<T>() const { return has_value() ? std::optional<T>(m_value) : std::nullopt; }

    friend bool operator==(const OptionalNumber& a, const OptionalNumber& b)
    {
        return a.has_value() == b.has_value() && (!a.has_value() || a.m_value == b.m_value);
    }
    friend bool operator==(const OptionalNumber& a, const T& b) { return a.has_value() && a.m_value == b; }
    friend bool operator==(const OptionalNumber& a, std::nullopt_t) { return !a.has_value(); }

  private:
    T m_value = MissingNumber<T>::value;
};

// The catalogue a record comes from: the main one, or the supplemental EMSC feed.
enum class RecordSource : quint8 { Main, Emsc };

struct QuakeRecord
{
    OptionalNumber<double> mag;       // null or missing in some records
    OptionalNumber<qint64> timeMs;    // origin time, UTC epoch milliseconds
    OptionalNumber<qint64> updatedMs; // supplemental records only
    double lon = 0.0;                 // degrees, required
    double lat = 0.0;                 // degrees, required
    OptionalNumber<double> depthKm;   // positive downward; may be missing

    RecordText id() const { return m_texts.id(); }       // USGS event id, or "emsc:" + the EMSC source id
    RecordText place() const { return m_texts.place(); } // may be empty
    PageAddress url() const { return m_texts.url(); }    // the event's page at its catalogue; empty when null
    // The store the texts lie in (shared by the records of one parse).
    const TextStore* textStore() const { return m_texts.store(); }

    RecordSource source() const { return RecordSource(m_texts.spareByte()); }
    void setSource(RecordSource source) { m_texts.setSpareByte(quint8(source)); }

    // Texts written into one store by a parse.
    void setTexts(RecordTexts texts);
    // Texts in a store of this record's own, for a record made by hand; setId, setPlace and setUrl
    // keep the other two.
    void setTexts(QAnyStringView id, QAnyStringView place, QAnyStringView url);
    void setId(QAnyStringView id);
    void setPlace(QAnyStringView place);
    void setUrl(QAnyStringView url);

  private:
    RecordTexts m_texts;
};

static_assert(sizeof(QuakeRecord) == 80);
static_assert(sizeof(OptionalNumber<double>) == 8 && sizeof(OptionalNumber<qint64>) == 8);

// Every reader takes a missing magnitude, time or depth as 0.
inline double magOrZero(const QuakeRecord& r)
{
    return r.mag.value_or(0.0);
}
inline qint64 timeOrZero(const QuakeRecord& r)
{
    return r.timeMs.value_or(0);
}
inline double depthOrZero(const QuakeRecord& r)
{
    return r.depthKm.value_or(0.0);
}

using FeatureList = std::shared_ptr<const std::vector<QuakeRecord>>;

FeatureList makeFeatureList(std::vector<QuakeRecord> records);

// Moves the texts of `records` into one new store (for records whose texts were made one by one).
void packTexts(std::vector<QuakeRecord>& records);
// A shared empty list, so that a FeatureList is never null.
FeatureList emptyFeatureList();

} // namespace quakes
