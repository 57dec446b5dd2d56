/* Works a window under Xvfb as a user would, through the X test extension:
 *   xdriver wait              until a top-level window is mapped
 *   xdriver click X Y         gives the focus to the window there and presses and releases the
 *                             left button, as a click-to-focus window manager passes a click on
 *   xdriver hold X Y TO_X TO_Y  press there and move to TO in steps; the button stays down
 *   xdriver release           lets the left button go
 *   xdriver wheel X Y N       turns the wheel N steps towards the user there (negative: away)
 *   xdriver links RRGGBB      prints "X Y" for each band of rows that show the colour (a line of
 *                             links), top to bottom: a point on the colour in the band's middle row
 *   xdriver type TEXT         letters and digits
 *   xdriver key NAME          one key by its keysym name (Tab, Return, Escape)
 *   xdriver focus X Y         gives the keyboard focus to the top-level window at the point
 *   xdriver pixel X Y         prints the root window's pixel as RRGGBB
 *   xdriver still             until the screen stops changing (an animation ended)
 *   xdriver shot FILE         writes the root window as a binary PPM */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static Display* d;

// Every way out closes the connection, so the sanitizers see no leak.
static void closeDisplay(void) {
    if (d)
        XCloseDisplay(d);
}

static void key(KeySym sym) {
    KeyCode code = XKeysymToKeycode(d, sym);
    XTestFakeKeyEvent(d, code, True, 0);
    XTestFakeKeyEvent(d, code, False, 0);
    XSync(d, False);
    usleep(20000);
}

/* The top-level window at the point: without a window manager the children of the root are the
 * programs' windows, the topmost last. */
static Window windowAt(Window root, int x, int y) {
    Window r, p, *children = NULL, found = None;
    unsigned n = 0;
    XQueryTree(d, root, &r, &p, &children, &n);
    for (unsigned k = 0; k < n; ++k) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, children[k], &a) && a.map_state == IsViewable && x >= a.x &&
            x < a.x + a.width && y >= a.y && y < a.y + a.height)
            found = children[k];
    }
    if (children)
        XFree(children);
    return found;
}

/* Antialiased text shows its colour only near its strokes: a pixel counts when each component is
 * within this of the colour's. */
static int isNear(unsigned long pixel, unsigned long color) {
    for (int shift = 0; shift <= 16; shift += 8)
        if (abs((int)((pixel >> shift) & 0xff) - (int)((color >> shift) & 0xff)) > 0x30)
            return 0;
    return 1;
}

/* Rows that show the colour, grouped into bands that rows without it separate; for each band a
 * point of the colour in its middle row (the middle one of them), so that a click there lands on
 * the text of that colour. */
static int printBands(Window root, unsigned long color) {
    XWindowAttributes a;
    XGetWindowAttributes(d, root, &a);
    XImage* image = XGetImage(d, root, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!image)
        return 0;
    int top = -1;
    for (int y = 0; y <= a.height; ++y) {
        int shows = 0;
        for (int x = 0; y < a.height && x < a.width && !shows; ++x)
            shows = isNear(XGetPixel(image, x, y) & 0xffffff, color);
        if (shows && top < 0)
            top = y;
        if (shows || top < 0)
            continue;
        /* The band ended above this row: its middle row, or the nearest one with the colour. */
        const int middle = (top + y - 1) / 2;
        for (int offset = 0; offset <= (y - top); ++offset) {
            const int row = offset % 2 ? middle + (offset + 1) / 2 : middle - offset / 2;
            if (row < top || row >= y)
                continue;
            int first = -1, last = -1;
            for (int x = 0; x < a.width; ++x)
                if (isNear(XGetPixel(image, x, row) & 0xffffff, color)) {
                    if (first < 0)
                        first = x;
                    last = x;
                }
            if (first < 0)
                continue;
            /* The point of the colour nearest the middle of its run across the row. */
            int best = first;
            for (int x = first; x <= last; ++x)
                if (isNear(XGetPixel(image, x, row) & 0xffffff, color) &&
                    abs(x - (first + last) / 2) < abs(best - (first + last) / 2))
                    best = x;
            printf("%d %d\n", best, row);
            break;
        }
        top = -1;
    }
    XDestroyImage(image);
    return 1;
}

