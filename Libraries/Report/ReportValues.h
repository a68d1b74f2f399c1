// Value syntaxes of report definitions and the small geometry the elements share. Lengths are whole
// tenths of a millimetre, angles tenths of a degree in the definition.
#pragma once

#include "WinTypes.h"

#include <QPoint>
#include <QString>
#include <QStringList>

class TiXmlElement;

// "number": digits are collected into a whole number; each "+" or "-" adds the number collected so
// far to the sum and starts a new number with that sign; every other character is skipped without
// ending the number ("1000+25-5" is 1020, "12.5" is 125, "21,5" is 215, "10 mm" is 10). Empty: 0.
// Saturates at the limits of int.
int ParseReportNumber(const QString& text);
// "integer": optional blanks and sign, then digits up to the first other character; 0 without.
int ParseReportInteger(const QString& text);
// "colour": "#rrggbb" with leading hash signs and blanks and trailing white space removed, letters in
// either case; any other length gives black.
COLORREF ParseReportColor(const QString& text);
// "#rrggbb" (lower case) or, for page backgrounds, "#RRGGBB".
QString FormatReportColor(COLORREF color, bool upperCase = false);
// "boolean": "TRUE" in any letter case is true, anything else false.
bool ParseReportBool(const QString& text);
// "keyword": the index of the keyword the text equals without regard to case, else the default.
int ParseReportKeyword(const QString& text, const QStringList& keywords, int defaultIndex);
// "four sides": "top;left;bottom;right"; a part is read only when a semicolon follows it after at
// least one character, the fourth part is the rest after the third semicolon; parts not read stay 0.
void ParseReportFourSides(const QString& text, int& top, int& left, int& bottom, int& right);
QString FormatReportFourSides(int top, int left, int bottom, int right);

// Turns the point about the centre by the angle in degrees (see the definition's coordinates: on a
// y-downwards page a positive angle turns counter-clockwise). Only for points right of the centre
// or on its vertical.
void RotatePoint(const QPoint& centre, QPoint& point, double angle);

// A double truncated toward zero into the range of int.
int TruncToInt(double value);
// a + b, saturated at the limits of int.
int AddSat(int a, int b);

// Attributes of an XML element as text (missing: empty) and their writers.
QString ReportAttribute(const TiXmlElement* element, const char* name);
bool HasReportAttribute(const TiXmlElement* element, const char* name);
void SetReportAttribute(TiXmlElement* element, const char* name, const QString& value);
void SetReportAttribute(TiXmlElement* element, const char* name, int value);
// The character data of an element: its first child node when that is text, else empty.
QString ReportElementText(const TiXmlElement* element);
void SetReportElementText(TiXmlElement* element, const QString& text);
