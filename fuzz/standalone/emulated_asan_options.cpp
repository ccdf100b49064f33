// Linked into every program of a cross fuzz build with AddressSanitizer,
// which runs under qemu-user, so that they run there when started by hand or
// by ctest as tools/fuzz-arm.sh runs them:
// - LeakSanitizer stops the process's threads with ptrace to scan their
//   memory, qemu-user offers no ptrace to its guests, and the leak check then
//   fails at exit ("LeakSanitizer has encountered a fatal error") whatever
//   the program did;
// - qemu-user hands out guest addresses above the 3 GiB that ASan's 32-bit
//   shadow covers once the room below is used, which the default 256 MB
//   quarantine reaches ("AddrIsInMem"); 64 MB stays below.
// The rest of ASan works there. A value in ASAN_OPTIONS still wins.
extern "C" const char *__asan_default_options() { return "detect_leaks=0:quarantine_size_mb=64"; }
