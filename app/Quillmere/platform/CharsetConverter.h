#ifndef CHARSET_CONVERTER_H
#define CHARSET_CONVERTER_H

#include <string>

// Converts a catalog's texts from its charset into UTF-8 as msgmerge converts
// them: through iconv, the C library's on Linux and on Windows the one built
// into the msgmerge.exe that comes with the program, over the same tables. So
// a text and msgmerge's conversion of it compare equal, character for
// character (glibc's Shift_JIS has a yen sign where Windows' code page 932
// has a backslash).
class CharsetConverter
{
public:
    explicit CharsetConverter(const std::string& charset);
    CharsetConverter(const CharsetConverter&) = delete;
    CharsetConverter& operator=(const CharsetConverter&) = delete;
    ~CharsetConverter();

    // False when this system knows no such charset.
    bool IsOk() const;
    // False, with 'text' as it was, where it is not valid in the charset.
    bool ToUtf8(std::string& text);

private:
    void* m_handle;
};

#endif
