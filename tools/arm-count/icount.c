/* A qemu user-mode plugin that counts the guest instructions a program
 * executes and prints "insns N" at its exit: instruction counts for 32-bit
 * ARM, exact and repeatable like callgrind's on this machine. Each
 * translated block adds its length to one counter each time it runs, inline,
 * so the program runs at nearly its usual emulated speed.
 *
 * With the argument profile=FILE it also counts each instruction address on
 * its own and writes "address count" lines to FILE at exit, for a profile by
 * function and source line (tools/arm-count/profile.sh).
 *
 * The few declarations of qemu's plugin interface (version 1, qemu 7.2) are
 * written out here, as Debian ships no header for it. */
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef uint64_t qemu_plugin_id_t;
struct qemu_plugin_tb;

enum { kInlineAddU64 = 0 }; /* QEMU_PLUGIN_INLINE_ADD_U64 */

void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id,
                                           void (*cb)(qemu_plugin_id_t, struct qemu_plugin_tb *));
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb *tb);
void qemu_plugin_register_vcpu_tb_exec_inline(struct qemu_plugin_tb *tb, int op, void *ptr,
                                              uint64_t imm);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, void (*cb)(qemu_plugin_id_t, void *),
                                    void *userdata);
void qemu_plugin_outs(const char *string);
struct qemu_plugin_insn;
struct qemu_plugin_insn *qemu_plugin_tb_get_insn(const struct qemu_plugin_tb *tb, size_t idx);
uint64_t qemu_plugin_insn_vaddr(const struct qemu_plugin_insn *insn);
void qemu_plugin_register_vcpu_insn_exec_inline(struct qemu_plugin_insn *insn, int op, void *ptr,
                                                uint64_t imm);

__attribute__((visibility("default"))) int qemu_plugin_version = 1;

static uint64_t executed;

/* The per-address counters, an open-addressed table; a block translated
 * again finds its addresses' counters where they were. */
#define kSlots (1u << 20)
struct slot {
    uint64_t address;
    uint64_t count;
};
static struct slot *slots;
static const char *profile_path;

static uint64_t *counter_of(uint64_t address) {
    uint32_t i = (uint32_t)(address * 0x9E3779B1u) & (kSlots - 1);
    while (slots[i].count != 0 || slots[i].address != 0) {
        if (slots[i].address == address) return &slots[i].count;
        i = (i + 1) & (kSlots - 1);
    }
    slots[i].address = address;
    return &slots[i].count;
}

static void on_translate(qemu_plugin_id_t id, struct qemu_plugin_tb *tb) {
    (void)id;
    const size_t n = qemu_plugin_tb_n_insns(tb);
    qemu_plugin_register_vcpu_tb_exec_inline(tb, kInlineAddU64, &executed, n);
    if (slots == NULL) return;
    for (size_t i = 0; i < n; ++i) {
        struct qemu_plugin_insn *insn = qemu_plugin_tb_get_insn(tb, i);
        qemu_plugin_register_vcpu_insn_exec_inline(insn, kInlineAddU64,
                                                   counter_of(qemu_plugin_insn_vaddr(insn)), 1);
    }
}

static void write_profile(void) {
    FILE *f = fopen(profile_path, "w");
    if (f == NULL) return;
    for (uint32_t i = 0; i < kSlots; ++i) {
        if (slots[i].count != 0)
            fprintf(f, "%llx %llu\n", (unsigned long long)slots[i].address,
                    (unsigned long long)slots[i].count);
    }
    fclose(f);
}

static void on_program_exit(qemu_plugin_id_t id, void *userdata) {
    (void)id;
    (void)userdata;
    char line[48];
    snprintf(line, sizeof line, "insns %llu\n", (unsigned long long)executed);
    qemu_plugin_outs(line);
    if (slots != NULL) write_profile();
}

__attribute__((visibility("default"))) int qemu_plugin_install(qemu_plugin_id_t id,
                                                               const void *info, int argc,
                                                               char **argv) {
    (void)info;
    for (int i = 0; i < argc; ++i) {
        if (strncmp(argv[i], "profile=", 8) == 0) profile_path = argv[i] + 8;
    }
    if (profile_path != NULL) {
        slots = calloc(kSlots, sizeof *slots);
        if (slots == NULL) return -1;
    }
    qemu_plugin_register_vcpu_tb_trans_cb(id, on_translate);
    qemu_plugin_register_atexit_cb(id, on_program_exit, NULL);
    return 0;
}
