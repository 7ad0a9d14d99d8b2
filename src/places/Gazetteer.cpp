/*
 * Reads the gazetteer's JSON body into one list of countries followed by towns, each with its
 * names per language and its search keys, and picks a display name from an entry. parseGazetteer
 * walks the root members in file order: "langs" fixes how many names an entry may keep,
 * "countries" is read only once languages are known, and "places" only once countries were seen.
 * readCountry and readPlace turn one array each into an entry or reject it. Rejected entries are
 * counted in skipped rather than failing the parse. A town's country index is remapped from file
 * position to position among the countries kept.
 */
#include "places/Gazetteer.h"

#include "net/JsonRead.h"
#include "places/PlaceSearch.h"

#include <simdjson.h>

#include <algorithm>
#include <cmath>

namespace places {

namespace {

namespace od = simdjson::ondemand;

// The names array: strings kept, 0 (or anything else) as "same as English".
std::optional<QStringList> readNames(od::value value, int langCount)
{
    od::array array;
    if (value.get_array().get(array)) return std::nullopt;
    QStringList names;
    // Every element is visited even past langCount, so the On-Demand iteration consumes the whole
    // array.
    for (auto element : array) {
        od::value v;
        if (element.get(v)) return std::nullopt;
        if (names.size() >= langCount) continue;
        const std::optional<std::string_view> text = net::json::text(v);
        names.push_back(text ? QString::fromUtf8(text->data(), qsizetype(text->size())).trimmed()
                             : QString());
    }
    // Missing trailing names stay missing (placeName falls back to English): an entry holds no
    // more names than the file gave it.
    while (!names.isEmpty() && names.back().isEmpty() && names.size() > 1)
        names.pop_back();
    // An array with no elements yields no entry at all.
    if (names.isEmpty()) return std::nullopt;
    // For example ["", "Wien", ""] with three languages loses its trailing "" and becomes ["Wien",
    // "Wien"].
    if (names[0].isEmpty()) {
        // No English name: the first name there is stands in for it, so no label is ever empty.
        for (const QString& name : names)
            if (!name.isEmpty()) {
                names[0] = name;
                break;
            }
    }
    // Reached only when every name was empty or not a string.
    if (names[0].isEmpty()) return std::nullopt;
    return names;
}

void foldKeys(PlaceEntry& entry)
{
    // Keys are normalised with searchNorm and kept once each, so names that fold to the same key
    // add one key only.
    for (const QString& name : entry.names) {
        if (name.isEmpty()) continue;
        QString key = searchNorm(name);
        if (std::find(entry.keys.begin(), entry.keys.end(), key) == entry.keys.end())
            entry.keys.push_back(std::move(key));
    }
}

// A country is [lon, lat, [four box numbers], names]; further elements are ignored.
std::optional<PlaceEntry> readCountry(od::value value, int langCount)
{
    od::array array;
    if (value.get_array().get(array)) return std::nullopt;
    PlaceEntry entry;
    entry.country = true;
    // Countries carry an infinite population, unlike any town.
    entry.pop = std::numeric_limits<double>::infinity();
    int index = 0;
    bool ok = true;
    for (auto element : array) {
        od::value v;
        if (element.get(v)) return std::nullopt;
        // index is incremented before the case runs, so case 0 sees index 1 and stores lon, case 1
        // sees index 2 and stores lat.
        switch (index++) {
        case 0:
        case 1: {
            const auto number = net::json::finiteNumber(v);
            // A non-finite coordinate does not stop the walk; it only marks the entry as rejected
            // once the array is done.
            ok = ok && number;
            (index == 1 ? entry.lon : entry.lat) = number.value_or(0);
            break;
        }
        case 2: {
            od::array box;
            if (v.get_array().get(box)) return std::nullopt;
            int b = 0;
            for (auto corner : box) {
                od::value c;
                if (corner.get(c)) return std::nullopt;
                const auto number = net::json::finiteNumber(c);
                // A fifth box number or a non-number rejects the country; fewer than four fails
                // through ok below.
                if (!number || b >= 4) return std::nullopt;
                entry.bbox[std::size_t(b++)] = *number;
            }
            ok = ok && b == 4;
            break;
        }
        case 3: {
            auto names = readNames(v, langCount);
            if (!names) return std::nullopt;
            entry.names = std::move(*names);
            break;
        }
        default:
            break;
        }
    }
    // Fewer than four elements, or a coordinate outside ±90 latitude or ±180 longitude, rejects
    // the entry.
    if (!ok || index < 4 || std::abs(entry.lat) > 90 || std::abs(entry.lon) > 180) return std::nullopt;
    return entry;
}

// A place is [lon, lat, population, country index, names]; further elements are ignored.
std::optional<PlaceEntry> readPlace(od::value value, int langCount, int countryCount)
{
    od::array array;
    if (value.get_array().get(array)) return std::nullopt;
    PlaceEntry entry;
    int index = 0;
    bool ok = true;
    for (auto element : array) {
        od::value v;
        if (element.get(v)) return std::nullopt;
        switch (index++) {
        case 0:
        case 1:
        case 2:
        case 3: {
            const auto number = net::json::finiteNumber(v);
            ok = ok && number;
            const double n = number.value_or(0);
            // As in readCountry, index is already one past the case, so 1 is lon, 2 lat, 3
            // population and 4 the country index.
            if (index == 1)
                entry.lon = n;
            else if (index == 2)
                entry.lat = n;
            else if (index == 3)
                entry.pop = n;
            else
                entry.ci = (n >= 0 && n < countryCount && n == std::floor(n)) ? int(n) : -1;
            // (the file's index; the caller maps it to the countries that were read)
            break;
        }
        case 4: {
            auto names = readNames(v, langCount);
            if (!names) return std::nullopt;
            entry.names = std::move(*names);
            break;
        }
        default:
            break;
        }
    }
    if (!ok || index < 5 || std::abs(entry.lat) > 90 || std::abs(entry.lon) > 180) return std::nullopt;
    // A negative population means unknown.
    if (entry.pop < 0) entry.pop = UNKNOWN_POPULATION;
    return entry;
}

} // namespace

GazetteerParse parseGazetteer(const QByteArray& body)
{
    const simdjson::padded_string padded(body.constData(), std::size_t(body.size()));
    od::parser parser;
    od::document doc;
    if (auto code = parser.iterate(padded).get(doc)) {
        return base::fail(net::json::errorText(code));
    }
    od::object root;
    if (auto code = doc.get_object().get(root)) {
        return base::fail(net::json::errorText(code));
    }
    Gazetteer gazetteer;
    std::vector<PlaceEntry> countries;
    std::vector<PlaceEntry> towns;
    // Holds one slot per country in the file, -1 for a rejected one; for example countries [A,
    // bad, C] give [0, -1, 1].
    std::vector<int> countryIndex; // file position -> position among the countries read
    bool haveCountries = false;
    bool havePlaces = false;
    // The members in file order: langs comes first in every file this program ships.
    for (auto field : root) {
        std::string_view key;
        od::value value;
        if (field.unescaped_key().get(key) || field.value().get(value)) {
            return base::fail(QStringLiteral("unreadable JSON"));
        }
        od::array array;
        if (key == "langs") {
            // A non-array member ends the walk of the root, so the checks below decide whether
            // what was read so far suffices.
            if (value.get_array().get(array)) break;
            for (auto element : array) {
                od::value v;
                if (element.get(v)) break;
                // Exceeding MAX_GAZETTEER_LANGS fails the whole parse.
                if (gazetteer.langs.size() >= MAX_GAZETTEER_LANGS) {
                    return base::fail(QStringLiteral("more than %1 languages").arg(MAX_GAZETTEER_LANGS));
                }
                const auto text = net::json::text(v);
                gazetteer.langs.push_back(text ? QString::fromUtf8(text->data(), qsizetype(text->size()))
                                               : QString());
            }
        } else if (key == "countries" && !gazetteer.langs.isEmpty()) {
            if (value.get_array().get(array)) break;
            haveCountries = true;
            for (auto element : array) {
                od::value v;
                if (element.get(v)) break;
                if (auto entry = readCountry(v, int(gazetteer.langs.size()))) {
                    countryIndex.push_back(int(countries.size()));
                    countries.push_back(std::move(*entry));
                } else {
                    countryIndex.push_back(-1);
                    ++gazetteer.skipped;
                }
            }
        } else if (key == "places" && haveCountries) {
            if (value.get_array().get(array)) break;
            havePlaces = true;
            for (auto element : array) {
                od::value v;
                if (element.get(v)) break;
                // The country index is checked against the file's count of countries, not the kept
                // ones, since it is a file position.
                if (auto entry = readPlace(v, int(gazetteer.langs.size()), int(countryIndex.size()))) {
                    // A place whose country was rejected ends up with -1 here, like one with an
                    // index out of range.
                    if (entry->ci >= 0) entry->ci = countryIndex[std::size_t(entry->ci)];
                    towns.push_back(std::move(*entry));
                } else
                    ++gazetteer.skipped;
            }
        }
    }
    if (gazetteer.langs.isEmpty() || !haveCountries || !havePlaces) {
        return base::fail(
            QStringLiteral("not a gazetteer (langs, countries and places expected in that order)"));
    }
    // Countries come first in all, so the first countryCount entries are countries and the rest
    // towns.
    gazetteer.countryCount = int(countries.size());
    gazetteer.all = std::move(countries);
    gazetteer.all.insert(gazetteer.all.end(), std::make_move_iterator(towns.begin()),
                         std::make_move_iterator(towns.end()));
    for (PlaceEntry& entry : gazetteer.all)
        foldKeys(entry);
    return gazetteer;
}

QString placeName(const Gazetteer& gazetteer, const PlaceEntry& entry, const QString& lang)
{
    // indexOf gives -1 for an unknown language; index 0 is English, which names[0] already holds.
    const qsizetype index = gazetteer.langs.indexOf(lang);
    // A language an entry has no name for, or an empty one, falls back to the English name.
    if (index > 0 && index < entry.names.size() && !entry.names[index].isEmpty()) return entry.names[index];
    return entry.names.value(0);
}

} // namespace places
