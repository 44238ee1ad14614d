#pragma once

#include "platform/controls/timage.h"
