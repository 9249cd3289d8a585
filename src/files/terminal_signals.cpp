/*
 * A caught signal first removes the pending temporary file, then is raised again under its default
 * action, so the parent process sees a death by that signal.
 */
#include "files/terminal_signals.h"

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include "files/replace_file.h"

namespace host {

namespace {

void RemoveAndEnd(int signal) {
  RemovePendingTemporary();
  EndBySignal(signal);
}

}  // namespace

void CatchTerminalSignals(void (*handler)(int signal)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // Blocks the other terminal signals while the handler runs, so a second one cannot interrupt the
  // clean-up.
  for (int s : TerminalSignals) sigaddset(&action.sa_mask, s);
  for (int s : TerminalSignals) {
    struct sigaction previous {};
    sigaction(s, nullptr, &previous);
    if (previous.sa_handler != SIG_IGN) sigaction(s, &action, nullptr);
  }
}

void HandleTerminalSignals() { CatchTerminalSignals(RemoveAndEnd); }

void EndBySignal(int signal) {
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  // Inside a handler the signal is still blocked; without this, raise would leave it pending and
  // return.
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  _exit(128 + signal);  // not reached: the default action of each of them ends the program
}

}  // namespace host
