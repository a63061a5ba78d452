// Where the installed program keeps its data (the TESTGFX pictures).
// installedDataFolder (files.h) takes the first of the system's places that
// holds TESTGFX: installed_data_posix.cpp and installed_data_win32.cpp list them.
#pragma once
#include <string>
#include <vector>

// The places the system's installed copy may keep its data, most likely
// first, each ending with the separator.
std::vector<std::string> systemInstalledDataFolders();
// Points installedDataFolder at `folder` instead (a test's installed copy);
// an empty text goes back to the system's places.
void overrideInstalledDataFolder(const std::string& folder);
