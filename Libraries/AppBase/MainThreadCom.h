// COM for a program's main thread at start-up: the activation needs a private runtime folder. A
// failure is logged with its reason; the program then tells the operator in its own way and ends.
#pragma once

class CTraceLogger;

// True when COM is ready; false after an error line with the code and the reason in the logger.
bool StartMainThreadCom(CTraceLogger& logger);
