/*
 * demo.c - a tour of libzel_encdec with the example services.
 *
 * The tables come from device.zel, base.zel and common.zel through zelc.
 * It asks the device-configuration service what the queries answer, shows
 * the link to its base service, writes a standard response TLV, then fills a
 * SET_CONFIG request, encodes it, shows the payload TLV by TLV, decodes it
 * back and shows the decoded structure beside the original.
 *
 * Exits with 0 when every step gave what it should.
 */
#include <inttypes.h>
#include <stdio.h>
#include <string.h>

#include "base.zel.h"
#include "device.zel.h"
#include "zel_idl.h"

/* The bounds device.zel gives the label and the routes. */
#define LABEL_MAX 15u
/* Stops the route loop of the side-by-side view, so a larger routes_len cannot take it past the
   array. */
#define ROUTES_MAX 8u

/* Shared by the whole run: the helpers add to it whenever a result is not the one due, and main
   turns it into the exit status. */
static int failures;

/* Hands back string literals, so callers free nothing. A status without a case of its own gets the
   default text. */
static const char *status_name(int32_t status) {
    switch (status) {
        case ZEL_IDL_OK: return "OK";
        case ZEL_IDL_E_NO_ROOM: return "E_NO_ROOM";
        case ZEL_IDL_E_TOO_MANY: return "E_TOO_MANY";
        case ZEL_IDL_E_NO_MESSAGE: return "E_NO_MESSAGE";
        case ZEL_IDL_E_TLV_REPEATED: return "E_TLV_REPEATED";
        case ZEL_IDL_E_LENGTH: return "E_LENGTH";
        case ZEL_IDL_E_TLV_MISSING: return "E_TLV_MISSING";
        case ZEL_IDL_E_ARGUMENT: return "E_ARGUMENT";
        case ZEL_IDL_E_REVISION: return "E_REVISION";
        case ZEL_IDL_E_TLV_UNKNOWN: return "E_TLV_UNKNOWN";
        case ZEL_IDL_E_REVISION_OLD: return "E_REVISION_OLD";
        case ZEL_IDL_E_VALUE_CHECK: return "E_VALUE_CHECK";
        default: return "value-check status";
    }
}

/* Prints "OK" or the failure, and counts a status other than the one due. */
static void report(int32_t status, int32_t expected) {
    printf("%s", status_name(status));
    /* The number tells apart the statuses that share the default text. No newline follows, since
       callers add to the same line. */
    if (status != ZEL_IDL_OK) printf(" (%" PRId32 ")", status);
    if (status != expected) {
        printf("  <-- expected %s", status_name(expected));
        failures++;
    }
}

/* The separator goes before every byte but the first, so no space trails; with len 0 nothing is
   printed. */
static void print_hex(const uint8_t *bytes, uint32_t len) {
    uint32_t i;
    for (i = 0; i < len; i++) printf("%s%02x", i == 0 ? "" : " ", bytes[i]);
}

/* ------------------------------------------------------------------------
 * Queries.
 * ---------------------------------------------------------------------- */

typedef int32_t (*field_query)(const zel_idl_service_object *, uint32_t *);

/* Works for queries that share the field_query signature. The value is printed only after
   ZEL_IDL_OK, and a failed query is counted by report. */
static void show_field(const char *name, field_query query) {
    uint32_t value = 0;
    int32_t status = query(&example_service, &value);
    printf("  %-30s ", name);
    report(status, ZEL_IDL_OK);
    if (status == ZEL_IDL_OK) printf(" %" PRIu32 " (0x%04" PRIx32 ")", value, value);
    printf("\n");
}

struct message_name {
    uint32_t kind, id;
    const char *name;
};

/* Kind and id together pick a message. The last row belongs to the base service, so looking it up
   through the device service depends on the parent link. */
