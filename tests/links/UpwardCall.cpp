// Code of a low module (it links only the core library) that calls into the player module:
// the link check expects this to fail to link.
#include "zel/ZelPlayerBuilder.hpp"

namespace zel::links {

void upwardCall() {
    (void)ZelPlayerBuilder::shared();
}

} // namespace zel::links
