// Images as both kits keep them: sheets (decoded pictures) and images (rectangles of them,
// whole pictures or frames), with the handles the game holds. The sheets are the backend's.
#pragma once

#include <cstdint>

// The backend's: decodes `file` into a new sheet and gives its size; -1 when it cannot.
int32_t LoadSheet(const char* file, int32_t& w, int32_t& h);
// The backend's: a new image of the sheet's rectangle; its handle, or -1 when there is no room.
int32_t AddImage(int32_t sheet, int32_t x, int32_t y, int32_t w, int32_t h);
