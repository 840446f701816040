#pragma once

// Fonts of the LCD panel: the seven-segment digits and the plain texts.

#include <QFont>
#include <QString>

namespace lcd {

// Family of the embedded seven-segment font, registered with the application's
// font database on first use; empty when the program was built without it.
QString SevenSegmentFamily();

// True when SevenSegmentFamily() is available.
bool HasSevenSegmentFont();

// The digits' font at the given pixel size: the seven-segment font, or a bold
// monospace font when it is missing.
QFont DigitFont(int pixelSize);

// The panel's text font (Arial, or what the system substitutes for it).
QFont TextFont(int pixelSize, bool bold = false);

} // namespace lcd
