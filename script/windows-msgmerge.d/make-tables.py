#!/usr/bin/python3
"""Writes tables.c: for each charset named, glibc's own mapping from its
charmap (/usr/share/i18n/charmaps, Debian's locales package), as two sorted
arrays: byte sequences to code points, and back."""
import gzip, re, sys

out = [ '/* Made by make-tables.py from glibc\'s charmaps; not edited by hand. */',
        '#include "tables.h"', '' ]
names = []
for name in sys.argv[1:]:
    pairs = []
    in_map = False
    with gzip.open(f"/usr/share/i18n/charmaps/{name}.gz", "rt", encoding="latin-1") as f:
        for line in f:
            if line.startswith("CHARMAP"):
                in_map = True
                continue
            if line.startswith("END CHARMAP"):
                break
            m = re.match(r"<U([0-9A-F]+)>\s+((?:/x[0-9a-f]{2})+)", line) if in_map else None
            if m:
                code = int(m.group(1), 16)
                data = bytes(int(h, 16) for h in m.group(2).split("/x")[1:])
                pairs.append((int.from_bytes(data, "big"), code))
    ident = re.sub(r"[^a-z0-9]", "_", name.lower())
    decode = sorted(set(pairs))
    seen, encode = set(), []
    for b, c in pairs:            # the first mapping of a code point is the one written
        if c not in seen:
            seen.add(c)
            encode.append((c, b))
    encode.sort()
    for suffix, rows in (("decode", decode), ("encode", encode)):
        out.append(f"static const struct mapping {ident}_{suffix}[] = {{")
        out.extend(f"    {{0x{a:X}, 0x{b:X}}}," for a, b in rows)
        out.append("};")
    names.append((name, ident, len(decode), len(encode)))
out.append("const struct charmap charmaps[] = {")
for name, ident, nd, ne in names:
    out.append(f'    {{"{name}", {ident}_decode, {nd}, {ident}_encode, {ne}}},')
out.append("};")
out.append(f"const unsigned charmap_count = {len(names)};")
print("\n".join(out))
