/*
 * Names type codes by table lookup, bounds-checked first.
 */
#include "format/gamefile.h"

// Names stand in the order of Type's values: 2 gives "STR".
const char* type_name(int code) {
  static constexpr const char* names[] = {"VOID", "INT", "STR", "OBJECT"};
  return code >= 0 && code < 4 ? names[code] : nullptr;
}
