// One copy of the game per save folder: a second one would race on the high-score file.
#pragma once

// Takes the lock `file` (in the folder where the high score and the replays are kept). False
// only when another copy holds it; with no save folder, or a lock that cannot be taken for
// another reason (said in one warning line), there is nothing to guard or no way to.
bool LockSaveFolder(const char* file);
// True while this copy holds the save folder's lock.
bool FolderLocked();
// Lets go of the lock, if held.
void UnlockSaveFolder();
