// One entry of the update list and the bits that describe entries and the result of an update run.
#pragma once

#include <QString>

enum UpdateEntryFlag : int
{
    UPDATE_FLAG_FILE = 0x1,
    UPDATE_FLAG_DIR = 0x2,
    UPDATE_FLAG_UPDATE_EXISTING = 0x4,
    UPDATE_FLAG_IGNORE_HASH = 0x8,
    UPDATE_FLAG_IGNORE_VERSION = 0x10,
    UPDATE_FLAG_COMPRESSION_ZIP = 0x20,
    UPDATE_FLAG_CHANGELOG = 0x40,
    UPDATE_FLAG_WIN_CE = 0x100
};

enum UpdateResultBit : int
{
    UPDATE_RESULT_DONE = 0x1,
    UPDATE_RESULT_LOCKED = 0x2,
    UPDATE_RESULT_ERROR = 0x4,
    UPDATE_RESULT_DEVICE_FILE = 0x10,
    UPDATE_RESULT_FETCH = 0x20,
    UPDATE_RESULT_NOT_FOUND = 0x40,
    UPDATE_RESULT_UNPACK = 0x80,
    UPDATE_RESULT_NO_DEVICE = 0x100,
    UPDATE_RESULT_LOCAL_READ = 0x200,
    // A download or an unpacked file was larger than it may be (with the bit of the failed step).
    UPDATE_RESULT_TOO_LARGE = 0x400,
    UPDATE_RESULT_NEW_FILE = 0x10000000
};

// Processor architectures a device entry may ask for; any other text: every processor.
constexpr int UPDATE_PLATFORM_ANY = 0xFFFF;

struct UpdateEntry
{
    QString id;
    QString source;
    QString destination;
    int sizeKb = 0;
    int flags = 0;
    QString hash;
    int version[4] = {0, 0, 0, 0};
    QString packages = QStringLiteral("all");
    int cePlatform = UPDATE_PLATFORM_ANY;
};
