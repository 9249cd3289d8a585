// vyr: the show, in a window, with sound.
#include "driver/demo.h"
#include "driver/options.h"
#include "driver/startup.h"
#include "host/host.h"

int main(int argc, char** argv) {
  StartHost(HostKind::Window);
  SetCommandLine(argc, argv);
  RunStartupSteps();
  RunDemo();
}
