// The one-line banner that each program shows: the kit's name and version.
#pragma once

#define UMVIR_VERSION "1.0"
#define UMVIR_BANNER(program) "UMVIR " program " version " UMVIR_VERSION
