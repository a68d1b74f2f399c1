// The order page (dialog 15) of the main window: the production order that identifies the
// calibration document (PA and VK numbers, position, year code, the number of devices, remarks)
// and who created and last changed the record. Typing an order key writes the document at once and
// has the main window refresh its navigation bar; the page's own filling of its edits does not
// count as typing.
#pragma once

#include "DialogPage.h"
#include "TraceLog.h"

#include <QString>

#include <cstdint>

class CTqsData;

class CPageOrder : public CDialogPage
{
    Q_OBJECT

public:
    enum
    {
        IDD = 15
    };
    enum ControlId
    {
        IDC_PA_NO = 403,
        IDC_VK_NO = 491,
        IDC_POSITION = 408,
        IDC_YEAR = 494,
        IDC_DEVICE_COUNT = 395,
        IDC_REMARKS = 435,
        IDC_CHANGE_INDEX = 436,
        IDC_CREATED_LABEL = 520,
        IDC_CHANGED_LABEL = 521,
        IDC_CREATED = 522,
        IDC_CHANGED = 523
    };
    // The characters of a project number.
    static constexpr const char* VkNoCharacters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

    explicit CPageOrder(QWidget* parent = nullptr);
    ~CPageOrder() override;
    // The page works on the program's document; tests may hand in another before it is created.
    void SetDocument(CTqsData* data) { m_pData = data; }

    int setData() override;
    int getData() override;

    // A text change of an order key edit (403, 491, 408, 494).
    void OnOrderKeyChanged();

    // "user / date and time" of a revision; the date is left out when it is invalid or the zero date.
    static QString RevisionLine(const QString& user, const QDateTime& date);

protected:
    bool OnInitDialog() override;

private:
    void DeclareMessageMap();
    // Members to controls (toControls) or back, with the change notification off meanwhile; false
    // when a field failed its validation.
    bool DoDataExchange(bool toControls);

    CTraceLogger m_logger;
    CTqsData* m_pData = nullptr;

    int m_bNotifyChanges = 1;
    QString m_strPaNo;
    int m_nPosition = 1;
    QString m_strRemarks;
    uint32_t m_nChangeIndex = 0;
    QString m_strVkNo;
    int m_nYearIdx = 0;
    int m_nDeviceCount = 0;
};
