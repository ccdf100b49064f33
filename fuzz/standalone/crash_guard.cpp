// Everything here that a signal handler reaches is async-signal-safe: the
// state is lock-free atomics, the artifact's name is built by hand, and the
// file is written with open/write/close.
//
// A sanitizer report ends in the death callback (ASan's, and UBSan's too when
// it shares the runtime, as with clang) or in abort() (UBSan with gcc, whose
// separate runtime ignores ASan's callback: it is told to abort below). A
// fault ends in SIGSEGV or SIGBUS, and a broken property in abort(). The
// handlers save the input once, put back the handler that was there before
// (a sanitizer's, which then reports, or the default) and let the signal
// through again, so the process dies as it would have without the driver.
#include "crash_guard.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <cstring>

#include "input_hash.hpp"

// gcc's UBSan runtime is not ASan's, so it never calls the death callback;
// aborting instead reaches the SIGABRT handler. UBSAN_OPTIONS still decide.
extern "C" const char *__ubsan_default_options() { return "abort_on_error=1"; }

// Present only when a sanitizer runtime is linked in.
extern "C" __attribute__((weak)) void __sanitizer_set_death_callback(void (*callback)(void));

namespace zel::fuzz::standalone {
namespace {

constexpr int kFatalSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE};
constexpr int kTimeoutExitStatus = 70;  // libFuzzer's

static_assert(std::atomic<const uint8_t *>::is_always_lock_free);
static_assert(std::atomic<size_t>::is_always_lock_free);
static_assert(std::atomic<unsigned>::is_always_lock_free);

char prefix[1024];
unsigned timeout;
std::atomic<const uint8_t *> run_data{nullptr};
std::atomic<size_t> run_size{0};
std::atomic<bool> running{false};
std::atomic<unsigned> ticks{0};
std::atomic<unsigned> run_started{0};
std::atomic<bool> saved{false};
struct sigaction previous[sizeof kFatalSignals / sizeof kFatalSignals[0]];
alignas(16) char alternate_stack[64 * 1024];

void write_all(int fd, const void *bytes, size_t left) {
    const char *p = static_cast<const char *>(bytes);
    while (left > 0) {
        const ssize_t n = write(fd, p, left);
        if (n <= 0) return;
        p += n;
        left -= static_cast<size_t>(n);
    }
}

void say(const char *text) { write_all(STDERR_FILENO, text, std::strlen(text)); }

// Saves the running input once, whichever of the callbacks gets there first.
void save_running_input(const char *kind) {
    if (!running.load(std::memory_order_relaxed) || saved.exchange(true)) return;
    const uint8_t *data = run_data.load(std::memory_order_relaxed);
    const size_t size = run_size.load(std::memory_order_relaxed);
    char path[sizeof prefix + 32];
    size_t len = std::strlen(prefix);
    std::memcpy(path, prefix, len);
    const size_t kind_len = std::strlen(kind);
    std::memcpy(path + len, kind, kind_len);
    len += kind_len;
    path[len++] = '-';
    hash_digits(input_hash(data, size), path + len);
    path[len + kHashDigits] = '\0';
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        say("==INFO: zel-fuzz: cannot write the failing input to ");
        say(path);
        say("\n");
        return;
    }
    write_all(fd, data, size);
    close(fd);
    say("==INFO: zel-fuzz: the failing input is written to ");
    say(path);
    say("\n");
}

void on_death() { save_running_input("crash"); }

void on_fatal_signal(int sig, siginfo_t *info, void *) {
    say("==ERROR: zel-fuzz: deadly signal\n");
    save_running_input("crash");
    for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
        if (kFatalSignals[i] == sig) sigaction(sig, &previous[i], nullptr);
    }
    // A fault the processor raised happens again when this handler returns,
    // and reaches the previous handler with its own address; a signal that
    // was sent (abort's) is sent again, held until the handler returns.
    if (info->si_code <= 0) raise(sig);
}

void on_tick(int) {
    const unsigned now = ticks.fetch_add(1, std::memory_order_relaxed) + 1;
    if (timeout == 0 || !running.load(std::memory_order_relaxed)) return;
    if (now - run_started.load(std::memory_order_relaxed) <= timeout) return;
    say("==ERROR: zel-fuzz: timeout: a run took longer than -timeout\n");
    save_running_input("timeout");
    _exit(kTimeoutExitStatus);
}

// A stack overflow leaves no stack for the handler; the sanitizers set up
// their own alternate stack, which is kept if there is one.
void ensure_alternate_stack() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) return;
    stack_t ours{};
    ours.ss_sp = alternate_stack;
    ours.ss_size = sizeof alternate_stack;
    sigaltstack(&ours, nullptr);
}

void install_fatal_handlers() {
    ensure_alternate_stack();
    for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
        struct sigaction sa {};
        sa.sa_sigaction = on_fatal_signal;
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&sa.sa_mask);
        sigaction(kFatalSignals[i], &sa, &previous[i]);
    }
}

void start_ticking() {
    struct sigaction sa {};
    sa.sa_handler = on_tick;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGALRM, &sa, nullptr);
    itimerval every_second{};
    every_second.it_interval.tv_sec = 1;
    every_second.it_value.tv_sec = 1;
    setitimer(ITIMER_REAL, &every_second, nullptr);
}

}  // namespace

void guard_install(const char *artifact_prefix, unsigned timeout_seconds) {
    const size_t n = std::min(std::strlen(artifact_prefix), sizeof prefix - 1);
    std::memcpy(prefix, artifact_prefix, n);
    prefix[n] = '\0';
    timeout = timeout_seconds;
    if (__sanitizer_set_death_callback != nullptr) __sanitizer_set_death_callback(on_death);
    install_fatal_handlers();
    start_ticking();
}

void guard_begin_run(const uint8_t *data, size_t size) {
    run_data.store(data, std::memory_order_relaxed);
    run_size.store(size, std::memory_order_relaxed);
    run_started.store(ticks.load(std::memory_order_relaxed), std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    running.store(true, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

void guard_end_run() {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    running.store(false, std::memory_order_relaxed);
}

unsigned guard_seconds() { return ticks.load(std::memory_order_relaxed); }

}  // namespace zel::fuzz::standalone
