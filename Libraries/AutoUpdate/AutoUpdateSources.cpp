// The three update sources: HTTP and FTP through libcurl, and a folder of the file system.
#include "AutoUpdate.h"

#include "AutoUpdateSession.h"

#include "TraceLog.h"

#include "RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <curl/curl.h>

namespace
{
QString g_autoUpdateCertificateAuthorities;

struct CAutoUpdateTransfer
{
    CURL* curl = nullptr;
    bool http = false;
    long status = 0;
    QFile* file = nullptr;
    qint64 bytes = 0;
    qint64 bound = 0;
    qint64 lastKb = -1;
    bool writeFailed = false;
    bool tooLarge = false;
    std::function<void(qint64, qint64&)> progress;
};

size_t AutoUpdateWriteBody(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<CAutoUpdateTransfer*>(user);
    const qint64 length = qint64(size * count);
    // Only the body of a 200 answer is the file; another answer ends the transfer unread.
    if (transfer->http && transfer->status == 0)
    {
        curl_easy_getinfo(transfer->curl, CURLINFO_RESPONSE_CODE, &transfer->status);
        if (transfer->status != 200)
            return 0;
    }
    // A source that sends more than the file may have is not read on.
    if (transfer->bytes + length > transfer->bound)
    {
        transfer->tooLarge = true;
        return 0;
    }
    if (transfer->file->write(data, length) != length)
    {
        transfer->writeFailed = true;
        return 0;
    }
    transfer->bytes += length;
    transfer->progress(transfer->bytes, transfer->lastKb);
    return size_t(length);
}

// A path as it may stand in a URL: each segment percent-encoded, the slashes kept.
QByteArray AutoUpdateUrlPath(const QString& path) { return QUrl::toPercentEncoding(path, "/"); }
} // namespace

QString CAutoUpdate::GetHttpFile(const QString& fileName, int sizeKb)
{
    QByteArray url;
    if (m_settings.extraParams.contains(QLatin1String("%s")))
    {
        QString base = m_settings.baseDir;
        while (base.endsWith(QLatin1Char('/')) || base.endsWith(QLatin1Char('\\')))
            base.chop(1);
        QString query = m_settings.extraParams;
        query.replace(QLatin1String("%s"), QString::fromLatin1(QUrl::toPercentEncoding(fileName, "/")));
        url = (base + query).toUtf8();
    }
    else
    {
        url = m_settings.baseDir.toUtf8() + AutoUpdateUrlPath(fileName);
    }
    if (m_pLogger)
        m_pLogger->Trace("%s[%d] CAutoUpdate::GetHttpFile(%s)", TRACE_FILE, __LINE__, url.constData());
    return TransferFile(QString::fromUtf8(url), fileName, sizeKb, false);
}

void CAutoUpdate::SetCertificateAuthorities(const QString& file) { g_autoUpdateCertificateAuthorities = file; }

QString CAutoUpdate::GetFtpFile(const QString& fileName, int sizeKb)
{
    QString path = m_settings.baseDir + fileName;
    const qsizetype scheme = path.indexOf(QLatin1String("://"));
    if (scheme >= 0)
        path = path.mid(scheme + 3);
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    path = slash >= 0 ? path.mid(slash) : QStringLiteral("/");
    if (m_pLogger)
        m_pLogger->Trace("%s[%d] CAutoUpdate::GetFtpFile(%s)", TRACE_FILE, __LINE__, qUtf8Printable(path));
    if (!m_session)
    {
        if (m_pLogger)
            m_pLogger->Error("%s[%d] CAutoUpdate::GetFtpFile fehlgeschlagen (%s) [%d] %s", TRACE_FILE, __LINE__,
                             qUtf8Printable(path), int(CURLE_FAILED_INIT),
                             qUtf8Printable(GetErrorText(CURLE_FAILED_INIT)));
        return QString();
    }
    const QString url = QStringLiteral("ftp://%1:%2").arg(m_session->ftpHost).arg(m_session->ftpPort) +
                        QString::fromLatin1(AutoUpdateUrlPath(path));
    return TransferFile(url, fileName, sizeKb, true);
}

