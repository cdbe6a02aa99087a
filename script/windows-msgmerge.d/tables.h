/* The charsets iconv converts, as glibc's charmaps map them (tables.c, which
   make-tables.py writes). */
#ifndef TABLES_H
#define TABLES_H
#include <stdint.h>
struct mapping
{
    uint32_t from, to; /* a byte sequence (big-endian) and its code point, or back */
};
struct charmap
{
    const char* name;
    const struct mapping* decode; /* by byte sequence */
    unsigned decodeCount;
    const struct mapping* encode; /* by code point */
    unsigned encodeCount;
};
extern const struct charmap charmaps[];
extern const unsigned charmap_count;
#endif
