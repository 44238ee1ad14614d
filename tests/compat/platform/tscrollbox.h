#pragma once

#include "platform/controls/tscrollbox.h"
