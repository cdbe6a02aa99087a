#include "MergeTool.h"
#include "AtomicFile.h"
#include "FileProblems.h"
#include "MsgmergeErrors.h"
#include "ErrorText.h"
#include "ToolRunner.h"

#include <wx/intl.h>
#include <wx/numformatter.h>

#include <atomic>
#include <functional>
#include <future>
#include <optional>
#include <vector>

namespace
{
MergeResult Failure(const wxString& reason)
{
    MergeResult failed;
    failed.reason = reason;
    return failed;
}

MergeResult Cancelled()
{
    MergeResult cancelled;
    cancelled.outcome = MergeResult::Cancelled;
    return cancelled;
}

wxString OutputError(const wxString& outPath, const wxString& why)
{
    // TRANSLATORS: the output's path, then the system's reason.
    return wxString::Format(_("The output file \"%s\" could not be written: %s."), outPath, why);
}

// A msgmerge built without iconv (as the Windows one that comes with this
// program is) cannot convert a catalog from another charset; its own words
// for that speak of iconv(). Plain words first, then its own.
wxString CharsetAdvice(const wxString& errors)
{
    if (!errors.Contains("built without iconv()"))
        return wxString();
    wxString charset;
    for (const char* before : {"Cannot convert from \"", "Charset \""})
        if (errors.Contains(before))
        {
            charset = errors.AfterFirst('"').BeforeFirst('"');
            break;
        }
    return wxString::Format(
               // TRANSLATORS: %s is a charset's name, such as ISO-8859-1.
               _("A catalog is written in the charset \"%s\", which this msgmerge cannot "
                 "convert: it was built without charset conversion (iconv). Convert the catalog "
                 "to UTF-8 first (for example with msgconv --to-code=UTF-8), or use a "
                 "msgmerge.exe built with iconv support."),
               charset) +
           "\n\n";
}

// A catalog msgmerge could not read for a reason the system knows better
// than msgmerge says it (one that another program keeps to itself is only
// "Permission denied" to msgmerge): that reason, else empty.
wxString InputProblem(const std::vector<wxString>& inputs)
{
    for (const wxString& input : inputs)
    {
        if (HeldByAnother(input))
        {
            FileError inUse;
            inUse.kind = FileError::InUse;
            // TRANSLATORS: a catalog's path, then why.
            return wxString::Format(_("The catalog \"%s\" could not be read: %s."), input,
                                    FileErrorText(inUse));
        }
    }
    return wxString();
}

// Why msgmerge could not be started, in the user's terms: a script whose
// interpreter is missing fails as if the script itself were.
wxString WhyNotStarted(const ToolEnd& end)
{
    if (end.how == ToolEnd::ArgumentUnfit)
        return wxString::Format(
            // TRANSLATORS: follows "msgmerge could not be started: "; %s is a
            // path, then the program's.
            _("it cannot read the path \"%s\": it reads its arguments in the system's "
              "code page, which lacks some of the path's letters. Use the msgmerge.exe that "
              "comes with Quillmere (\"%s\" is another)"),
            end.argument, end.program);
    wxString why = SystemErrorText(int(end.code));
    if (!end.interpreter.empty())
        // TRANSLATORS: %s is a program's path; follows "msgmerge could not
        // be started: <path>:".
        why = wxString::Format(_("its interpreter \"%s\" was not found"), end.interpreter);
    return end.program.empty() ? why : wxString::Format("\"%s\": %s", end.program, why);
}

wxString EndedBy(const wxString& how)
{
    // TRANSLATORS: %s says how, as in "stopped by signal 9 (Killed)".
    return wxString::Format(_("msgmerge was %s."), how);
}

// Why a run of msgmerge that did not succeed failed, in the user's terms.
wxString WhyToolFailed(const ToolEnd& end, MsgmergeErrors& errors, const wxString& outPath,
                       const std::vector<wxString>& inputs)
{
    switch (end.how)
    {
    case ToolEnd::NotFound:
        return _("msgmerge could not be found. Please install GNU gettext and make sure "
                 "msgmerge is on the search path (PATH).");
    case ToolEnd::NotStarted:
    case ToolEnd::ArgumentUnfit:
        // TRANSLATORS: %s is the system's reason.
        return wxString::Format(_("msgmerge could not be started: %s."), WhyNotStarted(end));
    case ToolEnd::Signalled:
        return EndedBy(
            // TRANSLATORS: follows "msgmerge was"; the signal's number and name.
            wxString::Format(_("stopped by signal %d (%s)"), int(end.code), end.signalName));
    case ToolEnd::Crashed:
        return EndedBy(
            // TRANSLATORS: follows "msgmerge was"; a Windows exception code.
            wxString::Format(_("stopped by exception 0x%08lX"), end.code));
    case ToolEnd::OutputLost:
        return OutputError(outPath, end.reason);
    default:
        break;
    }
    const wxString inputProblem = InputProblem(inputs);
    if (!inputProblem.empty())
        return inputProblem;
    const wxString shown = errors.ForUser();
    return shown.empty() ? wxString::Format(_("msgmerge ended with exit status %d."), int(end.code))
                         : CharsetAdvice(shown) + shown;
}

// How many messages the catalog holds; 0 if it is not a regular file or
// cannot be read (msgmerge then says why).
size_t CountMessages(const std::wstring& path)
{
    CatalogCounts counts;
    const CatalogFile read =
        ReadCatalogFile(path, [&counts](const CatalogEntry& entry) { counts.Add(entry); });
    return read.outcome == CatalogFile::Read ? counts.messages : 0;
}

// What the merged catalog is checked against, read while msgmerge runs, on a
// thread of its own with paths of its own: strings may share their text
// between copies. The new catalog is counted first, so that how far the
// merge has got can be shown early.
struct Inputs
{
    OldCatalog old;
    size_t newMessages;
};

Inputs ReadInputs(const std::wstring& oldPath, const std::wstring& newPath,
                  std::atomic<unsigned long long>& expected)
{
    const size_t newMessages = CountMessages(newPath);
    expected = newMessages;
    return {OldCatalog(oldPath), newMessages};
}

// msgmerge's output: the merged catalog on its way into the pending output
// file, counted and checked against the old catalog as it passes, and its
// standard error, whose progress dots say how far it has got.
class CountingSink : public ToolSink
{
public:
    CountingSink(AtomicFile& file, std::future<Inputs>& inputs,
                 std::atomic<unsigned long long>& done)
        : m_file(file), m_inputs(inputs), m_done(done), m_reader(
                                                            [this](const CatalogEntry& entry)
                                                            {
                                                                m_counts.Add(entry);
                                                                m_check->Add(entry);
                                                            })
    {
    }

