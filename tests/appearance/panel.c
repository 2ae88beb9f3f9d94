// SPDX-License-Identifier: GPL-3.0-or-later
// A desktop panel, as a task bar or dock of the desktop is one: a dock
// window along one edge of a monitor that reserves its strip of the screen
// with _NET_WM_STRUT_PARTIAL (and _NET_WM_STRUT), set before it is mapped.
//
//   appearance_panel SIDE THICKNESS WxH+X+Y [strut-only]
//
// SIDE is left, right, top or bottom; WxH+X+Y is the monitor the panel
// stands on, in the desktop's pixels. With "strut-only" the panel sets only
// the older _NET_WM_STRUT, which reserves the whole edge of the screen.
// Prints "ready" once the window manager lists the panel among its clients
// (or, without a list, once it is mapped) and stays until it is ended.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <xcb/xcb.h>

static xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, (uint16_t)strlen(name), name), NULL);
    xcb_atom_t a = reply ? reply->atom : XCB_ATOM_NONE;
    free(reply);
    return a;
}

static int listed(xcb_connection_t* c, xcb_window_t root, xcb_atom_t list, xcb_window_t window, int* has_list) {
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, list, XCB_ATOM_WINDOW, 0, 65536), NULL);
    int found = 0;
    *has_list = reply && reply->format == 32;
    if (*has_list) {
        const xcb_window_t* ids = xcb_get_property_value(reply);
        const int n = xcb_get_property_value_length(reply) / 4;
        for (int i = 0; i < n; ++i) found |= ids[i] == window;
    }
    free(reply);
    return found;
}

int main(int argc, char** argv) {
    int w, h, x, y;
    long thickness = argc >= 4 ? strtol(argv[2], NULL, 10) : 0;
    if ((argc != 4 && argc != 5) || sscanf(argv[3], "%dx%d+%d+%d", &w, &h, &x, &y) != 4 || thickness <= 0 ||
        (argc == 5 && strcmp(argv[4], "strut-only") != 0)) {
        fputs("usage: appearance_panel left|right|top|bottom THICKNESS WxH+X+Y [strut-only]\n", stderr);
        return 2;
    }
    const char* side = argv[1];
    const int t = (int)thickness;
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fputs("appearance_panel: cannot open the display\n", stderr);
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const int root_w = screen->width_in_pixels, root_h = screen->height_in_pixels;

    // The panel's rectangle, and the strip it reserves counted from the
    // screen's edge: left, right, top, bottom, then the start and end of
    // each along its edge.
    int px = x, py = y, pw = w, ph = h;
    uint32_t strut[12] = {0};
    if (strcmp(side, "left") == 0) {
        pw = t;
        strut[0] = (uint32_t)(x + t), strut[4] = (uint32_t)y, strut[5] = (uint32_t)(y + h - 1);
    } else if (strcmp(side, "right") == 0) {
        px = x + w - t, pw = t;
        strut[1] = (uint32_t)(root_w - (x + w) + t), strut[6] = (uint32_t)y, strut[7] = (uint32_t)(y + h - 1);
    } else if (strcmp(side, "top") == 0) {
        ph = t;
        strut[2] = (uint32_t)(y + t), strut[8] = (uint32_t)x, strut[9] = (uint32_t)(x + w - 1);
    } else if (strcmp(side, "bottom") == 0) {
        py = y + h - t, ph = t;
        strut[3] = (uint32_t)(root_h - (y + h) + t), strut[10] = (uint32_t)x, strut[11] = (uint32_t)(x + w - 1);
    } else {
        fprintf(stderr, "appearance_panel: unknown side %s\n", side);
        return 2;
    }

    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t values[] = {0x404040u, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, (int16_t)px, (int16_t)py, (uint16_t)pw,
                      (uint16_t)ph, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    // Placed where it asks (USPosition, USSize, in WM_NORMAL_HINTS).
    uint32_t hints[18] = {0};
    hints[0] = 1u | 2u;
    hints[1] = (uint32_t)px, hints[2] = (uint32_t)py, hints[3] = (uint32_t)pw, hints[4] = (uint32_t)ph;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                        hints);
    const xcb_atom_t dock = atom(c, "_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &dock);
    static const char kName[] = "Panel";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof kName - 1,
                        kName);
    // The older property reserves the whole edge; a window manager reads
    // it where the partial one is missing.
    if (argc == 5) {
        memset(strut + 4, 0, sizeof strut - 4 * sizeof strut[0]);
    } else {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, "_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32,
                            12, strut);
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, "_NET_WM_STRUT"), XCB_ATOM_CARDINAL, 32, 4, strut);
    xcb_map_window(c, window);
    xcb_flush(c);

    const xcb_atom_t list = atom(c, "_NET_CLIENT_LIST");
    int mapped = 0;
    for (int i = 0; i < 500; ++i) {  // five seconds at most
        xcb_generic_event_t* event;
        while ((event = xcb_poll_for_event(c))) {
            mapped |= (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
            free(event);
        }
        int has_list = 0;
        if (listed(c, screen->root, list, window, &has_list) || (!has_list && mapped)) break;
        usleep(10000);
    }
    printf("ready\n");
    fflush(stdout);
    // Stays up, answering nothing, until it is ended or the display goes.
    xcb_generic_event_t* event;
    while ((event = xcb_wait_for_event(c))) free(event);
    xcb_disconnect(c);
    return 0;
}
