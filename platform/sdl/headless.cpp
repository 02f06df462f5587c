// No window: the simulator and the tests. Keys come only from HostConfig::keySource, nothing
// is shown, nothing waits, and the game is never held still. The shell's window calls find no
// window here: fullscreen is a plain setting, the others do nothing, and no key or pad is ever
// pressed or plugged in.
#include "platform/sdl/kit_parts.h"

namespace {

bool Open(const char*) { return true; }
void Nothing() {}
uint32_t NoKeys() { return 0; }
bool Always() { return true; }
bool Never() { return false; }
void NoWait(int32_t) {}
void NoIcon(const char*) {}

}  // namespace

const HostKind kHeadlessHost = {Open,   Nothing, Nothing, NoKeys, NoKeys, Always,
                                NoWait, Nothing, Nothing, Never,  NoIcon};
