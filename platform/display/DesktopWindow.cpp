#include "platform/display/DesktopWindow.h"

#include "platform/display/Bitmap.h"
#include "platform/display/StatusBarClock.h"
#include "platform/display/TextEngine.h"
#include "platform/display/WindowArrangement.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/KeyInput.h"
#include "platform/ui/PointerInput.h"
#include "platform/ui/Window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace platform {

namespace {

constexpr double kFrameInterval = 1.0 / 60.0;

} // namespace

struct DesktopWindow::Impl {
    std::weak_ptr<Window> window;
    PaintOptions options;
    double scale = 1.0;
    Size shownSize;
    SDL_Window* sdl = nullptr;
    Painter painter;
    std::unique_ptr<Bitmap> frame;
    DelayedCall nextFrame;
    std::unique_ptr<StatusBarClock> statusBarClock;

    PointerInput pointer;
    std::function<void(DesktopWindow::Event)> eventHandler;

    // The window system's connection, watched by the main run loop: events that arrive wake it.
    // Events that Xlib read off the connection while it waited for a reply (a frame going out)
    // leave nothing to read there; they are pumped after each frame.
    int connection = -1;
    DescriptorWatch connectionWatch;
    std::shared_ptr<Impl*> anchor = std::make_shared<Impl*>(this);

    ~Impl() {
        connectionWatch.cancel();
        if (auto w = window.lock())
            w->setDisplayHandler({});
        if (sdl)
            SDL_DestroyWindow(sdl);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    void pump() {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            handle(event);
    }

    void pumpSoon() {
        dispatchMain([weak = std::weak_ptr<Impl*>(anchor)] {
            if (auto self = weak.lock())
                (*self)->pump();
        });
    }

    Point toPoints(int x, int y) const { return {x / scale, y / scale}; }

    void handle(const SDL_Event& event) {
        auto w = window.lock();
        if (!w)
            return;
        switch (event.type) {
        case SDL_QUIT:
            close();
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED)
                present();
            else if (event.window.event == SDL_WINDOWEVENT_CLOSE)
                close();
            else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                pointer.cancel();
            tell(event.window.event);
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT)
                pointer.press(*w, toPoints(event.button.x, event.button.y));
            break;
        case SDL_MOUSEMOTION:
            if (pointer.isPressed())
                pointer.move(*w, toPoints(event.motion.x, event.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT)
                pointer.release(*w, toPoints(event.button.x, event.button.y));
            break;
        case SDL_MOUSEWHEEL: {
            int x = 0;
            int y = 0;
            SDL_GetMouseState(&x, &y);
            const double flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0 : 1.0;
            pointer.wheel(*w, toPoints(x, y), {flip * event.wheel.x, flip * event.wheel.y});
            break;
        }
        case SDL_TEXTINPUT:
            sendText(*w, event.text.text);
            break;
        case SDL_KEYDOWN:
            switch (event.key.keysym.sym) {
            case SDLK_BACKSPACE:
                sendKey(*w, Key::Backspace);
                break;
            case SDLK_RETURN:
            case SDLK_KP_ENTER:
                sendKey(*w, Key::Return);
                break;
            case SDLK_TAB:
                sendKey(*w, (event.key.keysym.mod & KMOD_SHIFT) ? Key::BackTab : Key::Tab);
                break;
            case SDLK_ESCAPE:
                sendKey(*w, Key::Escape);
                break;
            case SDLK_UP:
                sendKey(*w, Key::Up);
                break;
            case SDLK_DOWN:
                sendKey(*w, Key::Down);
                break;
            case SDLK_LEFT:
                sendKey(*w, Key::Left);
                break;
            case SDLK_RIGHT:
                sendKey(*w, Key::Right);
                break;
            default:
                break;
            }
            break;
        default:
            break;
        }
    }

    // The user closed the window: it goes from the screen at once, before the application takes
    // its screens down and the process ends.
    void close() {
        SDL_HideWindow(sdl);
        Application::sharedApplication().terminate();
    }

