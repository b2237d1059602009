// Start with Windows: the program's value in a Run key.
#pragma once

#include <string>

extern const char* const kRunKey;
extern const char* const kRunValue;

// Whether a Run key holds the program.
bool StartsWithWindows();
// Registers this program (its own path) when it is not registered, else
// takes it out. Returns whether it is registered now. Raises the registry's
// error when no key may be written.
bool ToggleStartWithWindows();
