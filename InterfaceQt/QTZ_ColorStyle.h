#pragma once

#include <cstdint>

#include <QImage>
#include <QPalette>
#include <QString>

#include "core/String.h"

class QMainWindow;

// A colour of the interface in bytes.
struct ByteColour {
    uint8_t r = 255;
    uint8_t g = 255;
    uint8_t b = 255;
};

inline bool operator==(const ByteColour& a, const ByteColour& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// The interface colours that self-drawn parts read each time they draw:
// the viewport frames (window), the help links and falloff curves (text),
// the menu background (light), the falloff image background (buttonFill)
// and the active viewport's border (selectedViewport). White until the
// colour settings are first applied; selectedViewport starts orange.
struct InterfaceColours {
    ByteColour window;
    ByteColour text;
    ByteColour light;
    ByteColour buttonFill;
    ByteColour selectedViewport{250, 128, 27};
};
extern InterfaceColours interfaceColours;

// The eight colour settings in bytes and what is mixed from them.
struct ColourStyle {
    ByteColour window, light, dark, text, highlight, titleBar, titleText, viewportSelected;
    ByteColour base;      // half light, half window
    ByteColour alternate; // 0.2 dark, 0.8 base
    ByteColour midlight;  // 0.65 light, 0.35 window
    ByteColour darkMix;   // 0.65 dark, 0.35 window
};

// Each channel: the low eight bits of channel x 255 truncated toward zero.
ByteColour byteColour(const float rgb[3]);
// trunc(a x p + b x q) channel by channel, in double precision.
ByteColour mixColours(double a, const ByteColour& p, double b, const ByteColour& q);
// The bytes and mixes of window, window light, window dark, window text,
// window highlight, window title bar, window title text, viewport selected.
ColourStyle colourStyle(const float colours[8][3]);
// "#rrggbb" in lower case.
QString colourName(const ByteColour& colour);

// The palette from start with the style's colours in every colour group.
QPalette stylePalette(const QPalette& start, const ColourStyle& style);
// The style sheet of the main window, with the paths of the recoloured
// drop-down arrow, dock close and float buttons and scroll handle, and of
// the tick of checked boxes (none: a checked box is filled in the text
// colour).
QString styleSheetText(const ColourStyle& style, const QString& dropdownArrow, const QString& closeButton,
                       const QString& floatButton, const QString& scrollHandle, const QString& checkTick);
// The image with every pixel's colour replaced, its alpha kept.
QImage tintImage(const QImage& image, const ByteColour& colour);
// Recolours the resource image and saves it as a new PNG in folder; the
// path, which names no file when loading or saving failed.
QString saveTintedImage(const QString& resource, const ByteColour& colour, const String& folder);

// Sets the shared colours, the palette of the main window, its status bar
// and the application, and the style sheet on the main window, whose five
// images are written into userDataFolder + "Temp/" (not at all when the
// folder text is empty).
void applyColourStyle(QMainWindow* mainWindow, const String& userDataFolder, const float colours[8][3]);
