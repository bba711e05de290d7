#include "interpreter/save.h"

namespace umi {

// Placeholders until saving and restoring are built: nothing is written or read.
void save_position() {}

int restore_position() { return 0; }

}  // namespace umi
