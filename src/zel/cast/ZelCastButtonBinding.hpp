#pragma once

namespace zel {

/// Hands the controls how a cast button binds (ZelPlayerControlBinding::bindChromeCastButton).
/// The cast button calls it as it is made, so it is in place before any button can be bound.
void installCastButtonBinding();

} // namespace zel