    void Errors(const char* data, size_t size) override
    {
        m_errors.Feed(data, size);
        m_done = m_errors.MessagesMerged();
    }
    MsgmergeErrors& ErrorText() { return m_errors; }

    bool Output(const char* data, size_t size, wxString& reason) override
    {
        FileError error;
        if (!m_file.Write(data, size, error))
        {
            reason = FileErrorText(error);
            return false;
        }
        Check();
        m_reader.Feed(data, size);
        return true;
    }

    CatalogCounts Counts()
    {
        Check();
        m_counts.complete = m_reader.Finish();
        return m_counts;
    }
    MergeReport Report()
    {
        Check();
        return m_check->Finish();
    }
    size_t NewMessages() { return Check().newMessages; }

private:
    // msgmerge has read the old catalog before it writes: so has the thread
    // reading it, all but always. Waiting for it holds msgmerge's output.
    const Inputs& Check()
    {
        if (!m_read)
        {
            m_read.emplace(m_inputs.get());
            m_check.emplace(m_read->old);
        }
        return *m_read;
    }

    AtomicFile& m_file;
    std::future<Inputs>& m_inputs;
    std::atomic<unsigned long long>& m_done;
    std::optional<Inputs> m_read;
    std::optional<MergeCheck> m_check;
    CatalogCounts m_counts;
    CatalogReader m_reader;
    MsgmergeErrors m_errors;
};

// Why msgmerge's output, though it succeeded, must not replace the output
// file; empty where it may.
wxString Refusal(const MergeReport& report, const CatalogCounts& counts, size_t newMessages)
{
    // A msgmerge ended from outside with status 0 (a task manager may end it
    // so; a wrapper script may hide how it ended) leaves its catalog cut
    // short.
    if (!counts.complete || counts.messages < newMessages)
        return _("msgmerge reported success, but the merged catalog it wrote ends before the "
                 "catalog does, as when msgmerge is stopped from outside. The output file was "
                 "left as it was.");
    // The output is often the old catalog itself: a msgmerge that leaves out
    // a translation must not take its place, nor one that could not be
    // checked.
    if (report.lists[MergeReport::Lost].count)
        return report.LostReason();
    if (!report.checked && !report.mayGoOnUnchecked)
        // TRANSLATORS: %s says why, as in "the old catalog could not be read
        // again: Permission denied".
        return wxString::Format(_("The merged catalog could not be checked against the old "
                                  "catalog, so the output file was left as it was: %s."),
                                report.uncheckedWhy);
    return wxString();
}

// Puts the merged catalog in place, stopping where the stop request says.
MergeResult Commit(AtomicFile& output, MergeResult& merged, const wxString& outPath,
                   const StopRequest& stop)
{
    FileError error;
    if (output.Commit(error, [&stop](WritePoint point) { return stop.StopsAt(point); }))
        return merged;
    merged.outcome = MergeResult::Failed;
    merged.refused = output.TargetChanged();
    if (merged.refused)
        merged.reason = _("The output file was changed by another program during the merge. It "
                          "was left as it is; merge again to include its changes.");
    else if (error.None())
        return Cancelled();
    else
        merged.reason = OutputError(outPath, FileErrorText(error));
    return merged;
}
} // namespace

