/*
 * Arms the out-of-memory exit before run_panel makes its first allocation.
 */
#include "platform/startup_error.h"
#include "startup/startup.h"

int main(int argc, char** argv) {
  SASM::EndOnOutOfMemory();
  return run_panel(argc, argv);
}
