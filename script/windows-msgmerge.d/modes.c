/* Linked into msgmerge.exe: it reads its catalogs as Linux's does, byte for
   byte (a CRLF catalog's CRs included), where the C runtime would drop each
   CR before an LF; its standard output stays in text mode, as any
   msgmerge.exe's is, which Quillmere undoes. */
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
__attribute__((constructor)) static void quillmere_modes(void)
{
    _fmode = _O_BINARY;
    _setmode(_fileno(stdout), _O_TEXT);
}
