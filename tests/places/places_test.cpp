// Places: the embedded gazetteer and small broken ones, folding and ranking, the radius and height
// of a flight to a place, the towns near a point and where their labels may go.
#include "geo/DepthScale.h"
#include "host/EmbeddedFiles.h"
#include "interact/CameraFlight.h"
#include "interact/ZoomRails.h"
#include "places/Gazetteer.h"
#include "places/NearbyPlaces.h"
#include "places/PlaceLabels.h"
#include "places/PlaceSearch.h"

#include <gtest/gtest.h>

#include <QtMath>

using namespace places;

namespace {

const Gazetteer& shipped()
{
    static const Gazetteer gazetteer = [] {
        const auto body = host::readEmbeddedFile(QString::fromLatin1(PLACES_PATH));
        if (!body) return Gazetteer{};
        return parseGazetteer(*body).valueOr(Gazetteer{});
    }();
    return gazetteer;
}

QString english(const Gazetteer& g, int index)
{
    return g.all[std::size_t(index)].names[0];
}

QStringList englishNames(const Gazetteer& g, const std::vector<int>& hits)
{
    QStringList names;
    for (int i : hits)
        names << english(g, i);
    return names;
}

// A hand-made gazetteer: two countries, towns round a point on the equator.
const QByteArray SMALL = R"({"langs":["en","tr","es","zh","hi","ru","pt","fr"],
"countries":[
 [10.0,0.0,[9.0,-1.0,11.0,1.0],["Westland",0,"Oesteland"]],
 [30.0,0.0,[29.0,-1.0,31.0,1.0],["Eastland"]]
],
"places":[
 [10.0,0.0,2000000,0,["Capital","Başkent"]],
 [10.5,0.0,500000,0,["Harbour"]],
 [11.0,0.0,90000,0,["Mill Town"]],
 [10.2,0.1,0,0,["Hamlet"]],
 [10.1,0.0,-99,0,["Haven"]],
 [14.0,0.0,9000000,1,["Far City"]],
 [10.3,0.3,1000,-1,["",0,0,0,0,"Безымянный"]],
 [10.0,0.2,"lots",0,["Broken"]],
 [10.0,0.2,1000,0,[]]
]})";

Gazetteer small()
{
    return parseGazetteer(SMALL).valueOr(Gazetteer{});
}

} // namespace

TEST(Gazetteer, TheEmbeddedFileHoldsEveryCountryAndPlace)
{
    const Gazetteer& g = shipped();
    ASSERT_EQ(g.countryCount, 242);
    EXPECT_EQ(g.all.size(), 242u + 7342u);
    EXPECT_EQ(g.skipped, 0);
    EXPECT_EQ(g.langs, QStringList({"en", "tr", "es", "zh", "hi", "ru", "pt", "fr"}));
    for (const PlaceEntry& e : g.all) {
        ASSERT_FALSE(e.names[0].isEmpty());
        for (const QString& lang : g.langs)
            ASSERT_FALSE(placeName(g, e, lang).isEmpty()) << e.names[0].toStdString();
    }
}

TEST(Gazetteer, MissingNamesFallBackToEnglishAndBrokenEntriesAreSkipped)
{
    const Gazetteer g = small();
    ASSERT_EQ(g.countryCount, 2);
    EXPECT_EQ(g.skipped, 2) << "a population that is not a number, a names array without a name";
    const PlaceEntry& westland = g.all[0];
    EXPECT_EQ(placeName(g, westland, "es"), "Oesteland");
    EXPECT_EQ(placeName(g, westland, "tr"), "Westland") << "0 is the English name";
    EXPECT_EQ(placeName(g, westland, "fr"), "Westland") << "a short array: the rest is English";
    EXPECT_EQ(placeName(g, westland, "xx"), "Westland");
    // No English name: the first name there is stands in, never an empty label.
    const auto nameless =
        std::find_if(g.all.begin(), g.all.end(), [](const PlaceEntry& e) { return e.pop == 1000; });
    ASSERT_NE(nameless, g.all.end());
    EXPECT_EQ(placeName(g, *nameless, "en"), QString::fromUtf8("Безымянный"));
    EXPECT_EQ(nameless->ci, -1);

    for (const QByteArray& body :
         {QByteArray(), QByteArray("[]"), QByteArray("{\"langs\":[\"en\"]}"), SMALL.left(SMALL.size() / 2),
          QByteArray("{\"places\":[],\"langs\":[\"en\"]}")})
        EXPECT_FALSE(parseGazetteer(body)) << body.left(40).toStdString();
}

