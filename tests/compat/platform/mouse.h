#pragma once

#include "platform/controls/mouse.h"
#include "platform/controls/mouse_router.h"
