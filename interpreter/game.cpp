/*
 * Sizes a game's globals and object store from its program, and clears a destroyed object's handle
 * out of the globals.
 */
#include "interpreter/game.h"

#include <algorithm>

namespace umi {

Game::Game(std::shared_ptr<const Program> loaded)
    : program(std::move(loaded)),
      globals(static_cast<std::size_t>(program->nglobals())),
      objects(program->nprops()) {}

void zero_globals(Game& game) { std::fill(game.globals.begin(), game.globals.end(), Cell{0}); }

void destroy_object(Game& game, Cell o) {
  Cell handle = game.objects.destroy(o, game.code().proptypes);
  const std::vector<std::int16_t>& types = game.code().globaltypes;
  // The type check matters: an INT global that happens to equal the handle keeps its value.
  for (std::size_t g = 0; g < game.globals.size(); ++g)
    if (types[g] == OBJECT && game.globals[g] == handle) game.globals[g] = 0;
}

}  // namespace umi
