// The natives of the cross-promotion stickers.
#include <GameLua/natives/NativeBindings.h>

#include <GameLua/GameLua.h>

namespace gamelua {

// The first three methods are named like their keys; the last key, xpromo_loadSticker, leads to
// xpromoLoadSticker, without the underscore.
void addStickerNatives(NativeBindings& rows) {
    rows["xpromo_getStickerSpriteName"] = typed(&GameLua::xpromo_getStickerSpriteName);
    rows["xpromo_isStickerLoaded"] = typed(&GameLua::xpromo_isStickerLoaded);
    rows["xpromo_isStickerBeingLoaded"] = typed(&GameLua::xpromo_isStickerBeingLoaded);
    rows["xpromo_loadSticker"] = typed(&GameLua::xpromoLoadSticker);
}

}  // namespace gamelua
