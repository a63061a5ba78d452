// The settings file sys.ini: the two shifts, one decimal line each.
#pragma once
#include <string>

std::string settingsFileName();
void readSettings();
void saveSettings();
