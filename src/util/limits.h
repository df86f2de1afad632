// Every bound that protects tavrel from hostile input, in one place. Each
// constant says why it exists; each has a test at its boundary. Sections are
// grouped by the subsystem that enforces them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace limits {

// ---- utilities ----

// ---- PDF objects, parser and filters (pdf/object, pdf/parser, filters) ----
// Arrays and dictionaries nested deeper than this are skipped whole and read
// as one Error object: the parser spends a stack frame per level.
inline constexpr int32_t kMaxObjectNesting = 256;
// Bytes a stream object runs on past its "Length" when no "endstream" is
// found there (bounded by the end of the file), so a too-short Length still
// yields the data.
inline constexpr int32_t kStreamLengthRunOn = 500000;
// Longest row (bytes) a PNG/TIFF row predictor accepts; a predictor with
// longer rows is dropped and the data passes unpredicted.
inline constexpr int32_t kMaxPredictorRowBytes = int32_t{1} << 26;
// Decoders one "Filter" array may stack (real files use one to three); each
// stage holds its own buffers (32 KB for Flate). A longer array decodes to
// no bytes, as an unknown filter does.
inline constexpr int32_t kMaxFilterChainLength = 16;
// Coefficients (16-bit) a progressive or multi-scan JPEG may hold for the
// whole image (256 MB: a 44-megapixel 4:4:4 or 89-megapixel 4:2:0 photo).
// Such images keep every coefficient until the last scan (allocated by block
// row as the scans reach them); larger frames are refused as header errors
// (the image is empty). Single-scan sequential images hold only one MCU row
// and have no such bound.
inline constexpr int64_t kMaxJpegCoefficients = int64_t{1} << 27;
// Columns of a fax (CCITTFaxDecode) image: the decoder holds two arrays of
// 4-byte changing elements per column. 2^20 is far wider than any scanned
// page (A0 at 1200 dpi is about 40,000); wider images decode to no data.
inline constexpr int32_t kMaxFaxColumns = int32_t{1} << 20;
// Bytes of one JBIG2 bitmap (page or region): sizes come from the data, and
// a page is decoded whole in memory. 128 MB holds an A0 page at 600 dpi
// (70 MB); larger bitmaps are not made (the segment fails).
inline constexpr int64_t kMaxJbig2BitmapBytes = int64_t{1} << 27;
// Bytes of JBIG2 segment data read into memory from one stream (the data
// may come out of a decompressing filter); the rest is ignored.
inline constexpr int64_t kMaxJbig2InputBytes = int64_t{1} << 28;
// Filler bytes the arithmetic (MQ) decoder feeds after its data or a marker
// before it counts as exhausted: a decoder mirrors its encoder and needs at
// most about three, while a tiny hostile region of 10^9 pixels would keep
// decoding filler for minutes. Region decoding stops there.
inline constexpr int32_t kMaxArithmeticFillerBytes = 64;
// Symbols of one JBIG2 symbol dictionary (new symbols) and symbols a text
// region can address: a page of text uses a few thousand; the counts come
// from the data and size the symbol lists.
inline constexpr int64_t kMaxJbig2Symbols = int64_t{1} << 20;
// Bytes kept by the symbol dictionaries of one JBIG2 decoding (symbol
// bitmaps, export lists, retained contexts): symbols are small, but white
// symbols and re-exports code to almost nothing, so many dictionaries
// could otherwise pile up gigabytes.
inline constexpr int64_t kMaxJbig2SymbolBytes = kMaxJbig2BitmapBytes;
// Bytes combined by the symbol placements of one text region: each
// instance costs its clipped size, and a few coded bits can place a huge
// symbol again and again. A page of text needs a few megabytes.
inline constexpr int64_t kMaxJbig2TextPlacementBytes = int64_t{1} << 30;
// Referred-to segment numbers kept per JBIG2 segment: real segments refer
// to a handful; further references are ignored.
inline constexpr int64_t kMaxJbig2ReferredSegments = 4096;
// JPEG 2000 ("JPXDecode"). Bytes read into memory from one stream (the data
// may come out of a decompressing filter); the rest is ignored.
inline constexpr int64_t kMaxJpxInputBytes = int64_t{1} << 28;
// Samples of one image, all components together (a 6500 x 6500 RGB image):
// the image is kept whole (2 bytes a sample) and a tile needs 4 bytes a
// sample while it is decoded. Larger images are refused (no output).
inline constexpr int64_t kMaxJpxSamples = int64_t{1} << 27;
// Components: an output pixel holds all of them, and PDF color spaces have
// at most 32 (DeviceN); the format allows 16384.
inline constexpr uint32_t kMaxJpxComponents = 256;
// Bits per component: PDF images have at most 16, and deeper samples with
// the wavelet gains would overflow the 32-bit coefficients.
inline constexpr int kMaxJpxDepth = 16;
// Decomposition levels (the format's own maximum).
inline constexpr int kMaxJpxLevels = 32;
// Tiles of the tile grid: tile-part headers number tiles with 16 bits.
inline constexpr int64_t kMaxJpxTiles = 65535;
// Precincts and code-blocks one tile may lay out: a 16384 x 16384 tile
// with 64 x 64 code-blocks has 65536 per component. Each costs some 100
// bytes once a packet reaches it; a tile over the bound keeps what it
// decoded so far.
inline constexpr int64_t kMaxJpxTilePrecincts = int64_t{1} << 22;
inline constexpr int64_t kMaxJpxTileCodeBlocks = int64_t{1} << 20;
// Coding passes of one code-block: 3 per bit-plane, and at most 30
// bit-planes fit the 32-bit coefficients.
inline constexpr int kMaxJpxCodingPasses = 96;
// Grid positions (times the resolutions and components tried at each) a
// position-driven progression (RPCL, PCRL, CPRL) visits in one tile: tiny
// precincts on one component and large ones on another make most steps
// empty. Real files need some thousands; reading stops there.
inline constexpr int64_t kMaxJpxPositionSteps = int64_t{1} << 24;
// Lines of one JBIG2 custom Huffman table: a table of one-value ranges over
// a 32-bit span would otherwise have billions; real tables have dozens.
inline constexpr int64_t kMaxJbig2HuffmanLines = int64_t{1} << 16;
// Patterns of one JBIG2 pattern dictionary: halftone gray values use at
// most 16 bit-planes here (8 is usual); the count comes from the data.
inline constexpr int64_t kMaxJbig2Patterns = int64_t{1} << 16;
// Grid cells of one JBIG2 halftone region: each holds a gray value (2
// bytes). An A0 page at 600 dpi with 4-pixel cells has 4.4 million.
inline constexpr int64_t kMaxJbig2HalftoneCells = int64_t{1} << 24;
// Bytes combined by the pattern placements of one halftone region: cells
// may overlap, so a small grid of large patterns could cost far more than
// the region.
inline constexpr int64_t kMaxJbig2HalftonePlacementBytes = int64_t{1} << 30;

