// What msgmerge says on its standard error: progress, then perhaps why it
// failed.

#include "MsgmergeErrors.h"
#include "ToolProcess.h"

#include <wx/intl.h>
#include <wx/strconv.h>

namespace
{
const size_t kFirstLines = 12;
const size_t kAllLines = 1000;
const size_t kMaxLineBytes = 1000;

// msgmerge writes in the charset of the locale it inherits from us, which is
// UTF-8 in most sessions and may be a legacy one (ISO-8859-1, say); text in
// a legacy charset is seldom valid UTF-8, so UTF-8 is tried first. A line
// that decodes neither way keeps its odd bytes as octal escapes rather than
// disappear.
wxString Decoded(const std::string& line)
{
    wxString text = wxString::FromUTF8(line);
    if (text.empty())
        text = wxString(line.c_str(), wxCSConv(wxFONTENCODING_SYSTEM));
    if (text.empty())
        text = wxString(line.c_str(), wxMBConvUTF8(wxMBConvUTF8::MAP_INVALID_UTF8_TO_OCTAL));
    return text;
}
} // namespace

void MsgmergeErrors::Feed(const char* data, size_t size)
{
    for (const char* end = data + size; data < end; ++data)
    {
        if (*data == '\n' || *data == '\r')
            EndLine();
        else if (m_line.size() < kMaxLineBytes)
            m_line += *data;
        m_dots += *data == '.';
    }
}

namespace
{
// Without the progress dots before it and the blanks around it.
std::string Trimmed(const std::string& line)
{
    const size_t text = line.find_first_not_of(". \t");
    if (text == std::string::npos)
        return {};
    return line.substr(text, line.find_last_not_of(" \t\n") + 1 - text);
}
} // namespace

void MsgmergeErrors::EndLine()
{
    // Progress is a run of dots, ended by " done." when the merge gets there,
    // in the user's language.
    static const std::string done = Trimmed(ToolText(" done.\n"));
    std::string line = Trimmed(m_line);
    m_line.clear();
    if (line.empty() || line == "done." || line == done)
        return;
    const bool first = m_all.size() < kFirstLines;
    if (m_all.size() < kAllLines)
        m_all.push_back(line);
    if (!first)
    {
        m_more += !m_last.empty();
        m_last = std::move(line);
    }
}

wxString MsgmergeErrors::ForUser()
{
    EndLine();
    wxString shown;
    for (size_t i = 0; i < m_all.size() && i < kFirstLines; ++i)
        shown << Decoded(m_all[i]) << '\n';
    if (m_more)
        // TRANSLATORS: how many of msgmerge's lines are not shown. (The
        // English words are the same for one line.)
        shown << wxString::Format(wxPLURAL("(%zu more lines)", "(%zu more lines)", m_more), m_more)
              << "\n";
    if (!m_last.empty())
        shown << Decoded(m_last);
    return shown.Trim();
}

std::vector<wxString> MsgmergeErrors::Lines()
{
    EndLine();
    std::vector<wxString> lines;
    for (const std::string& line : m_all)
        lines.push_back(Decoded(line));
    return lines;
}
