// Core-font text and the modal message box of the X11 backend: see x11_internal.h.
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <cstring>

#include "platform/utf.h"
#include "platform/x11/x11_internal.h"

namespace vellica::x11 {

// The patterns are tried from most specific to plainest, and the first font the server loads is
// returned; the caller owns it and frees it with XFreeFont, as the box's destructor does.
XFontStruct* loadTextFont(Display* display) {
    const char* names[] = {"-misc-fixed-medium-r-semicondensed--13-*-*-*-*-*-iso10646-1",
                           "-misc-fixed-medium-r-normal--13-*-*-*-*-*-iso10646-1",
                           "-*-*-medium-r-*--13-*-*-*-*-*-iso10646-1", "fixed"};
    for (const char* name : names) {
        if (XFontStruct* font = XLoadQueryFont(display, name)) return font;
    }
    return nullptr;
}

// Each UTF-16 unit becomes one cell, high byte in byte1 and low byte in byte2, so a surrogate pair
// stays two cells; U+0416 gives {0x04, 0x16}, or {0x00, 0x3F} with a one-row font, and a null font
// lets every unit through unchanged.
std::vector<XChar2b> toChar2b(const std::u16string& text, const XFontStruct* font) {
    // A font with one row of glyphs (ISO 8859-1 "fixed") has no byte1 beyond 0.
    bool oneRow = font != nullptr && font->max_byte1 == 0;
    std::vector<XChar2b> out;
    out.reserve(text.size());
    for (char16_t unit : text) {
        if (oneRow && unit > 0xFF) unit = u'?';
        out.push_back({static_cast<unsigned char>(unit >> 8), static_cast<unsigned char>(unit)});
    }
    return out;
}

std::int32_t textWidth(const XFontStruct* font, const std::vector<XChar2b>& text) {
    // Without a font, widths are 0, so the box's layout falls back to its minimum width.
    if (font == nullptr || text.empty()) return 0;
    return XTextWidth16(const_cast<XFontStruct*>(font), text.data(), int(text.size()));
}

// Example with a 5-bit red mask 0xF800: shift is 11 and top is 31, so 128 gives (128*31+127)/255 =
// 16, shifted to 0x8000; with the mask 0xFF0000 the value comes back as it was.
unsigned long pixelFromRgb(Visual* visual, std::uint32_t rgb) {
    // Scales each 8-bit channel into the visual's mask (exact for the usual 8-8-8 masks).
    auto channel = [](std::uint32_t value, unsigned long mask) -> unsigned long {
        // A zero mask would keep the shift loop from ending, so such a channel gives 0.
        if (mask == 0) return 0;
        int shift = 0;
        while (((mask >> shift) & 1) == 0) ++shift;
        unsigned long top = mask >> shift;
        return ((value * top + 127) / 255) << shift;
    };
    return channel((rgb >> 16) & 0xFF, visual->red_mask) |
           channel((rgb >> 8) & 0xFF, visual->green_mask) | channel(rgb & 0xFF, visual->blue_mask);
}

// Both properties receive the same UTF-8 bytes typed UTF8_STRING and are replaced whole on every
// call.
void setTitle(Display* display, Window window, const std::u16string& title) {
    std::string utf8 = utf16ToUtf8(title.c_str());
    Atom utf8String = XInternAtom(display, "UTF8_STRING", False);
    Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    auto bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    XChangeProperty(display, window, XA_WM_NAME, utf8String, 8, PropModeReplace, bytes,
                    int(utf8.size()));
    XChangeProperty(display, window, netName, utf8String, 8, PropModeReplace, bytes,
                    int(utf8.size()));
}

// Nothing was acquired unless the display opened; the font, GC and window belong to the box's own
// connection and are freed before it closes. window_ is already 0 when handleEvents saw the window
// destroyed.
MessageBoxWindow::~MessageBoxWindow() {
    if (display_ == nullptr) return;
    if (font_ != nullptr) XFreeFont(display_, font_);
    if (gc_ != nullptr) XFreeGC(display_, gc_);
    if (window_ != 0) XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
}

bool MessageBoxWindow::open(const char* displayName, Window owner, const std::u16string& text,
                            const std::u16string& title, std::uint32_t type) {
    // A connection of its own lets the box run its event loop without reading the caller's
    // connection.
    display_ = XOpenDisplay(displayName);
    if (display_ == nullptr) return false;
    type_ = type;
    int screen = DefaultScreen(display_);
    Window root = RootWindow(display_, screen);
    font_ = loadTextFont(display_);

    // Splits on '\n': "a\nb" gives two lines, a trailing '\n' adds an empty last line, and empty
    // text gives one empty line; at npos, substr takes the rest.
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find(u'\n', start);
        lines_.push_back(toChar2b(text.substr(start, end - start), font_));
        if (end == std::u16string::npos) break;
        start = end + 1;
    }
    int widest = 0;
    for (const auto& line : lines_) widest = std::max(widest, textWidth(font_, line));
    lineHeight_ = font_ != nullptr ? font_->ascent + font_->descent : 13;
    // Any bit in 0xF0 means an icon, which takes a 44-pixel column to the left of the text.
    int iconSpace = (type & 0xF0) != 0 ? 44 : 0;
    buttonWidth_ = 88;
    buttonHeight_ = lineHeight_ + 12;
    // Example: a widest line of 300 with an icon gives 300+44+40 = 384; three lines of height 15
    // give a button 27 high and a box 45+27+52 = 124 high.
    width_ = std::clamp(widest + iconSpace + 40, 200, 1200);
    height_ = std::min(int(lines_.size()) * lineHeight_ + buttonHeight_ + 52, 900);
    buttonX_ = (width_ - buttonWidth_) / 2;
    buttonY_ = height_ - buttonHeight_ - 14;

