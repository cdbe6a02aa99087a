/* iconv for msgmerge.exe on Windows, where Debian has none: the POSIX
   interface over glibc's own charmaps (tables.c, made at build time),
   so that a catalog converts byte for byte as on Linux. UTF-8 and the
   charsets in the tables, which need no shift state. Errors as iconv's:
   EILSEQ for a byte sequence or a character the other side lacks, EINVAL for
   a character cut off at the end of the input, E2BIG when the output is
   full. */

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "tables.h"
#include "iconv.h"

#define UTF8 ((const struct charmap*)0)

struct converter
{
    const struct charmap *from, *to;
};

static int Named(const char* name, const char* wanted)
{
    size_t length = strcspn(name, "/"); /* "EUC-JP//TRANSLIT" */
    return strlen(wanted) == length && _strnicmp(name, wanted, length) == 0;
}

static int Find(const char* name, const struct charmap** found)
{
    if (Named(name, "UTF-8") || Named(name, "UTF8"))
    {
        *found = UTF8;
        return 1;
    }
    for (unsigned i = 0; i < charmap_count; ++i)
        if (Named(name, charmaps[i].name))
        {
            *found = &charmaps[i];
            return 1;
        }
    return 0;
}

iconv_t iconv_open(const char* tocode, const char* fromcode)
{
    struct converter* cd = (struct converter*)malloc(sizeof *cd);
    if (!cd)
    {
        errno = ENOMEM;
        return (iconv_t)-1;
    }
    if (!Find(tocode, &cd->to) || !Find(fromcode, &cd->from))
    {
        free(cd);
        errno = EINVAL;
        return (iconv_t)-1;
    }
    return cd;
}

static const struct mapping* Look(const struct mapping* table, unsigned count, uint32_t key)
{
    unsigned low = 0, high = count;
    while (low < high)
    {
        const unsigned middle = low + (high - low) / 2;
        if (table[middle].from < key)
            low = middle + 1;
        else
            high = middle;
    }
    return low < count && table[low].from == key ? &table[low] : NULL;
}

/* GB18030 maps the planes above the BMP by arithmetic, not by table. */
static int IsGb18030(const struct charmap* map)
{
    return map != UTF8 && strcmp(map->name, "GB18030") == 0;
}

/* One character from 'in': its code point and length; 0 with errno set. */
static size_t Decode(const struct charmap* map, const unsigned char* in, size_t left,
                     uint32_t* code)
{
    if (map == UTF8)
    {
        const unsigned char b = in[0];
        size_t n = b < 0x80 ? 1 : b >= 0xF0 && b < 0xF5 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
        uint32_t c;
        if (n == 0)
            return errno = EILSEQ, 0;
        if (left < n)
        {
            for (size_t i = 1; i < left; ++i)
                if ((in[i] & 0xC0) != 0x80)
                    return errno = EILSEQ, 0;
            return errno = EINVAL, 0;
        }
        c = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
        for (size_t i = 1; i < n; ++i)
        {
            if ((in[i] & 0xC0) != 0x80)
                return errno = EILSEQ, 0;
            c = c << 6 | (in[i] & 0x3F);
        }
        if ((n == 3 && c < 0x800) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
            (c >= 0xD800 && c < 0xE000))
            return errno = EILSEQ, 0;
        *code = c;
        return n;
    }
    /* Four bytes, when a digit follows the first; else two, by table. */
    if (IsGb18030(map) && left >= 2 && in[0] >= 0x90 && in[0] <= 0xE3 && in[1] >= 0x30 &&
        in[1] <= 0x39)
    {
        if (left < 4)
            return errno = EINVAL, 0;
        if (in[2] >= 0x81 && in[2] <= 0xFE && in[3] >= 0x30 && in[3] <= 0x39)
        {
            const uint32_t index =
                (((in[0] - 0x90) * 10 + (in[1] - 0x30)) * 126 + (in[2] - 0x81)) * 10 +
                (in[3] - 0x30);
            if (index > 0xFFFFF)
                return errno = EILSEQ, 0;
            *code = 0x10000 + index;
            return 4;
        }
    }
    uint32_t key = 0;
    for (size_t n = 1; n <= 4 && n <= left; ++n)
    {
        const struct mapping* found;
        key = key << 8 | in[n - 1];
        found = Look(map->decode, map->decodeCount, key);
        if (found)
        {
            *code = found->to;
            return n;
        }
    }
    /* Cut off, if a longer sequence begins with what is there. */
    for (size_t n = left + 1; n <= 4 && left < 4; ++n)
    {
        const uint32_t low = key << 8 * (n - left), high = low | ((1u << 8 * (n - left)) - 1);
        unsigned i = 0, lo = 0, hi = map->decodeCount;
        while (lo < hi)
        {
            const unsigned middle = lo + (hi - lo) / 2;
            if (map->decode[middle].from < low)
                lo = middle + 1;
            else
                hi = middle;
        }
        i = lo;
        if (i < map->decodeCount && map->decode[i].from <= high)
            return errno = EINVAL, 0;
    }
    return errno = EILSEQ, 0;
}