// ---- cross-reference table and document (pdf/xref, pdf/document) ----
// Object numbers a cross-reference table may hold (ISO 32000-1 annex C caps
// indirect objects at 8,388,607). Sections that name higher numbers are
// unreadable (the file is rebuilt); higher numbers met in a rebuild are
// ignored. Slots are only allocated as entries are read.
inline constexpr int32_t kMaxXrefObjects = 8388608;
// Decoded bytes of one object stream held in memory (its objects are parsed
// from them on demand). Most writers put some hundred objects in a stream,
// but cairo puts every object of a document in one: 65,542 objects of a
// 1.5 MB file decode to 13 MB, so this holds some 300,000 such objects.
// Objects past it are Null. The number of objects in one stream ("N") is
// bounded only by kMaxXrefObjects (and by the bytes its header needs): the
// entries of a cross-reference stream index them in fields as narrow as 2
// bytes, which wrap past 65,535, so an entry whose index names another
// object is matched by its number.
inline constexpr int64_t kMaxObjectStreamBytes = int64_t{1} << 26;
// Bytes one "trailer" dictionary may span when the table is rebuilt (each
// is also cut where the next "trailer" line starts): a dictionary that never
// closes would otherwise be parsed to the end of the file.
inline constexpr int64_t kMaxRebuildTrailerBytes = int64_t{1} << 16;
// Fetches running inside a fetch (a stream "Length", an object stream):
// beyond this the inner fetch yields Null, so self-referring objects end.
inline constexpr int32_t kMaxNestedFetches = 32;
// Page-tree levels below the root; deeper subtrees are skipped (the walk
// spends a stack frame and a PageAttributes per level).
inline constexpr int32_t kMaxPageTreeDepth = 256;
// Pages reserved up front from a "Count"; more are added as they are found,
// so a negative or absurd "Count" only changes the reservation.
inline constexpr int32_t kMaxReservedPages = 65536;

