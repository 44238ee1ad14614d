#pragma once

#include "platform/controls/tshape.h"
