// The usage text of tavrel, byte for byte, as the program must print it:
// kUsageBanner (the banner and examples) on the standard output stream with
// the examples naming "tavrel", kUsageListing on the standard error stream.
#pragma once

#include <string>

// Compared with EXPECT_EQ against captured stderr, so every space, the column alignment and the
// closing newline matter; -h appears twice, once taking an int for image height and once as a help
// flag.
inline const char kUsageListing[] =
    "Usage: tavrel [options] <PDF-file> <img-file>\n"
    "  -f <int>                 : first page to print\n"
    "  -l <int>                 : last page to print\n"
    "  -r <int>                 : resolution for both X and Y, in DPI (default is 150)\n"
    "  -xres <int>              : xresolution, in DPI (default is 150)\n"
    "  -yres <int>              : yresolution, in DPI (default is 150)\n"
    "  -w <int>                 : set image width, unit is pixel\n"
    "  -h <int>                 : set image height, unit is pixel\n"
    "  -mono                    : generate a monochrome image file\n"
    "  -gray                    : generate a grayscale image file\n"
    "  -dither <int>            : enable or disable dithering when reduce the number of bits per pixel to nbit (1, 4 or 8)\n"
    "  -compress <int>          : set compression to TIFF format:\n"
    "   -compress 1     : NONE compression\n"
    "   -compress 2     : CCITT modified Huffman RLE\n"
    "   -compress 3     : CCITT Group 3 fax encoding (1d)\n"
    "   -compress 4     : CCITT Group 4 fax encoding\n"
    "   -compress 5     : LZW compression\n"
    "   -compress 6     : OJPEG compression\n"
    "   -compress 7     : JPEG DCT compression\n"
    "   -compress 32773 : PACKBITS compression\n"
    "   -compress 32809 : THUNDERSCAN compression\n"
    "   -compress 88880 : 204x98  G4 ClassF TIFF\n"
    "   -compress 88881 : 204x196 G4 ClassF TIFF\n"
    "   -compress 88882 : 204x98  G3 ClassF TIFF\n"
    "   -compress 88883 : 204x196 G3 ClassF TIFF\n"
    "   -compress 88884 : CCITT Group 3 fax encoding (2d)\n"
    "  -quality <int>           : set quality to JPEG format, from 0 to 100\n"
    "  -multipage               : create multipage TIFF file\n"
    "  -aa <string>             : enable font anti-aliasing: yes/no, default is 'yes'\n"
    "  -aavec <string>          : enable vector anti-aliasing: yes/no, default is 'yes'\n"
    "  -aaimg <string>          : enable image anti-aliasing: yes/no, default is 'yes'\n"
    "  -opw <string>            : owner password (for encrypted files)\n"
    "  -upw <string>            : user password (for encrypted files)\n"
    "  -trimimage               : trim image file\n"
    "  -forcebwtif              : force to create black and white TIFF files\n"
    "  -listfiles               : list converted files to screen\n"
    "  -threshold <int>         : the lightness threshold that used to convert image to B&W\n"
    "  -forcexdpi <int>         : force to set X DPI to image file\n"
    "  -forceydpi <int>         : force to set Y DPI to image file\n"
    "  -suffix                  : set first filename to img0001.jpg format\n"
    "  -checkhiddentext         : extract images that do not have underlying text\n"
    "  -j <int>                 : number of pages converted at the same time, 0 for one per core (default is 1)\n"
    "  -h                       : print usage information\n"
    "  -?                       : print usage information\n";

// Compared byte for byte against captured stdout; the backslashes are escaped, so each appears
// once in the printed text, and every example line names tavrel, which usageBannerFor depends on.
inline const char kUsageBanner[] =
    "Convert PDF files to Image files, include TIFF, JPEG, GIF, PNG, BMP, EMF, PCX, TGA. etc.\n"
    "Build date: Jun 26 2011\n"
    "Support raster image formats:\n"
    "  1. BMP: Microsoft Windows bitmap\n"
    "  2. GIF: CompuServe Graphics Interchange Format\n"
    "  3. JPG: Joint Photographic Experts Group JFIF format\n"
    "  4. PNG: Portable Network Graphics\n"
    "  5. TGA: Truevision Targa image\n"
    "  6. PCX: ZSoft IBM PC Paintbrush file\n"
    "  7. PNM: Portable anymap\n"
    "  8. RAS: SUN Raster Format\n"
    "  9. PBM: Portable bitmap format (black and white)\n"
    "  10. TIF: Tagged Image File Format\n"
    "Example:\n"
    "   tavrel C:\\in.pdf C:\\out.tif\n"
    "   tavrel C:\\in.pdf C:\\out.gif\n"
    "   tavrel C:\\in.pdf C:\\out.jpg\n"
    "   tavrel C:\\in.pdf C:\\out.bmp\n"
    "   tavrel C:\\in.pdf C:\\out.png\n"
    "   tavrel -f 1 -l 10 -r 300 -mono C:\\in.pdf C:\\out.tif\n"
    "   tavrel -compress 88881 -mono C:\\in.pdf C:\\out.tif\n"
    "   tavrel -compress 88881 -mono -multipage C:\\in.pdf C:\\out.tif\n"
    "   tavrel -trimimage C:\\in.pdf C:\\out.png\n"
    "   tavrel -opw 123 -upw 456 -aa no C:\\in.pdf C:\\out.png\n"
    "   for %F in (D:\\temp\\*.pdf) do tavrel \"%F\" \"%~dpnF.png\"\n"
    "   for /r D:\\temp %F in (*.pdf) do tavrel \"%F\" \"%~dpnF.png\"\n"
    "   for %F in (D:\\temp\\*.pdf) do tavrel \"%F\" \"%~F.png\"\n"
    "   tavrel -dither 1 -mono C:\\in.pdf C:\\out.tif\n"
    "   tavrel -dither 0 -mono C:\\in.pdf C:\\out.tif\n"
    "   tavrel -checkhiddentext -mono C:\\in.pdf C:\\out.tif\n";

// The banner with the examples naming another executable file name.
inline std::string usageBannerFor(const std::string& exe) {
  // Only the text from "Example:\n" onwards is rewritten; the part before it is copied unchanged,
  // even where it would contain the name.
  std::string text = kUsageBanner;
  std::string out;
  size_t examples = text.find("Example:\n");
  out = text.substr(0, examples);
  std::string rest = text.substr(examples);
  // Replaces matches left to right and cuts rest past each one (6 is the length of "tavrel"), so a
  // replacement that itself contains "tavrel" is never scanned again; with exe "pdf2img", "
  // tavrel C:\in.pdf" becomes "   pdf2img C:\in.pdf".
  for (size_t at; (at = rest.find("tavrel")) != std::string::npos;) {
    out += rest.substr(0, at) + exe;
    rest = rest.substr(at + 6);
  }
  // Whatever follows the last match, such as each example's arguments and final newline, is
  // appended as it stands.
  return out + rest;
}
