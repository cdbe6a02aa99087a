#include "CharsetConverter.h"

// The C library's, or on Windows the one of msgmerge.exe's build, whose
// header is plain C.
extern "C"
{
#include <iconv.h>
}

namespace
{
const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
} // namespace

CharsetConverter::CharsetConverter(const std::string& charset)
    : m_handle(iconv_open("UTF-8", charset.c_str()))
{
}

CharsetConverter::~CharsetConverter()
{
    if (IsOk())
        iconv_close(m_handle);
}

bool CharsetConverter::IsOk() const
{
    return m_handle != kNone;
}

bool CharsetConverter::ToUtf8(std::string& text)
{
    if (!IsOk())
        return false;
    // Back to the initial state, which a stateful charset may have left.
    iconv(m_handle, nullptr, nullptr, nullptr, nullptr);
    std::string out(text.size() * 4 + 4, '\0');
    char* in = text.data();
    size_t inLeft = text.size();
    char* to = out.data();
    size_t outLeft = out.size();
    if (iconv(m_handle, &in, &inLeft, &to, &outLeft) == size_t(-1) ||
        iconv(m_handle, nullptr, nullptr, &to, &outLeft) == size_t(-1))
        return false;
    out.resize(out.size() - outLeft);
    text = std::move(out);
    return true;
}
