#pragma once
// Programs started by the launcher: fork and exec without a shell, the child's
// standard input a pipe the launcher writes to, its output and errors appended to
// a log file (never to a pipe nobody reads); the status of an ended child taken
// without waiting; a command run through a shell on the launcher's own terminal.
#include <optional>
#include <string>
#include <vector>

namespace zux::os {

// A started child: its process id and the write end of its standard input.
struct StartedChild {
  int pid = -1;
  int stdinFd = -1;
};

// The words of a command line, split at blanks.
std::vector<std::string> splitWords(const std::string& line);

// The program file of a name: a name with a slash as it is (relative to `folder`
// when given); else the file of that name in `folder` without regard to case,
// then along PATH. "" when there is none.
std::string findProgram(const std::string& name, const std::string& folder);

// Starts the program with the arguments (argv[0] is looked up with findProgram in
// `folder`, which also becomes the child's current folder when not empty).
// nullopt when the program is not found or cannot be run.
std::optional<StartedChild> startChild(const std::vector<std::string>& argv, const std::string& folder,
                                       const std::string& logPath);

// The status of an ended child (its exit code, or 128 + the signal that ended
// it), taken from the system; nullopt while it still runs. A child that is no
// longer this process's (already taken) counts as ended with -1.
std::optional<int> childStatus(int pid);
// Waits for the child to end; its status as above.
int waitForChild(int pid);

// Runs the command on this process's own terminal and waits for it: with a shell
// of `shell` (default /bin/sh) given "-c" and the line, or, for an empty line, the
// shell alone. The status as above, -1 when it cannot be started.
int runOnTerminal(const std::string& line, const std::string& shell = "/bin/sh");

}  // namespace zux::os
