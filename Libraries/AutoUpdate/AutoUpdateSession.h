// The transfer session of the engine: one libcurl handle, kept for every fetch of a run so that an
// FTP control connection is reused.
#pragma once

#include <QString>

typedef void CURL;

struct CAutoUpdateSession
{
    ~CAutoUpdateSession();
    CURL* handle = nullptr;
    QString ftpHost;
    int ftpPort = 21;
};
