// Starting programs for scripts: argv from the parameter text, never through a shell.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace korvane::script {

struct ProcessRequest {
  std::string file;
  std::string parameters;
  // The child's working folder; empty keeps the program's.
  std::string folder;
  bool wait = false;  // return only after the child has ended
  bool hide = false;  // the child's standard input and output are /dev/null
};

// Splits on blanks and tabs; double quotes group blanks into one argument and are removed ("" is an
// empty argument).
std::vector<std::string> splitParameters(std::string_view parameters);

// Starts the program file with the parameters. A file that is not an executable program (a
// document, say) is handed to "xdg-open" as its one argument. The child keeps none of the program's
// file descriptors beyond 0-2. Without `wait` the child is reaped when it ends. Returns the child's
// id (already reaped when `wait`), or -1 when nothing could be started.
pid_t startProcess(const ProcessRequest& request);

} // namespace korvane::script
