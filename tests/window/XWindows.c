/* Tells what the X server knows of the programs' windows under Xvfb, and asks one to close as a
 * window manager would:
 *   xwindows list              the viewable top-level windows, bottom of the stack first, one a
 *                              line: "ID PID X Y WIDTH HEIGHT TITLE"
 *   xwindows focus             the top-level window that holds the keyboard focus ("none" else)
 *   xwindows close ID          sends the window the close request (WM_DELETE_WINDOW), waits until
 *                              the window is unmapped or destroyed (at most 30 s) and prints the
 *                              seconds that took
 *   xwindows raise ID          puts the window on top of the others, as a window manager does when
 *                              the user turns to it */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <time.h>

static Display* d;

static void closeDisplay(void) {
    if (d)
        XCloseDisplay(d);
}

// A window that went between two requests is not an error of ours.
static int ignoreErrors(Display* display, XErrorEvent* error) {
    (void)display;
    (void)error;
    return 0;
}

static double seconds(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static long pidOf(Window w) {
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = NULL;
    long pid = 0;
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success &&
        data && count == 1 && format == 32)
        pid = (long)*(unsigned long*)data;
    if (data)
        XFree(data);
    return pid;
}

// The child of the root that holds the window: without a window manager the programs' windows
// are the root's children.
static Window topLevelOf(Window root, Window w) {
    for (;;) {
        Window r, parent, *children = NULL;
        unsigned n = 0;
        if (!XQueryTree(d, w, &r, &parent, &children, &n))
            return None;
        if (children)
            XFree(children);
        if (parent == root || parent == None)
            return w;
        w = parent;
    }
}

int main(int argc, char** argv) {
    d = XOpenDisplay(NULL);
    if (!d || argc < 2)
        return 2;
    atexit(closeDisplay);
    XSetErrorHandler(ignoreErrors);
    Window root = DefaultRootWindow(d);
    if (!strcmp(argv[1], "list")) {
        Window r, p, *children = NULL;
        unsigned n = 0;
        XQueryTree(d, root, &r, &p, &children, &n);
        for (unsigned k = 0; k < n; ++k) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(d, children[k], &a) || a.map_state != IsViewable)
                continue;
            char* name = NULL;
            XFetchName(d, children[k], &name);
            printf("%lu %ld %d %d %d %d %s\n", (unsigned long)children[k], pidOf(children[k]), a.x, a.y,
                   a.width, a.height, name ? name : "");
            if (name)
                XFree(name);
        }
        if (children)
            XFree(children);
    } else if (!strcmp(argv[1], "focus")) {
        Window focus = None;
        int revert = 0;
        XGetInputFocus(d, &focus, &revert);
        if (focus == None || focus == PointerRoot || focus == root)
            printf("none\n");
        else
            printf("%lu\n", (unsigned long)topLevelOf(root, focus));
    } else if (!strcmp(argv[1], "close") && argc >= 3) {
        const Window w = (Window)strtoul(argv[2], NULL, 10);
        XSelectInput(d, w, StructureNotifyMask);
        XEvent e;
        memset(&e, 0, sizeof e);
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
        e.xclient.data.l[1] = CurrentTime;
        const double start = seconds();
        XSendEvent(d, w, False, NoEventMask, &e);
        XFlush(d);
        const int fd = ConnectionNumber(d);
        for (;;) {
            while (XPending(d)) {
                XEvent got;
                XNextEvent(d, &got);
                if ((got.type == UnmapNotify && got.xunmap.window == w) ||
                    (got.type == DestroyNotify && got.xdestroywindow.window == w)) {
                    printf("%.3f\n", seconds() - start);
                    return 0;
                }
            }
            const double left = start + 30.0 - seconds();
            if (left <= 0.0)
                return 1;
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(fd, &readable);
            struct timeval limit = {(time_t)left, 0};
            select(fd + 1, &readable, NULL, NULL, &limit);
        }
    } else if (!strcmp(argv[1], "raise") && argc >= 3) {
        XRaiseWindow(d, (Window)strtoul(argv[2], NULL, 10));
    } else {
        return 2;
    }
    XSync(d, False);
    return 0;
}