/* One code point into 'out' (room for 4 bytes); its length, 0 if the
   charset lacks it. */
static size_t Encode(const struct charmap* map, uint32_t code, unsigned char* out)
{
    const struct mapping* found;
    size_t n;
    uint32_t bytes;
    if (map == UTF8)
    {
        if (code < 0x80)
            return out[0] = (unsigned char)code, 1;
        if (code < 0x800)
            return out[0] = 0xC0 | code >> 6, out[1] = 0x80 | (code & 0x3F), 2;
        if (code < 0x10000)
            return out[0] = 0xE0 | code >> 12, out[1] = 0x80 | (code >> 6 & 0x3F),
                   out[2] = 0x80 | (code & 0x3F), 3;
        return out[0] = 0xF0 | code >> 18, out[1] = 0x80 | (code >> 12 & 0x3F),
               out[2] = 0x80 | (code >> 6 & 0x3F), out[3] = 0x80 | (code & 0x3F), 4;
    }
    if (IsGb18030(map) && code >= 0x10000)
    {
        uint32_t index = code - 0x10000;
        out[3] = 0x30 + index % 10, index /= 10;
        out[2] = 0x81 + index % 126, index /= 126;
        out[1] = 0x30 + index % 10, index /= 10;
        out[0] = 0x90 + index;
        return 4;
    }
    found = Look(map->encode, map->encodeCount, code);
    if (!found)
        return 0;
    bytes = found->to;
    n = bytes > 0xFFFFFF ? 4 : bytes > 0xFFFF ? 3 : bytes > 0xFF ? 2 : 1;
    for (size_t i = 0; i < n; ++i)
        out[i] = (unsigned char)(bytes >> 8 * (n - 1 - i));
    return n;
}

size_t iconv(iconv_t handle, char** inbuf, size_t* inbytesleft, char** outbuf, size_t* outbytesleft)
{
    const struct converter* cd = (const struct converter*)handle;
    if (!inbuf || !*inbuf)
        return 0; /* no shift state to reset */
    while (*inbytesleft > 0)
    {
        unsigned char out[4];
        uint32_t code;
        const size_t used = Decode(cd->from, (const unsigned char*)*inbuf, *inbytesleft, &code);
        size_t made;
        if (used == 0)
            return (size_t)-1;
        made = Encode(cd->to, code, out);
        if (made == 0)
            return errno = EILSEQ, (size_t)-1;
        if (made > *outbytesleft)
            return errno = E2BIG, (size_t)-1;
        memcpy(*outbuf, out, made);
        *outbuf += made;
        *outbytesleft -= made;
        *inbuf += used;
        *inbytesleft -= used;
    }
    return 0;
}

int iconv_close(iconv_t cd)
{
    free(cd);
    return 0;
}
