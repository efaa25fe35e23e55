#pragma once

namespace quimbel {

// The main screen's two tabs, in the order of their buttons.
enum class PrincipalToolbarTab { emoji, translator };

}  // namespace quimbel
