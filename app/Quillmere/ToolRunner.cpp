// What every platform's tool runner shares: reading the tool's standard error.

#include "ToolRunner.h"

#include <wx/intl.h>

namespace
{
const size_t kFirstLines = 12;
const size_t kMaxLineBytes = 1000;
} // namespace

void ToolErrors::Feed(const char* data, size_t size)
{
    for (const char* end = data + size; data < end; ++data)
    {
        if (*data == '\n' || *data == '\r')
            EndLine();
        else if (m_line.size() < kMaxLineBytes)
            m_line += *data;
    }
}

void ToolErrors::EndLine()
{
    // Progress is a run of dots, ended by " done." when the merge gets there.
    const size_t text = m_line.find_first_not_of(". \t");
    std::string line = text == std::string::npos ? std::string() : m_line.substr(text);
    m_line.clear();
    line.erase(line.find_last_not_of(" \t") + 1);
    if (line.empty() || line == "done.")
        return;
    if (m_first.size() < kFirstLines)
        m_first.push_back(std::move(line));
    else
    {
        m_more += !m_last.empty();
        m_last = std::move(line);
    }
}

wxString ToolErrors::ForUser()
{
    EndLine();
    wxString shown;
    for (const std::string& line : m_first)
        shown << wxString::FromUTF8Unchecked(line) << '\n';
    if (m_more)
        // TRANSLATORS: how many of msgmerge's lines are not shown. (The
        // English words are the same for one line.)
        shown << wxString::Format(wxPLURAL("(%zu more lines)", "(%zu more lines)", m_more), m_more)
              << "\n";
    if (!m_last.empty())
        shown << wxString::FromUTF8Unchecked(m_last);
    return shown.Trim();
}
