// Texts of the scale document by string id, from the program's string table in its language; the
// German text when the table has no such id (a module that carries no scale texts).
#pragma once

#include <QString>

enum ScaleTextId : int
{
    kTextAlignBottom = 58, // "unten"
    kTextAlignCenter = 59, // "zentriert"
    kTextAlignLeft = 60,   // "linksbündig"
    kTextAlignRight = 61,  // "rechtsbündig"
    kTextAlignTop = 62,    // "oben"
    kTextProgramName = 63,
    kTextError = 92,
    kTextFlowValue = 222,   // "%d. Durchflusswert"
    kTextRestPoint = 223,   // "Ruhepunkt"
    kTextSkt = 224,         // "SKT"
    kTextWarning = 290,
    kTextFlowNotRising = 293,
    kTextPenColumn = 322,         // "Stift"
    kTextColorColumn = 323,       // "Farbe"
    kTextOriginalColumn = 353,    // "org. Zeichen"
    kTextSubstitutionColumn = 354, // "ersetz. Zeichen"
    kTextLayerIdTwice = 402, // "... 'LAYER_NAME' ... (LAYER_ID) ..."
    kTextFobaNotReady = 136,
    kTextMarkUsFailed = 404,        // "... ERROR"
    kTextMarkUsTemplate = 406,      // "... 'TEMPLATE' ..."
    kTextMarkUsNotOpen = 407,
    kTextMarkUsNoSavePath = 408,
    kTextMarkUsFileNotWritten = 409, // "... 'FILE' ..."
    kTextMarkUsNoSocket = 410,
    kTextMarkUsNoConnection = 411,   // "... 'ADDRESS:PORT' ..."
    kTextMarkUsBadReply = 412,       // "... 'RESPONSE' ... LENGTH ..."
    kTextMarkUsNoDelimiter = 413,    // "... 'RESPONSE' ... 'DELIMITER' ..."
    kTextMarkUsOtherCommand = 414,   // RESPONSE, RECEIVED_COMMAND, EXPECTED_COMMAND
    kTextMarkUsTooManyParts = 415,   // RESPONSE, COMMAND
    kTextMarkUsCommandFailed = 416,  // COMMAND, ERROR
    kTextMarkUsUnknownStatus = 417   // COMMAND, STATUS
};

QString ScaleString(int id);
// Caption of a message box: the program's name, ": " and the kind's text.
QString ScaleCaption(int kindId);
// A message of the scale outputs that has no string id, in the program's language: the program's
// translation of the German text, else the German text.
QString ScaleMessage(const QString& german);
