// What a flip report says of the run itself, so two reports can be put side
// by side: when it ran, which version on which system, through which window
// system and presentation path, and which effects on which picture with
// which shifts. The program and the window systems tell it
// (noteFlipRunEffect, notePresentationPath); the rest is read here.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// An effect as it ran from a moment on: the same effect with other shifts
// or another picture is a new entry.
struct FlipRunEffect {
  std::string effect;   // its command-line name
  std::string picture;  // the file name, without its folder
  std::int32_t shiftA = 0, shiftB = 0;
  double fromSeconds = 0;  // since the first flip (0 for one told before it)
};

constexpr std::size_t kMaxRunEffects = 64;
constexpr std::size_t kMaxRunProblems = 64;

struct FlipRun {
  std::string started;  // UTC, ISO 8601 (2026-12-18T02:40:19Z); empty unknown
  std::string version;
  std::string system;         // the operating system, as it names itself
  std::string windowSystem;   // e.g. "Qt X11", "Win32", "headless"; empty not told
  std::vector<std::string> paths;  // presentation paths in the order used ("OpenGL", "Direct3D 11")
  std::vector<FlipRunEffect> effects;  // the first kMaxRunEffects
  std::uint64_t effectsOmitted = 0;
  // The program's messages, in order: the first kMaxRunProblems.
  std::vector<std::string> problems;
  std::uint64_t problemsOmitted = 0;
};

// The moment now as FlipRun::started has it.
std::string utcNow();
// This build's version.
const char* programVersion();
// The operating system's name, version and machine, e.g. "Debian GNU/Linux
// 12 (bookworm), Linux 6.1.0-18-amd64 x86_64" or "Windows 10.0.19045 x86_64
// (Wine 8.0)" (system_name_posix.cpp, system_name_win32.cpp).
std::string operatingSystemName();
// The paths joined for reading: "Direct3D 11, then GDI".
std::string presentationText(const FlipRun& run);
// A path's file name, without its folder (either slash).
std::string fileNameOf(const std::string& path);
