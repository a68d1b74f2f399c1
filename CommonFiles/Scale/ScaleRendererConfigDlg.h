// Base of the settings pages of the scale outputs (printer, EPS file, HPGL plotter and the two
// lasers), which the scale configuration page shows inside itself, one per output device. The
// pages share one settings object. A page reloads the settings file each time it is filled
// (setData), unless the file could not take what was stored last, and saves it each time it is
// left (getData); the scale page copies the settings into the renderer before every output. What was
// typed on a page is never dropped by a fill: setData first stores it (as the page's leave does,
// with its checks said) when it differs from what the page was filled with or last stored.
//
// The pages share the groups "Nullpunktverschiebung" (397, 398), "maximale Ausgabegröße" (452,
// 453) and "Ausrichtung der Skale" (305, 306); lengths are whole hundredths of a millimetre. On every
// page Enter moves to the next control and Escape does nothing, so that an embedded page never
// closes on a key.
#pragma once

#include "DialogPage.h"
#include "DialogTemplate.h"

#include <QList>
#include <QString>

#include <memory>

class CProgramSettings;
class QComboBox;

class CScaleRendererConfigDlg : public CDialogPage
{
    Q_OBJECT

public:
    enum ControlId : int
    {
        IDC_XALIGN = 305,
        IDC_YALIGN = 306,
        IDC_XOFFSET = 397,
        IDC_YOFFSET = 398,
        IDC_XSIZE = 452,
        IDC_YSIZE = 453
    };
    // Beam widths of the lasers outside 1 to 100 are saved as this.
    static constexpr int kDefaultLaserWidth = 8;

    // The settings object is the program's (not owned).
    CScaleRendererConfigDlg(int dialogId, CProgramSettings* settings, QWidget* parent);
    ~CScaleRendererConfigDlg() override;

    // The settings file the page reloads and saves; empty (the default) is "Mirentol32.cfg" in the
    // program folder.
    void SetSettingsFile(const QString& path) { m_settingsFile = path; }
    const QString& GetSettingsFile() const { return m_settingsFile; }
    CProgramSettings* GetSettings() const { return m_settings; }

    // Stores what was typed (StoreTypedSettings), reloads the settings file and shows it.
    int setData() final;
    // Stores the page's entries into the settings, says what the checks leave out and saves the
    // settings file.
    int getData() final;
    // When the page's entries differ from the settings it was filled with or last stored (or a
    // check would leave out something typed), stores them as getData does; true then.
    bool StoreTypedSettings();

    // The beam width as saved: 1 to 100 as it is, anything else 8.
    static int CheckedLaserWidth(int width);
    // A number as the pages read it: the leading whole number of the text, 0 when there is none.
    static int ParseNumber(const QString& text);

protected:
    // Fills the alignment lists (where the page has them), switches the number fields to numeric
    // input, sets the keys and translates the page.
    bool OnInitDialog() override;
    // The page's number fields.
    virtual QList<int> NumberFieldIds() const = 0;
    // The page's block of the settings into its controls.
    virtual void ShowSettings(const CProgramSettings& settings) = 0;
    // The controls into the page's block of the settings (nothing else changes); what the page's
    // checks leave out, as the warning that says it, or empty.
    virtual QString ReadSettings(CProgramSettings& settings) = 0;

    // Controls of the shared groups: the offset group alone (the printer page), or all three.
    void CreateOffsetControls();
    void CreatePlacementControls();

    // Reloads the settings file into the settings object (not over settings the file could not
    // take, whichever page stored them); false when the page has no settings.
    bool LoadSettings();
    // Saves the settings object; a file that cannot be written is reported to the operator, and
    // the settings object holds what it lacks until the program ends or a save writes it.
    void SaveSettings();

    // The placement of a renderer's settings into the shared controls and back (the maximum size
    // only when readSize is set).
    template <typename Settings> void ShowPlacement(const Settings& settings)
    {
        SetNumber(IDC_XOFFSET, settings.XOffset);
        SetNumber(IDC_YOFFSET, settings.YOffset);
        SetNumber(IDC_XSIZE, settings.XSize);
        SetNumber(IDC_YSIZE, settings.YSize);
        SelectItemData(IDC_XALIGN, settings.XAlign, true);
        SelectItemData(IDC_YALIGN, settings.YAlign, true);
    }
    template <typename Settings> void ReadPlacement(Settings& settings, bool readSize)
    {
        settings.XOffset = GetNumber(IDC_XOFFSET);
        settings.YOffset = GetNumber(IDC_YOFFSET);
        if (readSize)
        {
            settings.XSize = GetNumber(IDC_XSIZE);
            settings.YSize = GetNumber(IDC_YSIZE);
        }
        settings.XAlign = SelectedItemData(IDC_XALIGN, settings.XAlign);
        settings.YAlign = SelectedItemData(IDC_YALIGN, settings.YAlign);
    }

    // A list's item whose data is the value: with preferFirst the first item when none has it,
    // otherwise no item then.
    void SelectItemData(int id, int value, bool preferFirst);
    // The data of the selected item; current when no item is selected.
    int SelectedItemData(int id, int current) const;
    void SetNumber(int id, int value);
    int GetNumber(int id) const;
    void SetText(int id, const QString& text);
    QString GetText(int id) const;
    void SetCheck(int id, bool checked);
    bool IsChecked(int id) const;

    CProgramSettings* m_settings;
    QString m_settingsFile;

private:
    QComboBox* Combo(int id) const;

    // The settings as the page was last filled with or stored them; none before the first fill.
    std::unique_ptr<CProgramSettings> m_shown;
};
