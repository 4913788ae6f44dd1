// cedev: the command line of the device emulator (cedev --help).
#include "cedev.h"

int main(int argc, char** argv) { return cli::Main(cedev::Program(), argc, argv); }
