// Result and Status: a value or the reason it is missing, never both and never neither.

#include "engine/Result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ovl {
namespace {

// Checks a success-or-failure type from both sides: a producer returns a plain value for success
// or wraps a reason in Fail, and the test reads the outcome back through the bool conversion, the
// dereference, ValueOr and Error. Half shows the pattern, with 8 giving 4 and 7 giving "7 is odd".
// Later tests change the value type, then the error type, then drop the value altogether.
Result<int> Half(int n) {
  if (n % 2 != 0) return Fail(std::to_string(n) + " is odd");
  return n / 2;
}

TEST(ResultTest, HoldsTheValueOrTheReason) {
  const Result<int> half = Half(8);
  ASSERT_TRUE(half);
  EXPECT_EQ(*half, 4);
  EXPECT_EQ(half.ValueOr(-1), 4);
  EXPECT_TRUE(half.Error().empty()) << "a success has no reason";

  const Result<int> odd = Half(7);
  ASSERT_FALSE(odd);
  EXPECT_FALSE(odd.Ok());
  EXPECT_EQ(odd.Error(), "7 is odd");
  EXPECT_EQ(odd.ValueOr(-1), -1);
}

TEST(ResultTest, AStringValueIsNeverTakenForAReason) {
  // The value and the reason are both strings here: which one it holds must still be told apart.
  const auto name = [](bool known) -> Result<std::string> {
    if (!known) return Fail("nobody");
    // Both branches carry text, so it is the Fail wrapper, not the type, that makes the other one
    // a failure.
    return std::string("Ada");
  };
  ASSERT_TRUE(name(true));
  EXPECT_EQ(*name(true), "Ada");
  ASSERT_FALSE(name(false));
  EXPECT_EQ(name(false).Error(), "nobody");
}

TEST(ResultTest, AValueThatOnlyMovesIsHandedOverWhole) {
  Result<std::unique_ptr<std::vector<int>>> made = std::make_unique<std::vector<int>>(3, 7);
  ASSERT_TRUE(made);
  // A unique_ptr cannot be copied, so the dereference has to pass on the rvalue made by std::move.
  const std::unique_ptr<std::vector<int>> taken = *std::move(made);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(*taken, (std::vector<int>{7, 7, 7}));
}

enum class Why { Missing, Damaged };
// The enum lets a caller branch on the cause without reading the text: -1 gives Missing, 0 gives
// Damaged.
struct Refusal {
  Why why;
  std::string reason;
};

TEST(ResultTest, AnErrorTypeOfItsOwnTellsFailuresApart) {
  const auto read = [](int n) -> Result<int, Refusal> {
    if (n < 0) return Fail(Refusal{Why::Missing, "nothing there"});
    if (n == 0) return Fail(Refusal{Why::Damaged, "zero"});
    return n;
  };
  EXPECT_EQ(*read(3), 3);
  ASSERT_FALSE(read(-1));
  EXPECT_EQ(read(-1).Error().why, Why::Missing);
  EXPECT_EQ(read(0).Error().why, Why::Damaged);
  EXPECT_EQ(read(0).Error().reason, "zero");
}

TEST(StatusTest, SucceedsByDefaultAndFailsWithItsReason) {
  const Status done;
  EXPECT_TRUE(done);
  EXPECT_TRUE(done.Error().empty());

  Status status = Fail("disk full");
  ASSERT_FALSE(status);
  EXPECT_EQ(status.Error(), "disk full");
  status = Status();
  EXPECT_TRUE(status) << "a later success replaces the failure";
}

}  // namespace
}  // namespace ovl
