// Small helpers the engine's lookups and names share.
#pragma once

#include <cctype>
#include <string>

// The value at x on the straight line through (x0, y0) and (x1, y1); the tables' lookups all
// interpolate so.
inline double Interpolate(double x, double x0, double y0, double x1, double y1)
{
    return y0 + (y0 - y1) / (x0 - x1) * (x - x0);
}

// A name as it is compared without regard to case: its letters in lower case.
inline std::string LowerCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
