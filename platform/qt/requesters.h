// The file requester's arguments turned into what a Qt file dialog takes.
// Kept apart from running the dialog so each rule can be tested alone.
#pragma once
#include <string>
#include <vector>

class QFileDialog;

struct RequesterStart {
  std::string folder;  // empty: the dialog's own choice
  std::string name;    // preset file name, empty when none
};

// Splits the default file at its last separator; a name holding a control
// byte or one of " * / : < > ? \ | is not preset.
RequesterStart splitDefaultFile(const std::string& defaultFile);

// "label|pattern|label|pattern..." as Qt name filters, in order. Each one
// ends in a parenthesised pattern group Qt can read: a label that ends in
// its pattern's group (case aside) is taken as it is, others get the group
// appended. "*.*" matches every file, also one without a dot, and ';'
// separates patterns as blanks do.
std::vector<std::string> requesterNameFilters(const std::string& patterns);

// Prepares a dialog for choosing one file to open: title, start folder and
// name, the filters with entry `position` selected (the first one when out
// of range) and matched without regard to case, Qt's own dialog rather than
// the desktop's, at a size where its columns can be read.
void setUpRequester(QFileDialog& dialog, const std::string& title, const std::string& defaultFile,
                    const std::string& patterns, int position);

// True when the folder of a chosen path exists (the file itself need not).
bool chosenFolderExists(const std::string& path);
