// "res": construction, method registration and the sprite, font and text adapters.
#include <game/LuaResources.h>

#include <cstring>

#include <game/CompoSprite.h>
#include <game/SystemFont.h>
#include <game/detail/LuaResourcesMethods.h>
#include <game/detail/Numeric.h>
#include <lua/LuaStackGuard.h>

namespace game {

using Methods = LuaResources::Methods;

// The adapters keep a reference to resources_, which is declared before methods_ and so is built
// first and destroyed last.
LuaResources::LuaResources(lua::LuaState* state, gr::Context* context)
    : lua::LuaObject(state), resources_(context), methods_(new Methods(*this, resources_)) {
    methods_->registerAll();
    state->getGlobals()->set("res", static_cast<const lua::LuaObject*>(this));
}

LuaResources::~LuaResources() = default;

// Adapters come in two shapes. Those taking the LuaState read their own arguments from the stack
// and return how many results they pushed; the others, such as setClipRect with its four floats,
// declare typed parameters. The closures get the plain pointer m, while methods_ keeps the
// ownership.
void Methods::registerAll() {
    LuaResources& o = object;
    Methods* m = this;
    o.setMethod("setPath", m, &Methods::setPath);
    o.setMethod("createSpriteSheet", m, &Methods::createSpriteSheet);
    o.setMethod("createCompoSpriteSet", m, &Methods::createCompoSpriteSet);
    o.setMethod("createBitmapFont", m, &Methods::createBitmapFont);
    o.setMethod("createSystemFont", m, &Methods::createSystemFont);
    o.setMethod("createSystemFontWithStroke", m, &Methods::createSystemFontWithStroke);
    o.setMethod("createTextGroupSet", m, &Methods::createTextGroupSet);
    o.setMethod("createAudioOutput", m, &Methods::createAudioOutput);
    o.setMethod("createAudioInput", m, &Methods::createAudioInput);
    o.setMethod("createAudio", m, &Methods::createAudio);
    o.setMethod("createCompositeAudio", m, &Methods::createCompositeAudio);
    o.setMethod("captureSprite", m, &Methods::captureSprite);
    o.setMethod("releaseSpriteSheet", m, &Methods::releaseSpriteSheet);
    o.setMethod("releaseCompoSpriteSet", m, &Methods::releaseCompoSpriteSet);
    o.setMethod("releaseFont", m, &Methods::releaseFont);
    o.setMethod("releaseTextGroupSet", m, &Methods::releaseTextGroupSet);
    o.setMethod("releaseAudio", m, &Methods::releaseAudio);
    o.setMethod("loadLocale", m, &Methods::loadLocale);
    o.setMethod("useLocale", m, &Methods::useLocale);
    o.setMethod("useFont", m, &Methods::useFont);
    o.setMethod("getAvailableSystemFonts", m, &Methods::getAvailableSystemFonts);
    o.setMethod("drawSprite", m, &Methods::drawSprite);
    // Both script names run the same adapter, so a change to how drawSprite reads its arguments
    // changes drawCompoSprite too.
    o.setMethod("drawCompoSprite", m, &Methods::drawSprite);
    o.setMethod("drawString", m, &Methods::drawString);
    o.setMethod("setClipRect", m, &Methods::setClipRect);
    o.setMethod("getClipRect", m, &Methods::getClipRect);
    o.setMethod("getString", m, &Methods::getString);
    o.setMethod("playAudio", m, &Methods::playAudio);
    o.setMethod("stopAudio", m, &Methods::stopAudio);
    o.setMethod("pauseAudio", m, &Methods::pauseAudio);
    o.setMethod("resumeAudio", m, &Methods::resumeAudio);
    o.setMethod("stopAllAudio", m, &Methods::stopAllAudio);
    o.setMethod("isAudioPlaying", m, &Methods::isAudioPlaying);
    o.setMethod("getSpriteBounds", m, &Methods::getSpriteBounds);
    o.setMethod("getSpritePivot", m, &Methods::getSpritePivot);
    o.setMethod("getCompoSpriteBounds", m, &Methods::getCompoSpriteBounds);
    o.setMethod("getCompoSpriteData", m, &Methods::getCompoSpriteData);
    o.setMethod("getCompoSpriteEntry", m, &Methods::getCompoSpriteEntry);
    o.setMethod("setCompoSpriteEntry", m, &Methods::setCompoSpriteEntry);
    o.setMethod("getStringWidth", m, &Methods::getStringWidth);
    o.setMethod("getFontMaxAscending", m, &Methods::getFontMaxAscending);
    o.setMethod("getFontMaxDescending", m, &Methods::getFontMaxDescending);
    o.setMethod("getFontLeading", m, &Methods::getFontLeading);
    o.setMethod("getFontTracking", m, &Methods::getFontTracking);
    o.setMethod("getFontHeight", m, &Methods::getFontHeight);
    o.setMethod("getLocale", m, &Methods::getLocale);
    o.setMethod("startAudioOutput", m, &Methods::startAudioOutput);
    o.setMethod("stopAudioOutput", m, &Methods::stopAudioOutput);
    o.setMethod("startAudioInput", m, &Methods::startAudioInput);
    o.setMethod("stopAudioInput", m, &Methods::stopAudioInput);
    o.setMethod("setMasterVolume", m, &Methods::setMasterVolume);
    o.setMethod("setTrackVolume", m, &Methods::setTrackVolume);
    o.setMethod("getTrackVolume", m, &Methods::getTrackVolume);
    o.setMethod("openURL", m, &Methods::openURL);
}

// Only a real boolean counts. createSpriteSheet(name, 1) therefore does not reload, although Lua
// itself treats 1 as true.
bool Methods::optionalBool(lua::LuaState* s, int index, bool fallback) {
    return s->getTop() >= index && s->isBoolean(index) ? s->toBoolean(index) : fallback;
}

// Accepts strings and numbers, and leaves out untouched when it returns false. A relative index
// such as -1 works because the copy is pushed before anything else moves the stack.
bool Methods::textAt(lua::LuaState* s, int index, std::string& out) {
    const int type = s->getType(index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER) return false;
    lua_State* L = s->getLuaState();
    // Converted on a copy: lua_tolstring turns a number into a string in place.
    lua_pushvalue(L, index);
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    // Assigned by length, so zero bytes inside the text are kept, and copied before the pop, after
    // which Lua may free the string.
    out.assign(text, length);
    lua_pop(L, 1);
    return true;
}

namespace {

int flagsOf(bool reload) { return reload ? Resources::RELOAD : 0; }

// Four numbers as alpha, red, green and blue, 0 to 255.
gr::Color colorAt(lua::LuaState* s, int first) {
    // Made unsigned before shifting, because an alpha of 128 or more shifted by 24 does not fit a
    // signed int.
    const uint32_t a = static_cast<uint32_t>(s->toInt(first)), r = static_cast<uint32_t>(s->toInt(first + 1));
    const uint32_t g = static_cast<uint32_t>(s->toInt(first + 2)), b = static_cast<uint32_t>(s->toInt(first + 3));
    // The channels are not masked, so each must be within 0 to 255: a blue of 256 would set the
    // lowest bit of green. The arguments 255, 255, 128, 0 give 0xFFFF8000.
    return gr::Color(a << 24 | r << 16 | g << 8 | b);
}

// A missing argument leaves the anchor as it was, so the caller's defaults hold. Callers run this
// once per anchor word on the same anchor, and the second word adds to what the first one set.
void parseAnchorAt(lua::LuaState* s, int index, Anchor& anchor) {
    if (s->getTop() < index) return;
    size_t length = 0;
    const char* name = s->toString(index, &length);
    anchor.parse(name, length);
}

}  // namespace

int Methods::createSpriteSheet(lua::LuaState* s) {
    res.createSpriteSheet(s->toString(1), flagsOf(optionalBool(s, 2, false)));
    return 0;
}

int Methods::createCompoSpriteSet(lua::LuaState* s) {
    res.createCompoSpriteSet(s->toString(1), flagsOf(optionalBool(s, 2, false)));
    return 0;
}

int Methods::releaseSpriteSheet(lua::LuaState* s) {
    const std::string name = s->toString(1);
    // By default the sheet is dropped entirely; true keeps the sheet object and releases just its
    // image.
    const bool keepSheet = s->getTop() >= 2 ? s->toBoolean(2) : false;
    res.releaseSpriteSheet(name, keepSheet);
    return 0;
}

int Methods::drawSprite(lua::LuaState* s) {
    const int top = s->getTop();
    // A method call (res:drawSprite) puts the table first: everything moves by one.
    const int first = top >= 2 && s->getType(2) == LUA_TNUMBER ? 1 : 2;
    // Read in place: the name stays on the stack for the call.
    size_t length = 0;
    const char* name = s->toString(first, &length);
    // A name with a zero byte inside is looked up up to it.
    length = ::strnlen(name, length);
    const float x = s->toNumber(first + 1), y = s->toNumber(first + 2);
    // Sprites default to their own pivot on both axes, unlike drawString, which starts from top
    // left.
    Anchor anchor(Anchor::VPIVOT, Anchor::HPIVOT);
    // Counts the arguments from the name on, without the table. For res:drawSprite(name, x, y,
    // anchor) top is 5 and first is 2, so args is 4 and the anchor is read at index 5. The plain
    // call has top 4 and first 1, which also gives 4.
    const int args = top - (first - 1);
    if (args >= 4) parseAnchorAt(s, first + 3, anchor);
    if (args >= 5) parseAnchorAt(s, first + 4, anchor);
    // The last two numbers count only as a pair: with six arguments the sixth is ignored.
    if (args >= 7) res.drawSprite(name, length, anchor, x, y, s->toNumber(first + 5), s->toNumber(first + 6));
    else res.drawSprite(name, length, anchor, x, y);
    return 0;
}

namespace {

// A script's clip edge, truncated and held below 2^30 pixels either way (far beyond any
// screen), so that the rectangle's width and height, and the scissor box a
// context makes of it, are ints that do not overflow; NaN gives 0.
int32_t clipEdge(double v) {
    // Two edges at opposite limits lie 2 * 1073741823 = 2147483646 apart, one below the largest
    // int32_t.
    constexpr int32_t LIMIT = (1 << 30) - 1;
    // NaN fails both comparisons and so reaches the truncation.
    return v > LIMIT ? LIMIT : v < -LIMIT ? -LIMIT : detail::truncToInt32(v);
}

}  // namespace

// The far edges are summed in double and then truncated, rather than truncating the width by
// itself. With x 0.6 and width 10.6 the edges are 0 and 11, so the clip is 11 pixels wide, not 10.
void Methods::setClipRect(float x, float y, float width, float height) {
    res.setClipRect(gr::Rect(clipEdge(x), clipEdge(y), clipEdge(static_cast<double>(x) + width),
                             clipEdge(static_cast<double>(y) + height)));
}

// Gives left, top, width and height, the order setClipRect takes, although the rectangle stores
// edges. The sizes are those after truncation, which can differ from what the script passed.
int Methods::getClipRect(lua::LuaState* s) {
    const gr::Rect& r = res.getClipRect();
    s->pushInt(r.getLeft());
    s->pushInt(r.getTop());
    s->pushInt(r.getRight() - r.getLeft());
    s->pushInt(r.getBottom() - r.getTop());
    return 4;
}

namespace {

// Argument 1 with exactly one argument, else argument 2 (the method-call form).
std::string spriteNameArg(lua::LuaState* s) { return s->toString(s->getTop() == 1 ? 1 : 2); }

}  // namespace

int Methods::getSpriteBounds(lua::LuaState* s) {
    // The name is at index 1 for res.getSpriteBounds(name) and at index 2 for
    // res:getSpriteBounds(name). The choice rests on the argument count alone, so a plain call
    // must pass nothing after the name.
    const std::string name = spriteNameArg(s);
    s->pushInt(res.getSpriteWidth(name));
    s->pushInt(res.getSpriteHeight(name));
    return 2;
}

int Methods::getSpritePivot(lua::LuaState* s) {
    const std::string name = spriteNameArg(s);
    s->pushInt(res.getSpritePivotX(name));
    s->pushInt(res.getSpritePivotY(name));
    return 2;
}

int Methods::createBitmapFont(lua::LuaState* s) {
    res.createBitmapFont(s->toString(1), flagsOf(optionalBool(s, 2, false)));
    return 0;
}

int Methods::createSystemFont(lua::LuaState* s) {
    const std::string name = s->toString(1), fontName = s->toString(2);
    // The size is followed by four colour numbers at 4 to 7, then the style at 8 and the reload
    // flag at 9.
    const int size = s->toInt(3);
    const gr::Color color = colorAt(s, 4);
    // A missing or non-numeric style gives 0. The reload flag stays at index 9 regardless, so a
    // script that wants it without a style must still fill index 8.
    const int style = s->getTop() >= 8 && s->getType(8) == LUA_TNUMBER ? s->toInt(8) : 0;
    res.createSystemFont(name, fontName, size, color, style, flagsOf(optionalBool(s, 9, false)));
    return 0;
}

int Methods::createSystemFontWithStroke(lua::LuaState* s) {
    const std::string name = s->toString(1), fontName = s->toString(2);
    const int size = s->toInt(3);
    const gr::Color color = colorAt(s, 4);
    // Style and stroke width have no defaults here. The stroke colour takes 10 to 13, which moves
    // the reload flag to 14.
    const int style = s->toInt(8), strokeWidth = s->toInt(9);
    const gr::Color strokeColor = colorAt(s, 10);
    res.createSystemFontWithStroke(name, fontName, size, color, style, strokeWidth, strokeColor,
                                   flagsOf(optionalBool(s, 14, false)));
    return 0;
}

int Methods::createTextGroupSet(lua::LuaState* s) {
    res.createTextGroupSet(s->toString(1), flagsOf(optionalBool(s, 2, false)));
    return 0;
}

lua::LuaTable Methods::getAvailableSystemFonts() {
    lua::LuaTable table(object.getState());
    // Keys start at 1 and have no gaps, so scripts can use ipairs and the length operator on the
    // result.
    int i = 1;
    for (const std::string& name : SystemFont::getAvailableFonts()) table.set(i++, name);
    return table;
}

int Methods::drawString(lua::LuaState* s) {
    const std::string set = s->toString(1), key = s->toString(2);
    const float x = s->toNumber(3), y = s->toNumber(4);
    // Anchor words are optional and start from top left. The argument positions are fixed, with
    // the string set at 1 and the key at 2.
    Anchor anchor(Anchor::TOP, Anchor::LEFT);
    parseAnchorAt(s, 5, anchor);
    parseAnchorAt(s, 6, anchor);
    res.drawString(set, key, anchor, x, y);
    return 0;
}

int Methods::getStringWidth(std::string text) { return res.getStringWidth(text, 0, IFont::WHOLE_TEXT); }

}  // namespace game
