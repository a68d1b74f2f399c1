// The application's printer settings: the printer that printing without a dialog uses and that the
// print dialog starts from. Until the program (its print set-up) or a test sets one, they are the
// system's default printer, or none when the system has no printer.
#pragma once

#include <QString>

#include <memory>

class QPrinter;

class CPrinterSettings
{
public:
    // The application's printer; none when none is set and the system has no default printer.
    static QPrinter* GetDefault();
    // Takes the settings over; none returns to the system's default printer.
    static void SetDefault(std::unique_ptr<QPrinter> printer);
    // Copies printer, output file, page layout, copies and colour mode from one printer to another.
    static void CopySettings(const QPrinter& from, QPrinter& to);
    // The print set-up of a program: the print dialog on the application's printer; its choice
    // becomes the application's printer (without a printer a PDF file named after the program in
    // the user's documents folder). False when it was cancelled.
    static bool RunSetup(const QString& programName);
    // Where the application's printer prints: the printer's name or the PDF file.
    static QString Describe(const QPrinter& printer);
};
