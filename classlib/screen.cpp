// SPDX-License-Identifier: GPL-3.0-or-later
#include "classlib/screen.h"

#include <QGuiApplication>
#include <QScreen>

namespace gestavo {

// Copies the primary display's size and density once, at construction, but asks Qt for the work
// area on every call.
TScreen* Screen = nullptr;

QRect primary_work_area() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

int display_pixels_per_inch() { return Screen ? Screen->PixelsPerInch() : 96; }

TScreen::TScreen() {
    // With no primary screen the defaults stay: 0 by 0 at 96 per inch.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        width_ = screen->geometry().width();
        height_ = screen->geometry().height();
        pixels_per_inch_ = qRound(screen->logicalDotsPerInchY());
    }
}

}  // namespace gestavo
