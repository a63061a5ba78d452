// How s3dpair fails: one plain line and an exit code of its own per kind,
// so a script can tell what went wrong.
#pragma once
#include <string>

enum PairExit {
  kPairOk = 0,
  kPairUsage = 2,          // the command line is wrong
  kPairUnreadable = 3,     // an input file is missing or cannot be read
  kPairBadPicture = 4,     // not a picture, damaged, or over the size limit
  kPairNotMpo = 5,         // given as an MPO, but a plain JPEG
  kPairBadIndex = 6,       // an MP index that points outside the file or lists fewer than two pictures
  kPairLayout = 7,         // the layout does not divide the picture
  kPairUnwritable = 8,     // the output cannot be written
};

struct PairFailure {
  PairExit code = kPairOk;
  std::string text;  // one line, without the program's name
};
