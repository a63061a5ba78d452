// The one conversion every text the program hands Windows goes through:
// the program's texts are UTF-8, the system's wide functions take UTF-16.
// Using the wide functions keeps non-ASCII names working whatever the
// process code page is.
#pragma once
#include <string>

// UTF-8 to UTF-16; bytes that are not UTF-8 become U+FFFD.
std::wstring widen(const std::string& text);
// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string narrow(const std::wstring& text);
