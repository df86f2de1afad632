// The per-format encoders behind saveImage. Each writes one complete file
// to an open file positioned at its start; false when the image cannot be
// stored in the format or a write fails. Used only inside this folder.
#pragma once

#include <cstdio>

#include "frontend/image/kit_image.h"

bool encodeBmp(const KitImage& image, FILE* file);
bool encodeGif(const KitImage& image, FILE* file);
bool encodeJpeg(const KitImage& image, FILE* file);
bool encodePng(const KitImage& image, FILE* file);
bool encodeTga(const KitImage& image, FILE* file);
bool encodePcx(const KitImage& image, FILE* file);
bool encodePnm(const KitImage& image, FILE* file);
bool encodeTiff(const KitImage& image, FILE* file);
