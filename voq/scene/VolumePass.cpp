#include "voq/scene/GLObject.h"

namespace VOQ {

// The volume object is not part of the scene yet: no node is a volume.
bool IsVolumeObject(const CGLObject*) { return false; }

} // namespace VOQ