static const struct message_name device_messages[] = {
    {EXAMPLE_KIND_REQUEST, EXAMPLE_SET_CONFIG_REQ, "SET_CONFIG request"},
    {EXAMPLE_KIND_REQUEST, EXAMPLE_GET_CONFIG_REQ, "GET_CONFIG request"},
    {EXAMPLE_KIND_RESPONSE, EXAMPLE_SET_CONFIG_RESP, "SET_CONFIG response"},
    {EXAMPLE_KIND_RESPONSE, EXAMPLE_GET_CONFIG_RESP, "GET_CONFIG response"},
    {EXAMPLE_KIND_INDICATION, EXAMPLE_LINK_STATE_IND, "LINK_STATE indication"},
    {EXAMPLE_KIND_INDICATION, EXAMPLE_BASE_HEARTBEAT_IND, "HEARTBEAT indication"},
};

static void show_message(const struct message_name *m, int32_t expected) {
    uint32_t c_len = 0, max_len = 0;
    /* Two sizes are asked for: what the caller's C structure takes in memory, and the most its
       encoded payload can take. */
    int32_t s1 = zel_idl_get_message_c_struct_len(&example_service, m->kind, m->id,
                                                  &c_len);
    int32_t s2 = zel_idl_get_max_message_len(&example_service, m->kind, m->id,
                                             &max_len);
    printf("  kind %" PRIu32 " id 0x%04" PRIx32 " %-22s ", m->kind, m->id, m->name);
    if (s1 == ZEL_IDL_OK && s2 == ZEL_IDL_OK) {
        printf("C structure %3" PRIu32 " bytes, payload up to %3" PRIu32 " bytes\n", c_len,
               max_len);
    } else {
        report(s1, expected);
        printf("\n");
    }
    if (s1 != expected || s2 != expected) failures++;
}

static void show_queries(void) {
    /* Starts at 0 because it is printed below whatever the status is. */
    uint32_t max_c = 0;
    /* The count comes from the array, so a new row in device_messages is shown without a change
       here. */
    size_t i, n = sizeof device_messages / sizeof device_messages[0];
    int32_t status;

    printf("Device-configuration service: queries\n");
    show_field("zel_idl_get_service_id", zel_idl_get_service_id);
    show_field("zel_idl_get_idl_version", zel_idl_get_idl_version);
    show_field("zel_idl_get_idl_minor_version", zel_idl_get_idl_minor_version);
    show_field("zel_idl_get_max_service_len", zel_idl_get_max_service_len);
    status = zel_idl_get_max_c_struct_len(&example_service, &max_c);
    printf("  %-30s ", "zel_idl_get_max_c_struct_len");
    report(status, ZEL_IDL_OK);
    printf(" %" PRIu32 "\n", max_c);

    printf("\n  zel_idl_get_inherited_service_object(device)  %s\n",
           zel_idl_get_inherited_service_object(&example_service) == &example_base_service
               ? "the base service (device.zel names it as its parent)"
               : "something else");
    printf("  Messages; the heartbeat comes from the parent:\n");
    for (i = 0; i < n; i++) show_message(&device_messages[i], ZEL_IDL_OK);

    printf("\n  zel_idl_inherit_service_object(device, base)  ");
    report(zel_idl_inherit_service_object(&example_service, &example_base_service), ZEL_IDL_OK);
    printf("  (linking again is allowed)\n  zel_idl_inherit_service_object(device, device)");
    /* The refusal is the result due here, so E_ARGUMENT prints without the "expected" mark and
       counts no failure. */
    report(zel_idl_inherit_service_object(&example_service, &example_service),
           ZEL_IDL_E_ARGUMENT);
    printf("  (a service is never its own parent)\n\n");
}

/* ------------------------------------------------------------------------
 * Standard response TLV.
 * ---------------------------------------------------------------------- */
