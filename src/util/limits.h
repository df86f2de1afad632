// Every bound that protects tavrel from hostile input, in one place. Each
// constant says why it exists; each has a test at its boundary. Sections are
// grouped by the subsystem that enforces them.
#pragma once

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

// ---- cross-reference table and document (pdf/xref, pdf/document) ----
// Object numbers a cross-reference table may hold (ISO 32000-1 annex C caps
// indirect objects at 8,388,607). Sections that name higher numbers are
// unreadable (the file is rebuilt); higher numbers met in a rebuild are
// ignored. Slots are only allocated as entries are read.
inline constexpr int32_t kMaxXrefObjects = 8388608;
// Fetches running inside a fetch (a stream "Length", an object stream):
// beyond this the inner fetch yields Null, so self-referring objects end.
inline constexpr int32_t kMaxNestedFetches = 32;
// Page-tree levels below the root; deeper subtrees are skipped (the walk
// spends a stack frame and a PageAttributes per level).
inline constexpr int32_t kMaxPageTreeDepth = 256;
// Pages reserved up front from a "Count"; more are added as they are found,
// so a negative or absurd "Count" only changes the reservation.
inline constexpr int32_t kMaxReservedPages = 65536;

// ---- rasterizer (raster) ----
// A cubic Bezier is flattened on a grid of this many parameter steps, so one
// curve never yields more lines than this, whatever its size or NaNs.
inline constexpr int kMaxCurveSubdivisionSteps = 1024;
// Device coordinates are clamped to +-this many pixels (NaN becomes 0) before
// scan conversion, so floors fit in int even after 4x supersampling.
inline constexpr double kMaxRasterCoordinate = 1.0e7;
// Points one RasterPath may hold (8M, ~140 MB), and segments one edge list
// may hold (2M, ~115 MB; a curve can flatten to 1024 of them); beyond them
// GMemException is thrown as for any other impossible allocation.
inline constexpr int32_t kMaxRasterPathPoints = int32_t{1} << 23;
inline constexpr int32_t kMaxEdgeSegments = int32_t{1} << 21;
// Dash pieces one stroke may produce; a dash pattern that would cut a path
// into more (tiny dashes on a long path) strokes the path solid instead.
inline constexpr int64_t kMaxDashPieces = 100000;
// Crossings one fill may compute (each edge counts once per (sub)row it
// spans inside the clip): scan conversion costs that much, so a shape of
// millions of page-high edges (say, 100,000 dash dots of huge width) would
// take minutes. A fill over the budget draws nothing. 1e9 is ~2 s of work,
// far above real pages (10,000 page-high hatch lines at 600 dpi: 5e8).
inline constexpr int64_t kMaxFillCrossings = 1000000000;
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

// ---- image output (frontend/image) ----
// Largest pixel block one output image may hold (any depth). Resampling to
// the fax width can multiply a thin page's height by 1728; beyond this the
// operation is refused instead of exhausting memory.
inline constexpr int64_t kMaxOutputImageBytes = int64_t{1} << 31;

}  // namespace limits
