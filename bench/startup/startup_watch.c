// SPDX-License-Identifier: GPL-3.0-or-later
/* Start-up time of an X11 program: from spawn to its window being mapped,
 * and to the first frame painted into it.
 *
 *   startup_watch NAME PROGRAM [ARG...]
 *
 * Watches the root window of $DISPLAY for new top-level windows
 * (SubstructureNotify), and watches each one for drawing with the X DAMAGE
 * extension from the moment it is created, before it can be mapped. Then
 * spawns PROGRAM, waits until a window whose WM_NAME is NAME is mapped and
 * something is drawn into it, and prints one line:
 *
 *   <map ms> <first frame ms> <VmRSS kB at map> <VmRSS kB at first frame>
 *
 * the times from just before the spawn. Then it kills the program. Exits 1
 * if that does not happen within 30 seconds or the program ends first.
 * With STARTUP_WATCH_SETTLE_MS set to a number of milliseconds, it waits
 * until that long after the map before it kills the program and adds a
 * fifth figure, the VmRSS in kB then: the memory of the window once its
 * start-up has settled.
 *
 * The first frame is the first drawing into the window after its map: Qt
 * creates its windows with no background, so the server paints nothing of
 * its own into them and that drawing is the program's first complete
 * picture, put from its backing store at once.
 */
#define _GNU_SOURCE
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static long resident_kb(pid_t pid) {
    char path[64], line[256];
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE* f = fopen(path, "r");
    if (!f) return -1;
    long kb = -1;
    while (fgets(line, sizeof line, f))
        if (strncmp(line, "VmRSS:", 6) == 0) {
            kb = strtol(line + 6, NULL, 10);
            break;
        }
    fclose(f);
    return kb;
}

/* Whether the window's WM_NAME (of any text type) is exactly name. */
static int has_name(xcb_connection_t* c, xcb_window_t window, const char* name) {
    xcb_get_property_cookie_t cookie =
        xcb_get_property(c, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, NULL);
    if (!reply) return 0;
    const int length = xcb_get_property_value_length(reply);
    const int match = length == (int)strlen(name) && memcmp(xcb_get_property_value(reply), name, (size_t)length) == 0;
    free(reply);
    return match;
}

static void stop(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, NULL, 0);
}

/* The top-level windows seen so far. */
enum { kMaxWindows = 64 };
struct watched {
    xcb_window_t window;
    double mapped_ms;  /* 0 until mapped under the name looked for */
    long mapped_kb;
};
static struct watched g_windows[kMaxWindows];
static int g_count = 0;

static struct watched* find(xcb_window_t window) {
    for (int i = 0; i < g_count; ++i)
        if (g_windows[i].window == window) return &g_windows[i];
    return NULL;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: startup_watch NAME PROGRAM [ARG...]\n");
        return 2;
    }
    const char* name = argv[1];
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "startup_watch: cannot open the display\n");
        return 2;
    }
    const xcb_query_extension_reply_t* damage_ext = xcb_get_extension_data(c, &xcb_damage_id);
    if (!damage_ext || !damage_ext->present) {
        fprintf(stderr, "startup_watch: the X server has no DAMAGE extension\n");
        return 2;
    }
    xcb_damage_query_version_reply_t* version =
        xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), NULL);
    free(version);
    const uint8_t damage_notify = damage_ext->first_event + XCB_DAMAGE_NOTIFY;

    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_void_cookie_t selected = xcb_change_window_attributes_checked(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_generic_error_t* error = xcb_request_check(c, selected);
    if (error) {
        fprintf(stderr, "startup_watch: cannot watch the root window\n");
        return 2;
    }

    const double start = now_ms();
    const pid_t pid = fork();
    if (pid < 0) {
        perror("startup_watch: fork");
        return 2;
    }
    if (pid == 0) {
        close(xcb_get_file_descriptor(c));
        execvp(argv[2], argv + 2);
        perror("startup_watch: exec");
        _exit(127);
    }

    struct pollfd watch = {.fd = xcb_get_file_descriptor(c), .events = POLLIN};
    for (;;) {
        xcb_generic_event_t* event;
        while ((event = xcb_poll_for_event(c))) {
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_CREATE_NOTIFY) {
                const xcb_create_notify_event_t* create = (const xcb_create_notify_event_t*)event;
                if (g_count < kMaxWindows) {
                    /* Created unmapped, so nothing can have been drawn yet. */
                    xcb_damage_create(c, xcb_generate_id(c), create->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                    xcb_flush(c);
                    g_windows[g_count++] = (struct watched){.window = create->window};
                }
            } else if (type == XCB_MAP_NOTIFY) {
                const xcb_map_notify_event_t* map = (const xcb_map_notify_event_t*)event;
                const double mapped = now_ms();
                const long rss = resident_kb(pid);
                struct watched* w = find(map->window);
                if (w && has_name(c, map->window, name)) {
                    w->mapped_ms = mapped - start;
                    w->mapped_kb = rss;
                }
            } else if (type == damage_notify) {
                const xcb_damage_notify_event_t* damage = (const xcb_damage_notify_event_t*)event;
                const double drawn = now_ms();
                struct watched* w = find(damage->drawable);
                if (w && w->mapped_ms > 0) {
                    const long rss = resident_kb(pid);
                    if (getenv("STARTUP_WATCH_AREA"))
                        fprintf(stderr, "startup_watch: first drawing %ux%u at %d,%d\n", damage->area.width,
                                damage->area.height, damage->area.x, damage->area.y);
                    const char* settle = getenv("STARTUP_WATCH_SETTLE_MS");
                    if (settle && *settle) {
                        const double until = start + w->mapped_ms + strtod(settle, NULL);
                        while (now_ms() < until) {
                            if (waitpid(pid, NULL, WNOHANG) == pid) {
                                fprintf(stderr, "startup_watch: %s ended before it settled\n", argv[2]);
                                return 1;
                            }
                            poll(NULL, 0, 10);
                        }
                        printf("%.2f %.2f %ld %ld %ld\n", w->mapped_ms, drawn - start, w->mapped_kb, rss,
                               resident_kb(pid));
                    } else {
                        printf("%.2f %.2f %ld %ld\n", w->mapped_ms, drawn - start, w->mapped_kb, rss);
                    }
                    fflush(stdout);
                    free(event);
                    stop(pid);
                    xcb_disconnect(c);
                    return 0;
                }
            }
            free(event);
        }
        if (xcb_connection_has_error(c)) {
            fprintf(stderr, "startup_watch: lost the display\n");
            stop(pid);
            return 1;
        }
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            fprintf(stderr, "startup_watch: %s ended before its window \"%s\" was mapped and drawn\n", argv[2], name);
            return 1;
        }
        if (now_ms() - start > 30000) {
            fprintf(stderr, "startup_watch: no window \"%s\" mapped and drawn within 30 s\n", name);
            stop(pid);
            return 1;
        }
        if (poll(&watch, 1, 50) < 0 && errno != EINTR) {
            perror("startup_watch: poll");
            stop(pid);
            return 1;
        }
    }
}
