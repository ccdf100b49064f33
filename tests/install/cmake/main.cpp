// A C++ caller of the installed library: round-trips the tiny service's
// request, the optional TLV left out, and checks the queries.
#include <cstdio>
#include <cstring>

#include "tiny_service.h"
#include "zel_idl.h"

namespace {

int failures = 0;

// Counts a failed check and carries on, so that one run reports every failure.
void expect(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "cmake consumer: expected %s\n", what);
        ++failures;
    }
}

}  // namespace

int main() {
    // TLV 1, length 4 as 04 00, then the value 42 (0x2A), both lowest byte first.
    const uint8_t wire[] = {0x01, 0x04, 0x00, 0x2A, 0x00, 0x00, 0x00};
    tiny_set_req req{};
    req.level = 42;  // delay_valid stays 0: TLV 0x10 is not sent
    uint8_t buf[64];
    uint32_t len = 0;
    expect(zel_idl_message_encode(&tiny_service, TINY_KIND_REQUEST, TINY_MSG_SET, &req,
                                  sizeof req, buf, sizeof buf, &len) == ZEL_IDL_OK,
           "encode succeeds");
    // The length is compared first, so memcmp runs just when buf should hold all seven bytes.
    expect(len == sizeof wire && std::memcmp(buf, wire, sizeof wire) == 0,
           "only the mandatory TLV on the wire");

    tiny_set_req back;
    // A nonzero fill, so the zeros expected in delay_valid and delay must have been written by the
    // decoder.
    std::memset(&back, 0xA5, sizeof back);
    expect(zel_idl_message_decode(&tiny_service, TINY_KIND_REQUEST, TINY_MSG_SET, wire,
                                  sizeof wire, &back, sizeof back) == ZEL_IDL_OK,
           "decode succeeds");
    expect(back.level == 42 && back.delay_valid == 0 && back.delay == 0,
           "absent optional TLV decodes as cleared");
    // One byte less than the C structure size in the message's table entry.
    expect(zel_idl_message_decode(&tiny_service, TINY_KIND_REQUEST, TINY_MSG_SET, wire,
                                  sizeof wire, &back, sizeof back - 1) == ZEL_IDL_E_NO_ROOM,
           "a short C structure is refused");

    uint32_t size = 0, max_len = 0;
    expect(zel_idl_get_message_c_struct_len(&tiny_service, TINY_KIND_REQUEST, TINY_MSG_SET,
                                            &size) == ZEL_IDL_OK &&
               size == sizeof(tiny_set_req),
           "C structure size reported");
    // Both TLVs count here, though the request above sent one: 3 + 4 bytes for level and 3 + 2 for
    // delay make 12.
    expect(zel_idl_get_max_message_len(&tiny_service, TINY_KIND_REQUEST, TINY_MSG_SET,
                                       &max_len) == ZEL_IDL_OK &&
               max_len == 12,
           "largest encoded length reported");

    if (failures == 0) std::puts("cmake consumer: all checks passed");
    return failures == 0 ? 0 : 1;
}
