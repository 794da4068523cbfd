#include "shell/page_recovery.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvella::shell {
namespace {

using std::chrono::seconds;

struct DeathsCase {
  const char* name;
  std::vector<int> death_seconds;  // when the web process died, from a common start
  std::vector<bool> reloads;       // whether each death brings the page back
};

// Printed parameters show the case's name, not its bytes.
void PrintTo(const DeathsCase& c, std::ostream* out) { *out << c.name; }

class PageRecoveryTest : public testing::TestWithParam<DeathsCase> {};

TEST_P(PageRecoveryTest, ReloadsUntilThePageKeepsDying) {
  const DeathsCase& given = GetParam();
  PageRecovery recovery;
  const auto start = PageRecovery::Clock::time_point{} + seconds(1000);
  std::vector<bool> reloads;
  for (int at : given.death_seconds) reloads.push_back(recovery.reload_after_death(start + seconds(at)));
  EXPECT_EQ(reloads, given.reloads);
}

INSTANTIATE_TEST_SUITE_P(
    Deaths, PageRecoveryTest,
    testing::Values(
        DeathsCase{"one_death", {0}, {true}},
        DeathsCase{
            "quick_deaths_give_up_after_three_reloads", {0, 2, 4, 6, 8}, {true, true, true, false, false}},
        DeathsCase{"a_steady_run_counts_afresh",
                   {0, 2, 4, 64, 66, 68, 70},
                   {true, true, true, true, true, true, false}},
        DeathsCase{"just_short_of_a_steady_run_still_counts", {0, 59, 118, 177}, {true, true, true, false}},
        DeathsCase{
            "deaths_far_apart_always_reload", {0, 100, 200, 300, 400}, {true, true, true, true, true}}),
    [](const testing::TestParamInfo<DeathsCase>& given) { return std::string(given.param.name); });

}  // namespace
}  // namespace quorvella::shell
