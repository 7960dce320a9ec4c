#pragma once
// What the viewer's tests on the in-memory screen share: keys made from codes
// and text, and a screen read back as text and attributes, named in the
// viewer's own namespace so that a test reads as the viewer's code does.

#include "viewer/support/grid_text.h"
#include "viewer/support/scripted_platform.h"

namespace tsc::viewer {

using test::attr_run;
using test::extended;
using test::ordinary;
using test::row_attrs;
using test::row_text;
using test::ScriptedPlatform;
using test::typed;

}  // namespace tsc::viewer
