// Entry point of s3dtool.
#include "app/shell.h"
#include "platform/platform.h"

int main() {
  platformEndProcess(runProgram());
}
