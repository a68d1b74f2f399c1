// One dynamic data set of a scale: where and how the flow marks of one calculation are placed (the
// element "scaledata1" or "scaledata2" of a scale definition) and its 20 (flow, scale position)
// points.
#pragma once

#include "ScalePointArray.h"

#include <QString>

struct DynamicDataSet
{
    static constexpr int kPointCount = 20;

    enum BaseType
    {
        kBaseUndefined = 0,
        kBaseLine = 1,
        kBaseCircle = 2
    };
    enum RestType
    {
        kRestNone = 0,
        kRestFixed = 1,
        kRestVariable = 2
    };
    // lineAlign, textPosX, textPosY, labelAlign
    enum Side
    {
        kLeft = 0,
        kRight = 1,
        kTop = 2,
        kBottom = 3,
        kCenter = 4,
        kIn = 5,
        kOut = 6
    };
    enum CorrectionScheme
    {
        kSpreadY = 0,
        kSpreadX = 1,
        kJumpUp = 2,
        kJumpDown = 3
    };

    struct MarkLine
    {
        int length = 0;
        int width = 0;
        int offset = 0;
        bool operator==(const MarkLine&) const = default;
    };

    int baseType = kBaseUndefined;
    // Intervals between two neighbouring flow marks; 1: no intermediate marks.
    int subdivisions = 1;
    // Circle base.
    int centreX = 0;
    int centreY = 0;
    int radius = 0;
    double alphaMin = 0.0;
    double alphaMax = 0.0;
    // Line base.
    int xMin = 0;
    int yMin = 0;
    int xMax = 0;
    int yMax = 0;
    // Scale positions at the two ends of the base.
    double sktMin = 0.0;
    double sktMax = 0.0;
    // Rest point (the mark of the float's rest position).
    int restType = kRestNone;
    double restSkt = 0.0;
    bool restVisible = false;
    int restLineLength = 0;
    int restLineWidth = 0;
    int restLineOffset = 0;
    bool restLineCanGrow = false;
    // Flow marks (big lines, which may grow to take their label) and intermediate marks.
    MarkLine bigLine;
    bool canGrow = false;
    MarkLine mediumLine;
    MarkLine smallLine;
    // Flow labels.
    int labelOffsetX = 0;
    int labelOffsetY = 0;
    int labelLineOffset = 0;
    int textSize = 0;
    QString fontName;
    int labelAlign = kLeft;
    int labelOrientation = 0;
    // Computed when the marks are built.
    int labelWidth = 0;
    int lineAlign = kLeft;
    int textPosX = kLeft;
    int textPosY = 0;
    int textCorrectionScheme = kSpreadY;
    ScalePoint points[kPointCount];

    // Everything 0, then subdivisions 1 and every point free (q -1, skt 0).
    void Reset() { *this = DynamicDataSet(); }
    bool operator==(const DynamicDataSet&) const = default;
};
