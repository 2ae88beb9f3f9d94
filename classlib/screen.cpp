// SPDX-License-Identifier: GPL-3.0-or-later
#include "classlib/screen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include <QGuiApplication>
#include <QScreen>

#if GESTAVO_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace gestavo {

#if GESTAVO_HAVE_XCB
void intern_atoms(xcb_connection_t* connection, const char* const* names, std::size_t count, xcb_atom_t* atoms) {
    std::vector<xcb_intern_atom_cookie_t> cookies(count);
    for (std::size_t i = 0; i < count; ++i)
        cookies[i] = xcb_intern_atom(connection, 0, std::strlen(names[i]), names[i]);
    for (std::size_t i = 0; i < count; ++i) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookies[i], nullptr);
        atoms[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
    }
}
#endif

// Copies the primary display's size and density once, at construction, but asks Qt for the work
// area on every call.
TScreen* Screen = nullptr;

namespace {

// Whether the stretches [a0, a1] and [b0, b1] share a pixel.
bool overlap(int a0, int a1, int b0, int b1) { return a0 <= b1 && b0 <= a1; }

QRect less_strut(QRect free, const QRect& monitor, const Strut& s, const QSize& screen) {
    // A side's first reserved pixel counted from the screen's edge, its
    // inner edge, must lie on the monitor for the strut to stand on it.
    const auto on_x = [&](int x) { return monitor.left() <= x && x <= monitor.right(); };
    const auto on_y = [&](int y) { return monitor.top() <= y && y <= monitor.bottom(); };
    if (s.left > 0 && on_x(s.left - 1) && overlap(s.left_start_y, s.left_end_y, monitor.top(), monitor.bottom()))
        free.setLeft(std::max(free.left(), s.left));
    if (s.right > 0 && on_x(screen.width() - s.right) &&
        overlap(s.right_start_y, s.right_end_y, monitor.top(), monitor.bottom()))
        free.setRight(std::min(free.right(), screen.width() - s.right - 1));
    if (s.top > 0 && on_y(s.top - 1) && overlap(s.top_start_x, s.top_end_x, monitor.left(), monitor.right()))
        free.setTop(std::max(free.top(), s.top));
    if (s.bottom > 0 && on_y(screen.height() - s.bottom) &&
        overlap(s.bottom_start_x, s.bottom_end_x, monitor.left(), monitor.right()))
        free.setBottom(std::min(free.bottom(), screen.height() - s.bottom - 1));
    return free;
}

#if GESTAVO_HAVE_XCB
// One property of a window as 32-bit values; empty where the window or
// the property is missing. An error (a window that has just gone) comes
// back here rather than to Qt's event queue.
std::vector<std::uint32_t> take_values(xcb_connection_t* connection, xcb_get_property_cookie_t cookie) {
    std::vector<std::uint32_t> values;
    xcb_generic_error_t* error = nullptr;
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, &error)) {
        if (reply->format == 32) {
            const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
            values.assign(v, v + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
    }
    std::free(error);
    return values;
}

// What the window manager publishes on the root window of the X11 display
// Qt uses; nothing on another window system.
std::optional<DeskReservations> read_reservations() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return std::nullopt;
    xcb_connection_t* connection = x11->connection();
    static constexpr const char* kNames[] = {"_NET_CLIENT_LIST", "_NET_WM_STRUT_PARTIAL", "_NET_WM_STRUT",
                                             "_NET_WORKAREA", "_NET_CURRENT_DESKTOP"};
    xcb_atom_t atoms[std::size(kNames)];
    intern_atoms(connection, kNames, std::size(kNames), atoms);
    const auto [client_list, strut_partial, strut, work_area, current_desktop] = atoms;
    const xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    DeskReservations desk;
    desk.screen = QSize(root->width_in_pixels, root->height_in_pixels);
    const auto root_property = [&](xcb_atom_t name, xcb_atom_t type) {
        return take_values(connection, xcb_get_property(connection, 0, root->root, name, type, 0, 65536));
    };
    const std::vector<std::uint32_t> clients = root_property(client_list, XCB_ATOM_WINDOW);
    const std::vector<std::uint32_t> areas = root_property(work_area, XCB_ATOM_CARDINAL);
    const std::vector<std::uint32_t> desktop = root_property(current_desktop, XCB_ATOM_CARDINAL);
    desk.clients_listed = !clients.empty();
    // Every client's two properties asked at once, so that the answers come
    // back in one round trip.
    std::vector<std::pair<xcb_get_property_cookie_t, xcb_get_property_cookie_t>> asked;
    for (std::uint32_t client : clients)
        asked.emplace_back(xcb_get_property(connection, 0, client, strut_partial, XCB_ATOM_CARDINAL, 0, 12),
                           xcb_get_property(connection, 0, client, strut, XCB_ATOM_CARDINAL, 0, 4));
    for (const auto& [partial, whole] : asked) {
        std::vector<std::uint32_t> values = take_values(connection, partial);
        const std::vector<std::uint32_t> older = take_values(connection, whole);
        if (values.empty()) values = older;
        if (std::optional<Strut> s = strut_from_values(values, desk.screen)) desk.struts.push_back(*s);
    }
    const std::size_t index = 4 * (desktop.empty() ? 0 : desktop[0]);
    if (index + 4 <= areas.size() &&
        std::all_of(areas.begin() + index, areas.begin() + index + 4, [](std::uint32_t v) { return v <= 65535; }))
        desk.work_area = QRect(int(areas[index]), int(areas[index + 1]), int(areas[index + 2]), int(areas[index + 3]));
    return desk;
}
#else
std::optional<DeskReservations> read_reservations() { return std::nullopt; }
#endif

}  // namespace

