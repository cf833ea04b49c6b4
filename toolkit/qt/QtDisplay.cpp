#include "QtDisplay.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace kelvorin {

namespace {

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// A connection is the only sure test: DISPLAY may name a server that is gone.
bool CanReachX()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool reached = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return reached;
}

bool CanReachWayland()
{
    if (!Environment("WAYLAND_SOCKET").empty())
        return true;  // a socket handed over by the compositor
    const std::string name = Environment("WAYLAND_DISPLAY");
    if (name.empty())
        return false;
    const std::filesystem::path socket = name.front() == '/'
                                             ? std::filesystem::path(name)
                                             : std::filesystem::path(Environment("XDG_RUNTIME_DIR")) / name;
    std::error_code error;
    return std::filesystem::exists(socket, error);
}

// One entry of QT_QPA_PLATFORM, which may carry options after a colon.
bool CanOpenOn(std::string_view entry)
{
    const std::string_view platform = entry.substr(0, entry.find(':'));
    if (platform == "xcb")
        return CanReachX();
    if (platform.starts_with("wayland"))
        return CanReachWayland();
    // offscreen, vnc, eglfs and the like need no display server, or fail in
    // ways of their own.
    return true;
}

}  // namespace

bool CanOpenDisplay()
{
    // Qt tries each platform of a ';'-separated list in turn.
    const std::string platforms = Environment("QT_QPA_PLATFORM");
    if (platforms.empty())
        return CanReachWayland() || CanReachX();
    std::string_view rest = platforms;
    while (!rest.empty()) {
        const std::size_t end = rest.find(';');
        if (CanOpenOn(rest.substr(0, end)))
            return true;
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return false;
}

}  // namespace kelvorin
