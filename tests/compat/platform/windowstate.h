#pragma once

#include "platform/controls/windowstate.h"