// What a gazetteer holds is bounded by what the file says: no more languages than a sane count,
// and an entry keeps only the names it was given, not one per language.
TEST(Gazetteer, ItsSizeIsBoundedByTheFile)
{
    const auto withLangs = [](qsizetype count) {
        QByteArray langs;
        for (qsizetype i = 0; i < count; ++i)
            langs += (i ? ",\"l" : "\"l") + QByteArray::number(i) + '"';
        return R"({"langs":[)" + langs +
               R"(],"countries":[[10,0,[9,-1,11,1],["Westland"]]],"places":[[10,0,5,0,["Capital",0,"Capitale"]]]})";
    };
    const GazetteerParse most = parseGazetteer(withLangs(MAX_GAZETTEER_LANGS));
    ASSERT_TRUE(most) << most.error().toStdString();
    EXPECT_EQ(most->langs.size(), MAX_GAZETTEER_LANGS);
    for (const PlaceEntry& e : most->all)
        EXPECT_LE(e.names.size(), 3) << e.names[0].toStdString() << ": names padded to every language";
    const PlaceEntry& capital = most->all[1];
    EXPECT_EQ(placeName(*most, capital, "l2"), "Capitale");
    EXPECT_EQ(placeName(*most, capital, "l40"), "Capital") << "a language it has no name in";

    const GazetteerParse tooMany = parseGazetteer(withLangs(MAX_GAZETTEER_LANGS + 1));
    EXPECT_FALSE(tooMany);
    EXPECT_TRUE(tooMany.error().contains("languages")) << tooMany.error().toStdString();
}

TEST(PlaceSearch, FoldingIgnoresCaseWithTurkishRulesAndAccents)
{
    const std::pair<const char*, const char*> table[] = {
        {"İstanbul", "istanbul"}, {"ISTANBUL", "istanbul"},     {"istanbul", "istanbul"},
        {"Türkiye", "turkiye"},   {"TÜRKİYE", "turkiye"},       {"Zürich", "zurich"},
        {"Ağrı", "agri"},         {"Йошкар-Ола", "иошкар-ола"}, {"Ёлки", "елки"},
        {"北京", "北京"},         {"São Paulo", "sao paulo"},
    };
    for (const auto& [text, folded] : table)
        EXPECT_EQ(searchNorm(QString::fromUtf8(text)), QString::fromUtf8(folded)) << text;
}

TEST(PlaceSearch, RankingOnTheShippedGazetteer)
{
    const Gazetteer& g = shipped();
    ASSERT_FALSE(g.all.empty());

    // A prefix comes before names that merely contain the letters.
    const std::vector<int> ist = searchPlaces(g, "ist");
    ASSERT_FALSE(ist.empty());
    EXPECT_EQ(english(g, ist[0]), "Istanbul");
    EXPECT_LE(ist.size(), 12u);

    // Two letters: only names that start with them or have a later word that does.
    for (int i : searchPlaces(g, "is")) {
        const auto& keys = g.all[std::size_t(i)].keys;
        EXPECT_TRUE(std::any_of(keys.begin(), keys.end(), [](const QString& k) {
            return matchScore(k, "is") >= 2;
        })) << english(g, i).toStdString();
    }

    // The same hits however the country is written.
    const std::vector<int> turkiye = searchPlaces(g, "turkiye");
    ASSERT_FALSE(turkiye.empty());
    EXPECT_EQ(searchPlaces(g, QString::fromUtf8("TÜRKİYE")), turkiye);
    EXPECT_EQ(searchPlaces(g, QString::fromUtf8("Türkiye")), turkiye);
    EXPECT_TRUE(g.all[std::size_t(turkiye[0])].country);

    // A country and a city of the same name: the country first.
    const std::vector<int> singapore = searchPlaces(g, "singapore");
    ASSERT_GE(singapore.size(), 2u);
    EXPECT_TRUE(g.all[std::size_t(singapore[0])].country);
    EXPECT_FALSE(g.all[std::size_t(singapore[1])].country);
    EXPECT_EQ(english(g, singapore[1]), "Singapore");

    // Names in every script are searched.
    EXPECT_EQ(english(g, searchPlaces(g, QString::fromUtf8("伊斯坦布尔"))[0]), "Istanbul");
    EXPECT_TRUE(searchPlaces(g, "   ").empty());
}

