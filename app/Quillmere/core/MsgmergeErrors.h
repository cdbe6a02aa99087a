#ifndef MSGMERGE_ERRORS_H
#define MSGMERGE_ERRORS_H

#include <wx/string.h>

#include <string>
#include <vector>

// msgmerge's standard error, read as it comes: its progress dots counted,
// and its messages kept as the user should read them, however many there
// are: the first lines, how many more there were, and the last line, which
// usually sums up. Its memory stays bounded.
class MsgmergeErrors
{
public:
    void Feed(const char* data, size_t size);
    // How many messages of the new catalog it has merged so far, as its
    // progress dots say: one for every ten.
    unsigned long long MessagesMerged() const { return m_dots * 10; }
    wxString ForUser();
    // Every line, up to a thousand, as the user should read them.
    std::vector<wxString> Lines();

private:
    void EndLine();

    unsigned long long m_dots = 0;
    std::string m_line;             // the line being read, cut when very long
    std::vector<std::string> m_all; // the first thousand lines
    std::string m_last;             // the latest line after the first few
    size_t m_more = 0;              // lines between the first few and the latest
};

#endif