QString CAutoUpdate::TransferFile(const QString& url, const QString& fileName, int sizeKb, bool ftp)
{
    const char* const caller = ftp ? "GetFtpFile" : "GetHttpFile";
    CURL* curl = m_session ? m_session->handle : nullptr;
    if (!curl)
    {
        if (m_pLogger)
            m_pLogger->Error("%s[%d] CAutoUpdate::%s url==NULL (%s) [%d] %s", TRACE_FILE, __LINE__, caller,
                             qUtf8Printable(url), int(CURLE_FAILED_INIT),
                             qUtf8Printable(GetErrorText(CURLE_FAILED_INIT)));
        return QString();
    }
    const QString localPath = TemporaryPath(fileName);
    QFile file(localPath);
    if (localPath.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    {
        if (m_pLogger)
            m_pLogger->Error("%s[%d] CAutoUpdate::%s kann Datei '%s' nicht schreiben", TRACE_FILE, __LINE__, caller,
                             qUtf8Printable(localPath));
        return QString();
    }

    CAutoUpdateTransfer transfer;
    transfer.curl = curl;
    transfer.http = !ftp;
    transfer.file = &file;
    transfer.bound = m_fetchBound > 0 ? m_fetchBound : FileLimit(sizeKb);
    m_fetchTooLarge = false;
    transfer.progress = [this](qint64 bytes, qint64& lastKb) { PostKilobytes(bytes, lastKb); };
    const QByteArray urlText = url.toUtf8();
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    curl_easy_reset(curl);
    curl_easy_setopt(curl, CURLOPT_URL, urlText.constData());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "AutoUpdate");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AutoUpdateWriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    // A transfer that stalls below 1 byte/s for a minute is broken off.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
    // A size announced beyond the bound ends the transfer before its body.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(transfer.bound));
    const QByteArray authorities = QFile::encodeName(g_autoUpdateCertificateAuthorities);
    if (!authorities.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, authorities.constData());
    curl_slist* headers = nullptr;
    QByteArray user;
    QByteArray password;
    if (ftp)
    {
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
        user = m_settings.userName.toUtf8();
        password = m_settings.password.toUtf8();
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
        // Active mode: the server connects back to the address of the control connection.
        curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");
        curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);
    }
    else
    {
        // Proxy settings come from the environment (http_proxy, https_proxy, no_proxy); redirects
        // are followed, to HTTP and HTTPS only, and from an HTTPS source to HTTPS only, so that
        // nothing of it travels unprotected; certificates are checked.
        const char* const protocols =
            url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ? "https" : "http,https";
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, protocols);
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
        headers = curl_slist_append(headers, "Cache-Control: no-cache");
        headers = curl_slist_append(headers, "Pragma: no-cache");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    }

    PostStart(fileName, sizeKb);
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    if (!ftp)
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);
    curl_easy_setopt(curl, CURLOPT_USERNAME, nullptr);
    curl_easy_setopt(curl, CURLOPT_PASSWORD, nullptr);
    password.fill('\0');
    file.close();

    QString failure;
    if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
    {
        if (m_pLogger)
            m_pLogger->Error("%s[%d] CAutoUpdate::%s (%s) größer als %lld Bytes: abgebrochen", TRACE_FILE, __LINE__,
                             caller, urlText.constData(), static_cast<long long>(transfer.bound));
        m_fetchTooLarge = true;
        failure = QStringLiteral("size");
    }
    // An answer other than 200 ends the transfer at its body (a write error); a redirect that may
    // not be followed ends it with an error of its own, told below.
    else if (!ftp && status != 0 && status != 200 && (code == CURLE_OK || code == CURLE_WRITE_ERROR))
    {
        if (m_pLogger)
            m_pLogger->Error("%s[%d] CAutoUpdate::GetHttpFile httpStatusCode = %ld (%s)", TRACE_FILE, __LINE__, status,
                             urlText.constData());
        failure = QStringLiteral("status");
    }
    else if (transfer.writeFailed)
    {
        if (m_pLogger)
            m_pLogger->Error("%s[%d] CAutoUpdate::%s kann Datei '%s' nicht schreiben", TRACE_FILE, __LINE__, caller,
                             qUtf8Printable(localPath));
        failure = QStringLiteral("write");
    }
    else if (code != CURLE_OK)
    {
        // Also a transfer broken off midway: what arrived is no file to install.
        if (m_pLogger)
        {
            if (ftp)
                m_pLogger->Error("%s[%d] CAutoUpdate::GetFtpFile fehlgeschlagen (%s) [%d] %s %s", TRACE_FILE, __LINE__,
                                 urlText.constData(), int(code), qUtf8Printable(GetErrorText(code)), errorBuffer);
            else
                m_pLogger->Error("%s[%d] CAutoUpdate::GetHttpFile url==NULL (%s) [%d] %s %s", TRACE_FILE, __LINE__,
                                 urlText.constData(), int(code), qUtf8Printable(GetErrorText(code)), errorBuffer);
        }
        failure = QStringLiteral("transfer");
    }
    else if (!ftp && status != 200)
    {
        if (m_pLogger)
            m_pLogger->Error("%s[%d] CAutoUpdate::GetHttpFile httpStatusCode = %ld (%s)", TRACE_FILE, __LINE__, status,
                             urlText.constData());
        failure = QStringLiteral("status");
    }
    if (!failure.isEmpty())
    {
        QFile::remove(localPath);
        PostEnd();
        return QString();
    }
    if (m_pLogger)
        m_pLogger->Trace("%s[%d] CAutoUpdate::GetHttpFile(%s) %lld Bytes geschrieben nach %s", TRACE_FILE, __LINE__,
                         urlText.constData(), static_cast<long long>(transfer.bytes), qUtf8Printable(localPath));
    PostEnd();
    if (ftp && transfer.bytes == 0)
    {
        if (m_pLogger)
        {
            m_pLogger->Trace("%s[%d] deleting empty file %s", TRACE_FILE, __LINE__, qUtf8Printable(localPath));
            m_pLogger->Error("%s[%d] CAutoUpdate::GetFtpFile Datei '%s' war leer", TRACE_FILE, __LINE__,
                             qUtf8Printable(fileName));
        }
        QFile::remove(localPath);
        return QString();
    }
    return localPath;
}

QString CAutoUpdate::GetFileFromFolder(const QString& fileName, int sizeKb)
{
    PostStart(fileName, sizeKb);
    m_fetchTooLarge = false;
    QString base = m_settings.baseDir;
    base.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A name may not lead out of the source folder, neither by ".." nor through a link: the file
    // is taken from where it really lies, which must be inside the folder's real place.
    const QString path = Platform::RealPathInsideFolder(fileName, base);
    if (path.isEmpty())
    {
        if (m_pLogger)
            m_pLogger->Error("%s[%d] CAutoUpdate::GetFileFromFolder '%s' liegt nicht im Quellordner '%s'", TRACE_FILE,
                             __LINE__, qUtf8Printable(fileName), qUtf8Printable(base));
        return QString();
    }
    return path;
}
