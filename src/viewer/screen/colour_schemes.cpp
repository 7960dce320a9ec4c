/*
 * Copies one scheme's three attributes into the screen state, first clamping the number to the
 * table's range.
 */
#include "viewer/screen/colour_schemes.h"

namespace tsc::viewer {

void apply_colour_scheme(ScreenState& s, int k) {
  if (k > kLastScheme) k = kLastScheme;
  if (k < 0) k = 0;
  const ColourScheme& scheme = kColourSchemes[k];
  s.normal_attr = scheme.normal;
  s.emphasis_attr = scheme.emphasis;
  s.status_attr = scheme.status;
}

}  // namespace tsc::viewer
