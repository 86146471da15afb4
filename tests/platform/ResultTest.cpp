/*
 * Tests Result, which carries either a value or a failure with a message, plus a kind and a
 * warning. The helper sized makes failures with fail, and checked passes a failure up while adding
 * a warning to its own success. Later tests cover comparison with a plain value, move-only values
 * and optional values.
 */
#include "platform/Result.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>

namespace {

// None is listed first and is the kind a success reports.
enum class Why { None, Missing, TooLarge };

Result<int, Why> sized(int n)
{
    if (n < 0)
        return fail(Why::Missing, QStringLiteral("nothing there"));
    if (n > 10)
        return fail(Why::TooLarge, QStringLiteral("%1 is more than 10").arg(n));
    // A plain value converts implicitly to a success.
    return n;
}

// A caller that passes a failure up unchanged and adds a warning to its own success.
Result<> checked(int n)
{
    const Result<int, Why> size = sized(n);
    // Only the message is passed on, since Result<> has no kind parameter that could hold a Why.
    if (!size)
        return fail(size.error());
    // A default-constructed Result<> is a success with no warning.
    Result<> done;
    if (*size == 0)
        done.setWarning(QStringLiteral("empty"));
    return done;
}

} // namespace

TEST(Result, SuccessAndFailureCarryValueKindMessageAndWarning)
{
    const struct {
        int n;
        bool ok;
        Why kind;
        const char *error;
        const char *warning;
    } cases[] = {
        {3, true, Why::None, "", ""},
        {0, true, Why::None, "", "empty"},
        {-1, false, Why::Missing, "nothing there", ""},
        {11, false, Why::TooLarge, "11 is more than 10", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.n);
        const Result<int, Why> size = sized(c.n);
        EXPECT_EQ(size.ok(), c.ok);
        EXPECT_EQ(bool(size), c.ok);
        EXPECT_EQ(size.kind(), c.kind);
        EXPECT_EQ(size.error(), QString::fromUtf8(c.error));
        if (c.ok) {
            EXPECT_EQ(*size, c.n);
        }

        const Result<> passed = checked(c.n);
        EXPECT_EQ(passed.ok(), c.ok);
        EXPECT_EQ(passed.error(), QString::fromUtf8(c.error)) << "passed up word for word";
        EXPECT_EQ(passed.warning(), QString::fromUtf8(c.warning));
    }
}

TEST(Result, AFailureEqualsNoValueNotEvenAnEmptyOne)
{
    // A failure compares unequal to every value, even the empty list a default would give.
    const Result<QStringList> failed = fail(QStringLiteral("damaged"));
    EXPECT_FALSE(failed == QStringList());
    const Result<QStringList> empty = QStringList();
    EXPECT_TRUE(empty == QStringList());
    EXPECT_FALSE(empty == QStringList{QStringLiteral("a")});
}

TEST(Result, MoveOnlyValuesAndOptionalValuesComeOutWhole)
{
    Result<std::unique_ptr<int>> owned = std::make_unique<int>(7);
    ASSERT_TRUE(owned.ok());
    // Calling value on the moved-from Result hands the unique_ptr out whole rather than copying
    // it.
    const std::unique_ptr<int> taken = std::move(owned).value();
    ASSERT_TRUE(taken);
    EXPECT_EQ(*taken, 7);

    // "Nothing there" as a value is a success, unlike a failure.
    const Result<std::optional<QString>> none = std::optional<QString>();
    EXPECT_TRUE(none.ok());
    EXPECT_FALSE(none->has_value());
    const Result<std::optional<QString>> text = QStringLiteral("x");
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(text->value_or(QString()), QStringLiteral("x"));
}
