#pragma once

#include "platform/controls/tchart.h"
