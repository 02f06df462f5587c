#include "shell/game.h"

int main() {
  static Game game;  // lives for the whole program, zeroed like every record at start
  return GameMain(game);
}
