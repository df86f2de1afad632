// tavrel: converts the pages of a PDF file into raster image files.
#include "frontend/command_line.h"
#include "frontend/conversion_run.h"
#include "frontend/embedded_resources.h"

int main(int argc, char* argv[]) {
  installEmbeddedResources();
  return runCommandLine(argc, argv, runConversion);
}