static void show_resp_tlv(void) {
    /* One type byte, two length bytes and a 4-byte value (two 16-bit fields, result and error)
       make 7. */
    uint8_t buf[7];
    int32_t status;
    printf("Standard response TLV (%" PRIu32 " bytes)\n", zel_idl_get_std_resp_tlv_len());
    /* The two bytes of 0x0102 differ, so the dump also shows in which order the error field is
       written. */
    status = zel_idl_encode_resp_tlv(1, 0x0102, buf, sizeof buf);
    printf("  result 1, error 0x0102:  ");
    report(status, ZEL_IDL_OK);
    if (status == ZEL_IDL_OK) {
        printf(" ");
        print_hex(buf, sizeof buf);
    }
    printf("\n  into a 6-byte buffer:    ");
    /* Only the size passed is one byte short; the array still has 7 bytes. The status due is
       E_ARGUMENT, not E_NO_ROOM. */
    report(zel_idl_encode_resp_tlv(1, 0x0102, buf, 6), ZEL_IDL_E_ARGUMENT);
    printf("\n\n");
}

/* ------------------------------------------------------------------------
 * A SET_CONFIG request, there and back.
 * ---------------------------------------------------------------------- */

static void set_label(uint16_t *label, const char *text) {
    size_t i;
    /* Copies at most LABEL_MAX units, so the terminator lands at index 15 at the latest and label
       needs room for 16 units. Going through unsigned char keeps a byte such as 0xE9 at 0x00E9
       where char is signed, instead of 0xFFE9. */
    for (i = 0; text[i] != '\0' && i < LABEL_MAX; i++)
        label[i] = (uint16_t)(unsigned char)text[i];
    label[i] = 0;
}

static void fill_request(example_set_config_req *req) {
    static const uint8_t gw1[4] = {192, 168, 1, 1}, gw2[4] = {10, 0, 0, 254};
    /* Cleared first, so padding and unused tails compare equal after decoding. */
    memset(req, 0, sizeof *req);
    req->device_id = 42;
    req->port = 8080;
    req->mode = EXAMPLE_MODE_ACTIVE;
    /* strcpy checks no length: a longer name must still fit the array with its terminator. */
    strcpy(req->name, "edge-router-7");
    /* An optional field has a _valid flag that marks it as present, so flag and value are set
       together. */
    req->timeout_ms_valid = 1;
    req->timeout_ms = 2500;
    req->routes_valid = 1;
    /* Counts the filled entries; it has to match the routes set below. */
    req->routes_len = 2;
    /* The highest byte is the first part of the address: 0x0A000000 reads as 10.0.0.0. */
    req->routes[0].destination = 0x0A000000u;
    req->routes[0].metric = 10;
    memcpy(req->routes[0].gateway.addr, gw1, 4);
    /* A gateway port must not be 0, which check_port rejects. */
    req->routes[0].gateway.port = 53;
    req->routes[1].destination = 0xC0A80000u;
    req->routes[1].metric = 200;
    memcpy(req->routes[1].gateway.addr, gw2, 4);
    req->routes[1].gateway.port = 8053;
    req->label_valid = 1;
    set_label(req->label, "Rack 4/B");
    /* Replaces the '4' of "Rack 4/B", so it has to come after set_label. */
    req->label[5] = 0x2074; /* a superscript four: not every unit is ASCII */
}

/* Holds for the SET_CONFIG request only. Type numbers are reused between messages: 0x02 is the
   port here but the standard response in the responses. */
static const char *tlv_name(uint8_t type) {
    switch (type) {
        case 0x01: return "device_id";
        case 0x02: return "port";
        case 0x03: return "mode";
        case 0x04: return "name";
        case 0x10: return "timeout_ms";
        case 0x11: return "routes";
        case 0x12: return "label";
        default: return "?";
    }
}

