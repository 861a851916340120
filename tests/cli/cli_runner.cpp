#include "cli/cli_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "test_support.h"

namespace mites::test {

namespace {

std::string slurp(const std::string& path) {
  Bytes bytes = read_file(path);
  return std::string(bytes.begin(), bytes.end());
}

std::vector<char*> argv_for(std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return argv;
}

int exit_status(pid_t child) {
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

CliResult run_mites(const std::string& folder, const std::vector<std::string>& arguments,
                    const std::string& stdin_text) {
  TempDir io;
  write_file(io.file("in"), Bytes(stdin_text.begin(), stdin_text.end()));
  std::vector<std::string> all = {MITES_CLI_PATH};
  all.insert(all.end(), arguments.begin(), arguments.end());
  pid_t child = fork();
  if (child == 0) {
    int in = open(io.file("in").c_str(), O_RDONLY);
    int out = open(io.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(io.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (chdir(folder.c_str()) != 0) _exit(127);
    execv(all[0].c_str(), argv_for(all).data());
    _exit(127);
  }
  CliResult result;
  result.status = exit_status(child);
  result.out = slurp(io.file("out"));
  result.err = slurp(io.file("err"));
  return result;
}

CliResult run_mites_on_terminal(const std::string& folder, const std::vector<std::string>& arguments,
                                const std::vector<std::string>& answers) {
  std::vector<std::string> all = {MITES_CLI_PATH};
  all.insert(all.end(), arguments.begin(), arguments.end());
  int terminal = -1;
  pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child < 0) throw std::runtime_error("forkpty failed");
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    execv(all[0].c_str(), argv_for(all).data());
    _exit(127);
  }
  CliResult result;
  std::size_t answered = 0;
  char buffer[512];
  while (true) {
    pollfd watch{terminal, POLLIN, 0};
    if (poll(&watch, 1, 10000) <= 0) break;
    ssize_t got = read(terminal, buffer, sizeof buffer);
    if (got <= 0) break;
    result.out.append(buffer, static_cast<std::size_t>(got));
    // answer each prompt once it has appeared
    std::size_t prompts = 0;
    for (std::size_t at = result.out.find("Key"); at != std::string::npos; at = result.out.find("Key", at + 1)) ++prompts;
    while (answered < prompts && answered < answers.size()) {
      std::string line = answers[answered++] + "\n";
      (void)!write(terminal, line.data(), line.size());
    }
  }
  close(terminal);
  result.status = exit_status(child);
  return result;
}

}  // namespace mites::test
