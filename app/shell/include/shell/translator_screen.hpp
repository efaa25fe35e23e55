#pragma once

#include "startup/application_mode.hpp"
#include "ui/state.hpp"
#include "ui/view.hpp"
#include "views/overlays.hpp"

namespace quimbel {

// The translator tab's screen for a workflow, lent the main screen's overlay state and the
// wording gate. Each call builds a screen that makes its own model when it is placed.
ui::View translatorScreen(ApplicationMode mode, ui::Binding<Overlays> overlays, bool locked);

}  // namespace quimbel
