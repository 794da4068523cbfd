/*
 * Tests when PageRecovery reloads the page after its web process dies, and how the write permit
 * behaves around such a death. Each death case feeds times, seconds after a fixed start, to one
 * PageRecovery and compares its answers. The cases show at most three reloads for deaths close
 * together, and a count that starts over after a long enough gap. Each dialog case replays
 * openings, answers and deaths against one permit, then checks which of two paths take accepts.
 */
#include "shell/page_recovery.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/file_writes.h"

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
  // A fixed point on PageRecovery's own clock, so the cases need no real time.
  const auto start = PageRecovery::Clock::time_point{} + seconds(1000);
  std::vector<bool> reloads;
  // One PageRecovery sees all of a case's deaths, so its count carries from one death to the next.
  for (int at : given.death_seconds) reloads.push_back(recovery.reload_after_death(start + seconds(at)));
  EXPECT_EQ(reloads, given.reloads);
}

// The gap between deaths decides, not a window over all of them. In the steady-run case, 60 s
// between 4 and 64 restarts the count, and the third quick death after that is refused. In the
// short case every gap is 59 s, so the fourth death is refused although the deaths span 177 s.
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

// What the shell does to the write right around a page's death: the permit's calls as the save dialogs and
// the crash handling make them.
struct SaveDialogStep {
  // open makes a new dialog; choose and cancel answer an earlier one by its index; page_dies
  // revokes the permit.
  enum Kind { open, choose, cancel, page_dies } kind;
  int dialog = 0;  // which opened dialog answers, counted from 0
  const char* path = "";
};

struct SaveDialogCase {
  const char* name;
  std::vector<SaveDialogStep> steps;
  const char* writable;  // the one path a write may then go to, or nullptr
};

void PrintTo(const SaveDialogCase& c, std::ostream* out) { *out << c.name; }

class SaveDialogAcrossDeathTest : public testing::TestWithParam<SaveDialogCase> {};

TEST_P(SaveDialogAcrossDeathTest, OnlyTheLivingPagesOwnDialogGrantsTheWrite) {
  const SaveDialogCase& given = GetParam();
  WritePermit permit;
  // Dialog ids in opening order; step.dialog indexes this, and at() throws on a bad index.
  std::vector<std::uint64_t> dialogs;
  for (const SaveDialogStep& step : given.steps) {
    switch (step.kind) {
      case SaveDialogStep::open:
        dialogs.push_back(permit.open_dialog());
        break;
      case SaveDialogStep::choose:
        permit.answer_dialog(dialogs.at(step.dialog), std::string(step.path));
        break;
      case SaveDialogStep::cancel:
        // Cancelling answers with no path.
        permit.answer_dialog(dialogs.at(step.dialog), std::nullopt);
        break;
      case SaveDialogStep::page_dies:
        permit.revoke();
        break;
    }
  }
  for (const char* path : {"/home/u/old.csv", "/home/u/new.csv"}) {
    // At most one path may pass, and only the one the case names.
    const bool expected = given.writable != nullptr && std::string(given.writable) == path;
    EXPECT_EQ(permit.take(path), expected) << path;
  }
}

using Step = SaveDialogStep;

// A death revokes any grant and every dialog opened before it. Answers to such a dialog later
// grant nothing. They also do not displace the new page's choice, whether the old dialog is then
// chosen or cancelled.
INSTANTIATE_TEST_SUITE_P(
    SaveDialogs, SaveDialogAcrossDeathTest,
    testing::Values(SaveDialogCase{"chosen_while_the_page_lives",
                                   {{Step::open}, {Step::choose, 0, "/home/u/old.csv"}},
                                   "/home/u/old.csv"},
                    SaveDialogCase{"chosen_after_the_page_died",
                                   {{Step::open}, {Step::page_dies}, {Step::choose, 0, "/home/u/old.csv"}},
                                   nullptr},
                    SaveDialogCase{"granted_before_the_page_died",
                                   {{Step::open}, {Step::choose, 0, "/home/u/old.csv"}, {Step::page_dies}},
                                   nullptr},
                    SaveDialogCase{
                        "the_dead_pages_dialog_chosen_after_the_new_pages_dialog_opened",
                        {{Step::open}, {Step::page_dies}, {Step::open}, {Step::choose, 0, "/home/u/old.csv"}},
                        nullptr},
                    SaveDialogCase{"the_dead_pages_dialog_cancelled_after_the_new_page_chose",
                                   {{Step::open},
                                    {Step::page_dies},
                                    {Step::open},
                                    {Step::choose, 1, "/home/u/new.csv"},
                                    {Step::cancel, 0}},
                                   "/home/u/new.csv"},
                    SaveDialogCase{"the_dead_pages_dialog_chosen_after_the_new_page_chose",
                                   {{Step::open},
                                    {Step::page_dies},
                                    {Step::open},
                                    {Step::choose, 1, "/home/u/new.csv"},
                                    {Step::choose, 0, "/home/u/old.csv"}},
                                   "/home/u/new.csv"}),
    [](const testing::TestParamInfo<SaveDialogCase>& given) { return std::string(given.param.name); });

}  // namespace
}  // namespace quorvella::shell