MergeResult Merge::RunToEnd(const MergeQuestion& ask)
{
    if (m_outPath.empty())
        return Failure(_("No output file is chosen."));

    FileError error;
    AtomicFile output;
    if (!output.Create(m_outPath, error))
        return Failure(OutputError(m_outPath, FileErrorText(error)));

    // The merged catalog holds every message of the new one, and may hold
    // more (msgmerge brings back its obsolete entries): fewer, and it was cut
    // short.
    std::future<Inputs> inputs =
        std::async(std::launch::async, ReadInputs, m_oldPath.ToStdWstring(),
                   m_newPath.ToStdWstring(), std::ref(m_expected));
    CountingSink sink(output, inputs, m_done);
    // "--" keeps a catalog whose name starts with "-" from being read as an option.
    const ToolEnd end =
        RunTool("msgmerge", {"--no-fuzzy-matching", "--", m_oldPath, m_newPath}, sink, m_stop);
    if (end.how == ToolEnd::Stopped)
        return Cancelled();
    if (end.how != ToolEnd::Exited || end.code != 0)
        return Failure(WhyToolFailed(end, sink.ErrorText(), m_outPath, {m_oldPath, m_newPath}));
    SetPhase(MergeState::Writing);
    const CatalogCounts counts = sink.Counts();
    MergeResult merged;
    merged.outcome = MergeResult::Merged;
    merged.counts = counts;
    merged.report = sink.Report();
    merged.said = sink.ErrorText().Lines();
    const wxString refusal = Refusal(merged.report, counts, sink.NewMessages());
    if (!refusal.empty())
    {
        merged.outcome = MergeResult::Failed;
        merged.reason = refusal;
        merged.refused = true;
        return merged;
    }
    if (merged.report.ObsoletesMost() && ask && !ask(merged.report.ObsoletesMostQuestion()))
        return Cancelled();
    return Commit(output, merged, m_outPath, m_stop);
}

wxString MergeResult::Report() const
{
    wxString text = counts.Summary();
    for (const wxString& part : {report.Lines(), SaidBriefly()})
        if (!part.empty())
            text << "\n\n" << part;
    return text;
}

wxString MergeResult::FailureText() const
{
    return refused ? reason
                   : _("Merge failed, please check your file path and content.") + "\n\n" + reason;
}

wxString MergeResult::SaidBriefly() const
{
    const size_t kShown = 3;
    if (said.empty())
        return wxString();
    // TRANSLATORS: above msgmerge's own words, in the box after a merge.
    wxString text = _("msgmerge said:");
    for (size_t i = 0; i < said.size() && i < kShown; ++i)
        text << "\n" << said[i];
    if (said.size() > kShown)
        text << "\n"
             << wxString::Format(
                    // TRANSLATORS: after the first three of msgmerge's lines.
                    wxPLURAL("(%s more line under Details)", "(%s more lines under Details)",
                             said.size() - kShown),
                    wxNumberFormatter::ToString(long(said.size() - kShown)));
    return text;
}

wxString MergeResult::Details() const
{
    wxString details = report.Details();
    if (said.empty())
        return details;
    details << (details.empty() ? "" : "\n") << _("msgmerge said:");
    for (const wxString& line : said)
        details << "\n" << line;
    return details + "\n";
}
