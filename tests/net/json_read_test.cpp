// The shared JSON readers against simdjson's own number reader: the plain-decimal shortcut must
// give the very same double, and leave everything it does not handle to the general reader.

#include "net/JsonRead.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

namespace {

namespace od = simdjson::ondemand;

// What each reader makes of one array element written as `token`.
struct Read
{
    std::optional<double> shared;  // net::json::finiteNumber
    std::optional<double> general; // simdjson's get_double, kept when finite
};

Read readBoth(const std::string& token)
{
    Read out;
    for (int pass = 0; pass < 2; ++pass) {
        const simdjson::padded_string json("[" + token + " , true]");
        od::parser parser;
        od::document doc;
        od::array array;
        EXPECT_FALSE(parser.iterate(json).get(doc));
        EXPECT_FALSE(doc.get_array().get(array)) << token;
        bool first = true;
        for (auto element : array) {
            od::value v;
            EXPECT_FALSE(element.get(v));
            if (!first) {
                // The element after the number is still read correctly whichever reader ran.
                bool b = false;
                EXPECT_FALSE(v.get_bool().get(b)) << token;
                EXPECT_TRUE(b);
                continue;
            }
            first = false;
            if (pass == 0) {
                out.shared = net::json::finiteNumber(v);
            } else {
                double d = 0;
                if (!v.get_double().get(d) && std::isfinite(d)) out.general = d;
            }
        }
    }
    return out;
}

void expectSame(const std::string& token)
{
    const Read r = readBoth(token);
    ASSERT_EQ(r.shared.has_value(), r.general.has_value()) << token;
    if (!r.shared) return;
    // Bit for bit, so -0 and 0 differ.
    std::uint64_t a = 0, b = 0;
    std::memcpy(&a, &*r.shared, sizeof a);
    std::memcpy(&b, &*r.general, sizeof b);
    EXPECT_EQ(a, b) << token << ": " << *r.shared << " against " << *r.general;
}

TEST(JsonRead, NumbersReadAsTheGeneralReaderReadsThem)
{
    const char* tokens[] = {
        // Plain decimals, as the services write them.
        "4.5", "-122.8071667", "35.2", "0", "-0", "0.0", "-0.0", "1765432109876", "0.001", "10", "-1.5",
        "123456789.123456789",
        // Limits of the exact shortcut: 2^53 and one past it, 19 and 20 digits, 22 and 23
        // decimals.
        "9007199254740992", "9007199254740993", "-9007199254740993", "1234567890123456789",
        "12345678901234567890", "0.0000000000000000000001", "0.00000000000000000000001", "1.2345678901234567",
        "0.1", "0.3", "2.2250738585072014",
        // Written other ways: the general reader decides.
        "1e5", "1.5E-3", "-2.5e+10", "1e400", "-1e400", "\"4.5\"", "null", "true", "[]", "{}"};
    for (const char* token : tokens)
        expectSame(token);
}

TEST(JsonRead, MalformedNumbersAreRefusedLikeTheGeneralReaderRefusesThem)
{
    for (const char* token : {"01", "-01", "1.", "-", "-.5", ".5", "1.2.3", "1-2", "+1", "0x10", "1a"}) {
        const Read r = readBoth(token);
        EXPECT_FALSE(r.shared.has_value()) << token;
        EXPECT_FALSE(r.general.has_value()) << token;
    }
}

TEST(JsonRead, RandomDecimalsReadBitForBitAsTheGeneralReaderReadsThem)
{
    std::mt19937_64 random(20261217);
    std::uniform_int_distribution<int> wholeDigits(1, 12), fractionDigits(0, 12), digit(0, 9);
    for (int i = 0; i < 20000; ++i) {
        std::string token = random() % 2 ? "-" : "";
        const int whole = wholeDigits(random);
        for (int d = 0; d < whole; ++d)
            token += char('0' + (d == 0 && whole > 1 ? 1 + digit(random) % 9 : digit(random)));
        if (const int fraction = fractionDigits(random)) {
            token += '.';
            for (int d = 0; d < fraction; ++d)
                token += char('0' + digit(random));
        }
        expectSame(token);
        if (HasFailure()) return;
    }
}

} // namespace