/* Walks the payload as a receiver would: type, 16-bit length, value. */
static void show_payload(const uint8_t *payload, uint32_t len) {
    uint32_t pos = 0;
    /* pos never passes len, so the unsigned subtraction cannot wrap: the 3 header bytes are taken
       only when present, and a value only after its length is checked. */
    while (len - pos >= 3) {
        uint8_t type = payload[pos];
        /* The low byte comes first: 2c 01 is 0x012c, or 300. */
        uint32_t value_len = (uint32_t)payload[pos + 1] | ((uint32_t)payload[pos + 2] << 8);
        pos += 3;
        printf("  TLV 0x%02x %-11s length %3" PRIu32 ":  ", type, tlv_name(type), value_len);
        /* Has to come before print_hex, which would otherwise read beyond the payload. */
        if (value_len > len - pos) {
            printf("(runs past the payload)\n");
            failures++;
            return;
        }
        print_hex(payload + pos, value_len);
        printf("\n");
        pos += value_len;
    }
    /* One or two bytes can be left over, too few for another header. */
    if (pos != len) {
        printf("  %" PRIu32 " stray bytes at the end\n", len - pos);
        failures++;
    }
}

/* One column of the side-by-side view. */
static void text_of_label(char *out, size_t size, const uint16_t *label) {
    size_t used = 0, i;
    /* An escape takes 6 characters and the terminator one, so the margin of 8 keeps both inside
       the buffer. A full label of 15 escapes needs 90 characters and fits the 96 the caller gives. */
    for (i = 0; i <= LABEL_MAX && label[i] != 0 && used + 8 < size; i++) {
        if (label[i] >= 0x20 && label[i] < 0x7F)
            out[used++] = (char)label[i];
        else
            used += (size_t)sprintf(out + used, "\\u%04x", label[i]);
    }
    out[used] = '\0';
}

static void text_of_route(char *out, const example_route *r) {
    const uint8_t *a = r->gateway.addr;
    sprintf(out, "%u.%u.%u.%u metric %u via %u.%u.%u.%u:%u", (unsigned)(r->destination >> 24),
            (unsigned)((r->destination >> 16) & 0xFF), (unsigned)((r->destination >> 8) & 0xFF),
            (unsigned)(r->destination & 0xFF), (unsigned)r->metric, a[0], a[1], a[2], a[3],
            (unsigned)r->gateway.port);
}

/* Compares the printed texts, not the fields, so it sees only what the formatting shows. The
   memcmp in round_trip covers the rest. */
static void row(const char *field, const char *sent, const char *got) {
    printf("  %-14s %-44s %s%s\n", field, sent, got, strcmp(sent, got) == 0 ? "" : "  <-- differs");
    if (strcmp(sent, got) != 0) failures++;
}

static void show_side_by_side(const example_set_config_req *a,
                              const example_set_config_req *b) {
    char sa[96], sb[96];
    uint32_t i;
    printf("  %-14s %-44s %s\n", "field", "sent", "decoded");
/* Expands to three statements that reuse sa and sb, so it cannot be the body of an if or a loop
   without braces. */
#define ROW_FMT(field, fmt, va, vb)     \
    sprintf(sa, fmt, va);               \
    sprintf(sb, fmt, vb);               \
    row(field, sa, sb)
    ROW_FMT("device_id", "%" PRIu32, a->device_id, b->device_id);
    ROW_FMT("port", "%u", (unsigned)a->port, (unsigned)b->port);
    ROW_FMT("mode", "%" PRId32, a->mode, b->mode);
    ROW_FMT("name", "\"%s\"", a->name, b->name);
    ROW_FMT("timeout_ms", "valid %u", (unsigned)a->timeout_ms_valid, (unsigned)b->timeout_ms_valid);
    /* An empty field name marks a second row for the field above: first its valid flag, then its
       value. */
    ROW_FMT("", "%" PRIu32, a->timeout_ms, b->timeout_ms);
    ROW_FMT("routes", "valid %u", (unsigned)a->routes_valid, (unsigned)b->routes_valid);
    ROW_FMT("routes_len", "%" PRIu32, a->routes_len, b->routes_len);
    /* Follows the count that was sent; a different decoded count shows in the routes_len row. */
    for (i = 0; i < a->routes_len && i < ROUTES_MAX; i++) {
        char field[24];
        sprintf(field, "routes[%" PRIu32 "]", i);
        text_of_route(sa, &a->routes[i]);
        text_of_route(sb, &b->routes[i]);
        row(field, sa, sb);
    }
    ROW_FMT("label", "valid %u", (unsigned)a->label_valid, (unsigned)b->label_valid);
    text_of_label(sa, sizeof sa, a->label);
    text_of_label(sb, sizeof sb, b->label);
    row("", sa, sb);
#undef ROW_FMT
}