int main(int argc, char** argv) {
    d = XOpenDisplay(NULL);
    if (!d || argc < 2)
        return 2;
    atexit(closeDisplay);
    Window root = DefaultRootWindow(d);
    if (!strcmp(argv[1], "wait")) {
        for (int i = 0; i < 600; ++i) {
            Window r, p, *children = NULL;
            unsigned n = 0;
            int mapped = 0;
            XQueryTree(d, root, &r, &p, &children, &n);
            for (unsigned k = 0; k < n; ++k) {
                XWindowAttributes a;
                if (XGetWindowAttributes(d, children[k], &a) && a.map_state == IsViewable)
                    mapped = 1;
            }
            if (children)
                XFree(children);
            if (mapped)
                return 0;
            usleep(50000);
        }
        return 1;
    } else if (!strcmp(argv[1], "click") && argc >= 4) {
        const Window target = windowAt(root, atoi(argv[2]), atoi(argv[3]));
        if (target != None)
            XSetInputFocus(d, target, RevertToParent, CurrentTime);
        XTestFakeMotionEvent(d, -1, atoi(argv[2]), atoi(argv[3]), 0);
        XTestFakeButtonEvent(d, 1, True, 0);
        XSync(d, False);
        usleep(50000);
        XTestFakeButtonEvent(d, 1, False, 0);
    } else if (!strcmp(argv[1], "hold") && argc >= 6) {
        const int x = atoi(argv[2]), y = atoi(argv[3]), toX = atoi(argv[4]), toY = atoi(argv[5]);
        XTestFakeMotionEvent(d, -1, x, y, 0);
        XTestFakeButtonEvent(d, 1, True, 0);
        XSync(d, False);
        for (int i = 1; i <= 10; ++i) {
            usleep(20000);
            XTestFakeMotionEvent(d, -1, x + (toX - x) * i / 10, y + (toY - y) * i / 10, 0);
            XSync(d, False);
        }
    } else if (!strcmp(argv[1], "release")) {
        XTestFakeButtonEvent(d, 1, False, 0);
    } else if (!strcmp(argv[1], "wheel") && argc >= 5) {
        const int steps = atoi(argv[4]);
        const unsigned button = steps < 0 ? 4 : 5;
        XTestFakeMotionEvent(d, -1, atoi(argv[2]), atoi(argv[3]), 0);
        for (int i = 0; i < abs(steps); ++i) {
            XTestFakeButtonEvent(d, button, True, 0);
            XTestFakeButtonEvent(d, button, False, 0);
            XSync(d, False);
            usleep(10000);
        }
    } else if (!strcmp(argv[1], "links") && argc >= 3) {
        return printBands(root, strtoul(argv[2], NULL, 16)) ? 0 : 1;
    } else if (!strcmp(argv[1], "type") && argc >= 3) {
        for (const char* c = argv[2]; *c; ++c) {
            char name[2] = {*c, 0};
            key(XStringToKeysym(name));
        }
    } else if (!strcmp(argv[1], "key") && argc >= 3) {
        key(XStringToKeysym(argv[2]));
    } else if (!strcmp(argv[1], "focus") && argc >= 4) {
        const Window target = windowAt(root, atoi(argv[2]), atoi(argv[3]));
        if (target == None)
            return 1;
        XSetInputFocus(d, target, RevertToParent, CurrentTime);
    } else if (!strcmp(argv[1], "pixel") && argc >= 4) {
        XImage* image = XGetImage(d, root, atoi(argv[2]), atoi(argv[3]), 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return 1;
        printf("%06lx\n", XGetPixel(image, 0, 0) & 0xffffff);
        XDestroyImage(image);
    } else if (!strcmp(argv[1], "still")) {
        XWindowAttributes a;
        XGetWindowAttributes(d, root, &a);
        XImage* last = NULL;
        for (int i = 0; i < 100; ++i) {
            XImage* now = XGetImage(d, root, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
            if (!now)
                return 1;
            int same = last && !memcmp(last->data, now->data, (size_t)now->bytes_per_line * now->height);
            if (last)
                XDestroyImage(last);
            last = now;
            if (same)
                break;
            usleep(150000);
        }
        if (last)
            XDestroyImage(last);
    } else if (!strcmp(argv[1], "shot") && argc >= 3) {
        XWindowAttributes a;
        XGetWindowAttributes(d, root, &a);
        XImage* image = XGetImage(d, root, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
        FILE* out = fopen(argv[2], "wb");
        if (!image || !out)
            return 1;
        fprintf(out, "P6\n%d %d\n255\n", a.width, a.height);
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                unsigned long p = XGetPixel(image, x, y);
                fputc((p >> 16) & 0xff, out);
                fputc((p >> 8) & 0xff, out);
                fputc(p & 0xff, out);
            }
        fclose(out);
        XDestroyImage(image);
    } else {
        return 2;
    }
    XSync(d, False);
    return 0;
}
