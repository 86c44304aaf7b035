// The texts and pure helpers of the web-view bridge: the scripts injected into
// every page, the declaration of a page's script object, the decoding of
// "js-call:" messages and the split of a bundle page's path.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pf {

// The page-to-listener function ("js-call:" + message).
extern const char* const JS_CALL_NATIVE_FUNCTION;
// The page-to-web-view function ("wv-call:" + dotted function name).
extern const char* const JS_CALL_WEBVIEW_FUNCTION;
// The wrapper that runs a script from the page's timer queue; %@ is the script.
extern const char* const JS_ASYNC_WRAPPER;
// The visibility notice; %@ is "true" or "false".
extern const char* const JS_VISIBILITY_CHANGED;
extern const char* const JS_TITLE_QUERY;
// The page's script object and its functions.
extern const char* const JS_OBJECT_NAME;          // "Wexel.Platform.WebView"
extern const char* const JS_SHOW_FUNCTION;        // "Wexel.Platform.WebView.show"
extern const char* const JS_HIDE_FUNCTION;        // "Wexel.Platform.WebView.hide"
extern const char* const JS_CALL_PREFIX;          // "js-call:"
extern const char* const WV_CALL_PREFIX;          // "wv-call:"

// The declaration script of the object name (dotted path) with a version and
// functions that call callWebViewFunction with their full dotted names.
std::string buildJavaScriptInterface(const std::string& name, const std::vector<std::string>& functions,
                                     int version);

// pattern with its first "%@" replaced by value.
std::string fillPlaceholder(const std::string& pattern, const std::string& value);

// Whether bytes are well-formed UTF-8.
bool isUTF8(const std::string& bytes);

// Replaces "%XX" escapes in text from offset from on by their bytes; nothing when an escape is malformed
// ("%" not followed by two hexadecimal digits) or the result is not UTF-8.
std::optional<std::string> percentDecodeUTF8(const std::string& text, size_t from = 0);

// A bundle page's path "directory/name.extension" in its three parts.
struct LocalPagePath {
    std::string directory;  // everything before the "/" that precedes name
    std::string name;
    std::string extension;
};
// Nothing for a path that has no ".", no directory, an empty name or extension,
// an absolute directory or a ".." component (the page must stay in the bundle).
std::optional<LocalPagePath> splitLocalPagePath(const std::string& path);

}  // namespace pf
