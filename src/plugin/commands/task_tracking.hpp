// Following the asynchronous tasks through which every change to a deployment
// runs: the task table, the table of what changed between two polls, and the
// wait that polls a task until it ends.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "kit/core/result.hpp"
#include "plugin/models/records.hpp"

namespace kit {
class PluginContext;
}
namespace kit::terminal {
class UI;
}

namespace qst::commands {

// The error of a task that ended with the status "failed".
inline constexpr std::string_view kTaskFailed = "Task failed to complete.";
// The error of a poll answered without a task (no ID and no status).
inline constexpr std::string_view kNoTaskInAnswer =
    "The service answered without a task (no id and no status)";
// The exit status after an interrupt (Ctrl-C) during a wait.
inline constexpr int kInterruptedStatus = 130;

// The line, for standard error, after a wait that ended before the task did:
// the task may still be running, and how to follow it.
std::string FollowUpNotice(std::string_view taskID);

// Whether a task answer holds no task at all (neither an ID nor a status).
bool HoldsNoTask(const models::Task& task);

// The "Key"/"Value" table of one task; the "Location" row only when
// `location` is not empty.
void PrintTask(kit::terminal::UI& ui, std::string_view location, const models::Task& task);

// A table with blank headings listing what changed from `previous` to
// `current`: "Status" when the status differs, "Progress Percentage" when the
// progress differs, "Location" whenever `location` is not empty. Writes
// nothing when no row applies.
void PrintTaskDiff(kit::terminal::UI& ui, std::string_view location, const models::Task& current,
                   const models::Task& previous);

// Polls the task (by its ID, through a client that does not follow redirects,
// sleeping `interval` through the context's environment before every fetch)
// and prints what changed at each poll. Succeeds once the progress reaches 100
// or the status is "completed"; a status of "failed" prints an empty line and
// the task table and fails with kTaskFailed.
//
// A poll that fails for a passing reason (a transport error or time-out, a
// 502, 503 or 504 answer) is tried again after growing pauses, each retry
// noted on standard error; after the last retry the wait gives up with the
// poll's error. Any other failed poll ends the wait with its error at once, an
// answer without a task with kNoTaskInAnswer. QST_WAIT_TIMEOUT, when set,
// bounds the whole wait. Every such end carries FollowUpNotice as its note,
// and an interrupt (Ctrl-C) during the wait prints that line and ends the
// process with kInterruptedStatus.
kit::Status WaitTask(const models::Task& task, kit::PluginContext& context, kit::terminal::UI& ui,
                     std::chrono::milliseconds interval = std::chrono::seconds(1));

}  // namespace qst::commands
