/* Value checks of forms.zel: each counts its calls and accepts. */
#include <stdint.h>

int32_t check_i8(void *value);
int32_t check_i64(void *value);
int32_t check_enum(void *value);
int32_t check_unit(void *value);

uint32_t forms_check_calls;

int32_t check_i8(void *value) { (void)value; forms_check_calls++; return 0; }
int32_t check_i64(void *value) { (void)value; forms_check_calls++; return 0; }
int32_t check_enum(void *value) { (void)value; forms_check_calls++; return 0; }
int32_t check_unit(void *value) { (void)value; forms_check_calls++; return 0; }
