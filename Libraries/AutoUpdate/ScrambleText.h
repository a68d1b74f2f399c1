// The reversible scrambling under which "AutoUpdate.xml" keeps the FTP password and update lists
// keep their paths. It is obfuscation only, not encryption: anyone with the alphabet reverses it,
// which is why the settings file is readable by its owner only.
//
// The alphabet is 64 distinct characters. The default (ScrambleDefaultAlphabet) can be replaced
// per machine by the registry value HKEY_LOCAL_MACHINE "Software\Sorvanta\AutoUpdate"
// "ScrambleAlphabet"; a value that is not 64 distinct characters is ignored. The tool that writes
// update lists and the outside updater must use the same alphabet.
#pragma once

#include <QString>

extern const char* const ScrambleDefaultAlphabet;

// The alphabet in force: the registry value when valid, else the default.
QString ScrambleAlphabet();

QString ScrambleText(const QString& text);
QString UnscrambleText(const QString& text);
// The same with a given alphabet (which must be 64 distinct characters).
QString ScrambleText(const QString& text, const QString& alphabet);
QString UnscrambleText(const QString& text, const QString& alphabet);
