// The selection program's one result filter: what the results page rounds, shows, corrects and
// hides. Six of its switches are kept in the settings file; the maximum deviation and the special
// devices switch live only as long as the process.
#pragma once

struct CResultFilter
{
    CResultFilter() { SetDefaults(true); }

    // Every kept switch on; with full also the maximum deviation 25 % and no special devices.
    void SetDefaults(bool full)
    {
        Round = ShowScaleLength = AutoCorrectLarge = AutoCorrectSmall = HideLarge = HideSmall = true;
        if (full)
        {
            MaxDeviation = 25.0;
            ShowSpecial = false;
        }
    }

    // True when the other filter computes differently, so the results must be calculated again;
    // the remaining switches only change which results the list shows.
    bool RequiresRecalculation(const CResultFilter& other) const
    {
        return Round != other.Round || ShowScaleLength != other.ShowScaleLength ||
               MaxDeviation != other.MaxDeviation || AutoCorrectLarge != other.AutoCorrectLarge ||
               AutoCorrectSmall != other.AutoCorrectSmall;
    }
    bool operator==(const CResultFilter& other) const
    {
        return !RequiresRecalculation(other) && ShowSpecial == other.ShowSpecial &&
               HideLarge == other.HideLarge && HideSmall == other.HideSmall;
    }

    bool Round = true;
    bool ShowScaleLength = true;
    double MaxDeviation = 25.0;
    bool ShowSpecial = false;
    bool AutoCorrectLarge = true;
    bool AutoCorrectSmall = true;
    bool HideLarge = true;
    bool HideSmall = true;
};
