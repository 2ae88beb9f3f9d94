// SPDX-License-Identifier: GPL-3.0-or-later
/* Counts the frames an X11 window is painted with, so that a key benchmark
 * can tell whether every key had a repaint of its own.
 *
 *   repaint_count WINDOW [GAP_MS]
 *
 * Watches WINDOW (its id, decimal or 0x hexadecimal) with the X DAMAGE
 * extension, prints "ready" once it does, and counts until it receives
 * SIGUSR1, SIGINT or SIGTERM. Then it prints one line:
 *
 *   <frames> <damage events>
 *
 * A frame is a run of drawing into the window with no pause of GAP_MS
 * (default 8) or more in it: a toolkit puts one repaint to the server as
 * several requests sent at once, so they make one frame, while keys typed
 * tens of milliseconds apart that are each repainted make one frame each.
 * Each damage report is acknowledged (DamageSubtract) so that the next
 * drawing reports again.
 */
#define _GNU_SOURCE
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

static volatile sig_atomic_t g_stop = 0;

static void on_signal(int signal_number) {
    (void)signal_number;
    g_stop = 1;
}

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: repaint_count WINDOW [GAP_MS]\n");
        return 2;
    }
    char* end = NULL;
    const unsigned long window = strtoul(argv[1], &end, 0);
    if (!end || *end || window == 0) {
        fprintf(stderr, "repaint_count: not a window id: %s\n", argv[1]);
        return 2;
    }
    const double gap = argc == 3 ? strtod(argv[2], NULL) : 8.0;

    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, NULL);
    sigaction(SIGINT, &action, NULL);
    sigaction(SIGTERM, &action, NULL);

    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "repaint_count: cannot open the display\n");
        return 2;
    }
    const xcb_query_extension_reply_t* damage_ext = xcb_get_extension_data(c, &xcb_damage_id);
    if (!damage_ext || !damage_ext->present) {
        fprintf(stderr, "repaint_count: the X server has no DAMAGE extension\n");
        return 2;
    }
    free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), NULL));
    const uint8_t damage_notify = damage_ext->first_event + XCB_DAMAGE_NOTIFY;

    const xcb_damage_damage_t damage = xcb_generate_id(c);
    xcb_generic_error_t* error =
        xcb_request_check(c, xcb_damage_create_checked(c, damage, (xcb_window_t)window,
                                                       XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY));
    if (error) {
        fprintf(stderr, "repaint_count: cannot watch window 0x%lx\n", window);
        free(error);
        return 2;
    }
    /* Whatever was drawn before counts as seen: only what comes is counted. */
    xcb_damage_subtract(c, damage, XCB_NONE, XCB_NONE);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), NULL));
    for (xcb_generic_event_t* old; (old = xcb_poll_for_event(c));) free(old);
    printf("ready\n");
    fflush(stdout);

    long frames = 0, events = 0;
    double last = -1e9;
    struct pollfd watch = {.fd = xcb_get_file_descriptor(c), .events = POLLIN};
    while (!g_stop) {
        xcb_generic_event_t* event;
        while ((event = xcb_poll_for_event(c))) {
            if ((event->response_type & 0x7f) == damage_notify) {
                const double at = now_ms();
                if (at - last >= gap) ++frames;
                last = at;
                ++events;
                xcb_damage_subtract(c, damage, XCB_NONE, XCB_NONE);
                xcb_flush(c);
            }
            free(event);
        }
        if (xcb_connection_has_error(c)) {
            fprintf(stderr, "repaint_count: lost the display\n");
            return 1;
        }
        if (poll(&watch, 1, 100) < 0 && errno != EINTR) {
            perror("repaint_count: poll");
            return 1;
        }
    }
    printf("%ld %ld\n", frames, events);
    xcb_disconnect(c);
    return 0;
}
