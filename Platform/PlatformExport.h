// Symbol export of the platform layer: the one shared library of the system, so that its
// process-wide tables (registered messages, named locks, registry store) exist once per process.
#pragma once

#if defined(MIRENTOL_PLATFORM_BUILD)
#define PLATFORM_EXPORT __attribute__((visibility("default")))
#else
#define PLATFORM_EXPORT __attribute__((visibility("default")))
#endif
