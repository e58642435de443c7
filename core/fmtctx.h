// The format call record and the status codes of every format and layout,
// as the host interface defines them.
#pragma once

#include "kelv/host_interface.h"
