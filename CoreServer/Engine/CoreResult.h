// One result of a calculation: a device's Ruppel number, alphas and flows at its delta limits, the
// proposed range, and the error code and warning bits.
#pragma once

#include <string>

// Starts out refused (IsValid 0, no error) and is filled step by step, so a calculation that stops
// early returns the fields set so far and leaves the rest at these defaults.
struct CoreResult
{
    int deviceIdx = -1; // index into g_DB.m_DeviceData; -1 for a custom device
    int dbId = 0;
    // On the standard-device path Qmin and Qmax are 0.1 and 1 times the device's standard flow.
    double Qmin = 0.0;
    double Qmax = 0.0;
    int FloatDbId = 0;
    int FloatMaterialDbId = 0;
    // The cone, float and float material ids are -1 for a custom device.
    int ConeDbId = 0;
    std::string DeviceName;
    int IsStandardDevice = 0;
    double MaxMaxFlow = 0.0;
    double MaxMinFlow = 0.0;
    double MinFlow = 0.0;
    double MaxMaxDelta = 0.0;
    double MaxMinDelta = 0.0;
    double MinDelta = 0.0;
    double MaxMaxAlpha = 0.0;
    double MaxMinAlpha = 0.0;
    double MinAlpha = 0.0;
    double MinScaleLengthLength = 0.0;
    double MaxScaleLengthLength = 0.0;
    double Ruppel = 0.0;
    double AlphaMRaw = 0.0;
    double rhoOperation = 0.0;
    double PressureDrop = 0.0;
    // CalculateSingleFlow clears errorCode before its own lookup but leaves IsValid alone, so the
    // two need not agree.
    int IsValid = 0;
    int IsInRange = 0;
    int errorCode = 0;
    int WarningCode = 0;
    int typeId = 0;
    int WasTemperatureCorrectionApplied = 0;
    // 1.0 is the neutral value of a factor.
    double TcFactor = 1.0;
};

// Error codes of a result.
enum CoreErrorCode : int
{
    // Must stay 0, because callers test errorCode != 0 for failure.
    CORE_OK = 0,
    CORE_ERR_NOT_INITIALIZED = 1,
    CORE_ERR_UPDATE_RUNNING = 2,
    CORE_ERR_DEVICE_NOT_FOUND = 3,
    CORE_ERR_ARU_TABLE = 4,
    CORE_ERR_RU_BELOW_DEVICE = 5,
    CORE_ERR_RU_ABOVE_DEVICE = 6,
    CORE_ERR_RU_BELOW_TABLE = 7,
    CORE_ERR_RU_ABOVE_TABLE = 8,
    CORE_ERR_RU_NOT_BRACKETED = 9,
    CORE_ERR_DELTA_BELOW_TABLE = 10,
    CORE_ERR_DELTA_ABOVE_TABLE = 11,
    CORE_ERR_DELTA_NOT_BRACKETED = 12,
    CORE_ERR_ALPHA_ZERO = 13,
    CORE_ERR_ALPHA_BELOW_TABLE = 14,
    CORE_ERR_ALPHA_ABOVE_TABLE = 15,
    CORE_ERR_TC_TYPE = 16,
    CORE_ERR_TC_DELTA_BELOW = 17,
    CORE_ERR_TC_DELTA_ABOVE = 18,
    CORE_ERR_DENSITY = 19,
    CORE_ERR_DELTA_ABOVE_DEVICE = 20,
    CORE_ERR_DELTA_BELOW_DEVICE = 21,
    CORE_ERR_DELTA_ABOVE_GLASS = 22,
    CORE_ERR_DELTA_BELOW_GLASS = 23,
    CORE_ERR_SCALE_ABOVE_DEVICE = 24,
    CORE_ERR_SCALE_BELOW_DEVICE = 25
};

// Warning bits of a result.
enum CoreWarningBit : int
{
    // Each warning is a bit of its own, so several fit into one WarningCode: 0x4 and 0x100
    // together give 0x104.
    CORE_WARN_T_BELOW_MIN = 0x1,
    CORE_WARN_T_BELOW_WARN = 0x2,
    CORE_WARN_T_ABOVE_WARN = 0x4,
    CORE_WARN_T_ABOVE_MAX = 0x8,
    CORE_WARN_P_BELOW_MIN = 0x10,
    CORE_WARN_DAMPING = 0x20,
    CORE_WARN_P_ABOVE_WARN = 0x40,
    CORE_WARN_P_ABOVE_MAX = 0x80,
    CORE_WARN_NO_TC = 0x100,
    CORE_WARN_NO_TP_RANGE = 0x200
};
