// SDL_ShowMessageBox with the alert's buttons.
#include <alerts/SdlAlertPresenter.h>

#include <SDL.h>

#include <vector>

#include <lang/Log.h>

namespace platform {

// Blocks inside SDL_ShowMessageBox, so onButton runs before present() returns. The text pointers
// handed to SDL point into alert, which must stay unchanged until then.
void SdlAlertPresenter::present(const Alert& alert) {
    std::vector<SDL_MessageBoxButtonData> buttons;
    const int count = static_cast<int>(alert.buttons.size());
    for (int i = 0; i < count; ++i) {
        SDL_MessageBoxButtonData b{};
        b.buttonid = i;
        b.text = alert.buttons[static_cast<size_t>(i)].c_str();
        // With three buttons, Return picks 0 and Escape picks 2; a single button gets both flags.
        if (i == 0) b.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (i == count - 1) b.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        buttons.push_back(b);
    }
    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_INFORMATION;
    data.window = SDL_GL_GetCurrentWindow();
    data.title = alert.title.c_str();
    data.message = alert.message.c_str();
    data.numbuttons = count;
    data.buttons = buttons.empty() ? nullptr : buttons.data();
    // Stays outside the valid range unless a button is chosen, so the check at the end skips
    // onButton for a box closed another way.
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) {
        lang::log::log("AlertBox", __FILE__, __func__, __LINE__, lang::log::ERROR, "SDL_ShowMessageBox: %s",
                       SDL_GetError());
        return;
    }
    if (pressed >= 0 && pressed < count && alert.onButton) alert.onButton(pressed);
}

}  // namespace platform
