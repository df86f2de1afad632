#include "raster/compact_font_file.h"

#include <gtest/gtest.h>
