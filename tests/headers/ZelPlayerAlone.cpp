// The umbrella header a host includes first must compile with nothing before it.
#include "zel/ZelPlayer.hpp"