std::optional<Strut> strut_from_values(const std::vector<std::uint32_t>& values, const QSize& screen) {
    if (values.size() != 12 && values.size() != 4) return std::nullopt;
    const std::uint32_t w = std::uint32_t(std::max(0, screen.width())), h = std::uint32_t(std::max(0, screen.height()));
    // Depths across the screen and stretches along its edges.
    const std::uint32_t limits[12] = {w, w, h, h, h, h, h, h, w, w, w, w};
    for (std::size_t i = 0; i < values.size(); ++i)
        if (values[i] > limits[i]) return std::nullopt;
    const auto at = [&](std::size_t i) { return int(values[i]); };
    Strut s{at(0), at(1), at(2), at(3)};
    if (values.size() == 12) {
        s.left_start_y = at(4), s.left_end_y = at(5), s.right_start_y = at(6), s.right_end_y = at(7);
        s.top_start_x = at(8), s.top_end_x = at(9), s.bottom_start_x = at(10), s.bottom_end_x = at(11);
    } else {
        s.left_end_y = s.right_end_y = screen.height() - 1;
        s.top_end_x = s.bottom_end_x = screen.width() - 1;
    }
    return s;
}

QRect free_area(const QRect& monitor, const DeskReservations& desk) {
    QRect free = monitor;
    if (desk.clients_listed) {
        for (const Strut& s : desk.struts) free = less_strut(free, monitor, s, desk.screen);
    } else if (desk.work_area) {
        free &= *desk.work_area;
    }
    return free.isEmpty() ? monitor : free;
}

QRect device_rect(const QRect& logical, qreal ratio) {
    return QRect(logical.topLeft(), QSize(qRound(logical.width() * ratio), qRound(logical.height() * ratio)));
}

QRect logical_rect_within(const QRect& device, const QPoint& origin, qreal ratio) {
    // A hair of slack, so that an edge that falls on a pixel stays on it.
    constexpr qreal kSlack = 1e-6;
    const auto first = [&](int at, int from) { return from + int(std::ceil((at - from) / ratio - kSlack)); };
    const auto end = [&](int at, int from) { return from + int(std::floor((at - from) / ratio + kSlack)); };
    const int left = first(device.left(), origin.x()), top = first(device.top(), origin.y());
    const int right = end(device.left() + device.width(), origin.x());
    const int bottom = end(device.top() + device.height(), origin.y());
    return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

QRect primary_work_area() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return QRect();
    const QRect available = screen->availableGeometry();
    const std::optional<DeskReservations> desk = read_reservations();
    if (!desk) return available;
    // Worked out in the display's pixels, in which the desktop gives its
    // reservations, and brought back to Qt's on the primary's scale. Qt's
    // own free area is kept to as well: it knows the panels of desktops
    // that draw them themselves, not as windows of their own.
    const qreal ratio = screen->devicePixelRatio();
    const QRect monitor = device_rect(screen->geometry(), ratio);
    const QRect area = logical_rect_within(free_area(monitor, *desk), monitor.topLeft(), ratio) & available;
    return area.isEmpty() ? available : area;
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
