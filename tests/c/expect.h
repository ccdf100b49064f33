/* The checks of the C tests: each failed one is printed and counted, and the
 * test's exit status says whether any failed. */
#ifndef ZEL_TEST_EXPECT_H
#define ZEL_TEST_EXPECT_H

#include <stdio.h>

static int failures;

#define EXPECT(cond)                                                            \
    do {                                                                        \
        if (!(cond)) {                                                          \
            fprintf(stderr, "%s:%d: expected %s\n", __FILE__, __LINE__, #cond); \
            failures++;                                                         \
        }                                                                       \
    } while (0)

/* The exit status of a test named `name`, reported once at its end. */
static int test_result(const char *name) {
    if (failures == 0) printf("%s: all checks passed\n", name);
    return failures == 0 ? 0 : 1;
}

#endif