// ---- CMaps and Unicode maps (config) ----
// Bytes a CMap code may have: PDF codes have 1 to 4; longer code-space and
// CID ranges are skipped (each byte is one 256-entry level of the tree).
inline constexpr int32_t kMaxCMapCodeBytes = 4;
// 256-entry levels one CMap tree may hold (1 KB each, so 16 MB at most);
// the predefined CMaps need a few hundred, the UTF-32 ones a few thousand. Past it, ranges that need new levels are
// skipped.
inline constexpr int32_t kMaxCMapLevels = 16384;
// Nested "usecmap" references followed, in CMaps and ToUnicode maps; deeper
// ones are ignored, so a CMap that uses itself ends.
inline constexpr int32_t kMaxUseCMapDepth = 8;
// Codes a CID-to-Unicode, Unicode-to-Unicode or ToUnicode map may hold: real
// codes are at most 16 bits wide (CIDs stop at 65535), so higher codes are
// ignored rather than growing a map to gigabytes.
inline constexpr uint32_t kMaxUnicodeMapCodes = uint32_t{1} << 20;

// ---- rasterizer (raster) ----
// Widest and tallest bitmap the rasterizer draws on (pixels). Anti-aliased
// drawing addresses 4 subpixels per pixel in int (coverage buffer, span
// scanner, clip), so 4 x width (or height) plus a margin must stay far inside
// int; a larger page throws GMemException (the run ends as for any failed
// allocation).
inline constexpr int32_t kMaxRasterExtent = int32_t{1} << 28;
// A cubic Bezier is flattened on a grid of this many parameter steps, so one
// curve never yields more lines than this, whatever its size or NaNs.
inline constexpr int kMaxCurveSubdivisionSteps = 1024;
// Device coordinates are clamped to +-this many pixels (NaN becomes 0) before
// scan conversion, so floors fit in int even after 4x supersampling.
inline constexpr double kMaxRasterCoordinate = 1.0e7;
// Points one RasterPath may hold (8M, ~140 MB), and segments one edge list
// may hold (2M, ~115 MB; a curve can flatten to 1024 of them). Beyond the
// points, and beyond the segments when no page budget is installed,
// GMemException is thrown as for any other impossible allocation; under a
// page budget too many segments spend the budget (the page stops drawing).
inline constexpr int32_t kMaxRasterPathPoints = int32_t{1} << 23;
inline constexpr int32_t kMaxEdgeSegments = int32_t{1} << 21;
// Dash pieces one stroke may produce; a dash pattern that would cut a path
// into more (tiny dashes on a long path) strokes the path solid instead.
inline constexpr int64_t kMaxDashPieces = 100000;
// Crossings one fill may compute (each edge counts once per (sub)row it
// spans inside the clip): scan conversion costs that much, so a shape of
// millions of page-high edges (say, 100,000 dash dots of huge width) would
// take minutes. A fill over the budget draws nothing. 1e9 is 5 to 10 s of
// work, far above real pages (10,000 page-high hatch lines at 600 dpi: 5e8).
inline constexpr int64_t kMaxFillCrossings = 1000000000;
// A crossing costs several times a composited pixel (an edge is read and
// placed in the row, the row sorted and walked), and more once the shape's
// edge list no longer fits the processor's caches. The page's work budget
// counts a crossing of a shape of n segments as kCrossingUnits +
// n / kSegmentsPerCrossingUnit units, at most kMaxCrossingUnits.
inline constexpr int32_t kCrossingUnits = 4;
inline constexpr int32_t kSegmentsPerCrossingUnit = 4096;
inline constexpr int32_t kMaxCrossingUnits = 32;
// Halftone screen side in cells (config input); the stochastic build is
// quadratic in the cell count.
inline constexpr int kMaxHalftoneScreenSize = 256;

