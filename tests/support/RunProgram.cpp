/*
 * Runs a program as a child process with its standard output and error captured, its input from
 * /dev/null, a working directory, extra environment entries and an optional time limit. It also
 * provides a temporary directory that tests write, read and list. runBounded forks and sets up the
 * child, then drains both pipes before it waits, so a child that writes more than a pipe holds
 * never blocks. TempDir makes a unique directory under TMPDIR or /tmp, and when it is destroyed it
 * makes that directory writable again and removes it.
 */
#include "RunProgram.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace {

// Reads both pipes until each one reports end of file or an error. Polling both means the child
// never stalls on a full pipe that nobody reads. A descriptor set to -1 is ignored by poll, which
// is how a finished pipe drops out.
void drain(int outFd, int errFd, std::string& out, std::string& err) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  int open = 2;
  char buf[65536];
  while (open > 0) {
    // A failing poll ends the reading, keeping whatever was read so far.
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        (i == 0 ? out : err).append(buf, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

// Starts the program; `seconds`, when not 0, bounds its run.
static RunResult runBounded(const std::string& exe, const std::vector<std::string>& args,
                            const std::string& cwd, const std::vector<std::string>& env,
                            unsigned seconds) {
  RunResult r;
  int outPipe[2], errPipe[2];
  // If a pipe cannot be made, the default RunResult is returned and nothing runs.
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return r;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    close(outPipe[0]);
    close(outPipe[1]);
    close(errPipe[0]);
    close(errPipe[1]);
    int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0) dup2(devNull, 0);
    // The exit codes 126 and 127 follow the shell's convention and tell a working directory that
    // cannot be entered apart from a program that cannot be executed.
    if (chdir(cwd.c_str()) != 0) _exit(126);
    // The program starts as from a shell, whatever this process ignores.
    signal(SIGXFSZ, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    // putenv keeps the pointer it is given, so each entry is copied into storage that lives until
    // exec.
    for (const std::string& e : env) putenv(strdup(e.c_str()));
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(exe.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The alarm survives execv. With SIGALRM at its default action it ends the program, which then
    // reports a status of 128 + SIGALRM.
    signal(SIGALRM, SIG_DFL);
    if (seconds) alarm(seconds);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  // The parent closes its write ends so that the read ends see end of file once the child exits;
  // otherwise drain would never return.
  close(outPipe[1]);
  close(errPipe[1]);
  drain(outPipe[0], errPipe[0], r.out, r.err);
  int st = 0;
  waitpid(pid, &st, 0);
  // A program killed by a signal reports 128 plus the signal number, as a shell does; for example,
  // SIGALRM (14 on Linux) gives 142.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return r;
}

RunResult runProgram(const std::string& exe, const std::vector<std::string>& args,
                     const std::string& cwd, const std::vector<std::string>& env) {
  return runBounded(exe, args, cwd, env, 0);
}

RunResult runProgramWithin(unsigned seconds, const std::string& exe,
                           const std::vector<std::string>& args, const std::string& cwd) {
  return runBounded(exe, args, cwd, {}, seconds);
}

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp replaces the six X's in place and needs a writable,
  // NUL-terminated buffer, hence the copy.
  std::string templ = std::string(base && *base ? base : "/tmp") + "/zvtest.XXXXXX";
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  char* made = mkdtemp(buf.data());
  // On failure cPath stays empty, and the destructor then does nothing.
  if (made == nullptr) {
    ADD_FAILURE() << "cannot create a temporary directory";
    return;
  }
  cPath = made;
}

TempDir::~TempDir() {
  if (cPath.empty()) return;
  namespace fs = std::filesystem;
  std::error_code ec;
  // Directories made read-only by a test must be writable again to be removed:
  // the directories themselves, never what a symbolic link in them leads to (a
  // test may link the build or the source tree here), so an entry is judged
  // by its own status and the iteration does not descend through links. Nor
  // does remove_all, which removes a link, not its target.
  const auto isDirectory = [](const fs::path& p) {
    std::error_code statEc;
    return fs::symlink_status(p, statEc).type() == fs::file_type::directory;
  };
  for (auto it = fs::recursive_directory_iterator(cPath, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Only directories are made writable; the permissions of files are left as they are.
    if (isDirectory(it->path())) chmod(it->path().c_str(), 0700);
  }
  if (isDirectory(cPath)) chmod(cPath.c_str(), 0700);
  // Errors from removal are collected in ec and ignored.
  fs::remove_all(cPath, ec);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
  std::ofstream f(file(name), std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The stream is checked after the write, so a file that could not be opened fails here as well.
  if (!f) ADD_FAILURE() << "cannot write " << file(name);
}

std::string TempDir::read(const std::string& name) const {
  std::ifstream f(file(name), std::ios::binary);
  if (!f) {
    ADD_FAILURE() << "cannot read " << file(name);
    return std::string();
  }
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool TempDir::exists(const std::string& name) const {
  struct stat st;
  // stat follows symbolic links, so a link that leads nowhere counts as absent.
  return ::stat(file(name).c_str(), &st) == 0;
}

std::vector<std::string> TempDir::list() const {
  std::vector<std::string> names;
  std::error_code ec;
  // A directory that cannot be opened gives an empty list. The names are sorted so tests can
  // compare them with a fixed order.
  for (const auto& e : std::filesystem::directory_iterator(cPath, ec)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}
