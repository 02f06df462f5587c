// The keyboard as the game's keys, through the player's bindings, beside the keys that work the
// window itself. Pure: the window feeds it SDL's state and events, the tests feed it their own.
#pragma once

#include <SDL.h>

#include <cstdint>

struct Bindings;

// What a key pressed does to the window rather than the game: F11 and Alt+Return (or keypad
// Enter) toggle fullscreen, M mutes.
enum class WindowKey { None, Fullscreen, Mute };
WindowKey WindowKeyOf(const SDL_Keysym& key);

// The Key bits held, from SDL's keyboard state (`count` entries) and modifiers: while Alt is
// down, Return and keypad Enter belong to the fullscreen toggle and hold nothing.
uint32_t KeyboardHeld(const Bindings& bindings, const uint8_t* state, int32_t count,
                      uint16_t modifiers);
