/*
 * Hands the compiled-in resource table, its row count and key to the file-open layer.
 */
#include "frontend/embedded_resources.h"

void installEmbeddedResources() {
  setEmbeddedResources(kEmbeddedResources, kEmbeddedResourceCount, kEmbeddedScrambleKey);
}
