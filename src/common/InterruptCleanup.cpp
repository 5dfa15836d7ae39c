#include "InterruptCleanup.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "Assert.h"

namespace {

// As many temporaries as any program holds at once (pellund's two INHX8S
// files, a library and its members), with room to spare.
constexpr int kSlots = 16;
static_assert(ATOMIC_POINTER_LOCK_FREE == 2, "the handler reads the slots without a lock");

std::atomic<const char*> gSlots[kSlots] = {};
bool gInstalled = false;  // handlers and exit hook in place

// Every signal whose default action ends the program and that a handler can
// catch, but for those a fault raises (SIGSEGV and the like, after which no
// clean-up can be trusted) and SIGXFSZ (ignored: a write past the file-size
// limit fails as a full disk does).
constexpr int kSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,   SIGPIPE, SIGALRM,
                            SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF};

void removeAll() {
  for (std::atomic<const char*>& slot : gSlots)
    if (const char* path = slot.load()) ::unlink(path);
}

sigset_t interruptSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kSignals) sigaddset(&set, sig);
  return set;
}

// Removes the temporaries, then lets the signal end the program as it would
// have without the handler.
extern "C" void onInterrupt(int sig) {
  removeAll();
  ::signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
}

extern "C" void atExit() { removeAll(); }

void install() {
  struct sigaction action = {};
  action.sa_handler = onInterrupt;
  action.sa_mask = interruptSignals();  // one cleanup at a time
  for (int sig : kSignals) {
    struct sigaction current;
    if (::sigaction(sig, nullptr, &current) == 0 && current.sa_handler == SIG_DFL &&
        !(current.sa_flags & SA_SIGINFO))
      ::sigaction(sig, &action, nullptr);
  }
  std::atexit(atExit);
  gInstalled = true;
}

}  // namespace

InterruptBlock::InterruptBlock() {
  const sigset_t set = interruptSignals();
  ::sigprocmask(SIG_BLOCK, &set, &cPrevious);
}

InterruptBlock::~InterruptBlock() { ::sigprocmask(SIG_SETMASK, &cPrevious, nullptr); }

int registerTemporary(const char* path) {
  if (!gInstalled) install();
  for (int i = 0; i < kSlots; ++i) {
    const char* expected = nullptr;
    if (gSlots[i].compare_exchange_strong(expected, path)) return i;
  }
  ZV_ASSERT(!"more temporary files at once than slots");
  return -1;
}

void unregisterTemporary(int slot) {
  ZV_ASSERT(slot >= 0 && slot < kSlots && gSlots[slot].load() != nullptr);
  gSlots[slot].store(nullptr);
}
