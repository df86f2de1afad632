/*
 * Defines the fourteen rows declared in the header; Symbol and ZapfDingbats have a null TrueType
 * file, so any reader of trueTypeFile must check for null.
 */
#include "config/base_font_table.h"

// Rows are in ascending byte order of name, from Courier to ZapfDingbats.
const BaseFontRow kBaseFontTable[14] = {
    {"Courier", "n022003l.pfb", "cour.ttf"},
    {"Courier-Bold", "n022004l.pfb", "courbd.ttf"},
    {"Courier-BoldOblique", "n022024l.pfb", "courbi.ttf"},
    {"Courier-Oblique", "n022023l.pfb", "couri.ttf"},
    {"Helvetica", "n019003l.pfb", "arial.ttf"},
    {"Helvetica-Bold", "n019004l.pfb", "arialbd.ttf"},
    {"Helvetica-BoldOblique", "n019024l.pfb", "arialbi.ttf"},
    {"Helvetica-Oblique", "n019023l.pfb", "ariali.ttf"},
    {"Symbol", "s050000l.pfb", nullptr},
    {"Times-Bold", "n021004l.pfb", "timesbd.ttf"},
    {"Times-BoldItalic", "n021024l.pfb", "timesbi.ttf"},
    {"Times-Italic", "n021023l.pfb", "timesi.ttf"},
    {"Times-Roman", "n021003l.pfb", "times.ttf"},
    {"ZapfDingbats", "d050000l.pfb", nullptr},
};