/* The generated check on timeout_ms refuses 0 before anything is sent. */
static void show_refused_timeout(const example_set_config_req *req) {
    /* Works on a copy, because round_trip still compares the original with the decoded structure. */
    example_set_config_req bad = *req;
    uint8_t payload[256];
    uint32_t payload_len = 0;
    int32_t status;
    /* timeout_ms_valid stays 1 in the copy, so the 0 counts as a present value; check_timeout_ms
       accepts 1 to 600000. */
    bad.timeout_ms = 0;
    status = zel_idl_message_encode(&example_service, EXAMPLE_KIND_REQUEST,
                                    EXAMPLE_SET_CONFIG_REQ, &bad, sizeof bad, payload,
                                    sizeof payload, &payload_len);
    printf("  The same with timeout_ms 0, which its value check refuses: ");
    report(status, ZEL_IDL_E_VALUE_CHECK);
    printf("\n");
}

static void round_trip(void) {
    example_set_config_req sent, decoded;
    /* The largest request the tables allow is 191 bytes: 7 + 5 + 4 + 34 + 7 for the first five
       TLVs, 100 for eight routes and 34 for the label. */
    uint8_t payload[256];
    uint32_t payload_len = 0;
    int32_t status;

    printf("SET_CONFIG request: encode, show, decode\n");
    fill_request(&sent);
    status = zel_idl_message_encode(&example_service, EXAMPLE_KIND_REQUEST,
                                    EXAMPLE_SET_CONFIG_REQ, &sent, sizeof sent, payload,
                                    sizeof payload, &payload_len);
    printf("  zel_idl_message_encode         ");
    report(status, ZEL_IDL_OK);
    /* Without a payload there is nothing to show or decode; report has already counted the
       failure. */
    if (status != ZEL_IDL_OK) {
        printf("\n");
        return;
    }
    printf(" %" PRIu32 " payload bytes\n", payload_len);
    show_payload(payload, payload_len);
    show_refused_timeout(&sent);

    /* With this filler, a byte the decoder left alone would differ from the cleared request and
       fail the memcmp below. */
    memset(&decoded, 0xEE, sizeof decoded); /* the decoder clears it first */
    status = zel_idl_message_decode(&example_service, EXAMPLE_KIND_REQUEST,
                                    EXAMPLE_SET_CONFIG_REQ, payload, payload_len, &decoded,
                                    sizeof decoded);
    printf("  zel_idl_message_decode         ");
    report(status, ZEL_IDL_OK);
    printf("\n\n");
    if (status != ZEL_IDL_OK) return;
    show_side_by_side(&sent, &decoded);
    printf("\n  The decoded structure is %s the one sent.\n",
           memcmp(&sent, &decoded, sizeof sent) == 0 ? "byte for byte" : "NOT");
    /* Covers padding and unused array tails too, which works only because both structures start
       out cleared. */
    if (memcmp(&sent, &decoded, sizeof sent) != 0) failures++;
}

/* The three parts run in turn whatever the earlier ones gave, so one run shows the failures of all
   of them. */
int main(void) {
    show_queries();
    show_resp_tlv();
    round_trip();
    if (failures != 0) printf("\n%d step(s) did not give what they should.\n", failures);
    /* Returns 1 for any number of failures; a raw count of 256 would read as 0 where only eight
       bits of the status are kept. */
    return failures == 0 ? 0 : 1;
}