    // Centred on the owner, or on the screen.
    int x = (DisplayWidth(display_, screen) - width_) / 2;
    int y = (DisplayHeight(display_, screen) - height_) / 2;
    XWindowAttributes ownerAttributes;
    // The owner is kept only when its attributes can be read; otherwise it is set to 0 so that no
    // transient hint names it. XTranslateCoordinates gives its origin in root coordinates.
    if (owner != 0 && XGetWindowAttributes(display_, owner, &ownerAttributes)) {
        Window child;
        int ox = 0, oy = 0;
        XTranslateCoordinates(display_, owner, root, 0, 0, &ox, &oy, &child);
        x = ox + (ownerAttributes.width - width_) / 2;
        y = oy + (ownerAttributes.height - height_) / 2;
    } else {
        owner = 0;
    }

    XSetWindowAttributes attributes{};
    attributes.background_pixel = pixelFromRgb(DefaultVisual(display_, screen), 0xF0F0F0);
    attributes.event_mask =
        ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;
    window_ =
        XCreateWindow(display_, root, x, y, unsigned(width_), unsigned(height_), 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    setTitle(display_, window_, title);
    if (owner != 0) XSetTransientForHint(display_, window_, owner);
    // Equal minimum and maximum sizes keep the window manager from resizing the box.
    XSizeHints* hints = XAllocSizeHints();
    hints->flags = PPosition | PSize | PMinSize | PMaxSize;
    hints->x = x;
    hints->y = y;
    hints->width = hints->min_width = hints->max_width = width_;
    hints->height = hints->min_height = hints->max_height = height_;
    XSetWMNormalHints(display_, window_, hints);
    XFree(hints);
    Atom windowType = XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False);
    Atom dialog = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    XChangeProperty(display_, window_, windowType, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&dialog), 1);
    // With this protocol, the window manager's close arrives as a ClientMessage that handleEvents
    // handles.
    deleteWindow_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display_, window_, &deleteWindow_, 1);
    gc_ = XCreateGC(display_, window_, 0, nullptr);
    if (font_ != nullptr) XSetFont(display_, gc_, font_->fid);
    // The flush makes the box appear before the caller starts polling fd().
    XMapRaised(display_, window_);
    XFlush(display_);
    return true;
}

int MessageBoxWindow::fd() const {
    // -1 until open has succeeded.
    return display_ != nullptr ? ConnectionNumber(display_) : -1;
}

