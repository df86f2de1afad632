// The start-up registration of font files for composite fonts: TrueType
// collections in the program's fonts folder split into single-font files,
// installed font families registered by name, and the user-editable font map
// "fontfile.map" beside the program. Everything ends up in the settings'
// cidFontsByName registry as TrueType entries.
//
// The program's fonts folder is dataDirectory()/fonts (beside the program in
// a build folder, PREFIX/share/tavrel/fonts when installed); it stands in for
// the Windows fonts folder. Installed fonts come from fontconfig with their
// face index, so a face inside an installed collection needs no split.
//
// Every failure is silent: an unreadable or damaged collection, a folder the
// split may not write to, a missing or malformed font map leave the
// registrations that could be made.
#pragma once

#include <string>
#include <vector>

class GlobalSettings;
namespace platform {
struct InstalledFontFace;
}

// Where the setup looks; setupFontFiles(settings) fills it from the program's
// own folders and fontconfig.
struct FontFileFolders {
  std::string programFolder;  // holds "fontfile.map"; map entries are looked for here first
  std::string fontsFolder;    // collections to split; map entries are looked for here second
  std::vector<platform::InstalledFontFace> installedFaces;  // looked for last, by file name
};

// Runs the three steps with the program's folders. False only when settings
// is null.
bool setupFontFiles(GlobalSettings* settings);
bool setupFontFiles(GlobalSettings* settings, const FontFileFolders& folders);

// Empties the cidFontsByName registry at clean-up, so the entries go before
// the settings object does.
void releaseFontFiles(GlobalSettings* settings);

// Splits every collection (*.ttc, case ignored) of folder whose first split
// file <name>0.ttf is not there yet.
void splitCollectionsIn(const std::string& folder);

// Splits the collection at ttcPath into <path without ".ttc"><i>.ttf, one
// file per font, each holding the font's table directory and its tables
// (padded to 4 bytes, offsets and checksums rewritten). Files are written only
// into a folder the running user owns that no one else may write to, and each
// is created exclusively: an existing file is never replaced. Returns the
// number of files written.
int splitTrueTypeCollection(const std::string& ttcPath);

// The number of fonts of a TrueType collection held in memory: 0 when it
// does not begin with "ttcf" or its offset list runs past the end.
int collectionFontCount(const std::vector<unsigned char>& ttc);
// Font `index` of the collection as a file of its own (see
// splitTrueTypeCollection); false when its table directory or a table lies
// outside the collection.
bool buildCollectionFont(const std::vector<unsigned char>& ttc, int index,
                         std::vector<unsigned char>* out);

// One "fontfile.map" line: "font name=file" (separators "=", tab and line
// ends; blanks belong to the names). False for a comment (";"), an empty line
// or a line without both pieces.
bool parseFontMapLine(const char* line, std::string* fontName, std::string* fileName);
