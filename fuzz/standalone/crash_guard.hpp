// What keeps the input that killed a run: the sanitizers' death callback,
// handlers for the signals a fault or an abort raises, and a one-second
// watchdog tick that ends a run past its deadline, as libFuzzer's -timeout
// does. Each saves the running input as ARTIFACT_PREFIX{crash,timeout}-HASH.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zel::fuzz::standalone {

// timeout_seconds 0: no deadline. The tick runs regardless and is the
// driver's clock (guard_seconds).
void guard_install(const char *artifact_prefix, unsigned timeout_seconds);

// Brackets one call of the target; `data` must stay valid until guard_end_run.
void guard_begin_run(const uint8_t *data, size_t size);
void guard_end_run();

// Whole seconds since guard_install.
unsigned guard_seconds();

}  // namespace zel::fuzz::standalone