TEST(PlaceSearch, ScoresAndTheOrderOfEqualHits)
{
    const std::tuple<const char*, const char*, int> table[] = {
        {"mill town", "mill town", 4}, {"mill town", "mil", 3}, {"mill town", "tow", 2},
        {"port-au-prince", "au", 2},   {"mill town", "ill", 1}, {"mill town", "il", 0},
        {"mill town", "x", 0},
    };
    for (const auto& [key, q, score] : table)
        EXPECT_EQ(matchScore(key, q), score) << key << " / " << q;

    // Equal scores: larger population first (0 is known), unknown population last of all.
    const Gazetteer g = small();
    EXPECT_EQ(englishNames(g, searchPlaces(g, "ha")), QStringList({"Harbour", "Hamlet", "Haven"}));
    EXPECT_EQ(englishNames(g, searchPlaces(g, "town")), QStringList({"Mill Town"})) << "a later word";
}

TEST(PlaceSearch, FlightsFrameAPlaceOrACountry)
{
    const Gazetteer g = small();
    EXPECT_EQ(goToPlaceRadiusKm(g.all[2]), 60) << "a town of two million";
    EXPECT_EQ(goToPlaceRadiusKm(g.all[3]), 30);
    EXPECT_NEAR(goToPlaceRadiusKm(g.all[0]), 111, 0.5) << "half of two degrees";
    const Gazetteer& shippedGaz = shipped();
    const auto country = [&](const char* name) {
        for (int i = 0; i < shippedGaz.countryCount; ++i)
            if (english(shippedGaz, i) == name) return shippedGaz.all[std::size_t(i)];
        return PlaceEntry{};
    };
    EXPECT_EQ(goToPlaceRadiusKm(country("Russia")), 3000) << "the cap";
    EXPECT_EQ(goToPlaceRadiusKm(country("Singapore")), 80) << "the floor";

    // The height that frames the circle, 16:9 window, 50° field of view, on the globe's rails.
    gfx::PerspectiveCamera camera(50, 16.0f / 9, 0.1f, 1000);
    const double minD = interact::baseZoomRailMin(0);
    const double maxD = interact::computeMaxZoomOutDistance(camera, 0);
    EXPECT_NEAR(interact::areaViewDistance(805, camera.fov, minD, maxD), 6.77, 0.01);
    EXPECT_NEAR(interact::areaViewDistance(3000, camera.fov, minD, maxD), 11.56, 0.01);
    EXPECT_EQ(interact::areaViewDistance(60, camera.fov, minD, maxD), minD) << "a city: the closest zoom";
}

TEST(NearbyPlaces, TownsWithinReachBiggestAndNearestFirstWithTheirCountry)
{
    const Gazetteer g = small();
    NearbyCache cache;
    const auto towns = [&](const std::vector<NearbyPlace>& list) {
        QStringList names;
        for (const NearbyPlace& p : list)
            if (!p.country) names << english(g, p.entry);
        return names;
    };
    // One degree on the equator is 111 km: a reach of 120 km takes the towns up to 11°. Score:
    // population / (1 + km / 30)²; an unknown population comes after every known one, even 0.
    const std::vector<NearbyPlace> list = nearbyPlaces(g, 0, 10, 120, true, cache);
    ASSERT_FALSE(list.empty());
    EXPECT_TRUE(list[0].country);
    EXPECT_EQ(english(g, list[0].entry), "Westland");
    EXPECT_EQ(towns(list), QStringList({"Capital", "Harbour", "Mill Town", QString::fromUtf8("Безымянный"),
                                        "Hamlet", "Haven"}));
    EXPECT_TRUE(list[1].near) << "Capital is at the centre";
    EXPECT_EQ(std::count_if(list.begin(), list.end(), [](const NearbyPlace& p) { return p.near; }), 1);
    EXPECT_FALSE(towns(nearbyPlaces(g, 0, 10, 100, true, cache)).contains("Mill Town"))
        << "111 km: beyond 100";
    EXPECT_EQ(placeText(g, list[1], "tr"), QString::fromUtf8("Başkent · 0 km"));
    EXPECT_EQ(placeText(g, list[2], "en"), "Harbour");

    // The same rounded centre and reach: the cached list itself.
    const std::vector<NearbyPlace>* before = &cache.list;
    EXPECT_EQ(&nearbyPlaces(g, 0.001, 10.001, 120, true, cache), before);
    // The neighbour's label point is nearer than 1.6 × the reach, and it is the nearest one.
    const std::vector<NearbyPlace> east = nearbyPlaces(g, 0, 23, 900, false, cache);
    ASSERT_FALSE(east.empty());
    EXPECT_EQ(english(g, east[0].entry), "Eastland");
    EXPECT_FALSE(std::any_of(east.begin(), east.end(), [](const NearbyPlace& p) { return p.near; }));
    // Far from every country: no country label.
    EXPECT_TRUE(nearbyPlaces(g, 0, 60, 120, false, cache).empty());
    EXPECT_NEAR(kmBetween(0, 0, 0, 1), 111.19, 0.01);
}

