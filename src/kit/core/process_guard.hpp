// What the process does first, before it holds any secret or opens any file.
#pragma once

namespace kit {

// Makes the process not dumpable (no core file holding tokens or passwords,
// no tracing by other processes of the same user), and opens each of the
// standard descriptors 0, 1 and 2 that is closed on /dev/null, so that no file
// or connection opened later takes its place and receives output meant for
// the terminal.
void GuardProcess();

}  // namespace kit
