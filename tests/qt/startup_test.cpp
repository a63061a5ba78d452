// s3dtool itself when no window system can be had: one line on standard
// error and exit code 1, whether no display is set or the one set cannot
// be reached.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct ToolRun {
  int exitCode = -1;
  std::vector<std::string> lines;
};

// Runs s3dtool in an empty folder with the given environment changes.
ToolRun runWithout(const QTemporaryDir& folder, const std::string& environment) {
  const std::string dir = folder.path().toStdString();
  const std::string command = "cd '" + dir + "' && env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY " + environment +
                              " " + S3D_S3DTOOL + " >/dev/null 2>stderr.txt";
  ToolRun run;
  const int status = std::system(command.c_str());
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream err(dir + "/stderr.txt");
  for (std::string line; std::getline(err, line);) run.lines.push_back(line);
  return run;
}

// A display number no X server of this machine answers on.
std::string absentDisplay() {
  for (int n = 4321;; ++n)
    if (access(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), F_OK) != 0) return ":" + std::to_string(n);
}

TEST(StartupWithoutDisplayTest, SaysSoInOneLineAndEndsWithCode1) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const ToolRun none = runWithout(folder, "-u DISPLAY");
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_EQ(none.lines, std::vector<std::string>{"s3dtool: no display (set DISPLAY or QT_QPA_PLATFORM)"});

  const std::string display = absentDisplay();
  const ToolRun unreachable = runWithout(folder, "DISPLAY=" + display + " XAUTHORITY=/nonexistent");
  EXPECT_EQ(unreachable.exitCode, 1);
  EXPECT_EQ(unreachable.lines,
            std::vector<std::string>{"s3dtool: cannot reach the display " + display +
                                     " (check DISPLAY, XAUTHORITY or QT_QPA_PLATFORM)"});
}

}  // namespace