TEST(PlaceLabels, ReachViewCentreAndTheLimbCut)
{
    EXPECT_EQ(placeReachKm(interact::BASE_MIN_DISTANCE / geo::EARTH_RADIUS, 50), 120) << "the closest zoom";
    EXPECT_EQ(placeReachKm(1.2, 50), 280);
    EXPECT_EQ(placeReachKm(1.6, 50), 880);
    EXPECT_EQ(placeReachKm(2.1, 50), 900);

    // The point under the viewer inverts latLonDepthToVector3, whatever the globe's turn.
    QMatrix4x4 turned;
    turned.rotate(37, QVector3D(0.3f, 1, 0.2f).normalized());
    for (const auto& [lat, lon] : {std::pair{41.0, 29.0}, {-33.9, 151.2}, {0.0, -179.5}, {64.1, -21.9}}) {
        const QVector3D eye = turned.map(geo::surfacePoint(lat, lon) * 1.7f);
        const LatLon at = viewCentreLatLon(eye, turned);
        EXPECT_NEAR(at.lat, lat, 1e-3);
        EXPECT_NEAR(at.lon, lon, 1e-3);
    }

    // A camera above (0°, 10°) at 1.5 globe radii; the globe unturned.
    const Gazetteer g = small();
    gfx::PerspectiveCamera camera(50, 16.0f / 9, 0.1f, 1000);
    camera.position = geo::surfacePoint(0, 10) * 1.5f;
    camera.lookAt(QVector3D());
    camera.updateProjection();
    const auto measure = [](const QString& text, bool) { return QSizeF(text.size() * 6.0, 12); };
    const auto place = [&](std::vector<NearbyPlace> list, std::vector<QRectF> taken = {}) {
        PlaceLabelPool pool;
        PlaceLabelFrame frame;
        frame.camera = &camera;
        frame.windowWidth = 1600;
        frame.windowHeight = 900;
        frame.language = "en";
        frame.taken = std::move(taken);
        layoutPlaceLabels(pool, g, list, frame, measure);
        QStringList shown;
        for (const PlaceLabelView& v : pool.labels)
            if (v.visible) shown << v.text;
        return std::make_pair(shown, pool);
    };
    const NearbyPlace capital{2, 0, 1, false, false};
    const NearbyPlace farCity{7, 0, 1, false, false}; // at 14° east: well inside the view
    const auto [both, pool] = place({capital, farCity});
    EXPECT_EQ(both, QStringList({"Capital", "Far City"}));
    // The town's dot sits on the town: the label starts 2.5 px left of its projected point.
    const QVector3D ndc = camera.project(geo::surfacePoint(0, 10));
    EXPECT_NEAR(pool.labels[0].x, std::round((ndc.x() + 1) / 2 * 1600 - 2.5), 0.5);

    // Seen from above (0°, 10°), a town 80° away is at the limb (cosine below 0.2): skipped.
    PlaceEntry limb;
    limb.names = {"Limb"};
    Gazetteer withLimb = g;
    limb.lat = 0;
    limb.lon = 88;
    withLimb.all.push_back(limb);
    PlaceLabelPool limbPool;
    PlaceLabelFrame frame;
    frame.camera = &camera;
    frame.windowWidth = 1600;
    frame.windowHeight = 900;
    layoutPlaceLabels(limbPool, withLimb, {{int(withLimb.all.size()) - 1, 0, 1, false, false}}, frame,
                      measure);
    EXPECT_EQ(limbPool.shownCount(), 0);

    // A town behind a quake label is left out; the next candidate takes the slot.
    const QPointF at((ndc.x() + 1) / 2 * 1600, (1 - ndc.y()) / 2 * 900);
    const auto [blocked, blockedPool] =
        place({capital, farCity}, {QRectF(at - QPointF(20, 8), QSizeF(40, 16))});
    EXPECT_EQ(blocked, QStringList({"Far City"}));
    EXPECT_EQ(blockedPool.shownCount(), 1);

    // Never more than six.
    std::vector<NearbyPlace> many(10, farCity);
    for (std::size_t i = 0; i < many.size(); ++i)
        many[i].entry = 2 + int(i % 4);
    EXPECT_LE(place(many).first.size(), 6);
}
