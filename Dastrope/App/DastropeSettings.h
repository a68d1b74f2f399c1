// The selection program's settings: the XML file "Dastrope.cfg" in the program folder with the
// language, where the calibration program is installed, the sales office's mail and report texts,
// two switches and the result filter.
//
//     <dastrope-settings>
//       <dpx language="de" tqspath="/opt/bench/Mirentol" emailrecipient="" reportextratext=""
//            salescontact="">
//         <filter roundresults="TRUE" showscalelength="TRUE" autocorrectlargescalelengths="TRUE"
//                 autocorrectsmallscalelengths="TRUE" hidelargescalelengths="TRUE"
//                 hidesmallscalelengths="TRUE"/>
//       </dpx>
//     </dastrope-settings>
#pragma once

#include "ResultFilter.h"

#include <QString>

class CDastropeSettings
{
public:
    CDastropeSettings();

    // The defaults; the filter's maximum deviation and special-devices switch only with
    // resetFilterFully.
    void SetDefaults(bool resetFilterFully);
    // Reads the file (empty: "Dastrope.cfg" in the program folder). False when it cannot be read
    // or has no root "dastrope-settings": the defaults then stay.
    bool Load(const QString& path = QString());
    // Writes the file anew from the members, replacing the old one atomically; false when the
    // file could not be written (the old one then stays).
    bool Save(const QString& path = QString()) const;
    // The file's text as Save writes it.
    QByteArray ToXml() const;

    // The program folder (with a trailing "/") the default names are made from; the program's own
    // unless set.
    void SetProgramFolder(const QString& folder) { m_programFolder = folder; }
    QString ProgramFolder() const;
    // The calibration program beside this one.
    QString DefaultCalibrationProgramPath() const;
    // "de" for German, "fr" for French, else "en", from the language's English name.
    static QString LanguageCodeFromName(const QString& englishName);

    QString m_language;
    QString m_tqsPath;
    bool m_editMinMax = false;
    QString m_emailRecipient;
    QString m_reportExtraText;
    QString m_salesContact;
    bool m_convertUnitLabels = false;
    CResultFilter m_filter;

private:
    QString FilePath(const QString& path) const;
    QString m_programFolder;
};
