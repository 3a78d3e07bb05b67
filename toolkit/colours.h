// The 16 text-mode colours by their DOS names, and the blink bit of a text colour.
#pragma once

namespace kvl::Colour {

inline constexpr int Black = 0, Blue = 1, Green = 2, Cyan = 3, Red = 4, Magenta = 5, Brown = 6,
                     LightGray = 7, DarkGray = 8, LightBlue = 9, LightGreen = 10, LightCyan = 11,
                     LightRed = 12, LightMagenta = 13, Yellow = 14, White = 15;
// Added to a text colour: the cell blinks. Backgrounds are the first eight only.
inline constexpr int Blink = 16;
// The text colours 8-15 are the first eight with this bit set.
inline constexpr int Bright = 8;

// The reader's one-row notes (what a command did, why it could not): a pair
// no other screen uses.
inline constexpr int NoteText = Black, NoteBackground = LightGray;

}  // namespace kvl::Colour
