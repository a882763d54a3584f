#include "startup/startup.h"

int main(int argc, char** argv) { return run_panel(argc, argv); }
