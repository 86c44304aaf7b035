// Bridge texts, the script-object declaration, escape decoding, path split.
#include <pf/WebViewScripts.h>

#include <cstdint>

#include <lang/Format.h>
#include <lang/Strings.h>

namespace pf {

// Builds the scripts that connect a page with native code, and decodes and checks text. A page
// calls out by briefly adding an iframe whose address starts with a call prefix; the functions
// declared by buildJavaScriptInterface do so through callWebViewFunction, which must exist in the
// page when they run. percentDecodeUTF8 undoes escapes and passes the bytes through isUTF8 before
// returning them. The C++ helpers keep no state between calls.
const char* const JS_CALL_NATIVE_FUNCTION =
    "function callNativeFunction(message) {  var iframe = document.createElement('IFRAME');  "
    "iframe.setAttribute('src', 'js-call:' + message);  document.documentElement.appendChild(iframe);  "
    "iframe.parentNode.removeChild(iframe);  iframe = null;};";
const char* const JS_CALL_WEBVIEW_FUNCTION =
    "function callWebViewFunction(functionName) {  var iframe = document.createElement('IFRAME');  "
    "iframe.setAttribute('src', 'wv-call:' + functionName);  document.documentElement.appendChild(iframe);  "
    "iframe.parentNode.removeChild(iframe);  iframe = null;};";
const char* const JS_ASYNC_WRAPPER = "function webViewAsyncExecute() {%@}; setTimeout(webViewAsyncExecute, 0);";
const char* const JS_VISIBILITY_CHANGED =
    "if (typeof Wexel.Platform.WebView.onVisibilityChanged === 'function') "
    "{Wexel.Platform.WebView.onVisibilityChanged(%@);}";
const char* const JS_TITLE_QUERY = "document.title";
const char* const JS_OBJECT_NAME = "Wexel.Platform.WebView";
const char* const JS_SHOW_FUNCTION = "Wexel.Platform.WebView.show";
const char* const JS_HIDE_FUNCTION = "Wexel.Platform.WebView.hide";
const char* const JS_CALL_PREFIX = "js-call:";
const char* const WV_CALL_PREFIX = "wv-call:";

// Walks the dotted name one prefix at a time, because an object must exist before a property can
// be set on it: "A.B" first creates A, then A.B, then sets A.B.version and the functions. An
// object already defined is kept with its other members.
std::string buildJavaScriptInterface(const std::string& name, const std::vector<std::string>& functions,
                                     int version) {
    std::string result;
    std::string path;
    bool first = true;
    for (const std::string& piece : lang::split(name, ".")) {
        if (!first) path += ".";
        first = false;
        path += piece;
        result += lang::Format("if (typeof({0}) == 'undefined') ", path).toString();
        result += "{ " + path + " = {}; };\n";
    }
    result += lang::Format("{0}.version = {1};", name, version).toString() + "\n";
    for (const std::string& f : functions) {
        result += lang::Format("{0}.{1} = function()", name, f).toString();
        result += " { ";
        result += lang::Format("callWebViewFunction('{0}.{1}');", name, f).toString();
        result += "};\n";
    }
    return result;
}

std::string fillPlaceholder(const std::string& pattern, const std::string& value) {
    std::string out = pattern;
    // The inserted value is not searched again, so a script that itself contains "%@" goes in
    // unchanged. A pattern without the marker comes back as it was.
    const size_t at = out.find("%@");
    if (at != std::string::npos) out.replace(at, 2, value);
    return out;
}

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool isUTF8(const std::string& bytes) {
    // Well-formed UTF-8 only: no overlong forms, no surrogates, nothing past U+10FFFF.
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        const uint8_t b = p[i];
        size_t extra;
        uint32_t cp;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            extra = 1;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2;
            cp = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3;
            cp = b & 0x07;
        } else {
            return false;
        }
        // Here i is below n, so the subtraction cannot wrap. A sequence cut off by the end of the
        // text is refused before its bytes are read.
        if (n - i - 1 < extra) return false;
        for (size_t k = 1; k <= extra; ++k) {
            const uint8_t c = p[i + k];
            if ((c & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
            cp = (cp << 6) | (c & 0x3F);
        }
        // Two-byte forms need no overlong test, since the lead bytes C0 and C1 were refused above.
        // E0 80 80 gives 0, below 0x800, and fails.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

std::optional<std::string> percentDecodeUTF8(const std::string& text, size_t from) {
    std::string out;
    // Keeps the subtraction below from wrapping; an offset past the end gives an empty text.
    if (from > text.size()) from = text.size();
    out.reserve(text.size() - from);
    size_t i = from;
    while (i < text.size()) {
        const size_t escape = text.find('%', i);
        if (escape == std::string::npos) {
            out.append(text, i, std::string::npos);
            break;
        }
        out.append(text, i, escape - i);
        // Both digits must lie inside the text: in "a%4" the escape is at 1, and 1 + 2 reaches the
        // size 3, so it is malformed.
        if (escape + 2 >= text.size()) return std::nullopt;
        const int hi = hexValue(text[escape + 1]);
        const int lo = hexValue(text[escape + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // "%41" gives 4 * 16 + 1 = 65, "A". Scanning goes on after the escape, so "%2541" becomes
        // "%41" and is not decoded twice.
        out += static_cast<char>(hi * 16 + lo);
        i = escape + 3;
    }
    // Checked on the whole result, because one character may be spread over several escapes.
    if (!isUTF8(out)) return std::nullopt;
    return out;
}

std::optional<LocalPagePath> splitLocalPagePath(const std::string& path) {
    const std::vector<std::string> dotted = lang::split(path, ".");
    if (dotted.size() < 2) return std::nullopt;
    LocalPagePath p;
    p.extension = dotted[1];
    const std::string& head = dotted[0];
    const size_t slash = head.rfind('/');
    if (slash == std::string::npos) return std::nullopt;
    p.name = head.substr(slash + 1);
    p.directory = head.substr(0, slash);
    if (p.name.empty() || p.extension.empty() || p.directory.empty()) return std::nullopt;
    // A "/" in the extension means that the first "." stood in a directory name:
    // "web/v1.2/index.html" gives the extension "2/index" and is refused.
    if (p.extension.find('/') != std::string::npos || p.directory[0] == '/') return std::nullopt;
    for (const std::string& piece : lang::split(p.directory, "/")) {
        if (piece == "..") return std::nullopt;
    }
    return p;
}

}  // namespace pf
