/*
 * Hands out the built-in keys as a view, without copying them.
 */
#include "catalog/trusted_key.h"

#include "catalog/built_in_keys.h"

namespace korvane {

std::span<const TrustedKey> TrustedKeys() { return kBuiltInTrustedKeys; }

}  // namespace korvane
