/*
 * Keeps the version numbers and texts of one file and hands them out through getters that report
 * success as a BOOL. Both constructors store the path and pass the numbers they have to SetParts;
 * they differ only in whether the file is read here or the caller brings the parts. The text
 * getters share CopyOut, which sets the rules for small and missing buffers.
 */
#include "FileVersionInfo.h"

#include "CrashFormat.h"

#include <QFile>

#include <cstring>

namespace
{
// A null buffer is the only failure; a size of zero or less leaves the buffer untouched and still
// returns TRUE.
BOOL CopyOut(char* buffer, int size, const char* text)
{
    if (!buffer)
        return FALSE;
    if (size <= 0)
        return TRUE;
    std::memset(buffer, 0, static_cast<size_t>(size));
    // With size 10 the copy is given 9 bytes, terminator included, so 8 characters fit. Sizes 1
    // and 2 just yield an empty text.
    if (size > 2)
        CrashCopyText(buffer, static_cast<size_t>(size) - 1, text);
    return TRUE;
}
} // namespace

CFileVersionInfo::CFileVersionInfo(const char* path)
{
    if (!path || !*path)
        return;
    CrashCopyText(m_filePath, sizeof m_filePath, path);
    Platform::FileVersionParts parts;
    // When the read fails, the numbers keep their initial zeros.
    if (Platform::ReadFileVersionParts(QFile::decodeName(path), parts))
        SetParts(parts);
}

CFileVersionInfo::CFileVersionInfo(const char* path, const Platform::FileVersionParts* parts)
{
    if (!path || !*path)
        return;
    CrashCopyText(m_filePath, sizeof m_filePath, path);
    // Null parts mean no known version: the path is kept, the numbers stay 0.
    if (parts)
        SetParts(*parts);
}

void CFileVersionInfo::SetParts(const Platform::FileVersionParts& parts)
{
    const WORD numbers[4] = {parts.major, parts.minor, parts.build, parts.revision};
    std::memcpy(m_fileVersion, numbers, sizeof numbers);
    std::memcpy(m_productVersion, numbers, sizeof numbers);
}

BOOL CFileVersionInfo::GetCompanyName(char* buffer, int size) const
{
    return CopyOut(buffer, size, m_companyName);
}
BOOL CFileVersionInfo::GetProductName(char* buffer, int size) const
{
    return CopyOut(buffer, size, m_productName);
}
BOOL CFileVersionInfo::GetFileDescription(char* buffer, int size) const
{
    return CopyOut(buffer, size, m_fileDescription);
}

BOOL CFileVersionInfo::GetFileVersion(WORD& major, WORD& minor, WORD& build, WORD& revision) const
{
    major = m_fileVersion[0];
    minor = m_fileVersion[1];
    build = m_fileVersion[2];
    revision = m_fileVersion[3];
    return TRUE;
}

BOOL CFileVersionInfo::GetProductVersion(WORD& major, WORD& minor, WORD& build, WORD& revision) const
{
    major = m_productVersion[0];
    minor = m_productVersion[1];
    build = m_productVersion[2];
    revision = m_productVersion[3];
    return TRUE;
}

BOOL CFileVersionInfo::GetFileFlags(DWORD& flags) const
{
    flags = m_fileFlags;
    return TRUE;
}

BOOL CFileVersionInfo::GetFileOS(DWORD& os) const
{
    os = m_fileOS;
    return TRUE;
}

BOOL CFileVersionInfo::GetFileType(DWORD& type) const
{
    type = m_fileType;
    return TRUE;
}

BOOL CFileVersionInfo::GetFileSubtype(DWORD& subtype) const
{
    subtype = m_fileSubtype;
    return TRUE;
}
