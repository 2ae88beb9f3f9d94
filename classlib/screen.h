// SPDX-License-Identifier: GPL-3.0-or-later
// The screen object: the primary display's size and logical pixels per
// inch, as they were when the application started; and the part of the
// primary monitor that the desktop leaves to windows.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QPoint>
#include <QRect>
#include <QSize>

#if GESTAVO_HAVE_XCB
#include <xcb/xproto.h>
#endif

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
// monitors it need not start at the desktop's origin. On X11 it is the
// monitor less the strips that the desktop's panels reserve, whatever Qt
// reports: Qt knows a panel on one monitor of several only under desktops
// that publish a free area per monitor. Empty without a screen.
QRect primary_work_area();

#if GESTAVO_HAVE_XCB
// The atoms of `count` names, asked all at once so that their answers come
// back in one round trip to the display; XCB_ATOM_NONE for a name that
// gets no answer.
void intern_atoms(xcb_connection_t* connection, const char* const* names, std::size_t count, xcb_atom_t* atoms);
#endif

// The display's logical pixels per inch, as the screen object read it
// (96 until one exists).
int display_pixels_per_inch();

// What a panel reserves along the screen's edges, in device pixels: each
// side's depth counted from that edge of the whole screen (not of a
// monitor), and the stretch of the edge it spans, first and last pixel.
struct Strut {
    int left = 0, right = 0, top = 0, bottom = 0;
    int left_start_y = 0, left_end_y = 0, right_start_y = 0, right_end_y = 0;
    int top_start_x = 0, top_end_x = 0, bottom_start_x = 0, bottom_end_x = 0;
};

// A strut from a window's property values: the twelve of
// _NET_WM_STRUT_PARTIAL, or the four of the older _NET_WM_STRUT, which
// spans each edge whole. Nothing for another count, or for a depth or
// stretch beyond the screen of size `screen`.
std::optional<Strut> strut_from_values(const std::vector<std::uint32_t>& values, const QSize& screen);

// What the desktop reserves, as the window manager publishes it.
struct DeskReservations {
    QSize screen;                    // the whole screen, in device pixels
    bool clients_listed = false;     // the window manager lists its clients
    std::vector<Strut> struts;       // the reservations of those clients
    std::optional<QRect> work_area;  // the current desktop's work area
};

// The free part of `monitor` (device pixels, the desktop's coordinates):
// the monitor less each strut that stands on it, that is, whose inner edge
// lies on the monitor where its stretch meets it (so a panel on another
// monitor, whose strip is counted across this one from the screen's edge,
// takes nothing); where the window manager lists no clients, the monitor
// met with the work area. Never empty for a monitor that is not.
QRect free_area(const QRect& monitor, const DeskReservations& desk);

// A monitor's rectangle in device pixels from Qt's, at its ratio: Qt keeps
// a screen's top left corner where it is and divides only its size.
QRect device_rect(const QRect& logical, qreal ratio);

// The logical pixels that lie wholly inside `device`, on the screen whose
// corner is `origin` at `ratio`.
QRect logical_rect_within(const QRect& device, const QPoint& origin, qreal ratio);

}  // namespace gestavo
