/*
 * Supplies one fixed, ordered table of named colours, each a TNamedColor pairing a name with a
 * packed integer value. The table is built once and handed out by const reference, so every caller
 * sees the same vector in the same order.
 */
#include "ui/ColorBox.h"

namespace qv {

// The single-word names of the X11 colour database (rgb.txt), in its order;
// the "grey" spellings are left out beside their "gray" twins.
const std::vector<TNamedColor>& X11Colors()
{
    // A function-local static is initialised on the first call only, and C++ runs that
    // initialisation once even if the first calls come at the same time. The vector lives until
    // the program exits, so the returned reference never dangles. Names keep the mixed case shown,
    // such as "snow" beside "GhostWhite". Some names share a value: "navy" and "NavyBlue" both
    // hold 0x800000, so a value alone cannot say which name it came from, and anything that scans
    // in order meets "navy" first.
    static const std::vector<TNamedColor> colors = {
        {"snow", 0xFAFAFF}, {"GhostWhite", 0xFFF8F8}, {"WhiteSmoke", 0xF5F5F5}, {"gainsboro", 0xDCDCDC},
        {"FloralWhite", 0xF0FAFF}, {"OldLace", 0xE6F5FD}, {"linen", 0xE6F0FA}, {"AntiqueWhite", 0xD7EBFA},
        {"PapayaWhip", 0xD5EFFF}, {"BlanchedAlmond", 0xCDEBFF}, {"bisque", 0xC4E4FF}, {"PeachPuff", 0xB9DAFF},
        {"NavajoWhite", 0xADDEFF}, {"moccasin", 0xB5E4FF}, {"cornsilk", 0xDCF8FF}, {"ivory", 0xF0FFFF},
        {"LemonChiffon", 0xCDFAFF}, {"seashell", 0xEEF5FF}, {"honeydew", 0xF0FFF0}, {"MintCream", 0xFAFFF5},
        {"azure", 0xFFFFF0}, {"AliceBlue", 0xFFF8F0}, {"lavender", 0xFAE6E6}, {"LavenderBlush", 0xF5F0FF},
        {"MistyRose", 0xE1E4FF}, {"white", 0xFFFFFF}, {"black", 0x000000}, {"DarkSlateGray", 0x4F4F2F},
        {"DimGray", 0x696969}, {"SlateGray", 0x908070}, {"LightSlateGray", 0x998877}, {"gray", 0xBEBEBE},
        {"LightGray", 0xD3D3D3}, {"MidnightBlue", 0x701919}, {"navy", 0x800000}, {"NavyBlue", 0x800000},
        {"CornflowerBlue", 0xED9564}, {"DarkSlateBlue", 0x8B3D48}, {"SlateBlue", 0xCD5A6A},
        {"MediumSlateBlue", 0xEE687B}, {"LightSlateBlue", 0xFF7084}, {"MediumBlue", 0xCD0000},
        {"RoyalBlue", 0xE16941}, {"blue", 0xFF0000}, {"DodgerBlue", 0xFF901E}, {"DeepSkyBlue", 0xFFBF00},
        {"SkyBlue", 0xEBCE87}, {"LightSkyBlue", 0xFACE87}, {"SteelBlue", 0xB48246},
        {"LightSteelBlue", 0xDEC4B0}, {"LightBlue", 0xE6D8AD}, {"PowderBlue", 0xE6E0B0},
        {"PaleTurquoise", 0xEEEEAF}, {"DarkTurquoise", 0xD1CE00}, {"MediumTurquoise", 0xCCD148},
        {"turquoise", 0xD0E040}, {"cyan", 0xFFFF00}, {"LightCyan", 0xFFFFE0}, {"CadetBlue", 0xA09E5F},
        {"MediumAquamarine", 0xAACD66}, {"aquamarine", 0xD4FF7F}, {"DarkGreen", 0x006400},
        {"DarkOliveGreen", 0x2F6B55}, {"DarkSeaGreen", 0x8FBC8F}, {"SeaGreen", 0x578B2E},
        {"MediumSeaGreen", 0x71B33C}, {"LightSeaGreen", 0xAAB220}, {"PaleGreen", 0x98FB98},
        {"SpringGreen", 0x7FFF00}, {"LawnGreen", 0x00FC7C}, {"green", 0x00FF00}, {"chartreuse", 0x00FF7F},
        {"MediumSpringGreen", 0x9AFA00}, {"GreenYellow", 0x2FFFAD}, {"LimeGreen", 0x32CD32},
        {"YellowGreen", 0x32CD9A}, {"ForestGreen", 0x228B22}, {"OliveDrab", 0x238E6B},
        {"DarkKhaki", 0x6BB7BD}, {"khaki", 0x8CE6F0}, {"PaleGoldenrod", 0xAAE8EE},
        {"LightGoldenrodYellow", 0xD2FAFA}, {"LightYellow", 0xE0FFFF}, {"yellow", 0x00FFFF},
        {"gold", 0x00D7FF}, {"LightGoldenrod", 0x82DDEE}, {"goldenrod", 0x20A5DA},
        {"DarkGoldenrod", 0x0B86B8}, {"RosyBrown", 0x8F8FBC}, {"IndianRed", 0x5C5CCD},
        {"SaddleBrown", 0x13458B}, {"sienna", 0x2D52A0}, {"peru", 0x3F85CD}, {"burlywood", 0x87B8DE},
        {"beige", 0xDCF5F5}, {"wheat", 0xB3DEF5}, {"SandyBrown", 0x60A4F4}, {"tan", 0x8CB4D2},
        {"chocolate", 0x1E69D2}, {"firebrick", 0x2222B2}, {"brown", 0x2A2AA5}, {"DarkSalmon", 0x7A96E9},
        {"salmon", 0x7280FA}, {"LightSalmon", 0x7AA0FF}, {"orange", 0x00A5FF}, {"DarkOrange", 0x008CFF},
        {"coral", 0x507FFF}, {"LightCoral", 0x8080F0}, {"tomato", 0x4763FF}, {"OrangeRed", 0x0045FF},
        {"red", 0x0000FF}, {"HotPink", 0xB469FF}, {"DeepPink", 0x9314FF}, {"pink", 0xCBC0FF},
        {"LightPink", 0xC1B6FF}, {"PaleVioletRed", 0x9370DB}, {"maroon", 0x6030B0},
        {"MediumVioletRed", 0x8515C7}, {"VioletRed", 0x9020D0}, {"magenta", 0xFF00FF}, {"violet", 0xEE82EE},
        {"plum", 0xDDA0DD}, {"orchid", 0xD670DA}, {"MediumOrchid", 0xD355BA}, {"DarkOrchid", 0xCC3299},
        {"DarkViolet", 0xD30094}, {"BlueViolet", 0xE22B8A}, {"purple", 0xF020A0}, {"MediumPurple", 0xDB7093},
        {"thistle", 0xD8BFD8}, {"DarkGray", 0xA9A9A9}, {"DarkBlue", 0x8B0000}, {"DarkCyan", 0x8B8B00},
        {"DarkMagenta", 0x8B008B}, {"DarkRed", 0x00008B}, {"LightGreen", 0x90EE90},
    };
    // The reference is const, so callers cannot add, remove or reorder entries, and all of them
    // see the same table.
    return colors;
}
} // namespace qv
