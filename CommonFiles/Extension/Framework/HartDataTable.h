// An enumeration table of a HART field: entries of code, text and extra data ("key=value" pairs
// separated by "|"; in the plug-ins a single "TQSID=n", the catalogue id under which the
// calibration program stores the same choice). It fills HART combo boxes, with the code as item
// data, from a "harttable" document (a data resource of the plug-in or a file), from the program
// database through a query template, or from a unit table of the substance database.
//
//   <harttable>
//     <entry idx="0" extradata="TQSID=1" de="flüssig" en="liquid"/>
//   </harttable>
//
// Table and column names of the queries come from the plug-in's code and are checked; values from
// outside (the language) are bound.
#pragma once

#include "WinTypes.h"

#include <QByteArray>
#include <QString>

#include <vector>

class CHartComboBox;
class CSession;
class CSubstanceDb;
class TiXmlElement;

namespace Platform
{
class CModuleResources;
}

struct HartDataEntry
{
    int idx = 0;
    QString text;
    QString extradata;
};

class CHartDataTable
{
public:
    CHartDataTable();
    ~CHartDataTable();

    void Clear();

    // A "harttable" document: the texts of the language (two-letter code, any case). Unless append,
    // the table is emptied first. FALSE for a missing resource or file, a parse error or a
    // document without "harttable"; with append the table then keeps what it had.
    BOOL LoadFromResource(const Platform::CModuleResources& module, int resourceId, const QString& language,
                          BOOL append);
    BOOL LoadFromFile(const QString& path, const QString& language, BOOL append);
    BOOL LoadFromText(const QByteArray& xml, const QString& language, BOOL append);

    // One entry per row of "SELECT [$TABLE].[$TQSID_FIELD], [$TABLE].[$IDX_FIELD],
    // [$TABLE].[$TXT_FIELD] FROM [$TABLE]" (with " WHERE " and the condition): code from the index
    // column, text from the text column (through the substance database's unit text form when
    // given and the text column is "Dimension"), extra data "TQSID=<id>".
    BOOL LoadFromDatabase(CSession* session, CSubstanceDb* substanceDb, const QString& table, const QString& idColumn,
                          const QString& idxColumn, const QString& textColumn, const QString& condition, BOOL append);
    // One entry per row of the query template: code from the first column, text from the second,
    // extra data "TQSID=<code>". "$DEVICE_TYPE" names a column (the transmitter model); "$LANGUAGE"
    // (also in quotes) becomes the upper-case language code as a bound value.
    BOOL Load(CSession* session, const QString& queryTemplate, const QString& deviceType, const QString& language,
              BOOL append);

    // Replaces the combo box's items by the entries, keeping the selected code selected, and
    // records each code's catalogue id.
    void FillComboBox(CHartComboBox* comboBox) const;
    // Removes later entries that repeat an earlier entry's code and text.
    void RemoveDuplicates();

    // The value of the key in the extra data of the first entry with the code (the whole extra data
    // for an empty key); empty when no entry has the code.
    QString GetExtraData(int code, const QString& key = QString()) const;
    // The code of the first entry whose extra data holds "key=value" as one of its pairs; -1 when none.
    int FindIdxByExtraData(const QString& key, const QString& value) const;
    int FindIdxByExtraData(const QString& key, int value) const;

    int GetCount() const { return static_cast<int>(m_entries.size()); }
    const HartDataEntry& GetAt(int index) const { return m_entries.at(static_cast<size_t>(index)); }
    void AddEntry(const HartDataEntry& entry) { m_entries.push_back(entry); }

private:
    BOOL ParseEntries(const TiXmlElement* root, const QString& language, BOOL append);
    BOOL RunQuery(CSession* session, const QString& sql, const QVariantList& params, CSubstanceDb* substanceDb,
                  bool unitTexts, bool codeFirst, BOOL append);

    std::vector<HartDataEntry> m_entries;
};
