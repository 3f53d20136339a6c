// Pieces the X11 backend's files share: text drawing with a core font and the message box.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vellica::x11 {

// A core font that covers Cyrillic (an ISO 10646 "fixed"), or plain "fixed" when the server has
// none; null only when the server has no fonts at all.
XFontStruct* loadTextFont(Display* display);
// UTF-16 as the two-byte characters of XDrawString16 (units outside a 256-glyph font become '?').
std::vector<XChar2b> toChar2b(const std::u16string& text, const XFontStruct* font);
std::int32_t textWidth(const XFontStruct* font, const std::vector<XChar2b>& text);
// A 24-bit TrueColor pixel value from 0xRRGGBB.
unsigned long pixelFromRgb(Visual* visual, std::uint32_t rgb);
// Sets the window's title as UTF-8 (WM_NAME and _NET_WM_NAME).
void setTitle(Display* display, Window window, const std::u16string& title);

// A modal box on a connection of its own: the title, the text in lines, an OK button. Enter,
// Esc, Space, a click on OK and the window manager's close all dismiss it.
class MessageBoxWindow {
  public:
    MessageBoxWindow() = default;
    MessageBoxWindow(const MessageBoxWindow&) = delete;
    MessageBoxWindow& operator=(const MessageBoxWindow&) = delete;
    ~MessageBoxWindow();
    // Opens the connection and shows the box, transient for `owner` and centred on it (on the
    // screen when `owner` is 0). False when no display can be opened.
    bool open(const char* displayName, Window owner, const std::u16string& text,
              const std::u16string& title, std::uint32_t type);
    int fd() const;
    // Handles what arrived; true once the box was dismissed.
    bool handleEvents();
    Window window() const { return window_; }

  private:
    void paint();
    Display* display_ = nullptr;
    Window window_ = 0;
    GC gc_ = nullptr;
    XFontStruct* font_ = nullptr;
    Atom deleteWindow_ = 0;
    std::vector<std::vector<XChar2b>> lines_;
    std::uint32_t type_ = 0;
    int width_ = 0, height_ = 0, lineHeight_ = 0;
    int buttonX_ = 0, buttonY_ = 0, buttonWidth_ = 0, buttonHeight_ = 0;
    bool buttonDown_ = false;
    bool done_ = false;
};

}  // namespace vellica::x11
