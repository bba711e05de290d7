#include "interpreter/game.h"

#include <algorithm>

namespace umi {

Game::Game(std::shared_ptr<const Program> loaded)
    : program(std::move(loaded)),
      globals(static_cast<std::size_t>(program->nglobals())),
      objects(program->nprops()) {
  for (std::size_t g = 0; g < program->globaltypes.size(); ++g)
    if (program->globaltypes[g] == OBJECT) object_globals.push_back(static_cast<std::uint32_t>(g));
}

void zero_globals(Game& game) { std::fill(game.globals.begin(), game.globals.end(), Cell{0}); }

void destroy_object(Game& game, Cell o) {
  Cell handle = game.objects.destroy(o);
  for (std::uint32_t g : game.object_globals)
    if (game.globals[g] == handle) game.globals[g] = 0;
}

}  // namespace umi
