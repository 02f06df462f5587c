// How the browser kit's files reach each other. The kit itself (core, canvas, text, sound) is
// the same for the page and for the simulator built for wasm; what differs is the side it runs
// beside, a page (page*.cpp) or nothing (no_page.cpp), reached through the Side* calls.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/session.h"
#include "platform/host.h"
#include "platform/web/audio.h"
#include "platform/web/canvas.h"
#include "platform/web/text.h"

// kit.cpp: the browser's part of a session, each concern's own part. The page beside it is the
// page's (page.cpp): one document, one page.
struct KitBackend {
  KitCanvas canvas;
  KitText text;
  KitAudio audio;
};

// canvas.cpp: 400 x 300 pixels, 0xAARRGGBB, kept between frames.
// Where the drawing calls draw, and what the page shows: the overlay while it is on, else the
// game's picture.
uint32_t* DrawingPixels();
void OpenCanvas();
// A sheet's pixels read now if it waits for them; the first sheet waiting read (after a frame).
void ReadWaitingSheet(KitSheet& sheet);
void ReadOneWaitingSheet();
// Copies a picture's pixels 1:1 with its top-left corner at (x, y), clipped; with `keyed`, pure
// black is skipped (SDL's colour key on the desktop).
void Blit(const uint32_t* pixels, int32_t pitch, int32_t w, int32_t h, int32_t x, int32_t y,
          bool keyed);

// key_names.cpp: a KeyboardEvent.code as SDL's scancode (0 for none), a standard-mapping pad
// button as SDL's controller button (-1 for none).
int32_t ScancodeOfDomCode(const char* code);
int32_t SdlButtonOfPadButton(int32_t index);
// Takes the player's keyboard layout: `label` gives the character the key at a KeyboardEvent.code
// types (0 when unknown). Only the names shown change (ScancodeLabel); the bindings stay by
// position and the settings file keeps SDL's names.
void LabelKeys(uint32_t (*label)(const char* dom));

// The side: a page or nothing.
bool SideOpen();
void SideClose();
void SidePump();
uint32_t SideHeld();
// The keys for a frame: those held, and those pressed and let go since the last frame's.
uint32_t SideSample();
uint32_t SideTakePressed();
bool SideActive();
bool SideHasWindow();
void SideShow(const uint32_t* pixels);
// A picture's size, and its pixels (0xAARRGGBB) into `pixels` when not null (w * h of them).
bool SidePicture(const char* file, int32_t& w, int32_t& h, uint32_t* pixels);
// Whether SidePicture gives the picture's pixels at once whenever asked (the kit reads it itself),
// rather than once the page has decoded it.
bool SidePictureAnyTime(const char* file);
// page_pictures.cpp: a file of the page's file system whole; `then` called once every picture the
// page decodes is in its sheet (at once when none waits); the pictures waiting forgotten (the
// kit's end).
bool ReadWholeFile(const char* file, std::vector<uint8_t>& bytes);
void WhenPicturesDecoded(void (*then)());
void ForgetPendingPictures();
// The glyph atlas's bytes, or null when there is none.
const uint8_t* SideGlyphs(int32_t& size);
// The glyph atlas SetGlyphAtlas named ("" when none was).
const char* GlyphAtlasFile();
// Sound: decoded by the side before the game starts, played by name. Volumes are the mixer's,
// out of 128.
void SideEffect(const char* file);
void SideMusic(const char* file, int32_t loopMs, bool on);
void SideMute(bool muted);
void SideVolumes(int32_t music, int32_t effects);
void SideHold(bool held);
void SidePreviewEffect(const char* file);
// About a second and a half of the music, faded out: from where the held music stands when
// `fromHeld`, else from its start.
void SidePreviewMusic(const char* file, int32_t loopMs, bool fromHeld);
