// The operating system's name for the flip report: the version Windows
// gives (RtlGetVersion, which no manifest shims), the machine, and Wine's
// version where Wine runs the program.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

#include "platform/core/flip_report/flip_run.h"

namespace {

// Looks the function up at run time, so the program also starts where ntdll does not export it;
// the result is then null and the caller must test it. F has to match the function's real
// signature and calling convention.
template <typename F>
F lookUp(const char* name) {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(ntdll, name))) : nullptr;
}

// Asks for the native system, so a 32-bit program on 64-bit Windows names the machine and not its
// own mode.
const char* machineName() {
  SYSTEM_INFO info{};
  GetNativeSystemInfo(&info);
  switch (info.wProcessorArchitecture) {
    case PROCESSOR_ARCHITECTURE_AMD64: return "x86_64";
    case PROCESSOR_ARCHITECTURE_ARM64: return "arm64";
    case PROCESSOR_ARCHITECTURE_INTEL: return "x86";
    default: return "";
  }
}

}  // namespace

std::string operatingSystemName() {
  using GetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
  using WineVersion = const char*(CDECL*)();
  std::string name = "Windows";
  OSVERSIONINFOW v{};
  // The size must be set before the call, as Windows tells the structure's version by it.
  v.dwOSVersionInfoSize = sizeof v;
  if (const auto get = lookUp<GetVersion>("RtlGetVersion"); get && get(&v) == 0)
    name += " " + std::to_string(v.dwMajorVersion) + "." + std::to_string(v.dwMinorVersion) + "." +
            std::to_string(v.dwBuildNumber);
  if (const char* machine = machineName(); *machine) name += std::string(" ") + machine;
  // Wine's ntdll exports this name and Windows' own does not, so finding it tells the two apart.
  if (const auto wine = lookUp<WineVersion>("wine_get_version")) {
    const char* version = wine();
    if (version) name += std::string(" (Wine ") + version + ")";
  }
  return name;
}
