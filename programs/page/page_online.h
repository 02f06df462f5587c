// The high-score server from the page: the Online screen's requests through the browser's fetch,
// and the session's bests (and a ranked session's first run) sent as the desktop sends them, from
// an outbox in saves/outbox/ that the page keeps in the browser's storage with the name's tokens
// (saves/scores-tokens). Everything is looked at from the animation frames; nothing waits.
#pragma once

#include <string>

struct Game;
struct Launch;
struct Player;

// The link's `?scores=URL`: the server for this and later visits, kept in the settings as the
// desktop's --scores keeps it (sending stays as the player left it). A bad one is said.
void TakeScoresLink(Player& player, std::string& problem);
// Hooks the Online screen and `launch`'s bests up with the player's server and name; again for
// each next session (a ranked one sends its first run even with sending off).
void HookOnline(Game& game, Launch& launch, Player& player);
// One look at what is under way, on every animation frame.
void PollOnline();
