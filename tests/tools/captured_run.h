#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vobix::testing {

inline std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a program run to its end left: its exit status (-1 when a signal
// ended it) and what it wrote on standard output and standard error.
struct CapturedRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs args[0] (looked up on PATH when it names no folder) in a child
// process whose standard output and error go to stdout.txt and stderr.txt in
// `dir`, and waits for it. `inChild` runs in the child just before the
// program starts: the place to set its environment, user or limits (it may
// _exit to refuse the start).
template <class InChild>
CapturedRun RunCaptured(const std::vector<std::string>& args, const std::filesystem::path& dir,
                        InChild&& inChild) {
  const std::filesystem::path outPath = dir / "stdout.txt";
  const std::filesystem::path errPath = dir / "stderr.txt";
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    dup2(open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    inChild();
    std::vector<std::string> copies = args;
    std::vector<char*> argv;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadWholeFile(outPath), ReadWholeFile(errPath)};
}

}  // namespace vobix::testing
