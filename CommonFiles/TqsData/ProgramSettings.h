// The calibration program's own settings and their XML file "Mirentol32.cfg" in the program folder:
// language, the production database's data-link file, switches of pages and dialogs, and one block
// for each scale output device. One instance per process, owned by the program and lent to pages,
// dialogs and plug-ins, which read and write the members directly.
#pragma once

#include "WinTypes.h"

#include <QMap>
#include <QString>

// Alignment codes of the scale output blocks (horizontal: left, right, centre; vertical: top,
// bottom, centre).
enum SettingsAlign : int
{
    SETTINGS_ALIGN_LEFT = 0,
    SETTINGS_ALIGN_RIGHT = 1,
    SETTINGS_ALIGN_TOP = 2,
    SETTINGS_ALIGN_BOTTOM = 3,
    SETTINGS_ALIGN_CENTER = 4
};

// Offsets and sizes of the output blocks are in hundredths of a millimetre.

// Element "tqs".
struct TqsGeneralSettings
{
    // Two-letter code; empty: never chosen, the user's language serves (and nothing is written).
    QString Language;
    QString DbConnection; // data-link file of the production database
    // String id of the default scale output device: 180 printer, 177 Foba laser, 319 EPS, 321 plotter,
    // 403 MarkUs laser.
    int DefaultScalePrinter = 180;
    bool EditMinMax = false;
    int MinPavkLength = 6; // never written; only a hand-edited file sets it
    int AutoLogon = -1;    // -1 off, else an access level 0 to 3
    bool AutoSelectResultScale = true;
    bool EnableResetLinearization = false;
    bool ConvertUnitLabels = false;
    bool AutoCompleteDbLoading = true;
    bool EnableDatabaseNavigation = false;

    bool operator==(const TqsGeneralSettings&) const = default;
};

// What the two laser-marking blocks share: placement and laser width (1 to 100).
struct LaserRendererSettings
{
    int XOffset = -8250;
    int YOffset = -9325;
    int XAlign = SETTINGS_ALIGN_RIGHT;
    int YAlign = SETTINGS_ALIGN_BOTTOM;
    int XSize = 17500;
    int YSize = 17500;
    int LaserWidth = 8;

    bool operator==(const LaserRendererSettings&) const = default;
};

// Element "fobarenderer": the laser-marking program driven by automation.
struct FobaRendererSettings : LaserRendererSettings
{
    bool HideModule = true;

    bool operator==(const FobaRendererSettings&) const = default;
};

// Element "gdirenderer": printing and preview.
struct GdiRendererSettings
{
    int XOffset = 0;
    int YOffset = 0;

    bool operator==(const GdiRendererSettings&) const = default;
};

// Element "epsrenderer".
struct EpsRendererSettings
{
    int XOffset = 0;
    int YOffset = 0;
    int XAlign = SETTINGS_ALIGN_LEFT;
    int YAlign = SETTINGS_ALIGN_BOTTOM;
    int XSize = 21000; // A4
    int YSize = 29700;
    QString FileName;
    bool AlwaysShowSaveDialog = false;

    bool operator==(const EpsRendererSettings&) const = default;
};

// Element "hpglrenderer": the plotter on a serial port (serial codes as the serial-port layer takes
// them: parity 0 none, stop bits 0 one, port 1 the first).
struct HpglRendererSettings
{
    int XOffset = 0;
    int YOffset = 0;
    int XAlign = SETTINGS_ALIGN_LEFT;
    int YAlign = SETTINGS_ALIGN_BOTTOM;
    int XSize = 20000;
    int YSize = 20000;
    int PenWidth = 50;
    bool EmulateThickPen = true;
    QMap<int, COLORREF> PenColors; // pen index (> 0) -> colour
    int ComPort = 1;
    int Baud = 9600;
    int Parity = 0;
    int DataBits = 8;
    int StopBits = 0;
    QMap<QString, QString> CharSubstitutions; // original text -> substitution
    int MaxDataBlockSize = 128;
    int DataBlockDelay = 1000;
    QString ExtraInitCommands;

    bool operator==(const HpglRendererSettings&) const = default;
};

// Element "markusrenderer": the laser-marking controller reached over a socket.
struct MarkusRendererSettings : LaserRendererSettings
{
    QString LaserAddress;
    QString TemplatePath;
    QString SavePath;
    QString LoadPath;
    bool DeleteFileAfterJob = true;
    bool HideModule = true;

    bool operator==(const MarkusRendererSettings&) const = default;
};

class CProgramSettings
{
public:
    CProgramSettings();
    virtual ~CProgramSettings();

    // Every member to its default, both maps emptied.
    void SetDefaults();
    // Defaults first, then every setting found in the file. An empty path means the program folder
    // and "Mirentol32.cfg". False (with the defaults in place) when the file cannot be read or
    // parsed or has no root element "mirentol32-settings". The file that the last Save of this
    // object could not write is older than what the object holds: it is not read over it (the
    // settings stay as they are, true), until a Save writes it.
    bool Load(const QString& path);
    // Writes every setting to the file, replacing it atomically; false when it cannot be written
    // (the old file then stays as it was, and this object holds what the file lacks).
    bool Save(const QString& path);
    // The last Save into the file (empty: the default one) failed: this object holds settings the
    // file lacks.
    bool IsNewerThanFile(const QString& path) const;

    // The file used for an empty path.
    static QString DefaultPath();
    // The language of the user's locale as the program speaks it: "de" for German, "en" for any
    // other; the default, and the language of a bench whose settings never chose one.
    static QString UserLanguage();

    // The settings themselves (not which file could not take them).
    bool operator==(const CProgramSettings& other) const
    {
        return m_general == other.m_general && m_fobaRenderer == other.m_fobaRenderer &&
               m_gdiRenderer == other.m_gdiRenderer && m_epsRenderer == other.m_epsRenderer &&
               m_hpglRenderer == other.m_hpglRenderer && m_markusRenderer == other.m_markusRenderer;
    }

    TqsGeneralSettings m_general;
    FobaRendererSettings m_fobaRenderer;
    GdiRendererSettings m_gdiRenderer;
    EpsRendererSettings m_epsRenderer;
    HpglRendererSettings m_hpglRenderer;
    MarkusRendererSettings m_markusRenderer;

private:
    // The file the last Save could not write (empty after a Save that wrote it).
    QString m_unsavedFile;
};

// Colour of a "pen" element: "#rrggbb" (leading '#' and blanks, trailing white space ignored, any
// letter case); black for any other length, 0 for a half that is no hexadecimal digit.
COLORREF ParseSettingsColor(const QString& text);
// True when the text is such a colour in full: "#rrggbb" with six hexadecimal digits.
bool IsSettingsColor(const QString& text);