// ---- content interpretation (pdf/content) ----
// Nesting of stitching functions inside stitching functions; a function that
// lists itself among its parts would otherwise recurse without end.
inline constexpr int32_t kMaxFunctionNesting = 16;
// Samples (outputs x product of sizes) of one sampled function: all of them
// are read and stored as doubles when the function is built.
inline constexpr int64_t kMaxFunctionSamples = int64_t{1} << 22;
// Parsed shadings an interpreter keeps for "sh" (most recently used; each
// holds at most one function's samples).
inline constexpr size_t kCachedShadings = 4;
// Bytes of one calculator program: the text is compiled in one piece.
inline constexpr int32_t kMaxCalculatorProgramBytes = int32_t{1} << 20;
// Nested "{ }" blocks in a calculator program; compiling and running spend a
// stack frame per level.
inline constexpr int32_t kMaxCalculatorNesting = 100;
// Nesting of color spaces through base and alternate spaces; an Indexed or
// Separation space that refers to itself would otherwise recurse.
inline constexpr int32_t kMaxColorSpaceNesting = 8;
// Graphics states saved by "q" at once: each holds a full copy of the state.
// Further "q" are counted and their "Q" ignored, keeping the pairs balanced.
inline constexpr int32_t kMaxSaveDepth = 2000;
// Content streams run inside one another (forms, patterns, Type 3 glyph
// procedures); each level holds a parser and several stack frames, and a
// glyph or pattern may draw itself.
inline constexpr int32_t kMaxContentNesting = 64;
// Forms and soft-mask groups drawn on one page: distinct forms that each
// draw the next several times multiply up to the nesting limit (10 uses a
// level give 10^20 runs); later ones are skipped. Pages with a few thousand
// symbol forms stay far below it.
inline constexpr int64_t kMaxFormRunsPerPage = 200000;

// Bytes of one embedded font program read into memory for the font engine
// and the font-file readers (real fonts stay far below; CJK fonts reach
// tens of megabytes).
inline constexpr int64_t kMaxFontProgramBytes = int64_t{1} << 27;
// Entries of a "CIDToGIDMap" stream: CIDs are 16-bit numbers, so longer
// streams hold nothing a font could use.
inline constexpr int32_t kMaxCidToGidEntries = 65536;

// Vertices one triangle mesh shading keeps (types 4 and 5), and patches one
// patch mesh keeps (types 6 and 7): each is stored (~150 and ~800 bytes) and
// painted, and a small compressed stream can inflate to any length. Data
// past them is ignored.
inline constexpr int32_t kMaxMeshVertices = int32_t{1} << 18;
inline constexpr int32_t kMaxMeshPatches = int32_t{1} << 16;
// Flat pieces one shading fill may paint by subdivision (each is a device
// fill of a few microseconds); a mesh of many elements at full depth would
// otherwise issue billions of fills. Past it each remaining element is
// painted as one flat piece.
inline constexpr int64_t kMaxShadingPieces = int64_t{1} << 18;
// Cells of tiling patterns run for one pattern fill, nested pattern fills
// included (each cell runs the pattern's content, some 30 us for a simple
// cell, so this is ~1.5 s): tiny steps over a large area would otherwise run
// without end. A fill needing more cells than are
// left paints its area with the pattern color when the pattern is uncolored
// and draws nothing when it is colored.
inline constexpr int64_t kMaxPatternTiles = 50000;
// Pattern fills running inside pattern cells; a pattern whose cell paints
// with the pattern itself would otherwise recurse to the content nesting
// limit, each level multiplying the cells.
inline constexpr int32_t kMaxPatternNesting = 4;

// Nesting of optional-content visibility expressions ("VE"); an expression
// may contain itself through a reference.
inline constexpr int32_t kMaxVisibilityExpressionDepth = 32;
// Operands one visibility expression may evaluate in all: a sub-expression
// shared by reference would otherwise multiply the work at each level.
// Real expressions have a handful.
inline constexpr int32_t kMaxVisibilityExpressionTerms = 4096;

// Entries of one page's "Annots" array that are read: each annotation may
// run a form, and a small object stream can list millions of references to
// one heavy appearance. Real pages have at most a few thousand; later
// entries are ignored.
inline constexpr int32_t kMaxPageAnnotations = 50000;

