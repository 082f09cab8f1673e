// The console run's stop signals and the handler's notice.
#pragma once

#include <csignal>
#include <cstddef>

// Linux has no console "break" signal; Ctrl+\ (SIGQUIT) is the key next to
// Ctrl+C and takes its place.
#ifndef SIGBREAK
#define SIGBREAK SIGQUIT
#endif

namespace platform {

using SignalHandler = void (*)(int);

// In the order the handler is installed for them.
constexpr int kConsoleStopSignals[] = {SIGTERM, SIGINT, SIGBREAK};

// Installs handler for every console stop signal. Each signal is caught once:
// the action goes back to the default before the handler runs, so a second
// signal of the same kind ends the process. True when all were installed.
bool installConsoleStopHandler(SignalHandler handler);

// Room for the notice with any int.
constexpr std::size_t kSignalNoticeCapacity = 48;

// Writes "\nhandleSigno(): nSigno == <nSigno> \n" into buffer without any
// library call, so a signal handler may use it; returns its length.
std::size_t formatSignalNotice(int nSigno, char (&buffer)[kSignalNoticeCapacity]);

// Puts the notice on standard output. Safe in a signal handler: no stdio, no
// allocation, and errno is left as it was.
void writeSignalNotice(int nSigno);

}  // namespace platform
