// Compiles the umbrella header alone, so a header that misses an include of
// its own shows at build time.
#include "voq/voq.h"
