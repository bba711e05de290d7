// Saving and restoring positions, which the SAVE and LOAD instructions call.
//
// Not built yet: until the saved-position file is written and read here, SAVE changes nothing
// and LOAD restores nothing and yields 0. A restore will free every object with
// free_all_objects() (so that every handle still held elsewhere behaves as null), recreate the
// saved objects with create_object() in their saved order, and turn saved object positions
// back into handles with nth_object().
#pragma once

namespace umi {

void save_position();

// 1 when a position was restored, 0 when nothing changed.
int restore_position();

}  // namespace umi
