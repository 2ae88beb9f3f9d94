// SPDX-License-Identifier: GPL-3.0-or-later
// The screen object: the primary display's size and logical pixels per
// inch, as they were when the application started.
#pragma once

#include <QRect>

namespace gestavo {

class TScreen {
public:
    TScreen();
    int Width() const { return width_; }
    int Height() const { return height_; }
    int PixelsPerInch() const { return pixels_per_inch_; }

private:
    int width_ = 0;
    int height_ = 0;
    int pixels_per_inch_ = 96;
};

// Made by the application when it starts; nullptr before and after.
extern TScreen* Screen;

// The part of the primary monitor that windows may cover (less panels and
// docks), in the desktop's coordinates, as it is now: on a desk of several
// monitors it need not start at the desktop's origin. Empty without a
// screen.
QRect primary_work_area();

// The display's logical pixels per inch, as the screen object read it
// (96 until one exists).
int display_pixels_per_inch();

}  // namespace gestavo
