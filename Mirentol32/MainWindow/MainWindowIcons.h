// The icons of the main window, its tool bar, its about box and its dialogs, by their resource
// numbers: small pictures drawn at 32 x 32 pixels (the arrows of the record dialog at 16 x 16).
#pragma once

#include <QIcon>

namespace MainWindowIcons
{
constexpr int IDI_PROGRAM = 30;
constexpr int IDI_SOFTWARE_HOUSE = 31;
constexpr int IDI_CALCULATION = 32;
constexpr int IDI_CONFIG = 33;
constexpr int IDI_DEVICE = 34;
constexpr int IDI_HELP = 38;
constexpr int IDI_ORDER = 39;
constexpr int IDI_PRINT = 40;
constexpr int IDI_REFERENCE = 41;
constexpr int IDI_RESULTS = 42;
constexpr int IDI_SCALE = 43;
constexpr int IDI_SUBSTANCE = 44;
constexpr int IDI_TRANSMITTER = 45;
constexpr int IDI_LOAD = 305;
constexpr int IDI_SAVE = 306;
// The record dialog's buttons that move records to and from the chosen list.
constexpr int IDI_RECORD_ADD = 311;
constexpr int IDI_RECORD_REMOVE = 312;

// The icon of that number; an empty picture for a number without one.
QIcon Icon(int id);
} // namespace MainWindowIcons
