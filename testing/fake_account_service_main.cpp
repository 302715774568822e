// The fake account service as a process of its own, for end-to-end tests and for trying a Hub by
// hand: prints its port on one line, then serves on 127.0.0.1 until its standard input closes or it
// gets SIGTERM or SIGINT. Tests steer it through its /__fake/ routes.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

#include "testing/fake_account_service.h"

int main() {
  // Blocked before any thread starts, so that only sigwait below receives them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  pelnor::testing::FakeAccountService service;
  std::printf("%d\n", service.port());
  std::fflush(stdout);

  // A parent that goes away closes our standard input: end with it.
  std::thread([] {
    char buffer[256];
    while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    ::kill(::getpid(), SIGTERM);
  }).detach();

  int received = 0;
  sigwait(&stop_signals, &received);
  return 0;
}
