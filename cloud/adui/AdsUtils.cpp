// Controller lookup, presentation and the URL helpers of the ads.
#include <adui/AdsUtils.h>

#include <cctype>
#include <cstdio>

#include <device/DeviceProfile.h>
#include <ui/Window.h>

namespace qvs {
namespace ads {
namespace {

// Finds the controller the ads present over and turns text into URLs and query arguments.
// Presenting starts at the key window's root and follows the chain of presented controllers to its
// end, while dismissing goes through the controller that did the presenting. The character tests
// decide what stringToURL() keeps: a path has other bytes escaped, and any other text holding a
// forbidden byte is refused.
bool isUnreserved(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

// Leaves out "?", "#", "[", "]" and "%", which isURLChar() accepts, so a path has them escaped:
// "/a?b" becomes "/a%3Fb".
bool isSubDelimOrPathChar(unsigned char c) {
    switch (c) {
        case '!': case '$': case '&': case '\'': case '(': case ')': case '*':
        case '+': case ',': case ';': case '=': case ':': case '@': case '/':
            return true;
        default:
            return false;
    }
}

// Characters a URL text may hold as it is (escapes included).
bool isURLChar(unsigned char c) {
    return isUnreserved(c) || isSubDelimOrPathChar(c) || c == '?' || c == '#' || c == '[' || c == ']' ||
           c == '%';
}

// The scheme before the first ":", lower case; empty when the text has none.
std::string schemeOf(const std::string& text) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0) return std::string();
    if (!std::isalpha(static_cast<unsigned char>(text[0]))) return std::string();
    std::string scheme;
    for (size_t i = 0; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A colon further on does not make a scheme: "a/b:c" stops at the "/" and yields none.
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return std::string();
        scheme += static_cast<char>(std::tolower(c));
    }
    return scheme;
}

}  // namespace

platform::ViewController* AdsUtils::getRootViewController() {
    // The model has one window, always at the normal level.
    return platform::Window::keyRootViewController();
}

platform::ViewController* AdsUtils::getCurrentViewController() {
    platform::ViewController* top = getRootViewController();
    while (top && top->presentedViewController()) top = top->presentedViewController();
    return top;
}

platform::ViewController* AdsUtils::getPresentedViewController(platform::ViewController* controller) {
    return controller ? controller->presentedViewController() : nullptr;
}

bool AdsUtils::presentViewController(const lang::Ptr<platform::ViewController>& controller, bool animated) {
    platform::ViewController* top = getCurrentViewController();
    return top && top->presentViewController(controller, animated);
}

bool AdsUtils::dismissViewController(platform::ViewController* controller, bool animated) {
    if (!controller || !controller->presentingViewController()) return false;
    return controller->presentingViewController()->dismissViewController(animated);
}

bool AdsUtils::interfaceIdiomIsIpad() {
    // A device profile changed after the first call has no effect here, unlike in isSimulator(),
    // which reads the name each time.
    static const bool pad = platform::currentDevice().isTablet();
    return pad;
}

bool AdsUtils::isSimulator() {
    const std::string& model = platform::currentDevice().name;
    return model == "iPhone Simulator" || model == "iPad Simulator";
}

std::optional<AdsUtils::URL> AdsUtils::stringToURL(const char* text) {
    if (!text) return std::nullopt;
    const std::string s(text);
    URL url;
    if (!s.empty() && s[0] == '/') {
        url.text = "file://";
        for (unsigned char c : s) {
            if (isUnreserved(c) || isSubDelimOrPathChar(c)) {
                url.text += static_cast<char>(c);
            } else {
                // Room for "%", two hex digits and the terminator; c is unsigned, so no byte needs
                // more than two digits. A "%" is escaped as well, so "/a%20" becomes "/a%2520".
                char escape[4];
                std::snprintf(escape, sizeof escape, "%%%02X", c);
                url.text += escape;
            }
        }
        url.scheme = "file";
        url.isFile = true;
        return url;
    }
    // An empty text passes this loop and gives a URL with empty text and scheme, not nothing.
    for (unsigned char c : s) {
        if (!isURLChar(c)) return std::nullopt;
    }
    url.text = s;
    url.scheme = schemeOf(s);
    return url;
}

std::optional<std::map<std::string, std::string>> AdsUtils::parseArgsFromURL(const std::string& text) {
    const size_t question = text.find('?');
    if (question == std::string::npos || question + 1 >= text.size()) return std::nullopt;
    std::map<std::string, std::string> args;
    size_t start = question + 1;
    // start may equal the size after a trailing "&"; that gives one last empty piece, which is
    // dropped, and then the loop ends.
    while (start <= text.size()) {
        size_t end = text.find('&', start);
        if (end == std::string::npos) end = text.size();
        const std::string piece = text.substr(start, end - start);
        const size_t eq = piece.find('=');
        // Only the first "=" splits: "?a=1&b&a=2=3" drops "b" and leaves a single pair, a with
        // "2=3".
        if (eq != std::string::npos) args[piece.substr(0, eq)] = piece.substr(eq + 1);
        start = end + 1;
    }
    return args;
}

}  // namespace ads
}  // namespace qvs
