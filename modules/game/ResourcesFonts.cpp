// The registry's fonts, the current font and its queries, and the localised texts
// of text group sets in the current language.
#include <game/Resources.h>

#include <game/BitmapFont.h>
#include <game/SystemFont.h>
#include <lang/Exception.h>
#include <lang/Format.h>

namespace game {

namespace {

// Bitmap fonts and text group sets drop one extension (fonts/title.font.json -> title.font).
std::string baseKey(const std::string& name) { return io::PathName(name).basename; }

}  // namespace

IFont* Resources::getFont(const std::string& key) const {
    auto it = fonts_.find(key);
    return it == fonts_.end() ? nullptr : it->second.ptr();
}

IFont* Resources::createBitmapFont(const std::string& name, int flags) {
    const io::PathName parsed(name);
    // The folder is not part of the key: menu/title.json and game/title.json both give title, so
    // without RELOAD the second call returns the first font.
    const std::string key = parsed.basename;
    if (!(flags & RELOAD))
        if (IFont* held = getFont(key)) return held;
    const lang::Ptr<IFont> font = new BitmapFont(context_, fullPath(parsed));
    // Reloading the key of the current font does not switch to the new object: currentFont_ keeps
    // the old one until useFont is called again.
    fonts_[key] = font;
    return font.ptr();
}

IFont* Resources::createSystemFont(const std::string& name, const std::string& fontName, int size,
                                   const gr::Color& color, int style, int flags) {
    // A plain font is a stroked one of width 0, so both kinds share the same keys and the same
    // check for a held font.
    return createSystemFontWithStroke(name, fontName, size, color, style, 0, gr::Color(0xFF000000u), flags);
}

IFont* Resources::createSystemFontWithStroke(const std::string& name, const std::string& fontName, int size,
                                             const gr::Color& color, int style, int strokeWidth,
                                             const gr::Color& strokeColor, int flags) {
    // Only the name is compared, not the other arguments: asking for size 32 while size 24 is held
    // under that name returns the size 24 font unless RELOAD is set.
    if (!(flags & RELOAD))
        if (IFont* held = getFont(name)) return held;
    const lang::Ptr<IFont> font = new SystemFont(context_, fontName, size, color, style, strokeWidth, strokeColor);
    fonts_[name] = font;
    return font.ptr();
}

void Resources::releaseFont(const std::string& name) { fonts_.erase(baseKey(name)); }

void Resources::useFont(const std::string& key) {
    auto it = fonts_.find(key);
    if (it == fonts_.end()) return;
    // Takes a second reference beside the one in fonts_. Font and name change together, or not at
    // all for an unknown key.
    currentFont_ = it->second;
    currentFontName_ = key;
}

namespace {

// Every query on the current font passes through here before the pointer is used. The text
// completes the message, as in "No font is set while trying to get font leading".
IFont& require(IFont* font, const char* what) {
    if (!font) throw lang::Exception(lang::Format("No font is set while trying to {0}", what));
    return *font;
}

}  // namespace

int Resources::getStringWidth(const std::string& text, int start, int count) {
    return require(currentFont_.ptr(), "get string width").getStringWidth(text, start, count);
}

int Resources::getFontMaxAscending() {
    return require(currentFont_.ptr(), "get font max ascending").getMaxAscending();
}

int Resources::getFontMaxDescending() {
    return require(currentFont_.ptr(), "get font max descending").getMaxDescending();
}

int Resources::getFontLeading() { return require(currentFont_.ptr(), "get font leading").getLeading(); }

int Resources::getFontTracking() { return require(currentFont_.ptr(), "get font tracking").getTracking(); }

int Resources::getFontHeight() {
    IFont& font = require(currentFont_.ptr(), "get font height!");
    // The leading is not included: an ascent of 20 and a descent of 6 give 26.
    return font.getMaxAscending() + font.getMaxDescending();
}

void Resources::drawString(const std::string& textGroupSetKey, const std::string& key, Anchor anchor, float x,
                           float y) {
    // Counted for the call, so a font released while drawing stays valid to its end.
    const lang::Ptr<IFont> font = &require(currentFont_.ptr(), "draw string");
    // Copied, because getString returns a reference to either the caller's key or a text inside
    // the group. The font was checked first, so without one the call throws before any text is
    // looked up.
    const std::string text = getString(textGroupSetKey, key);
    font->drawString(context_, text, x, y, anchor, 1.f, 1.f);
}

TextGroupSet* Resources::createTextGroupSet(const std::string& name, int flags) {
    const io::PathName parsed(name);
    const std::string key = parsed.basename;
    if (!(flags & RELOAD))
        if (TextGroupSet* held = getTextGroupSet(key)) return held;
    const lang::Ptr<TextGroupSet> set = new TextGroupSet(fullPath(parsed));
    // Registered before its languages are read, so an exception from readLanguages leaves the new
    // set in the map.
    textGroupSets_[key] = set;
    set->readLanguages();
    return set.ptr();
}

void Resources::releaseTextGroupSet(const std::string& name) { textGroupSets_.erase(baseKey(name)); }

TextGroupSet* Resources::getTextGroupSet(const std::string& key) const {
    auto it = textGroupSets_.find(key);
    return it == textGroupSets_.end() ? nullptr : it->second.ptr();
}

void Resources::loadLocale(const std::string& textGroupSetKey, const std::string& language) {
    TextGroupSet* set = getTextGroupSet(textGroupSetKey);
    if (!set) return;
    // Every group goes before the new one is loaded, so languages do not pile up. The current
    // locale is not changed here: useLocale does that separately.
    set->release(TextGroupSet::ALL);
    set->load(language);
}

const std::string& Resources::getString(const std::string& textGroupSetKey, const std::string& key) {
    TextGroupSet* set = getTextGroupSet(textGroupSetKey);
    // This hands back the caller's own string, so the result lives no longer than key. Copy it
    // when key is a temporary.
    if (!set) return key;
    // The locale is looked up on each call, so useLocale takes effect with the next text, without
    // reloading the set.
    return set->getTextGroup(locale_)->getString(key);
}

}  // namespace game