// Draws everything on each call; exposed areas are already cleared to the background pixel by the
// server.
void MessageBoxWindow::paint() {
    Visual* visual = DefaultVisual(display_, DefaultScreen(display_));
    int textLeft = 20;
    if ((type_ & 0xF0) != 0) {
        // The icon: a red disc for errors, an amber one for warnings, with a white mark.
        bool error = (type_ & 0xF0) == 0x10;
        XSetForeground(display_, gc_, pixelFromRgb(visual, error ? 0xC42B1C : 0xE8A200));
        XFillArc(display_, window_, gc_, 16, 16, 28, 28, 0, 360 * 64);
        XSetForeground(display_, gc_, pixelFromRgb(visual, 0xFFFFFF));
        // An exclamation mark: a 12-pixel bar and a 4-pixel dot, centred in the disc that spans 16
        // to 44.
        XFillRectangle(display_, window_, gc_, 28, 21, 4, 12);
        XFillRectangle(display_, window_, gc_, 28, 36, 4, 4);
        textLeft += 44;
    }
    XSetForeground(display_, gc_, pixelFromRgb(visual, 0x000000));
    // Empty lines are not drawn but still move the baseline down by one line.
    int baseline = 16 + (font_ != nullptr ? font_->ascent : 11);
    for (const auto& line : lines_) {
        if (!line.empty()) {
            XDrawString16(display_, window_, gc_, textLeft, baseline, line.data(),
                          int(line.size()));
        }
        baseline += lineHeight_;
    }
    // The OK button: a raised box, pressed while the mouse holds it.
    XSetForeground(display_, gc_, pixelFromRgb(visual, buttonDown_ ? 0xCCE4F7 : 0xE1E1E1));
    XFillRectangle(display_, window_, gc_, buttonX_, buttonY_, unsigned(buttonWidth_),
                   unsigned(buttonHeight_));
    XSetForeground(display_, gc_, pixelFromRgb(visual, 0x0078D7));
    XDrawRectangle(display_, window_, gc_, buttonX_, buttonY_, unsigned(buttonWidth_ - 1),
                   unsigned(buttonHeight_ - 1));
    XSetForeground(display_, gc_, pixelFromRgb(visual, 0x000000));
    std::vector<XChar2b> ok = toChar2b(u"OK", font_);
    // The label is centred in the 88-pixel button: buttonX_ + (88 - width)/2.
    int okX = buttonX_ + (buttonWidth_ - textWidth(font_, ok)) / 2;
    int okY = buttonY_ + 6 + (font_ != nullptr ? font_->ascent : 11);
    XDrawString16(display_, window_, gc_, okX, okY, ok.data(), int(ok.size()));
    XFlush(display_);
}

// Reads only what has already arrived and never blocks; the caller waits on fd() between calls.
bool MessageBoxWindow::handleEvents() {
    auto onButton = [&](int x, int y) {
        return x >= buttonX_ && x < buttonX_ + buttonWidth_ && y >= buttonY_ &&
               y < buttonY_ + buttonHeight_;
    };
    while (!done_ && XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        switch (event.type) {
            case Expose:
                // Only the last Expose of a run repaints, so a burst of exposures costs one paint.
                if (event.xexpose.count == 0) paint();
                break;
            case MapNotify:
                // A modal box takes the keyboard (a window manager would give it too).
                XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
                break;
            case KeyPress: {
                // Index 0 gives the unshifted symbol, so modifiers do not change which keys
                // dismiss the box.
                KeySym key = XLookupKeysym(&event.xkey, 0);
                if (key == XK_Return || key == XK_KP_Enter || key == XK_Escape || key == XK_space)
                    done_ = true;
                break;
            }
            case ButtonPress:
                // A press only arms the button; the box is dismissed on a release over it.
                if (event.xbutton.button == Button1 && onButton(event.xbutton.x, event.xbutton.y)) {
                    buttonDown_ = true;
                    paint();
                }
                break;
            case ButtonRelease:
                if (event.xbutton.button == Button1 && buttonDown_) {
                    buttonDown_ = false;
                    // A release outside the button repaints it unpressed and keeps the box open.
                    if (onButton(event.xbutton.x, event.xbutton.y))
                        done_ = true;
                    else
                        paint();
                }
                break;
            case ClientMessage:
                if (Atom(event.xclient.data.l[0]) == deleteWindow_) done_ = true;
                break;
            case DestroyNotify:
                if (event.xdestroywindow.window == window_) {
                    // Cleared so the destructor does not destroy a window that is already gone.
                    window_ = 0;
                    done_ = true;
                }
                break;
            default:
                break;
        }
    }
    return done_;
}

}  // namespace vellica::x11
