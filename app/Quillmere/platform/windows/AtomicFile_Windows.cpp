#include "AtomicFile.h"
#include "FileProblems.h"

#include <windows.h>

#include <functional>
#include <random>
#include <vector>

namespace
{
std::wstring DirectoryOf(const std::wstring& path)
{
    const size_t sep = path.find_last_of(L"\\/");
    if (sep == std::wstring::npos)
        return L".";
    return path.substr(0, sep);
}

bool Fail(DWORD code, FileError& error)
{
    error = FileError();
    error.code = code;
    if (code == ERROR_SHARING_VIOLATION)
        error.kind = FileError::InUse;
    return false;
}

// Replacing a file that another program holds open without sharing it
// fails as "Access denied"; opening it to replace it tells the two apart.
DWORD WhyNotReplaced(const std::wstring& target, DWORD error)
{
    if (error != ERROR_ACCESS_DENIED)
        return error;
    const HANDLE probe =
        CreateFileW(target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (probe != INVALID_HANDLE_VALUE)
    {
        CloseHandle(probe);
        return error;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION ? ERROR_SHARING_VIOLATION : error;
}

bool SetDeletePending(HANDLE file, bool pending)
{
    FILE_DISPOSITION_INFO disposition = {};
    disposition.DeleteFile = pending;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

// A new file in 'dir' for reading and writing (and 'access' more), marked
// for deletion so that it goes when its handle closes, however the program
// ends. Where the mark cannot be set the file is an ordinary one
// ('deletePending' says which).
HANDLE CreatePending(const std::wstring& dir, std::wstring& path, bool& deletePending,
                     DWORD access = 0)
{
    thread_local std::mt19937 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        wchar_t name[32];
        swprintf(name, 32, L"\\.quillmere-%08x.tmp", unsigned(random()));
        const std::wstring candidate = dir + name;
        const HANDLE file =
            CreateFileW(candidate.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE | access,
                        FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE)
        {
            path = candidate;
            deletePending = SetDeletePending(file, true);
            return file;
        }
        if (GetLastError() != ERROR_FILE_EXISTS)
            return INVALID_HANDLE_VALUE;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

// Whether an existing target must be written in place: a device or pipe, or
// a file with more than one name.
bool MustWriteInPlace(const std::wstring& target)
{
    const HANDLE file = CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info = {};
    const bool inPlace = GetFileType(file) != FILE_TYPE_DISK ||
                         (GetFileInformationByHandle(file, &info) && info.nNumberOfLinks > 1);
    CloseHandle(file);
    return inPlace;
}

// What a replaced file keeps, as ReplaceFileW keeps it: these attributes,
// and its security descriptor.
const DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

struct Security
{
    std::vector<char> descriptor; // empty if it could not be read
    SECURITY_INFORMATION parts = 0;

    // The access that setting these parts on a file takes.
    DWORD AccessToSet() const
    {
        if (descriptor.empty())
            return 0;
        return WRITE_DAC | WRITE_OWNER |
               (parts & SACL_SECURITY_INFORMATION ? ACCESS_SYSTEM_SECURITY : 0);
    }
};

// The file's owner, group and access rules, and its audit rules where this
// process may read them (with the security privilege enabled).
Security SecurityOf(const std::wstring& path)
{
    Security security;
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const SECURITY_INFORMATION basic =
        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    security.parts = basic | SACL_SECURITY_INFORMATION;
    HANDLE file = CreateFileW(path.c_str(), READ_CONTROL | ACCESS_SYSTEM_SECURITY, share, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
    {
        security.parts = basic;
        file = CreateFileW(path.c_str(), READ_CONTROL, share, nullptr, OPEN_EXISTING, 0, nullptr);
    }
    if (file == INVALID_HANDLE_VALUE)
        return security;
    DWORD size = 0;
    GetKernelObjectSecurity(file, security.parts, nullptr, 0, &size);
    security.descriptor.resize(size);
    if (size == 0 ||
        !GetKernelObjectSecurity(file, security.parts, security.descriptor.data(), size, &size))
        security.descriptor.clear();
    CloseHandle(file);
    return security;
}

// Gives the open file the target's kept attributes (with the archive
// attribute, as new contents have it) and its security descriptor; false if
// it cannot take all of them.
bool TakeOn(HANDLE file, DWORD targetAttributes, Security& security)
{
    FILE_BASIC_INFO basic = {}; // times of zero stay as they are
    basic.FileAttributes = (targetAttributes & kKeptAttributes) | FILE_ATTRIBUTE_ARCHIVE;
    return !security.descriptor.empty() &&
           SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic) &&
           SetKernelObjectSecurity(file, security.parts, security.descriptor.data());
}

AtomicFile::Look LookOf(const std::wstring& path)
{
    AtomicFile::Look look;
    const HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
    {
        WIN32_FILE_ATTRIBUTE_DATA data;
        look.exists = GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
        return look;
    }
    look.exists = true;
    BY_HANDLE_FILE_INFORMATION info = {};
    // A device's or pipe's times change with every write anyone makes.
    if (GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info))
    {
        look.volume = info.dwVolumeSerialNumber;
        look.number = (ULONGLONG(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
        look.size = (ULONGLONG(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
        look.written = (ULONGLONG(info.ftLastWriteTime.dwHighDateTime) << 32) |
                       info.ftLastWriteTime.dwLowDateTime;
    }
    CloseHandle(file);
    return look;
}

// Renames the open file over 'target' through its handle.
bool RenameByHandle(HANDLE file, const std::wstring& target)
{
    wchar_t full[MAX_PATH * 4];
    const DWORD length = GetFullPathNameW(target.c_str(), MAX_PATH * 4, full, nullptr);
    if (length == 0 || length >= MAX_PATH * 4)
        return false;
    std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + length * sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = length * sizeof(wchar_t);
    memcpy(rename->FileName, full, length * sizeof(wchar_t));
    return SetFileInformationByHandle(file, FileRenameInfo, rename, DWORD(buffer.size()));
}
} // namespace

AtomicFile::AtomicFile() : m_handle(INVALID_HANDLE_VALUE) {}

AtomicFile::~AtomicFile()
{
    if (m_handle != INVALID_HANDLE_VALUE)
        CloseHandle(m_handle);
    if (!m_tempPath.empty() && !m_deletePending)
        DeleteFileW(m_tempPath.c_str());
}

bool AtomicFile::Create(const wxString& target, FileError& error)
{
    if (!FileNameAllowed(target, error))
        return false;
    m_target = target.ToStdWstring();
    const DWORD attributes = GetFileAttributesW(m_target.c_str());
    m_targetExists = attributes != INVALID_FILE_ATTRIBUTES;
    m_began = LookOf(m_target);
    if (m_targetExists)
    {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            return Fail(ERROR_DIRECTORY, error);
        if (attributes & FILE_ATTRIBUTE_READONLY)
            return Fail(ERROR_ACCESS_DENIED, error);
        m_inPlace = MustWriteInPlace(m_target);
    }

    // The file that replaces the target takes on what the target has; what
    // it cannot take (another's owner, without the privilege to give it)
    // would be lost with the target, which is then written into instead.
    Security security = m_targetExists && !m_inPlace ? SecurityOf(m_target) : Security();
    const std::wstring dir = DirectoryOf(m_target);
    m_handle = CreatePending(dir, m_tempPath, m_deletePending, security.AccessToSet());
    if (m_handle != INVALID_HANDLE_VALUE)
    {
        if (m_targetExists && !m_inPlace)
            m_inPlace = !TakeOn(m_handle, attributes, security);
        return true;
    }
    // A writable file in a folder that is not: write into the file.
    if (!m_targetExists || GetLastError() != ERROR_ACCESS_DENIED)
        return Fail(GetLastError(), error);
    m_inPlace = true;

    wchar_t temp[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0)
        return Fail(GetLastError(), error);
    m_handle = CreatePending(std::wstring(temp, length - 1), m_tempPath, m_deletePending);
    return m_handle != INVALID_HANDLE_VALUE || Fail(GetLastError(), error);
}

bool AtomicFile::Write(const void* data, size_t size, FileError& error)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0)
    {
        DWORD written = 0;
        if (!WriteFile(m_handle, bytes, DWORD(size), &written, nullptr))
            return Fail(GetLastError(), error);
        if (written == 0)
            return Fail(ERROR_WRITE_FAULT, error);
        bytes += written;
        size -= written;
        m_size += written;
    }
    return true;
}

bool AtomicFile::Unchanged()
{
    m_changed = !(LookOf(m_target) == m_began);
    return !m_changed;
}

bool AtomicFile::ReplaceTarget(FileError& error, const StopHere& stopHere)
{
    if (!FlushFileBuffers(m_handle))
        return Fail(GetLastError(), error);
    if ((stopHere && stopHere(WritePoint::Untouched)) || !Unchanged())
        return false;
    if (m_deletePending)
    {
        if (!SetDeletePending(m_handle, false))
            return Fail(GetLastError(), error);
        m_deletePending = false; // from here the destructor removes it by name
    }
    if (RenameByHandle(m_handle, m_target))
    {
        m_tempPath.clear();
        return true;
    }
    CloseHandle(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
    if (!MoveFileExW(m_tempPath.c_str(), m_target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return Fail(WhyNotReplaced(m_target, GetLastError()), error);
    m_tempPath.clear();
    return true;
}

namespace
{
// Copies the first 'size' bytes of 'from' into 'out', asking 'stopped'
// after each piece. False: stopped (with 'failed' 0) or failed.
bool Copy(HANDLE from, HANDLE out, unsigned long long size, const std::function<bool()>& stopped,
          DWORD& failed)
{
    std::vector<char> buffer(64 * 1024);
    SetFilePointer(from, 0, nullptr, FILE_BEGIN);
    for (unsigned long long done = 0; done < size;)
    {
        DWORD got = 0;
        if (!ReadFile(from, buffer.data(), DWORD(buffer.size()), &got, nullptr))
            failed = GetLastError();
        else if (got == 0)
            failed = ERROR_HANDLE_EOF;
        for (DWORD at = 0; !failed && at < got;)
        {
            DWORD written = 0;
            if (!WriteFile(out, buffer.data() + at, got - at, &written, nullptr))
                failed = GetLastError();
            else if (written == 0)
                failed = ERROR_WRITE_FAULT;
            at += written;
        }
        if (failed)
            return false;
        done += got;
        if (stopped())
            return false;
    }
    return true;
}
} // namespace

bool AtomicFile::WriteIntoTarget(FileError& error, const StopHere& stopHere)
{
    auto stopAt = [&stopHere](WritePoint point) { return stopHere && stopHere(point); };
    if (stopAt(WritePoint::Untouched))
        return false;
    const HANDLE out =
        CreateFileW(m_target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE)
        return Fail(GetLastError(), error);
    if (!Unchanged())
    {
        CloseHandle(out);
        return false;
    }
    auto failAndClose = [&](DWORD err)
    {
        CloseHandle(out);
        return Fail(err, error);
    };

    // Take the room first, so that a full disk stops us before the first
    // byte of the target changes.
    // (Only to grow it: a smaller allocation would cut the file short.)
    const bool disk = GetFileType(out) == FILE_TYPE_DISK;
    const WritePoint writing = disk ? WritePoint::IntoFile : WritePoint::IntoStream;
    LARGE_INTEGER size = {};
    FILE_ALLOCATION_INFO room = {};
    room.AllocationSize.QuadPart = LONGLONG(m_size);
    if (disk && GetFileSizeEx(out, &size) && size.QuadPart < room.AllocationSize.QuadPart &&
        !SetFileInformationByHandle(out, FileAllocationInfo, &room, sizeof room) &&
        GetLastError() == ERROR_DISK_FULL)
        return failAndClose(ERROR_DISK_FULL);

    DWORD failed = 0;
    if (!Copy(
            m_handle, out, m_size, [&] { return stopAt(writing); }, failed))
        return failed ? failAndClose(failed) : (CloseHandle(out), false);
    // Devices and pipes have no length and nothing to flush.
    if (disk && (!SetEndOfFile(out) || !FlushFileBuffers(out)))
        return failAndClose(GetLastError());
    if (!CloseHandle(out))
        return Fail(GetLastError(), error);
    return true;
}
