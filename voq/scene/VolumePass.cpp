/*
 * Tells a volume object apart by its dynamic type.
 */
#include "voq/scene/GLObject.h"
#include "voq/scene/Volume.h"

namespace VOQ {

bool IsVolumeObject(const CGLObject* node) { return dynamic_cast<const CVolume*>(node) != nullptr; }

} // namespace VOQ
