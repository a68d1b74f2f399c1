// Rating of a computed device in the result list: red (20) for an error or a serious warning, yellow
// (10) for a minor warning, green (0) otherwise.
#pragma once

namespace ResultRating
{
constexpr int Good = 0;
constexpr int Doubtful = 10;
constexpr int Bad = 20;

constexpr int SeriousWarnings = 0x99;
constexpr int MinorWarnings = 0x246;

constexpr int Rate(int errorCode, int warningCode)
{
    if (errorCode != 0)
        return Bad;
    if (warningCode == 0)
        return Good;
    if (warningCode & SeriousWarnings)
        return Bad;
    if (warningCode & MinorWarnings)
        return Doubtful;
    return Good;
}
} // namespace ResultRating