// Levels of a form's field tree walked (through "Kids", and up through
// "Parent" for inherited values); a field listing itself as its kid or
// parent would otherwise recurse without end.
inline constexpr int32_t kMaxFieldTreeDepth = 64;
// Field-tree nodes visited in all when widget appearances are rebuilt: a
// kid listed many times at each level would multiply the work. Real forms
// have at most a few thousand fields.
inline constexpr int64_t kMaxFormFieldNodes = 100000;

// Numbers read from the point lists of one markup annotation ("InkList",
// "Vertices", "QuadPoints") when its appearance is generated. A hand-drawn
// ink annotation has a few thousand; a larger list would only make the
// stream (and its drawing) huge.
inline constexpr int32_t kMaxMarkupPoints = 200000;
// ---- per-page work budget (util/work_budget.h, set in config) ----
// Work units (operators, path segments, crossings, glyphs, pixels
// composited, bytes decoded) one page render may spend by default, in
// millions ("pageWorkLimit"): breadth (forms drawing forms many times, the
// same huge stream listed again and again) multiplies work that each bound
// alone allows. The most demanding page of our test corpus (a huge 1-bit
// scan) takes 306 million at the default 150 dpi; a unit costs a few
// nanoseconds, so a page stops after some seconds of work.
inline constexpr int kDefaultPageWorkMillions = 4000;
// Megabytes of page-sized bitmaps (page, groups, soft masks) one page may
// hold by default ("pageMemoryLimit"); a page whose bitmap needs more is
// refused with a message, one whose later bitmaps pass it stops drawing.
// The most demanding page of our test corpus holds 1,168 MB at 150 dpi.
inline constexpr int kDefaultPageMemoryMegabytes = 4096;

// ---- configuration (config) ----
// Nesting of "include" lines in configuration files; a file that includes
// itself, directly or through others, would otherwise recurse without end.
inline constexpr int kMaxConfigIncludeDepth = 16;

// ---- raster output device (devices) ----
// Bytes of one cached Type 3 glyph bitmap; its box comes from the font's
// bounding box, and a cache holds 8 ways of every set, so a hostile box
// would otherwise allocate without bound. Larger glyphs are drawn uncached.
inline constexpr int64_t kMaxType3GlyphBytes = int64_t{1} << 20;
// Transparency groups open at once; deeper groups are drawn straight into
// the enclosing bitmap (each level holds a bitmap up to the page's size).
inline constexpr int32_t kMaxOpenGroups = 32;
// Samples in one image row (all components): the row buffers and column
// sums of a drawing are sized by it (16M samples, a 5.6 million pixel wide
// RGB row); wider images are skipped.
inline constexpr int64_t kMaxImageRowSamples = int64_t{1} << 24;
// Decoded bytes read from one image's data (1 GiB, an 18000 x 18000 RGB
// image); the rows after it repeat the last one instead of decoding for
// minutes. Rows past the end of the data cost nothing either way.
inline constexpr int64_t kMaxImageDecodedBytes = int64_t{1} << 30;
// Pixels of the 1-bit bitmap a stencil "Mask" is scaled into (8 MB); an
// image with more samples takes its mask as a page-sized soft mask instead.
inline constexpr int64_t kMaxScaledStencilPixels = int64_t{1} << 26;

// Font files the device keeps loaded per document (each may hold a whole
// embedded program). Fonts with fresh identities on every page (direct font
// dictionaries) would otherwise pile up; beyond this the list starts over.
inline constexpr int32_t kMaxLoadedFonts = 512;

// ---- text capture device (devices) ----
// Characters one page may collect (a dense real page holds some 20,000). A
// content stream can inflate to billions of glyphs and every word is kept
// until the page ends; past this, further characters are dropped (the page
// has text by then, so the hidden-text gate's answer is unchanged).
inline constexpr int64_t kMaxTextPageChars = int64_t{1} << 20;

// ---- image output (frontend/image) ----
// Largest pixel block one output image may hold (any depth). Resampling to
// the fax width can multiply a thin page's height by 1728; beyond this the
// operation is refused instead of exhausting memory.
inline constexpr int64_t kMaxOutputImageBytes = int64_t{1} << 31;

// ---- conversion run (frontend) ----
// Pages converted at the same time ("-j"). Every worker holds its own
// document and a whole page bitmap (about 100 MB for a Letter page at 600
// DPI); more workers than this only add memory on any machine we run on.
inline constexpr int32_t kMaxConversionJobs = 16;

}  // namespace limits
