#include <iostream>

#include "cedev.h"

int main(int argc, char** argv) {
  return cedev::Main(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