    void tell(Uint8 windowEvent) {
        using Event = DesktopWindow::Event;
        std::optional<Event> told;
        switch (windowEvent) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
            told = Event::Shown;
            break;
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_MINIMIZED:
            told = Event::Hidden;
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            told = Event::FocusGained;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            told = Event::FocusLost;
            break;
        case SDL_WINDOWEVENT_ENTER:
            told = Event::PointerEntered;
            break;
        case SDL_WINDOWEVENT_LEAVE:
            told = Event::PointerLeft;
            break;
        default:
            break;
        }
        if (told && eventHandler)
            eventHandler(*told);
    }

    // The window's size in points, scaled down to fit the screen when it is larger.
    void fitTo(Size size) {
        size.width = std::max(1.0, size.width);
        size.height = std::max(1.0, size.height);
        SDL_Rect usable{0, 0, 0, 0};
        scale = 1.0;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0)
            scale = WindowArrangement::fittingScale(Rect(usable.x, usable.y, usable.w, usable.h), size);
        shownSize = size;
        frame = std::make_unique<Bitmap>(size, scale);
    }

    int pixels(double points) const { return int(std::lround(points * scale)); }

    void paint() {
        auto w = window.lock();
        if (!w)
            return;
        // A window that changed its size (a widget given another height) resizes its desktop window.
        const Size size = w->bounds().size;
        if (std::max(1.0, size.width) != shownSize.width || std::max(1.0, size.height) != shownSize.height) {
            fitTo(size);
            SDL_SetWindowSize(sdl, pixels(shownSize.width), pixels(shownSize.height));
        }
        PaintOptions paintOptions = options;
        paintOptions.scale = scale;
        painter.paintWindow(*w, *frame, paintOptions);
        w->didDisplay();
        if (statusBarClock)
            statusBarClock->frameShown();
        present();
        // Events that came in while the frame went out are read now: the connection will not
        // wake the run loop for them.
        pumpSoon();
        // Moving views are painted frame by frame until they rest.
        if (isAnimating(*w)) {
            std::weak_ptr<Impl*> weak = anchor;
            nextFrame = RunLoop::after(kFrameInterval, [weak] {
                if (auto self = weak.lock())
                    (*self)->paint();
            });
        }
    }

    void present() {
        SDL_Surface* target = SDL_GetWindowSurface(sdl);
        if (!target || !frame)
            return;
        SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<unsigned char*>(frame->data()), frame->pixelWidth(), frame->pixelHeight(), 32,
            frame->stride(), SDL_PIXELFORMAT_ARGB8888);
        if (!source)
            return;
        SDL_BlitSurface(source, nullptr, target, nullptr);
        SDL_FreeSurface(source);
        SDL_UpdateWindowSurface(sdl);
    }
};

bool DesktopWindow::isDisplayAvailable() {
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

std::unique_ptr<DesktopWindow> DesktopWindow::open(const std::shared_ptr<Window>& window,
                                                   const std::string& title, PaintOptions options) {
    return open(window, title, options, Placement{});
}

std::unique_ptr<DesktopWindow> DesktopWindow::open(const std::shared_ptr<Window>& window,
                                                   const std::string& title, PaintOptions options,
                                                   Placement placement) {
    if (!window || !isDisplayAvailable())
        return nullptr;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The frame goes to the window as an image through the X connection; a GL renderer in
    // between would only add the driver's threads.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The click that gives the window the focus also works it, as on the rest of the desktop: a
    // button clicked in a window that was not in front is not lost.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::write(std::string("display: no window system: ") + SDL_GetError());
        return nullptr;
    }
    // Labels and pages are laid out as the painter measures them, as in snapshots.
    installTextMeasurement();
    auto impl = std::make_unique<Impl>();
    impl->window = window;
    impl->options = options;
    if (options.statusBar)
        impl->statusBarClock = std::make_unique<StatusBarClock>(window);
    // The profile's size (the window's), scaled down to fit the screen when it is larger.
    impl->fitTo(window->bounds().size);
    int x = SDL_WINDOWPOS_CENTERED;
    int y = SDL_WINDOWPOS_CENTERED;
    SDL_Rect usable{0, 0, 0, 0};
    if (placement.widget.width > 0.0 && placement.widget.height > 0.0 &&
        SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        const Rect screen(usable.x, usable.y, usable.w, usable.h);
        const auto arrangement = WindowArrangement::arrange(screen, placement.app, placement.widget);
        const bool app = placement.role == Placement::Role::App;
        const Rect& mine = app ? arrangement.app : arrangement.widget;
        x = int(mine.minX());
        y = int(mine.minY());
        if (app && !arrangement.apart)
            Log::write("display: the screen (" + std::to_string(usable.w) + "x" + std::to_string(usable.h) +
                       ") has no room for the app's window beside the widget's at its full height: the app "
                       "stays whole in the middle, the widget at the top covers part of it");
    }
    impl->sdl = SDL_CreateWindow(title.c_str(), x, y, impl->pixels(impl->shownSize.width),
                                 impl->pixels(impl->shownSize.height), 0);
    if (!impl->sdl) {
        Log::write(std::string("display: cannot open a window: ") + SDL_GetError());
        return nullptr;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(impl->sdl, &info) || info.subsystem != SDL_SYSWM_X11) {
        Log::write("display: the window system is not X11");
        return nullptr;
    }
    impl->connection = ConnectionNumber(info.info.x11.display);
    SDL_StartTextInput();
    Impl* raw = impl.get();
    window->setDisplayHandler([raw] { raw->paint(); });
    impl->paint();
    // Events that came while the window was made are read at once.
    raw->pumpSoon();
    raw->connectionWatch = RunLoop::watchReadable(raw->connection, [raw] { raw->pump(); });
    return std::unique_ptr<DesktopWindow>(new DesktopWindow(std::move(impl)));
}

DesktopWindow::DesktopWindow(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

DesktopWindow::~DesktopWindow() = default;

void DesktopWindow::setEventHandler(std::function<void(Event)> handler) {
    m_impl->eventHandler = std::move(handler);
}

void DesktopWindow::raise() {
    SDL_Window* sdl = m_impl->sdl;
    if (SDL_GetWindowFlags(sdl) & SDL_WINDOW_MINIMIZED)
        SDL_RestoreWindow(sdl);
    SDL_RaiseWindow(sdl);
    SDL_SetWindowInputFocus(sdl);
}

} // namespace platform
