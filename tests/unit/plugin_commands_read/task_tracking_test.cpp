/*
 * Tests the task-tracking commands: the full task table, the table of changes printed between
 * polls, and WaitTask, which polls one task URL with a pause before each poll. The wait retries
 * some failures with growing pauses, is bounded by QST_WAIT_TIMEOUT and exits on an interrupt.
 * Each test scripts GET replies on a Harness, runs the code with its context and UI, then checks
 * printed output, recorded pauses and requests made. LaunchSequence drives the backup command,
 * which posts a backup and then waits for the returned task unless told not to or asked for JSON.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "harness.hpp"
#include "plugin/commands/command_table.hpp"
#include "plugin/commands/task_tracking.hpp"
#include "plugin/models/codec.hpp"

namespace read_commands {
namespace {

using namespace std::chrono_literals;
using namespace qst::commands;
namespace models = qst::models;

// One row of a two-column table whose first column is `width` wide.
std::string row(const std::string& first, const std::string& second, std::size_t width = 19) {
  // The gap after the first column is its width minus the text length plus three spaces, and the
  // row ends with three spaces and a newline. For example, "Key" at width 19 gets 19 spaces, while
  // "Progress Percentage", which is 19 long, gets exactly 3.
  return first + std::string(width - first.size() + 3, ' ') + second + "   \n";
}

// The task table of TaskJSON(status, progress) (no location).
std::string taskTable(const std::string& status, int progress, const std::string& location = "") {
  // The header row comes first, then the rows in a fixed order. ID and deployment ID are the
  // fixture CRNs, and the description and creation time must match what TaskJSON carries for the
  // comparisons to pass.
  std::string out = row("Key", "Value") + row("ID", kTaskCRN) + row("Deployment ID", kCRN) +
                    row("Description", "Creating an on-demand backup") +
                    row("Created At", "2019-03-04T10:11:12Z") + row("Status", status) +
                    row("Progress Percentage", std::to_string(progress));
  // The Location row is always last and is added only for a non-empty location.
  if (!location.empty()) out += row("Location", location);
  return out;
}

models::Task task(const std::string& status, int progress) {
  // The decode of TaskJSON must succeed, because its result is dereferenced directly.
  return *models::DecodeJSON<models::Task>(TaskJSON(status, progress));
}

// The fixture owns one Harness; its helpers build the polled URL and script the answers to it.
class TaskTracking : public ::testing::Test {
 protected:
  // The task CRN is passed through Encode before it is appended after /tasks/ under the kQDS base.
  std::string taskURL() const { return std::string(kQDS) + "/tasks/" + Encode(kTaskCRN); }
  // Successive GETs take these replies in order, and the tests rely on the last reply being
  // repeated once the list runs out. For example, a single 503 answers all seven polls in the
  // stays-down test.
  void polls(std::vector<Reply> replies) { h.On("GET", taskURL(), std::move(replies)); }
  Reply answer(const std::string& status, int progress) {
    // A poll answer wraps the task in a "task" object with status 200.
    return {200, R"({"task":)" + TaskJSON(status, progress) + "}"};
  }

  Harness h;
};

// Clearing the output with str("") between the two calls lets each table be compared on its own.
TEST_F(TaskTracking, TaskTableShowsTheLocationRowOnlyWhenThereIsOne) {
  PrintTask(h.ui(), "", task("running", 40));
  EXPECT_EQ(h.env.output.str(), taskTable("running", 40));
  h.env.output.str("");
  PrintTask(h.ui(), "https://qds.test/v4/norvale/tasks/x", task("running", 40));
  EXPECT_EQ(h.env.output.str(), taskTable("running", 40, "https://qds.test/v4/norvale/tasks/x"));
}

// The blank heading line is the widest printed label plus six spaces. So it is 25 when "Progress
// Percentage" (19) is printed, 12 for "Status" (6) alone and 14 for "Location" (8) alone. An
// unchanged task with no location prints nothing at all.
TEST_F(TaskTracking, ChangeTableListsStatusProgressAndLocationUnderABlankHeading) {
  struct Case {
    models::Task current, previous;
    std::string location, expected;
  } cases[] = {
      {task("running", 40), task("running", 40), "", ""},
      {task("running", 100), task("running", 40), "",
       std::string(25, ' ') + "\n" + row("Progress Percentage", "100")},
      {task("completed", 40), task("running", 40), "",
       std::string(12, ' ') + "\n" + row("Status", "completed", 6)},
      {task("done", 50), task("running", 40), "https://x/y",
       std::string(25, ' ') + "\n" + row("Status", "done") + row("Progress Percentage", "50") +
           row("Location", "https://x/y")},
      // The location is shown at every poll that brings one, changed or not.
      {task("running", 40), task("running", 40), "https://x/y",
       std::string(14, ' ') + "\n" + row("Location", "https://x/y", 8)},
  };
  // Output is reset per case, so each expected string covers only that call.
  for (const auto& c : cases) {
    h.env.output.str("");
    PrintTaskDiff(h.ui(), c.location, c.current, c.previous);
    EXPECT_EQ(h.env.output.str(), c.expected) << c.location << " " << c.current.Status;
  }
}

// Starting from queued/0, the first poll's running/40 differs in both fields, so both rows print.
// The identical second poll prints nothing, and the third prints only progress 100, which ends the
// wait.
TEST_F(TaskTracking, WaitPollsOnceASecondAndPrintsOnlyWhatChanged) {
  polls({answer("running", 40), answer("running", 40), answer("running", 100)});
  auto status = WaitTask(task("queued", 0), h.context(), h.ui(), 1s);
  ASSERT_TRUE(status) << status.error().message;
  EXPECT_EQ(h.env.output.str(), std::string(25, ' ') + "\n" + row("Status", "running") +
                                    row("Progress Percentage", "40") + std::string(25, ' ') + "\n" +
                                    row("Progress Percentage", "100"));
  // One one-second pause precedes each of the three GETs.
  EXPECT_EQ(h.env.sleeps, (std::vector<std::chrono::milliseconds>{1s, 1s, 1s}));
  EXPECT_EQ(h.Calls(), std::vector<std::string>(3, "GET " + taskURL()));
}

// A completed status ends the wait even at 60 percent, so the second reply is never fetched and
// only one pause is recorded.
TEST_F(TaskTracking, ACompletedTaskEndsTheWaitBeforeItsProgressReaches100) {
  polls({answer("completed", 60), answer("running", 70)});
  ASSERT_TRUE(WaitTask(task("running", 60), h.context(), h.ui(), 1s));
  EXPECT_EQ(h.env.output.str(), std::string(12, ' ') + "\n" + row("Status", "completed", 6));
  EXPECT_EQ(h.env.sleeps.size(), 1u);
}

// After the running/40 change, a failed poll prints a blank line and the whole failed task, and
// then the wait returns an error.
TEST_F(TaskTracking, AFailedTaskShowsTheWholeTaskAndFails) {
  polls({answer("running", 40), answer("failed", 40)});
  auto status = WaitTask(task("queued", 0), h.context(), h.ui(), 1s);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().message, "Task failed to complete.");
  EXPECT_EQ(h.env.output.str(), std::string(25, ' ') + "\n" + row("Status", "running") +
                                    row("Progress Percentage", "40") + "\n" +
                                    taskTable("failed", 40));
}

// A 404 is not retried: the wait ends after the second pause with the service's error text in the
// message. Nothing is printed, because the first poll matched the starting task.
TEST_F(TaskTracking, AFailedFetchEndsTheWaitWithItsError) {
  polls({answer("running", 40), {404, R"({"errors":"Task is gone"})"}, answer("running", 100)});
  auto status = WaitTask(task("running", 40), h.context(), h.ui(), 1s);
  ASSERT_FALSE(status);
  EXPECT_NE(status.error().message.find("Task is gone"), std::string::npos)
      << status.error().message;
  EXPECT_EQ(h.env.output.str(), "");
  EXPECT_EQ(h.env.sleeps.size(), 2u);
}

// A 303 answer still carries a task. Its relative Location is printed as an absolute URL on the
// service host, even though status and progress are unchanged. The following poll goes back to the
// original task URL.
TEST_F(TaskTracking, ARedirectedPollShowsItsLocationAndKeepsPollingTheSameTask) {
  Reply redirected = answer("running", 40);
  redirected.status = 303;
  redirected.header.Set("Location", "/v4/norvale/tasks/other");
  polls({redirected, answer("running", 100)});
  ASSERT_TRUE(WaitTask(task("running", 40), h.context(), h.ui(), 1s));
  EXPECT_EQ(h.env.output.str(), std::string(14, ' ') + "\n" +
                                    row("Location", "https://qds.test/v4/norvale/tasks/other", 8) +
                                    std::string(25, ' ') + "\n" +
                                    row("Progress Percentage", "100"));
  EXPECT_EQ(h.Calls(), std::vector<std::string>(2, "GET " + taskURL()));
}

// The task ID is checked before any pause, so no sleep is recorded when it is not a CRN.
TEST_F(TaskTracking, WaitNeedsATaskIDThatIsACRN) {
  h.env.variables.erase("QDS_API");
  models::Task notACRN = task("running", 40);
  notACRN.ID = "task-1";
  auto status = WaitTask(notACRN, h.context(), h.ui(), 1s);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().message, "Given CRN is in an invalid format");
  EXPECT_TRUE(h.env.sleeps.empty());
}

// The note attached to errors once polling has begun, and the line written to the error stream on
// an interrupt.
const std::string kFollowUp =
    std::string("The task may still be running. To follow it, run: norvalecloud qst task-show ") +
    kTaskCRN;

// The first pause is the regular one-second one; each retryable failure then adds a pause of 1, 2,
// 4 seconds and so on. 503, 502, 504 and a failed connection (status 0) are all retried. In
// "apart", the good answer at 40 resets the count, so the next 503 gets a plain 1s pause and then
// a 1s retry.
TEST_F(TaskTracking, PassingPollFailuresAreRetriedWithGrowingPauses) {
  const Reply unavailable{503, "busy"};
  const struct {
    std::string label;
    std::vector<Reply> replies;
    std::vector<std::chrono::milliseconds> sleeps;
  } cases[] = {
      {"three 503 answers",
       {unavailable, unavailable, unavailable, answer("running", 100)},
       {1s, 1s, 2s, 4s}},
      {"gateways", {{502, ""}, {504, "late"}, answer("running", 100)}, {1s, 1s, 2s}},
      {"no connection", {{0, "Connection refused"}, answer("running", 100)}, {1s, 1s}},
      // A good answer starts the count again.
      {"apart",
       {unavailable, unavailable, answer("running", 40), unavailable, answer("running", 100)},
       {1s, 1s, 2s, 1s, 1s}},
  };
  for (const auto& c : cases) {
    // A fresh harness per case keeps pauses, error text and scripted replies from carrying over.
    Harness fresh;
    fresh.On("GET", taskURL(), c.replies);
    auto status = WaitTask(task("running", 0), fresh.context(), fresh.ui(), 1s);
    ASSERT_TRUE(status) << c.label << ": " << status.error().message;
    EXPECT_EQ(fresh.env.sleeps, c.sleeps) << c.label;
    EXPECT_NE(fresh.env.output.str().find(row("Progress Percentage", "100")), std::string::npos)
        << c.label;
    // Each retry writes a notice to the error stream, not to the output.
    EXPECT_NE(fresh.env.errors.str().find("Could not poll the task ("), std::string::npos)
        << c.label;
    EXPECT_FALSE(fresh.env.interruptNotice) << c.label;
  }
  // The fixture's own harness is never used here, so its error stream stays empty.
  EXPECT_EQ(h.env.errors.str(), "");
}

// After the first 1s pause, six retries follow with pauses of 1, 2, 4, 8, 12 and 20 seconds. The
// seventh failed poll ends the wait with that failure's message and the follow-up note.
TEST_F(TaskTracking, AServiceThatStaysDownEndsTheWaitWithTheFollowUpLine) {
  polls({{503, "busy"}});
  auto status = WaitTask(task("running", 0), h.context(), h.ui(), 1s);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().message, "Error response from server. Status code: 503; message: busy");
  EXPECT_EQ(status.error().note, kFollowUp);
  EXPECT_EQ(h.env.sleeps, (std::vector<std::chrono::milliseconds>{1s, 1s, 2s, 4s, 8s, 12s, 20s}));
  EXPECT_EQ(h.Calls().size(), 7u);
  EXPECT_EQ(h.env.errors.str(),
            "Could not poll the task (Error response from server. Status code: 503; message: "
            "busy); trying again in 1 seconds\n"
            "Could not poll the task (Error response from server. Status code: 503; message: "
            "busy); trying again in 2 seconds\n"
            "Could not poll the task (Error response from server. Status code: 503; message: "
            "busy); trying again in 4 seconds\n"
            "Could not poll the task (Error response from server. Status code: 503; message: "
            "busy); trying again in 8 seconds\n"
            "Could not poll the task (Error response from server. Status code: 503; message: "
            "busy); trying again in 12 seconds\n"
            "Could not poll the task (Error response from server. Status code: 503; message: "
            "busy); trying again in 20 seconds\n");
}

// A 500, a 401, or a 200 with no usable task (missing, empty or null) ends the wait at the first
// poll without retry. Only the one pause before that poll is recorded, and nothing is printed.
TEST_F(TaskTracking, OtherFailedPollsEndTheWaitAtOnceWithTheFollowUpLine) {
  const struct {
    Reply reply;
    std::string message;
  } cases[] = {
      {{500, "broken"}, "Error response from server. Status code: 500; message: broken"},
      {{401, "expired"}, "Error response from server. Status code: 401; message: expired"},
      {{200, "{}"}, std::string(kNoTaskInAnswer)},
      {{200, R"({"task":{}})"}, std::string(kNoTaskInAnswer)},
      {{200, R"({"task":null})"}, std::string(kNoTaskInAnswer)},
  };
  for (const auto& c : cases) {
    Harness fresh;
    fresh.On("GET", taskURL(), {c.reply, answer("running", 100)});
    auto status = WaitTask(task("running", 40), fresh.context(), fresh.ui(), 1s);
    ASSERT_FALSE(status) << c.reply.body;
    EXPECT_EQ(status.error().message, c.message);
    EXPECT_EQ(status.error().note, kFollowUp);
    EXPECT_EQ(fresh.env.sleeps.size(), 1u) << c.reply.body;
    EXPECT_EQ(fresh.env.output.str(), "") << c.reply.body;
  }
}

// The bound is checked against the summed pauses, and no poll follows the pause that reaches it.
// With a bound of 2, the pauses 1+1 allow one poll; with 3, 1+1+1 allow two polls; with 5, the
// pauses 1, 1, then a 1 and a 2 for retries reach 5 after three polls.
TEST_F(TaskTracking, TheWaitTimeoutBoundsTheWholeWait) {
  const struct {
    std::string bound;
    std::vector<Reply> replies;
    std::vector<std::chrono::milliseconds> sleeps;
    std::size_t polls;
  } cases[] = {
      {"2", {answer("running", 40)}, {1s, 1s}, 1},
      {"3", {answer("running", 40)}, {1s, 1s, 1s}, 2},
      // Retry pauses end at the bound too.
      {"5", {answer("running", 40), {503, ""}}, {1s, 1s, 1s, 2s}, 3},
  };
  for (const auto& c : cases) {
    Harness fresh;
    fresh.env.variables["QST_WAIT_TIMEOUT"] = c.bound;
    fresh.On("GET", taskURL(), c.replies);
    auto status = WaitTask(task("running", 40), fresh.context(), fresh.ui(), 1s);
    ASSERT_FALSE(status) << c.bound;
    EXPECT_EQ(status.error().message,
              "The task did not end within QST_WAIT_TIMEOUT (" + c.bound + " seconds)");
    EXPECT_EQ(status.error().note, kFollowUp);
    EXPECT_EQ(fresh.env.sleeps, c.sleeps) << c.bound;
    EXPECT_EQ(fresh.Calls().size(), c.polls) << c.bound;
  }
}

TEST_F(TaskTracking, AnInterruptDuringTheWaitPrintsTheFollowUpLineAndEnds130) {
  polls({answer("running", 40)});
  // The hook runs on each recorded pause. The third pause delivers an interrupt after two polls
  // have been made.
  h.env.onSleep = [this] {
    if (h.env.sleeps.size() == 3) h.env.interrupt();
  };
  try {
    (void)WaitTask(task("running", 0), h.context(), h.ui(), 1s);
    ADD_FAILURE() << "the wait went on after the interrupt";
  } catch (const kit::ExitCalled& exit) {
    // The wait leaves through kit::ExitCalled with status 130 instead of returning.
    EXPECT_EQ(exit.status, 130);
  }
  EXPECT_EQ(h.env.errors.str(), kFollowUp + "\n");
  EXPECT_EQ(h.Calls().size(), 2u);
  // Outside a wait, an interrupt ends the run as it always did.
  EXPECT_FALSE(h.env.interruptNotice);
}

// task-show fetches once, with no pause, and reports the missing task after a FAILED line.
TEST_F(TaskTracking, TaskShowRefusesAnAnswerWithoutATask) {
  polls({{200, "{}"}});
  auto outcome = h.Run(qst::commands::NewTaskShow, {kTaskCRN});
  ASSERT_TRUE(outcome.failed());
  EXPECT_EQ(outcome.out, "Retrieving task " + std::string(kTaskCRN) + "...\nFAILED\n" +
                             std::string(kNoTaskInAnswer) + "\n\n");
  EXPECT_TRUE(h.env.sleeps.empty());
}

// The launch sequence, through the command that starts a backup.
class LaunchSequence : public TaskTracking {
 protected:
  // Every launch test starts from a 202 answer to the backup POST that carries a queued task at 0
  // percent.
  void SetUp() override {
    h.Demo();
    h.On("POST", std::string(kQDS) + "/deployments/" + Encode(kCRN) + "/backups",
         {{202, R"({"task":)" + TaskJSON("queued", 0) + "}"}});
  }
};

// The launch table is followed by the change rows from polling, then OK.
TEST_F(LaunchSequence, WaitsForTheTaskAndEndsWithOK) {
  polls({answer("running", 100)});
  auto outcome = h.Run(qst::commands::NewDeploymentBackupNow, {"demo"});
  ASSERT_TRUE(outcome.status) << outcome.status.error().message;
  EXPECT_EQ(outcome.out, "The backup is being created with this task:\n\n" +
                             taskTable("queued", 0) + std::string(25, ' ') + "\n" +
                             row("Status", "running") + row("Progress Percentage", "100") + "OK\n");
}

// With --nowait, the command prints how to follow the task and never pauses.
TEST_F(LaunchSequence, NoWaitPrintsHowToFollowTheTask) {
  auto outcome = h.Run(qst::commands::NewDeploymentBackupNow, {"demo", "--nowait"});
  ASSERT_TRUE(outcome.status);
  EXPECT_EQ(outcome.out, "The backup is being created with this task:\n\n" +
                             taskTable("queued", 0) +
                             "\nTo monitor the progress of this task run:\n"
                             "norvalecloud qst task-show " +
                             kTaskCRN + "\n");
  EXPECT_TRUE(h.env.sleeps.empty());
}

// -j prints only the task as JSON with one-space indentation, and -n keeps it from waiting.
TEST_F(LaunchSequence, JsonPrintsOnlyTheTaskAndNeverWaits) {
  auto outcome = h.Run(qst::commands::NewDeploymentBackupNow, {"-j", "demo", "-n"});
  ASSERT_TRUE(outcome.status);
  EXPECT_EQ(outcome.out, "{\n \"task\": {\n  \"id\": \"" + std::string(kTaskCRN) +
                             "\",\n  \"description\": \"Creating an on-demand backup\",\n"
                             "  \"status\": \"queued\",\n  \"deployment_id\": \"" +
                             kCRN +
                             "\",\n  \"progress_percent\": 0,\n"
                             "  \"created_at\": \"2019-03-04T10:11:12Z\"\n }\n}\n");
  EXPECT_TRUE(h.env.sleeps.empty());
}

// A failed poll prints a blank line and the failed task, and the command then reports FAILED with
// the wait's message.
TEST_F(LaunchSequence, AFailingTaskFailsTheCommand) {
  polls({answer("failed", 40)});
  auto outcome = h.Run(qst::commands::NewDeploymentBackupNow, {"demo"});
  ASSERT_TRUE(outcome.failed());
  EXPECT_EQ(outcome.out, "The backup is being created with this task:\n\n" +
                             taskTable("queued", 0) + "\n" + taskTable("failed", 40) +
                             "FAILED\nTask failed to complete.\n\n");
}

// This scripted POST replaces the one from SetUp. The raw response body appears in the message,
// the error is marked Shown::Printed, and the output holds that line alone.
TEST_F(LaunchSequence, ARefusedBackupPrintsTheServiceMessageAlone) {
  h.On("POST", std::string(kQDS) + "/deployments/" + Encode(kCRN) + "/backups",
       {{409, R"({"errors":"A backup is already running"})"}});
  auto outcome = h.Run(qst::commands::NewDeploymentBackupNow, {"demo"});
  ASSERT_TRUE(outcome.failed());
  EXPECT_EQ(outcome.status.error().shown, kit::Error::Shown::Printed);
  EXPECT_EQ(outcome.out,
            "Error response from server. Status code: 409; message: "
            "{\"errors\":\"A backup is already running\"}\n");
}

}  // namespace
}  // namespace read_commands
