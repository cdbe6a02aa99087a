#ifndef SETTINGS_STORE_H
#define SETTINGS_STORE_H

#include <wx/fileconf.h>
#include <wx/sstream.h>

// The settings file (key=value lines), read and written as the framework's
// plain-text configuration does, with what it lacks: paths come back exactly
// as stored ($ and % included, and the bytes of names that are not UTF-8), a
// path written in by hand with single backslashes reads as written, and the
// file is replaced in one step, only when a value changed. A failure to save
// is logged, and the framework shows it to the user.
class SettingsStore : public wxFileConfig
{
public:
    explicit SettingsStore(const wxString& path);

    // Runs before the base destructor, whose own flush then finds nothing
    // left to write.
    ~SettingsStore() override { Flush(); }

    bool Flush(bool currentOnly = false) override;
    bool DeleteEntry(const wxString& key, bool deleteGroupIfEmpty = true) override;

    // Whether the file was passed over, being far larger than any settings
    // file (some other file, or damaged): it holds no paths, and is left as
    // it is until the paths are saved over it.
    bool Skipped() const { return m_skipped; }

protected:
    bool DoWriteString(const wxString& key, const wxString& value) override;

private:
    SettingsStore(const wxString& path, wxStringInputStream&& text);

    wxString m_path;
    bool m_changed = false;
    bool m_skipped = false;
};

#endif
