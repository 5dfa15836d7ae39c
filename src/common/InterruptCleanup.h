// The temporary files a program has made and not yet put in place, removed
// when the program is interrupted or ends before it commits them:
//
//   - a signal that ends the program and can be caught (SIGINT, SIGTERM,
//     SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM,
//     SIGPROF): the handler removes every registered file, then ends the
//     program by that signal (default action, raised again), so that the
//     shell or make sees the signal;
//   - exit (a fatal error while an output is being written): an exit hook
//     removes them, so that the previous file stays and no temporary is left.
//
// The handlers go in at the first registration, and only for a signal whose
// action is still the default one: an ignored signal (nohup, a background
// job) stays ignored, and a host's own handler (a fuzzing engine's) stays.
//
// The handler calls only async-signal-safe functions (unlink, signal,
// sigprocmask, raise) and reads a fixed table of atomic slots; a path is
// registered only once it is complete, and its string must neither change
// nor go away until it is unregistered. Make, register, rename and remove
// inside an InterruptBlock, so that no signal falls between a file and its
// slot.
#ifndef ZV_COMMON_INTERRUPTCLEANUP_H
#define ZV_COMMON_INTERRUPTCLEANUP_H

#include <signal.h>

// Holds those signals back while it lives; one that arrives meanwhile is
// delivered when the block ends. SIGKILL cannot be held: a run killed by it
// may leave a temporary (".zvout-", ".zvlib-"), which no run reads or removes.
class InterruptBlock {
 public:
  InterruptBlock();
  ~InterruptBlock();
  InterruptBlock(const InterruptBlock&) = delete;
  InterruptBlock& operator=(const InterruptBlock&) = delete;

 private:
  sigset_t cPrevious;
};

// Registers `path` for removal; gives the slot that unregisterTemporary takes.
int registerTemporary(const char* path);
void unregisterTemporary(int slot);

#endif
