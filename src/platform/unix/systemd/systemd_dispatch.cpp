// The "-s" run under systemd. The process's first thread plays the Windows
// dispatcher: it runs the service entry on a thread of its own and turns a
// SIGTERM from outside into the stop control, called on this first thread.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <systemd/sd-daemon.h>
#include <thread>
#include <unistd.h>

#include "platform/unix/systemd/systemd_scm.h"
#include "platform/unix/systemd/unit_file.h"

namespace platform {
namespace systemd {
namespace {

// Who sent a SIGTERM: the one fact the dispatcher needs from the handler.
struct TermRecord {
  pid_t senderPid;
};

// Write end of the pipe the SIGTERM handler reports into.
std::atomic<int> g_nTermPipe{-1};

// Async-signal-safe: one write of a record smaller than PIPE_BUF.
void onTerm(int, siginfo_t* info, void*) {
  const int nSavedErrno = errno;
  const TermRecord record{info->si_pid};
  const ssize_t nIgnored = write(g_nTermPipe.load(), &record, sizeof record);
  (void)nIgnored;
  errno = nSavedErrno;
}

bool openPipe(int (&fds)[2]) { return pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0; }

void closePipe(int (&fds)[2]) {
  close(fds[0]);
  close(fds[1]);
}

// A SIGTERM the process sent itself (the logger's after a fatal entry) ends
// the process, as it would end a Windows service process.
[[noreturn]] void endBySigterm() {
  std::signal(SIGTERM, SIG_DFL);
  std::raise(SIGTERM);
  std::_Exit(EXIT_FAILURE);
}

}  // namespace

class SystemdScm::Dispatch {
 public:
  explicit Dispatch(const char* pszName) : strName(pszName) {}

  bool open() {
    if (!openPipe(termPipe)) return false;
    if (openPipe(eventPipe)) return true;
    closePipe(termPipe);
    return false;
  }
  void closePipes() {
    closePipe(termPipe);
    closePipe(eventPipe);
  }
  void wake() {
    const char cEvent = 'e';
    const ssize_t nIgnored = write(eventPipe[1], &cEvent, 1);
    (void)nIgnored;
  }

  const std::string strName;
  int termPipe[2] = {-1, -1};
  int eventPipe[2] = {-1, -1};
  LPHANDLER_FUNCTION handler = nullptr;
  bool bEnded = false;
  bool bStoppedSent = false;
};

namespace {

// Whether a SIGTERM came from outside; one from this process does not return.
bool drainTermPipe(int fd) {
  bool bStop = false;
  TermRecord record;
  while (read(fd, &record, sizeof record) == static_cast<ssize_t>(sizeof record)) {
    if (record.senderPid == getpid()) endBySigterm();
    bStop = true;
  }
  return bStop;
}

void drainEvents(int fd) {
  char buffer[64];
  while (read(fd, buffer, sizeof buffer) > 0) {
  }
}

}  // namespace

BOOL SystemdScm::startDispatcher(const SERVICE_TABLE_ENTRYA* lpTable) {
  const char* pszSocket = std::getenv("NOTIFY_SOCKET");
  if (lpTable == nullptr || lpTable[0].lpServiceName == nullptr ||
      lpTable[0].lpServiceProc == nullptr || pszSocket == nullptr || *pszSocket == '\0') {
    return 0;
  }
  Dispatch dispatch(lpTable[0].lpServiceName);
  if (!dispatch.open()) return 0;
  {
    std::lock_guard<std::mutex> guard(dispatchLock_);
    if (dispatch_ != nullptr) {
      dispatch.closePipes();
      return 0;
    }
    dispatch_ = &dispatch;
  }
  g_nTermPipe.store(dispatch.termPipe[1]);
  struct sigaction catcher = {};
  struct sigaction previous = {};
  catcher.sa_sigaction = onTerm;
  catcher.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&catcher.sa_mask);
  sigaction(SIGTERM, &catcher, &previous);

  const LPSERVICE_MAIN_FUNCTIONA serviceProc = lpTable[0].lpServiceProc;
  std::thread service([&dispatch, serviceProc, this] {
    std::string strName = dispatch.strName;
    char* argv[] = {strName.data(), nullptr};
    serviceProc(1, argv);
    std::lock_guard<std::mutex> guard(dispatchLock_);
    dispatch.bEnded = true;
    dispatch.wake();
  });
  serveControls(dispatch);
  service.join();

  sigaction(SIGTERM, &previous, nullptr);
  g_nTermPipe.store(-1);
  {
    std::lock_guard<std::mutex> guard(dispatchLock_);
    dispatch_ = nullptr;
  }
  dispatch.closePipes();
  return 1;
}

// Until the service entry has returned: each stop from outside goes to the
// registered handler, or waits for its registration.
void SystemdScm::serveControls(Dispatch& dispatch) {
  bool bStopPending = false;
  for (;;) {
    pollfd items[2] = {{dispatch.termPipe[0], POLLIN, 0}, {dispatch.eventPipe[0], POLLIN, 0}};
    if (poll(items, 2, -1) < 0 && errno != EINTR) return;
    if (drainTermPipe(dispatch.termPipe[0])) bStopPending = true;
    drainEvents(dispatch.eventPipe[0]);
    LPHANDLER_FUNCTION handler = nullptr;
    bool bEnded = false;
    {
      std::lock_guard<std::mutex> guard(dispatchLock_);
      handler = dispatch.handler;
      bEnded = dispatch.bEnded;
    }
    if (bEnded) return;
    if (bStopPending && handler != nullptr) {
      bStopPending = false;
      handler(SERVICE_CONTROL_STOP);
    }
  }
}

SERVICE_STATUS_HANDLE SystemdScm::registerHandler(LPCSTR lpServiceName,
                                                  LPHANDLER_FUNCTION lpHandler) {
  std::lock_guard<std::mutex> guard(dispatchLock_);
  if (dispatch_ == nullptr || lpServiceName == nullptr || lpHandler == nullptr ||
      dispatch_->strName != lpServiceName) {
    return nullptr;
  }
  dispatch_->handler = lpHandler;
  dispatch_->wake();
  return reinterpret_cast<SERVICE_STATUS_HANDLE>(dispatch_);
}

// One datagram per report; nothing after the stopped one.
BOOL SystemdScm::setStatus(SERVICE_STATUS_HANDLE hStatus, LPSERVICE_STATUS lpStatus) {
  std::lock_guard<std::mutex> guard(dispatchLock_);
  if (dispatch_ == nullptr || hStatus != reinterpret_cast<SERVICE_STATUS_HANDLE>(dispatch_) ||
      lpStatus == nullptr) {
    return 0;
  }
  if (dispatch_->bStoppedSent) return 1;
  const std::string strText = notifyTextOf(*lpStatus);
  if (!strText.empty()) sd_notify(0, strText.c_str());
  dispatch_->bStoppedSent = lpStatus->dwCurrentState == SERVICE_STOPPED;
  return 1;
}

}  // namespace systemd
}  // namespace platform
