/*
 * Checks base::Result in both states and for both a value type and void. The two helpers build a
 * Result either from a value or from base::fail, and the tests read it back through ok(), the bool
 * conversion, operator*, error() and valueOr(). The move-only case shows that an rvalue Result
 * hands out its value by move.
 */
#include "base/Result.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

base::Result<int> half(int n)
{
    // Odd input fails: for example, 7 gives the reason "7 is odd" and no value.
    if (n % 2) return base::fail(QStringLiteral("%1 is odd").arg(n));
    return n / 2;
}

base::Result<void> check(bool good)
{
    if (!good) return base::fail(QStringLiteral("not good"));
    // An empty brace return is the success case of Result<void>.
    return {};
}

} // namespace

TEST(Result, ValueOrReason)
{
    const base::Result<int> even = half(8);
    ASSERT_TRUE(even.ok());
    EXPECT_TRUE(bool(even));
    EXPECT_EQ(*even, 4);
    // A successful Result has an empty error text, so callers can read error() in either state.
    EXPECT_TRUE(even.error().isEmpty());

    const base::Result<int> odd = half(7);
    EXPECT_FALSE(odd.ok());
    EXPECT_EQ(odd.error(), "7 is odd");
    EXPECT_EQ(odd.valueOr(-1), -1);

    // A failure always says something.
    const base::Result<int> silent = base::fail({});
    EXPECT_FALSE(silent.ok());
    EXPECT_FALSE(silent.error().isEmpty());
}

TEST(Result, MoveOnlyValuesAndSteps)
{
    base::Result<std::unique_ptr<std::vector<int>>> made = std::make_unique<std::vector<int>>(3, 1);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->get()->size(), 3u);
    // Calling value() on the moved Result takes the unique_ptr out of it, which a const or lvalue
    // Result could not hand over.
    std::unique_ptr<std::vector<int>> taken = std::move(made).value();
    EXPECT_EQ(taken->size(), 3u);

    EXPECT_TRUE(check(true).ok());
    const base::Result<void> failed = check(false);
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.error(), "not good");
}
