// The program's way of telling the user something: a message box titled
// "S3D: Info". A leaf: it calls only the seam, so every part of the program
// may include it. (The fatal error, which also releases everything, is the
// shell's: app/release.h.)
#pragma once
#include <string>

// Shows the text and returns. In an unattended run no box opens (nobody is
// there to close it): the text goes, as one line, to standard error and
// into the flip report's problems.
void showInfo(const std::string& text);

// An unattended run (--seconds or --fail-on): set by the shell for the
// length of a run.
void setUnattendedRun(bool unattended);
bool unattendedRun();
