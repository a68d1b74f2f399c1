// The version information of one file, as the crash report lists it for each module. Our
// deliverables carry their four-part version in an ELF note (Platform/FileVersion.h); the file
// version and the product version are both that version. The note carries no company name,
// product name or description, so those texts stay empty; other files have no version at all.
#pragma once

#include "FileVersion.h"
#include "WinTypes.h"

class CFileVersionInfo
{
public:
    static constexpr int kTextSize = 520;

    // Reads the version note of a file (opens the file; not for the crash handler). A null or empty
    // path leaves every number 0 and every text empty.
    explicit CFileVersionInfo(const char* path);
    // A version already read (the crash handler reads it from the module's mapped note); no file
    // is opened.
    CFileVersionInfo(const char* path, const Platform::FileVersionParts* parts);

    // Clear the buffer and copy the text into it, at most size - 2 characters; FALSE when the
    // buffer is null.
    BOOL GetCompanyName(char* buffer, int size) const;
    BOOL GetProductName(char* buffer, int size) const;
    BOOL GetFileDescription(char* buffer, int size) const;

    // The four numbers, most significant first; always TRUE.
    BOOL GetFileVersion(WORD& major, WORD& minor, WORD& build, WORD& revision) const;
    BOOL GetProductVersion(WORD& major, WORD& minor, WORD& build, WORD& revision) const;

    BOOL GetFileFlags(DWORD& flags) const;
    BOOL GetFileOS(DWORD& os) const;
    BOOL GetFileType(DWORD& type) const;
    BOOL GetFileSubtype(DWORD& subtype) const;

private:
    void SetParts(const Platform::FileVersionParts& parts);

    WORD m_fileVersion[4] = {};
    WORD m_productVersion[4] = {};
    DWORD m_fileFlags = 0;
    DWORD m_fileOS = 0;
    DWORD m_fileType = 0;
    DWORD m_fileSubtype = 0;
    char m_filePath[kTextSize] = {};
    char m_companyName[kTextSize] = {};
    char m_productName[kTextSize] = {};
    char m_fileDescription[kTextSize] = {};
};
