/*
 * Does the replacement with the Win32 file calls: Create() checks the target's attributes and
 * opens a new file in its directory, Write() fills it, and Commit() flushes, closes and moves it
 * over the target. Until the move succeeds, m_tempPath names a file that the destructor deletes,
 * after closing the handle if it is still open.
 */
#include "AtomicFile.h"

#include <windows.h>

#include <random>

namespace
{
// A child that wrote into the file may leave a handle to it behind for a
// while after it ended (seen under Wine); full sharing keeps such a handle
// from blocking the rename or the removal.
const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The separator is left off, as the temporary name brings its own: "C:\a.po" gives "C:", then
// "C:\.quillmere-...".
std::wstring DirectoryOf(const std::wstring& path)
{
    const size_t sep = path.find_last_of(L"\\/");
    if (sep == std::wstring::npos)
        return L".";
    return path.substr(0, sep);
}

bool Fail(DWORD code, int& err)
{
    err = int(code);
    return false;
}
} // namespace

// CreateFileW() reports failure with this value, not with null, so it also stands for "no file
// open".
AtomicFile::AtomicFile() : m_handle(INVALID_HANDLE_VALUE) {}

AtomicFile::~AtomicFile()
{
    if (m_handle != INVALID_HANDLE_VALUE)
        CloseHandle(m_handle);
    if (!m_tempPath.empty())
        DeleteFileW(m_tempPath.c_str());
}

bool AtomicFile::Create(const wxString& target, int& err)
{
    m_target = target.ToStdWstring();
    const DWORD attributes = GetFileAttributesW(m_target.c_str());
    m_targetExists = attributes != INVALID_FILE_ATTRIBUTES;
    if (m_targetExists)
    {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            return Fail(ERROR_DIRECTORY, err);
        if (attributes & FILE_ATTRIBUTE_READONLY)
            return Fail(ERROR_ACCESS_DENIED, err);
    }

    const std::wstring dir = DirectoryOf(m_target);
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        wchar_t name[32];
        swprintf(name, 32, L"\\.quillmere-%08x.tmp", unsigned(random()));
        const std::wstring candidate = dir + name;
        // CREATE_NEW fails if the name is taken, so an existing file is never opened; only that
        // error leads to another random name.
        m_handle = CreateFileW(candidate.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (m_handle != INVALID_HANDLE_VALUE)
        {
            m_tempPath = candidate;
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS)
            return Fail(GetLastError(), err);
    }
    return Fail(ERROR_FILE_EXISTS, err);
}

bool AtomicFile::Write(const void* data, size_t size, int& err)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0)
    {
        DWORD written = 0;
        if (!WriteFile(m_handle, bytes, DWORD(size), &written, nullptr))
            return Fail(GetLastError(), err);
        bytes += written;
        size -= written;
    }
    return true;
}

bool AtomicFile::Commit(int& err)
{
    // The data goes to disk before the file takes the target's name.
    if (!FlushFileBuffers(m_handle))
        return Fail(GetLastError(), err);
    CloseHandle(m_handle);
    // Keeps the destructor from closing the handle a second time if the move fails.
    m_handle = INVALID_HANDLE_VALUE;
    // Without the replace flag an existing target would make the move fail; write-through makes
    // the call wait until the move is on disk.
    if (!MoveFileExW(m_tempPath.c_str(), m_target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return Fail(GetLastError(), err);
    // The temporary name is gone now, and the destructor has nothing to delete.
    m_tempPath.clear();
    return true;
}
