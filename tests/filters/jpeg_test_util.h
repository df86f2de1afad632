// libjpeg-turbo as the reference for the JPEG decoder tests: encodes test
// images with chosen color spaces, sampling, restart intervals and
// progression, and decodes them without fancy upsampling (pixel replication,
// as our decoder does) with the accurate integer DCT.
#pragma once

#include <cstdio>
#include <jpeglib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace jpegtest {

using Bytes = std::string;

struct EncodeOptions {
  int width = 64;
  int height = 48;
  J_COLOR_SPACE input = JCS_RGB;   // JCS_GRAYSCALE, JCS_RGB or JCS_CMYK
  J_COLOR_SPACE stored = JCS_YCbCr;  // JCS_GRAYSCALE, JCS_YCbCr, JCS_RGB, JCS_CMYK, JCS_YCCK
  int hSample = 1, vSample = 1;    // first component; the others are 1x1
  int quality = 85;
  int restartInterval = 0;         // MCUs
  bool progressive = false;
  bool scanPerComponent = false;   // sequential, one non-interleaved scan per component
  bool jfif = true;
};

// Deterministic picture content: gradients, a few hard edges and noise.
inline std::vector<uint8_t> testImage(int width, int height, int components, uint32_t seed) {
  std::vector<uint8_t> px(static_cast<size_t>(width) * height * components);
  uint32_t x = seed * 2654435761u + 7;
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c)
      for (int k = 0; k < components; ++k) {
        x = x * 1103515245u + 12345u;
        int v = (c * (3 + k) + r * (5 - k)) % 256;
        if (((c / 13) + (r / 9) + k) % 5 == 0) v = 255 - v;
        v += static_cast<int>((x >> 28) % 9) - 4;
        px[(static_cast<size_t>(r) * width + c) * components + k] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
      }
  return px;
}

inline Bytes encode(const EncodeOptions& o, const std::vector<uint8_t>& pixels) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = static_cast<JDIMENSION>(o.width);
  c.image_height = static_cast<JDIMENSION>(o.height);
  c.input_components = o.input == JCS_GRAYSCALE ? 1 : o.input == JCS_CMYK ? 4 : 3;
  c.in_color_space = o.input;
  jpeg_set_defaults(&c);
  jpeg_set_colorspace(&c, o.stored);
  jpeg_set_quality(&c, o.quality, TRUE);
  c.comp_info[0].h_samp_factor = o.hSample;
  c.comp_info[0].v_samp_factor = o.vSample;
  for (int i = 1; i < c.num_components; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
  c.restart_interval = static_cast<unsigned int>(o.restartInterval);
  c.write_JFIF_header = o.jfif ? TRUE : FALSE;
  if (o.progressive) jpeg_simple_progression(&c);
  jpeg_scan_info scans[MAX_COMPONENTS];
  if (o.scanPerComponent) {
    for (int i = 0; i < c.num_components; ++i) scans[i] = jpeg_scan_info{1, {i, 0, 0, 0}, 0, 63, 0, 0};
    c.scan_info = scans;
    c.num_scans = c.num_components;
  }
  jpeg_start_compress(&c, TRUE);
  const int rowBytes = o.width * c.input_components;
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + static_cast<size_t>(c.next_scanline) * rowBytes);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  Bytes out(reinterpret_cast<char*>(mem), size);
  jpeg_destroy_compress(&c);
  std::free(mem);
  return out;
}

// libjpeg-turbo's samples: gray, RGB (from YCbCr or RGB) or CMYK (from
// CMYK or YCCK), as our decoder delivers them.
inline Bytes referenceDecode(const Bytes& jpeg) {
  jpeg_decompress_struct d;
  jpeg_error_mgr err;
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(jpeg.data()), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&d, TRUE);
  d.do_fancy_upsampling = FALSE;
  d.dct_method = JDCT_ISLOW;
  if (d.jpeg_color_space == JCS_YCCK || d.jpeg_color_space == JCS_CMYK) d.out_color_space = JCS_CMYK;
  jpeg_start_decompress(&d);
  const size_t rowBytes = static_cast<size_t>(d.output_width) * d.output_components;
  Bytes out(rowBytes * d.output_height, '\0');
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(out.data() + rowBytes * d.output_scanline);
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return out;
}

}  // namespace jpegtest
