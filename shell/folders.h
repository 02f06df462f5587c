// Where the game reads its pictures and sounds (the data folder) and where it keeps the high
// score, the replays and the lock (the save folder). Both are deta/ under the working directory
// until the program says otherwise, which is how the simulator and the tests run.
#pragma once

#include <cstdint>
#include <string>

#include "shell/game.h"

// Called before the game starts; the paths are copied.
void SetFolders(const char* data, const char* saves);

// Where the installed data folder is from the program's own folder, unless the build says.
#ifndef MIPO_DATA_FROM_PROGRAM
#define MIPO_DATA_FROM_PROGRAM "../share/mipo"
#endif

// Finds the data folder, the first of: deta/ in the working directory (so a player's own copy
// wins); `chosen` (--data, else MIPO_DATA_DIR; its deta/ when it has one); the installed one,
// found from `programFolder` (ending in '/'; empty when unknown). A folder counts when it holds
// the title picture. False when none does, with `looked` listing where it looked.
bool FindDataFolder(const char* chosen, const char* programFolder, char (&found)[kMaxPath],
                    std::string& looked);
// Whether `folder` is a folder this process may create files in.
bool WritableFolder(const char* folder);
