#pragma once

#include "platform/controls/gridlines.h"
